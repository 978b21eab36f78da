/*
 * Decodes, checks and writes UTF-8. What counts as a well-formed multi-byte character is decided
 * in decode_utf8_char alone; the checking and repairing loops reach it through utf8_char_length.
 * Both loops must treat its 0 as a case of its own, since adding it to the index would never
 * advance.
 */
#include "common/utf8.h"

namespace vorla_common {

size_t decode_utf8_char(const unsigned char* s, size_t size, uint32_t& code_point) {
  if (size == 0) return 0;
  const unsigned char lead = s[0];
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  // The lead byte gives the length; 0xC0, 0xC1 and 0xF5.. lead only
  // overlong forms or values past U+10FFFF.
  size_t length;
  uint32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return 0;
  }
  if (size < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    // For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (s[i] & 0x3F);
  }
  // Two-byte forms need no check, as a lead from 0xC2 on gives at least 0x80. E0 80 80 would give
  // 0, and F4 90 80 80 would give 0x110000.
  if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
    return 0;
  code_point = c;
  return length;
}

size_t utf8_char_length(const unsigned char* s, size_t size) {
  uint32_t ignored;
  return decode_utf8_char(s, size, ignored);
}

bool is_utf8(std::string_view text) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t length = utf8_char_length(s + i, text.size() - i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9.
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

void append_valid_utf8(std::string& out, std::string_view text) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_char_length(s + i, text.size() - i);
    if (length == 0) {
      out.append("\xEF\xBF\xBD");
      // Skipping one byte, not the length the lead promised, keeps a good character behind a
      // broken one: E2 41 gives U+FFFD and 'A', while a cut-off E2 82 gives U+FFFD twice.
      ++i;
    } else {
      out.append(text.data() + i, length);
      i += length;
    }
  }
}

}  // namespace vorla_common
