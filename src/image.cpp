// Loading a dictionary file and the life of an fsa object.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "fold_index.h"
#include "unicode.h"
#include "vorla.h"

namespace {

// The 20-byte header, read byte for byte. Multi-byte fields are little-endian
// and read through read_le so the record layout never depends on the host.
struct signature {
  unsigned char sig[4];
  signed char ver;
  unsigned char filler;
  unsigned char annot_sep;
  unsigned char goto_length;
  unsigned char type;
  signed char version_major;
  unsigned char version_minor[2];
  unsigned char max_result[2];
  unsigned char max_results_count[2];
  unsigned char max_results_size[4];
};
static_assert(sizeof(signature) == 20, "the header is 20 bytes");

uint32_t read_le(const unsigned char* bytes, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Bytes behind the image. Decision: they are not merely spare but a guard:
// every byte is 0x02, so an arc whose flag byte lies there reads as the last
// arc of its node, not final, without the next-node flag. A node scan that
// starts anywhere in the image therefore ends within the first arc that lies
// wholly in the guard, and the 8-byte goto load of that arc (up to 1 + 8 + 8
// bytes past the image end) stays inside the block.
const size_t guard_bytes = 24;
const unsigned char guard_byte = 0x02;

// Maps the file so that its image, which ends at file offset image_end, is
// followed by the guard; returns the start of the mapping (file offset
// 0), or null when the file cannot be mapped. The whole pages before the
// image's end are the file's own pages, shared read-only with every other
// process that maps the file; the page holding the image's end is a private
// copy with the guard written behind the image (a file that ends on a page
// boundary gets a private page of guard alone). *mapped_bytes: the length
// to unmap.
//
// Decision: the dictionary is mapped, not read, so that processes on one
// machine share one copy. Lookups read the file's pages as they are: a
// file rewritten in place while it is mapped changes what they read, and
// one truncated under them ends the process with SIGBUS. Replace a
// dictionary by writing a new file and renaming it over the old one, as
// the compiler does: existing mappings keep the old file's pages.
unsigned char* map_file(int fd, size_t image_end, size_t* mapped_bytes) {
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return nullptr;
  const size_t page = size_t(page_size);
  const size_t shared = image_end / page * page;
  const size_t total = (image_end + guard_bytes + page - 1) / page * page;
  void* region = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  unsigned char* base = static_cast<unsigned char*>(region);
  bool ok = shared == 0 || mmap(base, shared, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0) != MAP_FAILED;
  for (size_t at = shared; ok && at < image_end;) {
    ssize_t got = pread(fd, base + at, image_end - at, off_t(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) ok = false;
    else at += size_t(got);
  }
  if (!ok) {
    munmap(region, total);
    return nullptr;
  }
  std::memset(base + image_end, guard_byte, guard_bytes);
  mprotect(base + shared, total - shared, PROT_READ);
  *mapped_bytes = total;
  return base;
}

}  // namespace

// The checks run in a fixed order and the first that fails decides the
// status. The file stream closes itself on every path.
int fsa::read_fsa(const char* dict_file_name) {
  // Decision: a name that is not a regular file (a directory, a FIFO whose
  // open would block, a device) is refused as "cannot open" before opening.
  struct stat file_status;
  if (stat(dict_file_name, &file_status) != 0 || !S_ISREG(file_status.st_mode)) {
    report("Cannot open dictionary file ", dict_file_name);
    return 2;
  }
  // 1. Open at the end, 2. take the size.
  std::ifstream file(dict_file_name, std::ios::in | std::ios::binary | std::ios::ate);
  if (!file) {
    report("Cannot open dictionary file ", dict_file_name);
    return 2;
  }
  std::streamoff file_size = file.tellg();
  // 3. Back to the start.
  file.seekg(0, std::ios::beg);
  if (!file || file_size < 0) {
    report("Seek on dictionary file ", dict_file_name, " failed");
    return 3;
  }
  // 4. The header.
  signature header;
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header)) {
    report("Cannot read a signature of dictionary file ", dict_file_name);
    return 4;
  }
  std::memcpy(header_bytes, &header,
              sizeof header);  // for the metadata block's checksum
  // 5. Magic number: a backslash and "fsa".
  static const unsigned char magic[4] = {0x5C, 0x66, 0x73, 0x61};
  if (std::memcmp(header.sig, magic, 4) != 0) {
    report("Invalid dictionary file (bad magic number): ", dict_file_name);
    return 5;
  }
  // 6. Dictionary format, then 8. automaton version.
  if (header.version_major != 1) {
    const std::string line = "Invalid vorla dictionary version (" +
                             std::to_string(int(header.version_major)) +
                             " instead of 1) of dictionary file ";
    report(line.c_str(), dict_file_name);
    return 6;
  }
  version_major = 1;
  if (header.ver != 5) {
    const std::string line = "Invalid fsa dictionary version (" + std::to_string(int(header.ver)) +
                             " instead of 5) of dictionary file ";
    report(line.c_str(), dict_file_name);
    return 61;
  }
  // 9. The header's values.
  max_result = uint16_t(read_le(header.max_result, 2));
  max_results_count = uint16_t(read_le(header.max_results_count, 2));
  _max_results_size = read_le(header.max_results_size, 4);
  max_results_size = _max_results_size + 204;  // unsigned 32-bit, may wrap: see check 10
  type = header.type;
  version_minor = uint16_t(read_le(header.version_minor, 2));
  goto_length = header.goto_length & 0x0F;
  // Decision: filler and annot_sep (bytes 5 and 6) are never read: other
  // builders write '_' and '+' there, and no answer may depend on them.

