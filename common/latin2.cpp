#include "common/latin2.h"

namespace vorla_common {
namespace {

// The code points of ISO-8859-2 0xA0..0xFF.
constexpr unsigned short latin2_high[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

constexpr uint32_t code_point_of(unsigned char byte) { return byte < 0xA0 ? byte : latin2_high[byte - 0xA0]; }

constexpr bool is_letter(unsigned char b) {
  // 0xA1..0xAF and 0xB1..0xBF hold signs at the same five places.
  if (b >= 0xA1 && b <= 0xBF && b != 0xB0) {
    const unsigned low = b & 0x0F;
    return low != 0x2 && low != 0x4 && low != 0x7 && low != 0x8 && low != 0xD;
  }
  return b >= 0xC0 && b <= 0xFE && b != 0xD7 && b != 0xDF && b != 0xF7;
}

// Every letter's code point lies below U+0180 and its UTF-8 form leads
// with 0xC3..0xC5: both reverse lookups are one index. Built when compiled,
// so that no other file's start-up code can see it unfilled.
struct reverse_tables {
  unsigned char of_code_point[0x180] = {};
  unsigned char of_pair[3][256] = {};  // [lead - 0xC3][second]
  constexpr reverse_tables() {
    for (unsigned b = 0xA0; b < 0x100; ++b) {
      const unsigned char byte = static_cast<unsigned char>(b);
      if (!is_letter(byte)) continue;
      const uint32_t c = code_point_of(byte);
      of_code_point[c] = byte;
      of_pair[(0xC0 | (c >> 6)) - 0xC3][0x80 | (c & 0x3F)] = byte;
    }
  }
};
constexpr reverse_tables reverse;

}  // namespace

uint32_t latin2_code_point(unsigned char byte) { return code_point_of(byte); }

bool is_latin2_letter(unsigned char byte) { return is_letter(byte); }

unsigned char latin2_of_utf8(unsigned char lead, unsigned char second) {
  if (lead < 0xC3 || lead > 0xC5) return 0;
  return reverse.of_pair[lead - 0xC3][second];
}

unsigned char latin2_letter_of(uint32_t code_point) {
  return code_point < sizeof reverse.of_code_point ? reverse.of_code_point[code_point] : 0;
}

void append_utf8_of_latin2(std::string& out, unsigned char byte) {
  const uint32_t c = latin2_code_point(byte);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace vorla_common
