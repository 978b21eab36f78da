// latin2.cpp: the 80 Latin-2 letters, their code points and base letters.
#include "latin2.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "common/utf8.h"

namespace vorla_build {
namespace {

// Converts text between UTF-8 and single Latin-2 bytes and folds such bytes, with one list of
// forty capital and small pairs as the source of the letter data. On first use the list is
// expanded into a shared constant set of tables, indexed by byte in one direction and by code
// point in the other, so that a conversion or an accent removal is a plain lookup. Lower-casing
// works on byte ranges and needs no table. Conversion to Latin-2 is strict and stops at the first
// character without a byte, while the way back puts two spaces for an unknown byte.
struct letter_pair {
  unsigned char capital, small;
  uint16_t capital_code, small_code;
  char base;  // the capital base letter; the small one is its lower case
};

// Capital and small letter of each pair, with their Unicode code points.
constexpr letter_pair letter_pairs[40] = {
    {0xA1, 0xB1, 0x0104, 0x0105, 'A'}, {0xA3, 0xB3, 0x0141, 0x0142, 'L'},
    {0xA5, 0xB5, 0x013D, 0x013E, 'L'}, {0xA6, 0xB6, 0x015A, 0x015B, 'S'},
    {0xA9, 0xB9, 0x0160, 0x0161, 'S'}, {0xAA, 0xBA, 0x015E, 0x015F, 'S'},
    {0xAB, 0xBB, 0x0164, 0x0165, 'T'}, {0xAC, 0xBC, 0x0179, 0x017A, 'Z'},
    {0xAE, 0xBE, 0x017D, 0x017E, 'Z'}, {0xAF, 0xBF, 0x017B, 0x017C, 'Z'},
    {0xC0, 0xE0, 0x0154, 0x0155, 'R'}, {0xC1, 0xE1, 0x00C1, 0x00E1, 'A'},
    {0xC2, 0xE2, 0x00C2, 0x00E2, 'A'}, {0xC3, 0xE3, 0x0102, 0x0103, 'A'},
    {0xC4, 0xE4, 0x00C4, 0x00E4, 'A'}, {0xC5, 0xE5, 0x0139, 0x013A, 'L'},
    {0xC6, 0xE6, 0x0106, 0x0107, 'C'}, {0xC7, 0xE7, 0x00C7, 0x00E7, 'C'},
    {0xC8, 0xE8, 0x010C, 0x010D, 'C'}, {0xC9, 0xE9, 0x00C9, 0x00E9, 'E'},
    {0xCA, 0xEA, 0x0118, 0x0119, 'E'}, {0xCB, 0xEB, 0x00CB, 0x00EB, 'E'},
    {0xCC, 0xEC, 0x011A, 0x011B, 'E'}, {0xCD, 0xED, 0x00CD, 0x00ED, 'I'},
    {0xCE, 0xEE, 0x00CE, 0x00EE, 'I'}, {0xCF, 0xEF, 0x010E, 0x010F, 'D'},
    {0xD0, 0xF0, 0x0110, 0x0111, 'D'}, {0xD1, 0xF1, 0x0143, 0x0144, 'N'},
    {0xD2, 0xF2, 0x0147, 0x0148, 'N'}, {0xD3, 0xF3, 0x00D3, 0x00F3, 'O'},
    {0xD4, 0xF4, 0x00D4, 0x00F4, 'O'}, {0xD5, 0xF5, 0x0150, 0x0151, 'O'},
    {0xD6, 0xF6, 0x00D6, 0x00F6, 'O'}, {0xD8, 0xF8, 0x0158, 0x0159, 'R'},
    {0xD9, 0xF9, 0x016E, 0x016F, 'U'}, {0xDA, 0xFA, 0x00DA, 0x00FA, 'U'},
    {0xDB, 0xFB, 0x0170, 0x0171, 'U'}, {0xDC, 0xFC, 0x00DC, 0x00FC, 'U'},
    {0xDD, 0xFD, 0x00DD, 0x00FD, 'Y'}, {0xDE, 0xFE, 0x0162, 0x0163, 'T'},
};

// Per-byte tables built once from the pairs above.
struct tables {
  // ASCII bytes are 0 here too, so a caller has to test for b < 0x80 before it takes 0 to mean an
  // unknown byte.
  std::array<uint16_t, 256> code{};      // code point of a letter, 0 if none
  std::array<unsigned char, 256> base{};  // accent removed, case kept
  // Latin-2 byte of each code point U+0080..U+017F, 0 where there is none.
  std::array<unsigned char, 0x180> from_code{};