  // 10. The image: mapped with the guard behind it, or, where the file
  //     cannot be mapped, read with one read into a block with the guard.
  size_t image_bytes = size_t(file_size) - sizeof header;
  unsigned char* block = nullptr;
  size_t mapping = 0;
  int fd = open(dict_file_name, O_RDONLY | O_CLOEXEC);
  struct stat opened;
  if (fd >= 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
      opened.st_size == file_size) {
    unsigned char* base = map_file(fd, size_t(file_size), &mapping);
    if (base) block = base + sizeof header;
  }
  if (fd >= 0) close(fd);
  if (!block) {
    mapping = 0;
    block = new unsigned char[image_bytes + guard_bytes];
    if (!file.read(reinterpret_cast<char*>(block), std::streamsize(image_bytes))) {
      delete[] block;
      report("Cannot read dictionary file ", dict_file_name);
      return 7;
    }
    std::memset(block + image_bytes, guard_byte, guard_bytes);
  }
  mapped_bytes = mapping;

  // Decision: cheap checks that keep a damaged header from misleading every
  // later read; none of them looks at more than the header and the size.
  const char* fault = nullptr;
  int status = 0;
  // Decision: a kind of vorla dictionary this library does not know (a
  // later one, whose arcs it might misread) is refused before anything
  // else is believed; only vorla writes its mark (vorla.h, vorla_mark).
  if (header.version_minor[1] == vorla_mark && header.version_minor[0] != vorla_kind_latin2 &&
      header.version_minor[0] != vorla_kind_utf8) {
    fault = "Invalid dictionary file (a kind of vorla dictionary this library does not read): ";
    status = 13;
  } else if (goto_length < 1 || goto_length > 8) {
    fault = "Invalid dictionary file (goto_length outside 1..8): ";
    status = 8;
  } else if (image_bytes < 2 * size_t(goto_length + 1)) {
    fault = "Invalid dictionary file (image too short for its start arc): ";
    status = 9;
  } else if (_max_results_size > UINT32_MAX - 204) {
    fault =
        "Invalid dictionary file (max_results_size too large for a results "
        "buffer): ";
    status = 10;
  } else if (_max_results_size > vorla_max_results_size_cap) {
    fault = "Invalid dictionary file (max_results_size above the library's cap): ";
    status = 11;
  } else if (!((type >= 1 && type <= 7) || (type >= 129 && type <= 135))) {
    // Decision: a type the decoder cannot interpret is refused here, with
    // the decoder's own line, instead of ending the caller's process at
    // the first entry a lookup reaches.
    dict = block;
    release_image();
    const std::string line = "Invalid dictionary file (cannot interpret file of type " +
                             std::to_string(unsigned(type)) + ")";
    report(line.c_str(), "");
    return 12;
  }
  if (fault) {
    dict = block;
    release_image();
    report(fault, dict_file_name);
    return status;
  }
  dict = block;
  image_size = image_bytes;
  return 0;
}

