// The running-text tokenizer: words (runs of letters, marks and digits of
// any script, with the bytes that are not UTF-8 they touch) and the other
// text between them, and the longest-match walk that lets a word take in a
// stored form holding spaces, apostrophes, hyphens or periods.
//
// The character classes come from a table generated from the Unicode
// character database (unicode_classes.py writes unicode_classes.inc; a test
// regenerates it and compares), so no class is guessed by hand.
#include <algorithm>
#include <cstring>

#include "unicode.h"
#include "vorla.h"

namespace {

#include "unicode_classes.inc"

// Classes of the table: the low two bits, and the alphabet bit.
enum : unsigned { no_class = 0, letter = 1, mark = 2, digit = 3, alphabet = 4 };

// A word reads as a query when every character starts within this many
// bytes (the lookup ignores what lies behind).
const size_t max_query_bytes = max_word_length;

unsigned class_of(unsigned code) {
  if (code < low_limit) return word_class_low[code];
  // The last range that starts at or before code.
  const unsigned key = (code << 3) | 7;
  size_t low = 0, high = sizeof word_class_ranges / sizeof word_class_ranges[0];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (word_class_ranges[middle] <= key)
      low = middle + 1;
    else
      high = middle;
  }
  return low == 0 ? no_class : (word_class_ranges[low - 1] & 7);
}

