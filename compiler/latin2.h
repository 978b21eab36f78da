// latin2.h: the compiler's own Latin-2 <-> UTF-8 conversion and folding.
//
// The compiler shares no code with the reader; these tables must agree with
// the reader's (ASCII plus the 80 letters with diacritics of ISO-8859-2, every
// letter above 0x7F except sharp s 0xDF). A round-trip test through the
// library proves that they do.
#ifndef VORLA_COMPILER_LATIN2_H
#define VORLA_COMPILER_LATIN2_H

#include <cstddef>
#include <string>
#include <string_view>

namespace vorla_build {

// True when b is ASCII or one of the 80 Latin-2 letters the lookups know.
bool is_known_latin2(unsigned char b);

// Appends the UTF-8 form of the Latin-2 byte b: itself below 0x80, two bytes
// for one of the 80 letters, and two spaces for any other byte (what the
// reader writes for such a byte).
void append_utf8(std::string& out, unsigned char b);
std::string latin2_to_utf8(std::string_view latin2);

// UTF-8 to Latin-2. Returns false, leaving a description in *what, when the
// text is not valid UTF-8 or holds a character outside ASCII and the 80
// letters.
bool utf8_to_latin2(std::string_view utf8, std::string& out, std::string* what);

// Returns false, leaving a description in *what, when utf8 is not valid
// UTF-8 (the words of utf8_to_latin2's message).
bool check_utf8(std::string_view utf8, std::string* what);

// The reader's folding of one Latin-2 byte: lower-casing by byte ranges
// (A-Z, 0xA1..0xAF, 0xC0..0xDE), and accent removal with the case kept.
unsigned char lower_latin2(unsigned char b);
unsigned char strip_accent(unsigned char b);
// Lower-cased, then the accent removed: the coarsest folding of any lookup.
inline unsigned char fold_fully(unsigned char b) { return strip_accent(lower_latin2(b)); }

}  // namespace vorla_build

#endif