// Every failure line of the loader goes through here: standard error for
// the plain constructor, the caller's buffer for the quiet one.
void fsa::report(const char* before, const char* name, const char* after) {
  if (!load_quiet) {
    std::cerr << before << name << after << std::endl;
    return;
  }
  if (load_message_size == 0) return;
  // Decision: a line longer than the buffer is cut at a byte, which may
  // split a UTF-8 letter of the name; the name is the caller's bytes anyway.
  size_t used = 0;
  for (const char* part : {before, name, after})
    for (; *part && used + 1 < load_message_size; ++part) load_message[used++] = *part;
  load_message[used] = 0;
}

fsa::fsa(const char* dict_name) : fsa(dict_name, nullptr, 0, false) {}

fsa::fsa(const char* dict_name, char* message, size_t message_size)
    : fsa(dict_name, message, message_size, true) {}

fsa::fsa(const char* dict_name, char* message, size_t message_size, bool quiet)
    : max_results_size(0),
      results_buf(nullptr),
      iter(&empty_list),
      dict(nullptr),
      type(0),
      goto_length(0),
      candidate(nullptr),
      version_major(0),
      version_minor(0),
      max_result(0),
      max_results_count(0),
      _max_results_size(0),
      start(nullptr),
      start1(nullptr),
      start2(nullptr),
      image_size(0),
      forms_are_words(false),
      lemma_colon_last(false),
      empty_list(0),
      listing_path(nullptr),
      mapped_bytes(0),
      fold(nullptr),
      load_quiet(quiet),
      load_message(message),
      load_message_size(message_size) {
  if (load_quiet && load_message_size > 0) load_message[0] = 0;
  state = read_fsa(dict_name);
  load_message = nullptr;
  load_message_size = 0;
  if (state != 0) return;
  try {
    results_buf = new char[max_results_size];
  } catch (...) {
    release_image();
    throw;
  }
  start = first_node();
  fill_tables();
  index_root();
  // The folding index: of Latin-2 letters, or of a UTF-8 dictionary's wide
  // nodes (fold_index.h).
  fold = fold_index::build(*this);
  // The first root arc labelled '!' (prefix branch) and '^' (stem branch).
  start1 = root_arc[static_cast<unsigned char>('!')];
  start2 = root_arc[static_cast<unsigned char>('^')];
  // Decision: the compiler counts the stored forms that running text does
  // not cut as one word; when there are none, the tokenizer's longest match
  // can never reach past a word's letters and is skipped. Files without the
  // count get the walk.
  const char* multiword = fsa_metadata_value(this, "multiword-forms");
  forms_are_words = multiword && std::strcmp(multiword, "0") == 0;
  // Only a sound block says that lemmas may hold ':'; without one the
  // lemma ends at the tail's first ':', as the format has it.
  const char* colon_in_lemma = fsa_metadata_value(this, "colon-in-lemma");
  lemma_colon_last = colon_in_lemma && std::strcmp(colon_in_lemma, "1") == 0;
}

// The image is a mapping that starts with the header, or a block of the heap.
void fsa::release_image() {
  if (mapped_bytes)
    munmap(const_cast<unsigned char*>(dict) - sizeof(signature), mapped_bytes);
  else
    delete[] dict;
  dict = nullptr;
  mapped_bytes = 0;
}

fsa::~fsa() {
  if (state == 0) {
    release_image();
    delete[] results_buf;
    delete fold;
  }
}