// One character of text at pos: its width in bytes, or 0 when the bytes
// there are not a well-formed UTF-8 character (overlong forms, surrogates
// and code points above U+10FFFF included); its code in *code.
size_t decode(const unsigned char* s, size_t length, size_t pos, unsigned* code) {
  const unsigned char b = s[pos];
  if (b < 0x80) {
    *code = b;
    return 1;
  }
  size_t width;
  unsigned value;
  if (b >= 0xC2 && b <= 0xDF) {
    width = 2;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    width = 3;
    value = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    width = 4;
    value = b & 0x07;
  } else {
    return 0;
  }
  if (length - pos < width) return 0;
  for (size_t i = 1; i < width; ++i) {
    if ((s[pos + i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[pos + i] & 0x3F);
  }
  if ((width == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (width == 4 && (value < 0x10000 || value > 0x10FFFF)))
    return 0;
  *code = value;
  return width;
}

// The class of the character at pos; an invalid byte counts as a letter
// outside the alphabet (it joins words). *width gets its width (1 for an
// invalid byte), *invalid whether it is one, *code the character (when
// code is not null and the character valid).
unsigned class_at(const unsigned char* s, size_t length, size_t pos, size_t* width,
                  bool* invalid, unsigned* code = nullptr) {
  unsigned own_code;
  if (!code) code = &own_code;
  const unsigned char b = s[pos];
  if (b < 0x80) {
    *width = 1;
    *invalid = false;
    *code = b;
    return word_class_low[b];
  }
  *width = decode(s, length, pos, code);
  *invalid = *width == 0;
  if (*invalid) {
    *width = 1;
    return letter;
  }
  return class_of(*code);
}

bool starts_word(unsigned cls) { return (cls & 3) == letter || (cls & 3) == digit; }
bool in_word(unsigned cls) { return (cls & 3) != no_class; }

}  // namespace

// The walk follows the text's characters, converted to the dictionary's
// letters, through the automaton from the root, as an exact lookup follows a
// query, and notes each place where a stored form ends (the node reached
// holds a ':' arc).
//
// Decision: a form is taken only when it ends beyond the word's letter run
// and not inside a word (its last character, when a word character, is not
// followed by another), so "Dąbrowie G" cannot cut "Górniczej". The walk
// stops at a control character (a line end, a tab), at ':' (the separator of
// the stored entries), at a character the dictionary cannot hold, and at the
// query limit of 100 bytes, so whatever it takes can be looked up whole.
size_t fsa::longest_form(const unsigned char* text, size_t length, size_t start,
                         size_t run_end, bool lower_first) const {
  const size_t arc_size = size_t(goto_length) + 1;
  size_t arcs_left = vorla_max_arcs_per_lookup;
  size_t best = 0;
  size_t pos = start;
  arc_pointer node = nullptr;  // the root is reached through root_arc
  const bool utf8 = letters_utf8();
  while (pos < length && pos - start < max_query_bytes) {
    const unsigned char b = text[pos];
    // The character's letters in the dictionary: one Latin-2 byte, or the
    // bytes of a UTF-8 character.
    unsigned char letters[4];
    size_t letter_count = 1;
    size_t width = 1;
    unsigned code = b;
    if (b < 0x80) {
      if (b < 0x20 || b == ':' || b == 0x7F) break;
      letters[0] = b;
      if (pos == start && lower_first) letters[0] = tablelc[b];
    } else if (utf8) {
      width = decode(text, length, pos, &code);
      if (width == 0 || pos + width - start > max_query_bytes) break;
      if (pos == start && lower_first) code = unicode_lower(code);
      letter_count = utf8_encode(code, letters);
    } else if (b >= 0xC3 && b <= 0xC5 && pos + 1 < length &&
               table3[b - 0xC3][text[pos + 1]] != 0x20) {
      letters[0] = table3[b - 0xC3][text[pos + 1]];
      if (pos == start && lower_first) letters[0] = tablelc[letters[0]];
      width = 2;
    } else {
      break;
    }
    arc_pointer arc = nullptr;
    for (size_t i = 0; i < letter_count; ++i) {
      const unsigned char letter = letters[i];
      if (!node) {
        arc = root_arc[letter];
      } else {
        arc = node;
        size_t scanned = 1;
        while (get_letter(arc) != letter && !is_last(arc)) arc += arc_size, ++scanned;
        if (get_letter(arc) != letter || scanned > arcs_left) arc = nullptr;
        else arcs_left -= scanned;
      }
      if (!arc) break;
      node = set_next_node(arc);
      if (node == dict) arc = nullptr;
      if (!arc) break;
    }
    if (!arc) break;
    pos += width;
    if (pos <= run_end) continue;
    // Does a stored form end here?
    bool ends = false;
    size_t scanned = 1;
    for (arc_pointer a = node;; a += arc_size, ++scanned) {
      if (get_letter(a) == ':') {
        ends = true;
        break;
      }
      if (is_last(a)) break;
    }
    if (scanned > arcs_left) break;
    arcs_left -= scanned;
    if (!ends) continue;
    // The last character is a word character when it is an ASCII letter or
    // digit or a letter beyond ASCII; then the next must not be one.
    const bool last_in_word = b < 0x80 ? in_word(word_class_low[b]) : !utf8 || in_word(class_of(code));
    if (last_in_word && pos < length) {
      size_t next_width;
      bool invalid;
      if (in_word(class_at(text, length, pos, &next_width, &invalid))) continue;
    }
    best = pos;
  }
  return best;
}

size_t fsa::word_end(const unsigned char* text, size_t length, size_t start, size_t run_end) const {
  if (state != 0 || forms_are_words) return run_end;
  // The longest stored form from start, as written or with its first
  // letter lower-cased (a sentence's first word), when it reaches further.
  size_t best = longest_form(text, length, start, run_end, false);
  const unsigned char b = text[start];
  bool has_lower;
  if (letters_utf8() && b >= 0x80) {
    unsigned code;
    has_lower = decode(text, length, start, &code) > 0 && unicode_lower(code) != code;
  } else {
    unsigned char first = b;
    if (b >= 0xC3 && b <= 0xC5 && start + 1 < length) first = table3[b - 0xC3][text[start + 1]];
    has_lower = tablelc[first] != first;
  }
  if (has_lower) {
    const size_t lowered = longest_form(text, length, start, run_end, true);
    if (lowered > best) best = lowered;
  }
  return best > run_end ? best : run_end;
}

namespace {

bool holds_any_letter(const fsa* aut) { return aut && fsa_encoding(aut) == fsa_encoding_utf8; }

// fsa_next_token's work, inlined into both calls: the batch form would
// otherwise call the exported function, through the library's own PLT, once
// a token.
// any_letter: aut holds UTF-8 letters, so no character is foreign to it.
inline int next_token(const fsa* aut, bool any_letter, const char* text, size_t length, size_t offset,
                      fsa_token* token) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  token->start = token->end = offset;
  token->flags = 0;
  if (offset >= length) {
    token->kind = fsa_token_end;
    return fsa_token_end;
  }
  size_t width;
  bool invalid;
  unsigned code = 0;
  unsigned cls = class_at(s, length, offset, &width, &invalid, &code);
  size_t pos = offset + width;

  // Other text: characters that start no word, up to the next that does
  // (a mark outside a word is other text).
  if (!invalid && !starts_word(cls)) {
    while (pos < length) {
      cls = class_at(s, length, pos, &width, &invalid);
      if (invalid || starts_word(cls)) break;
      pos += width;
    }
    token->end = pos;
    token->kind = fsa_token_other;
    return fsa_token_other;
  }

  // A word: letters, marks, digits and invalid bytes.
  int flags = 0;
  unsigned composed = code;  // the last character with the marks after it composed in
  for (;;) {
    if (invalid) {
      flags |= fsa_token_not_utf8;
    } else if ((cls & 3) == mark) {
      // Decision: a mark that composes with the character before it into a
      // letter of the alphabet is part of that letter, as the lookup reads
      // a decomposed query ("c" + U+030C as "č"); other marks are foreign.
      composed = unicode_compose(composed, code);
      if (composed == 0 || !(class_of(composed) & alphabet)) flags |= fsa_token_foreign;
    } else {
      composed = code;
      if (!(cls & alphabet)) flags |= fsa_token_foreign;
    }
    if (pos >= length) break;
    cls = class_at(s, length, pos, &width, &invalid, &code);
    if (!in_word(cls)) break;
    // Decision: the query limit is in bytes, as the lookup reads it: a
    // character starting at byte 100 or later is beyond it.
    if (pos - offset >= max_query_bytes) flags |= fsa_token_too_long;
    pos += width;
  }

  // Decision: a dictionary of UTF-8 letters holds every character, and it
  // refuses a query whose last character ends past byte 100 (not only one
  // that starts there), so such a word is too long for it.
  if (any_letter) {
    flags &= ~fsa_token_foreign;
    if (pos - offset > max_query_bytes) flags |= fsa_token_too_long;
  }

  // With a dictionary, the longest stored form from here, when it reaches
  // further.
  if (aut && !(flags & fsa_token_unsearchable)) {
    const size_t extended = aut->word_end(s, length, offset, pos);
    if (extended > pos) {
      pos = extended;
      flags |= fsa_token_extended;
    }
  }
  token->end = pos;
  token->kind = fsa_token_word;
  token->flags = flags;
  return fsa_token_word;
}

}  // namespace

int fsa_next_token(const fsa* aut, const char* text, size_t length, size_t offset,
                   fsa_token* token) {
  return next_token(aut, holds_any_letter(aut), text, length, offset, token);
}

// Decision: a batch form beside the one-token call, for bindings whose call
// costs a microsecond (ctypes) against a few tens of nanoseconds a token.
size_t fsa_next_tokens(const fsa* aut, const char* text, size_t length, size_t offset,
                       fsa_token* tokens, size_t max) {
  size_t count = 0;
  const bool any_letter = holds_any_letter(aut);
  while (count < max && next_token(aut, any_letter, text, length, offset, &tokens[count]) != fsa_token_end)
    offset = tokens[count++].end;
  return count;
}

size_t fsa_next_words(const fsa* aut, const char* text, size_t length, size_t offset, char* out,
                      size_t out_size, size_t* next, size_t* written) {
  size_t count = 0, used = 0;
  const bool any_letter = holds_any_letter(aut);
  fsa_token token;
  for (; next_token(aut, any_letter, text, length, offset, &token) != fsa_token_end; offset = token.end) {
    if (token.kind != fsa_token_word) continue;
    const size_t bytes = token.end - token.start;
    if (bytes + 1 > out_size - used) break;
    std::memcpy(out + used, text + token.start, bytes);
    used += bytes;
    out[used++] = 0;
    ++count;
  }
  *next = offset;
  if (written) *written = used;
  return count;
}

// Decision: the words that no lookup as written can take (not UTF-8, a
// character outside the letters a dictionary holds, longer than a query)
// count as not found, as the tool reports them, instead of being looked up
// by their first 100 bytes.
int fsa_count_found(const fsa* aut, const char* text, size_t length, char flags, char* buffer,
                    size_t buffer_size, size_t* words, size_t* found) {
  *words = 0;
  *found = 0;
  if (!aut || aut->state != 0 || buffer_size < aut->max_results_size) return -1;
  // A lookup reads no byte of a query past its 101st: a copy of that many
  // is the same query.
  char word[max_word_length + 2];
  fsa_token token;
  const bool any_letter = holds_any_letter(aut);
  for (size_t offset = 0; next_token(aut, any_letter, text, length, offset, &token) != fsa_token_end;
       offset = token.end) {
    if (token.kind != fsa_token_word) continue;
    ++*words;
    if (token.flags & fsa_token_unsearchable) continue;
    const size_t bytes = std::min(token.end - token.start, size_t(max_word_length) + 1);
    std::memcpy(word, text + token.start, bytes);
    word[bytes] = 0;
    if (aut->find(word, buffer, flags) > 0) ++*found;
  }
  return 0;
}
