// The metadata block: key/value pairs and the integrity check.
//
// The compiler appends the block behind the image. The loader reads it as
// part of the image, where no arc leads, so lookups, the listing and the
// structural check never see it; these functions find it from the image's
// end in the loaded object's memory. Layout, little-endian, offsets from
// the block's first byte, L its length:
//
//   0      8  start mark "VORLA-MD"
//   8      4  block version, 1
//   12     8  image length: the image's bytes before the block
//   20     4  CRC-32C of the header without bytes 5 and 6 (its 18 bytes that
//              mean something) followed by those image bytes
//   24     4  pair count N
//   28        N pairs: key length K (4), K key bytes, NUL,
//                      value length V (4), V value bytes, NUL
//   L-12   4  CRC-32C of the block's bytes 0 .. L-12
//   L-8    4  end mark "VMDE"
//   L-4    4  L, the block's own length, found from the end of the file
//
// vorla's mark in the header's version_minor (vorla_minor_latin2 or
// vorla_minor_utf8, which no other builder writes: vorla.h) says that a block follows; it is how a file
// cut short, whose end no longer holds the block, is told from a file that
// never had one.
#include <cstdint>
#include <cstring>

#include "crc32c.h"
#include "vorla.h"

namespace {

const unsigned char start_mark[8] = {'V', 'O', 'R', 'L', 'A', '-', 'M', 'D'};
const unsigned char end_mark[4] = {'V', 'M', 'D', 'E'};
const uint32_t block_version = 1;
const size_t fixed_front = 28;  // up to the first pair
const size_t fixed_back = 12;   // block checksum, end mark, length

uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t le64(const unsigned char* p) { return le32(p) | uint64_t(le32(p + 4)) << 32; }

// Writes text into what, cut to what_size with its NUL.
void tell(char* what, size_t what_size, const char* text) {
  if (!what || what_size == 0) return;
  size_t n = std::strlen(text);
  if (n >= what_size) n = what_size - 1;
  std::memcpy(what, text, n);
  what[n] = 0;
}

// Small formatting without the C library's locale-dependent printf.
struct line {
  char text[200];
  size_t used = 0;
  line& operator<<(const char* s) {
    while (*s && used + 1 < sizeof text) text[used++] = *s++;
    text[used] = 0;
    return *this;
  }
  line& operator<<(unsigned long long v) {
    char digits[24];
    int n = 0;
    do digits[n++] = char('0' + v % 10); while (v /= 10);
    while (n && used + 1 < sizeof text) text[used++] = digits[--n];
    text[used] = 0;
    return *this;
  }
  line& hex(uint32_t v) {
    *this << "0x";
    for (int i = 7; i >= 0 && used + 1 < sizeof text; --i) text[used++] = "0123456789abcdef"[(v >> (4 * i)) & 15];
    text[used] = 0;
    return *this;
  }
};

}  // namespace

// The block as found in a loaded object.
struct metadata_reader {
  const unsigned char* block = nullptr;  // its first byte
  size_t size = 0;
  uint32_t count = 0;
  int status = fsa_integrity_not_loaded;
  line why;

  // Finds the block and checks its structure and its own checksum (not yet
  // the image's).
  explicit metadata_reader(const fsa* aut) {
    if (!aut || aut->state != 0) {
      why << "the dictionary is not loaded";
      return;
    }
    const unsigned char* image = aut->dict;
    const size_t image_size = aut->image_size;
    const bool announced =
        aut->version_minor == vorla_minor_latin2 || aut->version_minor == vorla_minor_utf8;
    // The image proper keeps at least its first arc slot and start arc.
    const size_t least_image = 2 * size_t(aut->goto_length + 1);
    const size_t room = image_size > least_image ? image_size - least_image : 0;
    const unsigned char* end = image + image_size;
    const bool end_mark_there =
        image_size >= fixed_back && std::memcmp(end - 8, end_mark, 4) == 0;
    const size_t length = image_size >= 4 ? le32(end - 4) : 0;
    const bool length_leads =
        length >= fixed_front + fixed_back && length <= room &&
        std::memcmp(end - length, start_mark, sizeof start_mark) == 0;
    if (!length_leads) {
      if (end_mark_there) {
        status = fsa_integrity_damaged;
        why << "the metadata block's length field (" << (unsigned long long)length
            << ") does not lead to its start";
      } else if (announced) {
        status = fsa_integrity_truncated;
        why << "the file does not end with the metadata block its header announces (cut short?)";
      } else {
        status = fsa_integrity_absent;
        why << "no metadata block";
      }
      return;
    }
    block = end - length;
    size = length;
    status = fsa_integrity_damaged;
    if (!end_mark_there) {
      why << "the metadata block's end mark is damaged";
      return;
    }
    if (!announced) {
      // A file of vorla before its mark, or one whose mark was wiped.
      why << "the header does not announce the metadata block the file ends with (an older vorla's "
             "file? rebuild it)";
      return;
    }
    const uint32_t stored = le32(block + size - fixed_back);
    const uint32_t computed = vorla_crc::crc32c(0, block, size - fixed_back);
    if (stored != computed) {
      why << "the metadata block's checksum does not match (stored ";
      why.hex(stored) << ", computed ";
      why.hex(computed) << ")";
      return;
    }
    if (le32(block + 8) != block_version) {
      why << "metadata block version " << (unsigned long long)le32(block + 8)
          << " is not known (this library reads version 1)";
      return;
    }
    if (le64(block + 12) != image_size - size) {
      why << "the metadata block gives the image " << (unsigned long long)le64(block + 12)
          << " bytes, the file holds " << (unsigned long long)(image_size - size);
      return;
    }
    // The pairs must fill the space between the fixed parts exactly.
    const uint32_t n = le32(block + 24);
    // Decision: a block holds at most vorla_max_metadata_pairs pairs in
    // vorla_max_metadata_bytes, so that every call, which checks the block
    // afresh, stays one short pass whatever the file says.
    if (size > vorla_max_metadata_bytes) {
      why << "the metadata block takes " << (unsigned long long)size << " bytes, above the "
          << (unsigned long long)vorla_max_metadata_bytes << " a block may hold";
      return;
    }
    size_t at = fixed_front;
    const size_t pairs_end = size - fixed_back;
    bool fits = true;
    for (uint32_t i = 0; fits && i < n; ++i)
      for (int part = 0; fits && part < 2; ++part) {
        // A length, the text, its NUL; no NUL inside.
        const size_t len = pairs_end - at >= 5 ? le32(block + at) : SIZE_MAX;
        fits = len <= pairs_end - at - 5 && block[at + 4 + len] == 0 &&
               std::memchr(block + at + 4, 0, len) == nullptr;
        at += fits ? 5 + len : 0;
      }
    if (!fits || at != pairs_end) {
      why << "the metadata block's pairs do not fit its length";
      return;
    }
    if (n > vorla_max_metadata_pairs) {
      why << "the metadata block holds " << (unsigned long long)n << " pairs, above the "
          << (unsigned long long)vorla_max_metadata_pairs << " a block may hold";
      return;
    }
    count = n;
    status = fsa_integrity_sound;  // so far: the image's checksum is not checked yet
  }