// The lead bytes that can answer an ASCII query character in the folding
// search of a UTF-8 dictionary. The Unicode tables give, per character,
// every lead byte of a character that folds to it ('o' under row 2: 0xC3
// for o with acute, and 0xC5 for o with macron, and more); a dictionary
// spells a few of them (Polish: o with acute, no o with macron), and
// below the others the search would scan continuation nodes in vain. So
// one walk over the nodes at load notes the two-byte characters the
// dictionary's arcs spell and the longer characters' lead bytes.
// Where a query holds no ':' (every type but 3 and 131) the walk stops
// at the ':' arcs: the search compares no query character with the stored
// bytes behind one.
// Decision: the walk is bounded (2^24 arcs read); a larger or damaged
// image keeps the Unicode tables' lead bytes, which find the same answers.
// A skipped node's arcs are not paid for: a lookup that ran out of arcs
// before may now finish.
void fsa::index_utf8_leads(unsigned long long (*leads)[128]) const {
  for (unsigned row = 0; row < 3; ++row)
    for (unsigned c = 0; c < 128; ++c) leads[row][c] = unicode_ascii_fold_leads(row, c);
  if (!letters_utf8()) return;
  const arc_pointer root = set_next_node(start);
  if (root == dict) return;
  const size_t arc_size = size_t(goto_length) + 1;
  const size_t max_arcs = size_t(1) << 24;
  const bool colon_in_queries = type == 3 || type == 131;
  try {
    uint64_t spelled[0xDF - 0xC2 + 1] = {};  // continuation bytes seen below each two-byte lead
    bool lead_seen[256] = {};
    std::vector<bool> seen(image_size, false);
    std::vector<arc_pointer> pending{root};
    seen[size_t(root - dict)] = true;
    size_t read = 0;
    // The arcs of node, or false when the walk is to give up.
    auto scan = [&](arc_pointer node, auto&& each) {
      for (arc_pointer arc = node;; arc += arc_size) {
        if (size_t(arc - dict) + arc_size > image_size || ++read > max_arcs) return false;
        each(arc);
        if (is_last(arc)) return true;
      }
    };
    while (!pending.empty()) {
      const arc_pointer node = pending.back();
      pending.pop_back();
      // Below each two-byte lead byte, the continuation bytes its node spells.
      bool sound = true;
      sound = scan(node, [&](arc_pointer arc) {
        const unsigned char byte = get_letter(arc);
        lead_seen[byte] = true;
        const arc_pointer below = set_next_node(arc);
        if (below == dict) return;
        if (byte >= 0xC2 && byte <= 0xDF && sound)
          sound = scan(below, [&](arc_pointer next) {
            const unsigned char cont = get_letter(next);
            if ((cont & 0xC0) == 0x80) spelled[byte - 0xC2] |= uint64_t(1) << (cont & 0x3F);
          });
        if (byte == ':' && !colon_in_queries) return;
        if (!seen[size_t(below - dict)]) {
          seen[size_t(below - dict)] = true;
          pending.push_back(below);
        }
      }) && sound;
      if (!sound) return;
    }
    for (unsigned row = 0; row < 3; ++row) {
      unsigned long long narrowed[128] = {};
      for (unsigned lead = 0xC2; lead <= 0xDF; ++lead)
        for (uint64_t conts = spelled[lead - 0xC2]; conts != 0; conts &= conts - 1) {
          const unsigned code = ((lead & 0x1F) << 6) | unsigned(__builtin_ctzll(conts));
          const unsigned folded = fold_code(row, code);
          if (folded < 0x80) narrowed[folded] |= 1ull << (lead - 0xC0);
        }
      for (unsigned lead = 0xE0; lead <= 0xF4; ++lead)
        if (lead_seen[lead])
          for (unsigned c = 0; c < 128; ++c) narrowed[c] |= 1ull << (lead - 0xC0);
      for (unsigned c = 0; c < 128; ++c) leads[row][c] &= narrowed[c];
    }
  } catch (const std::bad_alloc&) {
  }
}

// The exact searches and the tokenizer read the root through root_arc
// instead of scanning its arcs (the root holds one arc per first letter: the
// widest node); fold_answers bounds the folding search's scans. Built from
// the tables, so they run after fill_tables.
void fsa::index_root() {
  for (int row = 0; row < 3; ++row) {
    const unsigned char* folding = table + 256 * row;
    unsigned folded_count[256] = {};
    for (int letter = 0; letter < 256; ++letter) ++folded_count[folding[letter]];
    // The letters answering q are those that fold as q does, q among them;
    // 0 stands for "no limit" (a count that a byte cannot hold).
    for (int q = 0; q < 256; ++q) {
      const unsigned count = folded_count[folding[q]];
      fold_answers[row][q] = static_cast<unsigned char>(count < 256 ? count : 0);
    }
  }
  for (arc_pointer& arc : root_arc) arc = nullptr;
  arc_pointer root = set_next_node(start);
  if (root == dict) return;
  for (arc_pointer arc = root;; arc += goto_length + 1) {
    const unsigned char letter = get_letter(arc);
    if (!root_arc[letter]) root_arc[letter] = arc;
    if (is_last(arc)) break;
  }
}
