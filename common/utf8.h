// utf8.h: the one UTF-8 decoder of the tool, the importers and the compiler
// (the library keeps its own in src/text.cpp).
//
// Well-formed means what Unicode allows: no overlong forms, no surrogates
// (U+D800..U+DFFF), nothing past U+10FFFF, no stray continuation bytes.
// Pure functions: safe from any thread.
#ifndef VORLA_COMMON_UTF8_H
#define VORLA_COMMON_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorla_common {

// The length (1 to 4) of the well-formed UTF-8 character that starts at
// text[0..size), with its code point in code_point; 0 when the bytes there
// do not form one (code_point is then left as it was). Reads at most the
// character's bytes and never past size.
size_t decode_utf8_char(const unsigned char* text, size_t size, uint32_t& code_point);

// The same length without the code point.
size_t utf8_char_length(const unsigned char* text, size_t size);

// True when all of text is well-formed UTF-8 (the empty text is).
bool is_utf8(std::string_view text);

// Appends the UTF-8 form of code_point (below 0x110000).
void append_utf8(std::string& out, uint32_t code_point);

// Appends text with each byte that is not part of a well-formed character
// replaced by U+FFFD, the replacement character.
void append_valid_utf8(std::string& out, std::string_view text);

}  // namespace vorla_common

#endif
