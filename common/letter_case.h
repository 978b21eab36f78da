// letter_case.h: the case of a character of any script, for the tool's
// apertium stream (its tokenizer and lt-proc's rules for a lemma's
// capitals), and stepping over UTF-8 text that may hold stray bytes.
//
// Case comes from the C library's "C.UTF-8" locale, made once on first use;
// where that locale is missing only ASCII letters have a case. Safe from any
// thread.
#ifndef VORLA_COMMON_LETTER_CASE_H
#define VORLA_COMMON_LETTER_CASE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorla_common {

uint32_t upper_of(uint32_t code_point);
uint32_t lower_of(uint32_t code_point);
bool is_upper(uint32_t code_point);

// The character at text[at] (at < text.size()) and its length; a byte that
// starts no well-formed character is taken as one character of its own value.
size_t char_or_byte_at(std::string_view text, size_t at, uint32_t& code_point);

// char_or_byte_at with ASCII and the characters of two UTF-8 bytes, most
// of a text, decoded inline (a lead byte from 0xC2 on is never an overlong
// form); the same answer for every input (a test compares the two).
inline size_t char_or_byte_at_fast(std::string_view text, size_t at, uint32_t& code_point) {
  const unsigned char b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) {
    code_point = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF && at + 1 < text.size()) {
    const unsigned char next = static_cast<unsigned char>(text[at + 1]);
    if ((next & 0xC0) == 0x80) {
      code_point = (uint32_t(b & 0x1F) << 6) | (next & 0x3F);
      return 2;
    }
  }
  return char_or_byte_at(text, at, code_point);
}

}  // namespace vorla_common

#endif
