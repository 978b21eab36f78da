// unicode_fold.h: the coarsest folding of the lookups on a dictionary of
// UTF-8 letters (every character lower-cased after its accents are
// removed), by which the compiler groups forms for its bound on the result
// area.
//
// The compiler shares no code with the reader: this reads the reader's
// generated tables (src/unicode_case.inc, the character tables' content)
// with lookups of its own, and a test builds forms that fold together and
// checks that a folding lookup of them fits the bound.
#ifndef VORLA_COMPILER_UNICODE_FOLD_H
#define VORLA_COMPILER_UNICODE_FOLD_H

#include <string>
#include <string_view>

namespace vorla_build {

// form (well-formed UTF-8) with each character replaced by the lower case
// of its base letter; a byte that is no character is kept.
std::string fold_fully_utf8(std::string_view form);

// The simple lower case of one character ('Ж' -> 'ж'), by the same table.
unsigned lower_code_point(unsigned code);

// Appends the UTF-8 form of code (at most U+10FFFF).
void append_code_point(std::string& out, unsigned code);

}  // namespace vorla_build

#endif
