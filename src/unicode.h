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

// unicode_lower and unicode_base of the code points below
// unicode_low_limit (the one- and two-byte characters), read directly: the
// folding search asks for them once an arc.
extern const unsigned unicode_low_limit;
extern const unsigned short* const unicode_lower_low;
extern const unsigned short* const unicode_base_low;

// A character under folding row r (the rows of the Latin-2 table): 0 its
// base letter (case kept), 1 its lower case, 2 the lower case of its base
// letter: the rule of the folding search and of its index. ASCII, most of
// the letters of most queries, needs no table.
// Decision: row 2 lower-cases the base letter rather than taking the base
// of the lower case; the two differ only for U+0130 (capital I with dot
// above, whose simple lower case is itself), which so answers i and I.
inline unsigned fold_code(unsigned row, unsigned code) {
  if (code < 0x80) return row != 0 && code >= 'A' && code <= 'Z' ? code + 32 : code;
  if (row != 1) code = code < unicode_low_limit ? unicode_base_low[code] : unicode_base(code);
  if (row != 0) code = code < unicode_low_limit ? unicode_lower_low[code] : unicode_lower(code);
  return code;
}

// The UTF-8 lead bytes of the characters beyond ASCII that fold to the
// ASCII character ascii under a folding row of the lookups (0 the base
// letter, 1 the lower case, 2 the lower case of the base letter): bit
// b - 0xC0 for lead byte b. 'p' under row 0: 0xE1 only (U+1E55 and U+1E57).
unsigned long long unicode_ascii_fold_leads(unsigned row, unsigned ascii);

// The UTF-8 character at s: its width in bytes (1 to 4), its code point in
// *code; 0 when the bytes there are not a well-formed character (a stray
// continuation byte, an overlong form, a surrogate, a code point above
// U+10FFFF, or a sequence cut short). The bytes are read one by one and the
// first that does not fit ends the read, so a NUL-terminated string is
// never read past its NUL.
inline size_t utf8_decode(const unsigned char* s, unsigned* code) {
  const unsigned char lead = s[0];
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  size_t width;
  unsigned value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    width = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    width = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    width = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  for (size_t i = 1; i < width; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[i] & 0x3F);
  }
  if ((width == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (width == 4 && (value < 0x10000 || value > 0x10FFFF)))
    return 0;
  *code = value;
  return width;
}

// utf8_decode for text that is not NUL-terminated: length bytes at s
// (length >= 1); 0 also when the character is cut short by the end.
inline size_t utf8_decode_within(const unsigned char* s, size_t length, unsigned* code) {
  const unsigned char lead = s[0];
  const size_t width = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead <= 0xDF ? 2 : lead <= 0xEF ? 3 : lead <= 0xF4 ? 4 : 0;
  if (width == 0 || width > length) return 0;
  return utf8_decode(s, code);
}

// Writes the UTF-8 form of code (at most U+10FFFF) at out, which has room
// for 4 bytes; returns its width.
size_t utf8_encode(unsigned code, unsigned char* out);

// Composes well-formed UTF-8 text (length bytes) in place: each character
// followed by combining marks that compose with it (unicode_compose, one
// mark at a time) becomes the composed character; a mark that does not
// compose stays as it is, and so do the marks after it. Returns the new
// length, never more than length.
size_t utf8_compose(unsigned char* text, size_t length);

// The Unicode version the tables were generated from, "14.0.0".
const char* unicode_tables_version();

#endif
