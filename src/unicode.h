// Unicode case mapping, base letters and canonical composition for the
// dictionaries whose letters are UTF-8. Internal to the library (hidden
// like every symbol of src/); the tables behind them are generated from the
// Unicode character database by unicode_case.py into unicode_case.inc.
//
// Each function takes and returns a code point; a value above U+10FFFF or a
// code point the tables do not name comes back unchanged. They read only
// constant tables, so they are safe from any number of threads.
#ifndef VORLA_UNICODE_H
#define VORLA_UNICODE_H

#include <cstddef>

// The simple lower-case mapping: 'A' -> 'a', 'Ж' -> 'ж', 'Σ' -> 'σ'.
// Special casing (one character to several, or by language or context) is
// left out: U+0130 stays itself, final sigma is never chosen.
unsigned unicode_lower(unsigned code);

// The simple upper-case mapping: 'a' -> 'A', 'ж' -> 'Ж', 'ς' -> 'Σ'; sharp
// s stays itself.
unsigned unicode_upper(unsigned code);

// The base letter: the canonical decomposition with its combining marks
// removed ('ё' -> 'е', 'é' -> 'e', 'ǖ' -> 'u', 'å' -> 'a'); a letter that
// does not decompose ('ł', 'ø', 'ß') is its own base, and so is a
// character whose decomposition is not a letter followed by marks (a
// Hangul syllable).
unsigned unicode_base(unsigned code);

// The canonical composition of a base and one combining mark: 'c' + U+030C
// -> 'č'; 0 when the pair does not compose (composition exclusions such as
// U+0958 included). A letter with several marks composes one mark at a
// time, in the canonical order of the marks.
unsigned unicode_compose(unsigned base, unsigned mark);

// The UTF-8 character at s: its width in bytes (1 to 4), its code point in
// *code; 0 when the bytes there are not a well-formed character (a stray
// continuation byte, an overlong form, a surrogate, a code point above
// U+10FFFF, or a sequence cut short). The bytes are read one by one and the
// first that does not fit ends the read, so a NUL-terminated string is
// never read past its NUL.
size_t utf8_decode(const unsigned char* s, unsigned* code);

// Writes the UTF-8 form of code (at most U+10FFFF) at out, which has room
// for 4 bytes; returns its width.
size_t utf8_encode(unsigned code, unsigned char* out);

// The Unicode version the tables were generated from, "14.0.0".
const char* unicode_tables_version();

#endif
