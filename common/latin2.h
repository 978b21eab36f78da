// latin2.h: the one ISO-8859-2 table of the tool and the importers. The
// library (src/tables.cpp) and the compiler (compiler/latin2.cpp) keep
// their own on purpose, so that a mistake in one cannot hide in all;
// tests/common checks that the three agree.
//
// The letters a dictionary can hold beyond ASCII are the 80 letters with
// diacritics of ISO-8859-2: every letter above 0x7F except sharp s (0xDF).
// Constant tables: safe from any thread.
#ifndef VORLA_COMMON_LATIN2_H
#define VORLA_COMMON_LATIN2_H

#include <cstdint>
#include <string>

namespace vorla_common {

// The Unicode code point of an ISO-8859-2 byte (every byte: letters, signs
// and controls alike; below 0xA0 a byte is its own code point).
uint32_t latin2_code_point(unsigned char byte);

// True when byte is one of the 80 letters with diacritics.
bool is_latin2_letter(unsigned char byte);

// The Latin-2 letter whose UTF-8 form is lead, second; 0 when there is none.
unsigned char latin2_of_utf8(unsigned char lead, unsigned char second);

// The Latin-2 letter (one of the 80) of a code point; 0 when there is none.
unsigned char latin2_letter_of(uint32_t code_point);

// Appends the UTF-8 form of one ISO-8859-2 byte (every byte).
void append_utf8_of_latin2(std::string& out, unsigned char byte);

}  // namespace vorla_common

#endif