  // Steps from one pair to the next in a sound block: at is the offset of a
  // pair (fixed_front for the first); sets its key and value and returns the
  // offset of the pair behind it.
  size_t pair_at(size_t at, const char** key, const char** value) const {
    const size_t key_len = le32(block + at);
    const size_t value_at = at + 5 + key_len;
    const size_t value_len = le32(block + value_at);
    *key = reinterpret_cast<const char*>(block + at + 4);
    *value = reinterpret_cast<const char*>(block + value_at + 4);
    return value_at + 5 + value_len;
  }

  static int integrity(const fsa* aut, char* what, size_t what_size) {
    metadata_reader r(aut);
    if (r.status == fsa_integrity_sound) {
      const uint32_t stored = le32(r.block + 20);
      // Decision: bytes 5 and 6 mean nothing, so the checksum leaves them
      // out: a file whose bytes there another program rewrote is not damaged.
      uint32_t computed = vorla_crc::crc32c(0, aut->header_bytes, 5);
      computed = vorla_crc::crc32c(computed, aut->header_bytes + 7, sizeof aut->header_bytes - 7);
      computed = vorla_crc::crc32c(computed, aut->dict, aut->image_size - r.size);
      if (stored != computed) {
        r.status = fsa_integrity_damaged;
        r.why << "the checksum of header and image does not match (stored ";
        r.why.hex(stored) << ", computed ";
        r.why.hex(computed) << ")";
      } else {
        r.why << "checksum of header and image matches";
      }
    }
    tell(what, what_size, r.why.text);
    return r.status;
  }
};

extern "C" {

int fsa_check_integrity(const fsa* aut, char* what, size_t what_size) {
  return metadata_reader::integrity(aut, what, what_size);
}

size_t fsa_metadata_count(const fsa* aut) {
  metadata_reader r(aut);
  return r.status == fsa_integrity_sound ? r.count : 0;
}

int fsa_metadata_pair(const fsa* aut, size_t index, const char** key, const char** value) {
  if (key) *key = nullptr;
  if (value) *value = nullptr;
  metadata_reader r(aut);
  if (r.status != fsa_integrity_sound || index >= r.count) return 0;
  const char *k = nullptr, *v = nullptr;
  size_t at = fixed_front;
  for (size_t i = 0; i <= index; ++i) at = r.pair_at(at, &k, &v);
  if (key) *key = k;
  if (value) *value = v;
  return 1;
}

const char* fsa_metadata_value(const fsa* aut, const char* key) {
  if (!key) return nullptr;
  metadata_reader r(aut);
  if (r.status != fsa_integrity_sound) return nullptr;
  // One walk over the pairs: looking each up by its index would be
  // quadratic in their number.
  size_t at = fixed_front;
  for (size_t i = 0; i < r.count; ++i) {
    const char *k, *v;
    at = r.pair_at(at, &k, &v);
    if (std::strcmp(k, key) == 0) return v;
  }
  return nullptr;
}

unsigned fsa_crc32c(unsigned crc, const void* data, size_t size) {
  return vorla_crc::crc32c(crc, data, size);
}

}  // extern "C"