  tables() {
    // Starts as the identity, so ASCII and the bytes outside the pairs fold to themselves; the
    // loop below overwrites only the 80 letters.
    for (int b = 0; b < 256; ++b) base[b] = static_cast<unsigned char>(b);
    for (const letter_pair& p : letter_pairs) {
      code[p.capital] = p.capital_code;
      code[p.small] = p.small_code;
      base[p.capital] = static_cast<unsigned char>(p.base);
      base[p.small] = static_cast<unsigned char>(p.base + ('a' - 'A'));
      // The index is not checked: the highest code point in the pairs is 0x017E, just inside the
      // 0x180 entries, and a pair beyond that would need a larger array.
      from_code[p.capital_code] = p.capital;
      from_code[p.small_code] = p.small;
    }
  }
};

// A local static is built once, at the first call, even when several threads arrive together, and
// is only read afterwards.
const tables& the_tables() {
  static const tables t;
  return t;
}

}  // namespace

bool is_known_latin2(unsigned char b) { return b < 0x80 || the_tables().code[b] != 0; }

void append_utf8(std::string& out, unsigned char b) {
  if (b < 0x80) {
    out += static_cast<char>(b);
    return;
  }
  uint16_t code = the_tables().code[b];
  if (code == 0) {
    out += "  ";
    return;
  }
  // Every code point in the table lies in the two-byte range of UTF-8. For byte 0xA9 the code is
  // 0x0160: the upper bits give 0xC5 and the low six bits 0xA0.
  out += static_cast<char>(0xC0 | (code >> 6));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

std::string latin2_to_utf8(std::string_view latin2) {
  std::string out;
  // Two bytes for each input byte is the most append_utf8 writes, so the string does not grow
  // again.
  out.reserve(latin2.size() * 2);
  for (char c : latin2) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

// The output is cleared first, so utf8 must not be a view into out. After a failure out holds the
// letters converted before the bad one.
bool utf8_to_latin2(std::string_view utf8, std::string& out, std::string* what) {
  out.clear();
  out.reserve(utf8.size());
  const tables& t = the_tables();
  for (size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // One multi-byte character, decoded so that it can be named by its
    // code point.
    uint32_t code = 0;
    const size_t length =
        vorla_common::decode_utf8_char(reinterpret_cast<const unsigned char*>(utf8.data()) + i, utf8.size() - i, code);
    if (length == 0) {
      if (what) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "invalid UTF-8 (byte 0x%02X at offset %zu)", lead, i);
        *what = buf;
      }
      return false;
    }
    // The size test keeps code points from 0x180 up out of the array. Those inside it without a
    // letter, such as U+00DF, read 0 and are refused in the same way; U+0160 gives 0xA9.
    unsigned char b = code < t.from_code.size() ? t.from_code[code] : 0;
    if (b == 0) {
      if (what) {
        char buf[96];
        // The view has no terminating NUL, so the precision limits the output to the bytes of this
        // one character.
        std::snprintf(buf, sizeof buf, "character U+%04X \"%.*s\" is not one of the Latin-2 letters",
                      static_cast<unsigned>(code), int(length), utf8.data() + i);
        *what = buf;
      }
      return false;
    }
    out += static_cast<char>(b);
    i += length;
  }
  return true;
}

bool check_utf8(std::string_view utf8, std::string* what) {
  for (size_t i = 0; i < utf8.size();) {
    uint32_t code = 0;
    const size_t length = vorla_common::decode_utf8_char(
        reinterpret_cast<const unsigned char*>(utf8.data()) + i, utf8.size() - i, code);
    if (length == 0) {
      if (what) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "invalid UTF-8 (byte 0x%02X at offset %zu)",
                      static_cast<unsigned char>(utf8[i]), i);
        *what = buf;
      }
      return false;
    }
    i += length;
  }
  return true;
}

unsigned char lower_latin2(unsigned char b) {
  // The reader lower-cases whole byte ranges, signs included; entries hold
  // only letters there, so the ranges are all that matters.
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE)) return static_cast<unsigned char>(b + 0x20);
  // In this block the small letter is 16 above its capital, not 32 as in the ranges before: 0xA9
  // becomes 0xB9, whereas 0xC8 becomes 0xE8.
  if (b >= 0xA1 && b <= 0xAF) return static_cast<unsigned char>(b + 0x10);
  return b;
}

unsigned char strip_accent(unsigned char b) { return the_tables().base[b]; }

}  // namespace vorla_build
