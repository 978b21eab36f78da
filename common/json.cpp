#include "common/json.h"

#include <cstring>

#include "common/utf8.h"

namespace vorla_common {

char* put_json_string(char* d, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  *d++ = '"';
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = s + text.size();
  while (s < end) {
    const unsigned char b = *s;
    if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
      *d++ = char(b);
      ++s;
      continue;
    }
    if (b >= 0x80) {
      const size_t length = utf8_char_length(s, size_t(end - s));
      if (length == 0) {
        std::memcpy(d, "\\ufffd", 6);
        d += 6;
        ++s;
      } else {
        std::memcpy(d, s, length);
        d += length;
        s += length;
      }
      continue;
    }
    *d++ = '\\';
    switch (b) {
      case '"': *d++ = '"'; break;
      case '\\': *d++ = '\\'; break;
      case '\n': *d++ = 'n'; break;
      case '\r': *d++ = 'r'; break;
      case '\t': *d++ = 't'; break;
      case '\b': *d++ = 'b'; break;
      case '\f': *d++ = 'f'; break;
      default:
        std::memcpy(d, "u00", 3);
        d[3] = hex[b >> 4];
        d[4] = hex[b & 15];
        d += 5;
    }
    ++s;
  }
  *d++ = '"';
  return d;
}

void append_json_string(std::string& out, std::string_view text) {
  const size_t before = out.size();
  out.resize(before + json_string_room(text.size()));
  char* const start = &out[before];
  out.resize(before + size_t(put_json_string(start, text) - start));
}

}  // namespace vorla_common
