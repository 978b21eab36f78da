// tag_pattern.cpp: shell-style tag patterns read where they lie. A pattern
// is short and a generation query matches it against a few records, so each
// piece is read again at each use instead of being compiled into a table
// that would need space of its own.
#include "tag_pattern.h"

#include <cstdint>
#include <cstring>

#include "unicode.h"

namespace {

// Code points for bytes that start no well-formed UTF-8 character: above
// every real one, one value per byte.
const uint32_t stray_byte = 0x110000;

// The character at s[i] (i < n) and its length in bytes (1 for a stray byte).
uint32_t next_char(const unsigned char* s, size_t n, size_t i, size_t& length) {
  unsigned c;
  length = utf8_decode_within(s + i, n - i, &c);
  if (length != 0) return c;
  length = 1;
  return stray_byte + s[i];
}

// A '[...]' set whose members start at p[j] (behind '[' and any '!' or
// '^'): moves j behind its closing ']' and tells whether c is a member.
// False when the set is not one: no closing ']', a range that runs
// backwards, a '\' at the end.
bool read_set(const unsigned char* p, size_t n, size_t& j, uint32_t c, bool& member) {
  member = false;
  size_t length;
  for (bool first = true; j < n; first = false) {
    if (p[j] == ']' && !first) {
      ++j;
      return true;
    }
    uint32_t low = next_char(p, n, j, length);
    if (low == '\\') {
      if ((j += length) == n) return false;
      low = next_char(p, n, j, length);
    }
    j += length;
    uint32_t high = low;
    // "a-z" is a range; a '-' before the closing ']' is a member.
    if (j + 1 < n && p[j] == '-' && p[j + 1] != ']') {
      ++j;
      high = next_char(p, n, j, length);
      if (high == '\\') {
        if ((j += length) == n) return false;
        high = next_char(p, n, j, length);
      }
      j += length;
      if (high < low) return false;
    }
    if (c >= low && c <= high) member = true;
  }
  return false;
}

enum class piece { letter, any_one, any_run, set };

// The piece at p[i] (i < n): what it is, whether the character c answers
// it, and in next where the piece after it starts. False when the pattern
// is not one there.
bool read_piece(const unsigned char* p, size_t n, size_t i, uint32_t c, piece& what, bool& answers,
                size_t& next) {
  size_t length;
  uint32_t letter = next_char(p, n, i, length);
  next = i + length;
  answers = false;
  if (letter == '*') {
    what = piece::any_run;
    return true;
  }
  if (letter == '?') {
    what = piece::any_one;
    answers = true;
    return true;
  }
  if (letter == '[') {
    what = piece::set;
    const bool negated = next < n && (p[next] == '!' || p[next] == '^');
    if (negated) ++next;
    bool member;
    if (!read_set(p, n, next, c, member)) return false;
    answers = member != negated;
    return true;
  }
  what = piece::letter;
  if (letter == '\\') {
    if (next == n) return false;
    letter = next_char(p, n, next, length);
    next += length;
  }
  answers = c == letter;
  return true;
}

}  // namespace

bool tag_pattern_valid(const char* pattern) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
  const size_t n = std::strlen(pattern);
  piece what;
  bool answers;
  for (size_t i = 0, next = 0; i < n; i = next)
    if (!read_piece(p, n, i, 0, what, answers, next)) return false;
  return true;
}

size_t tag_pattern_literal_length(const char* pattern) { return std::strcspn(pattern, "*?[\\"); }

bool tag_pattern_matches(const char* pattern, const char* text) {
  if (std::strcmp(pattern, text) == 0) return true;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  const size_t pattern_length = std::strlen(pattern);
  const size_t text_length = std::strlen(text);
  // Each star is taken as short as it can be first; on a mismatch the last
  // star seen swallows one character more. Pieces other than stars match
  // one character each, so the last star is the only one worth moving.
  size_t pi = 0, ti = 0, after_star = SIZE_MAX, star_text = 0;
  piece what;
  bool answers;
  size_t next;
  while (ti < text_length) {
    size_t length;
    const uint32_t c = next_char(t, text_length, ti, length);
    if (pi < pattern_length && !read_piece(p, pattern_length, pi, c, what, answers, next)) return false;
    if (pi < pattern_length && what == piece::any_run) {
      pi = after_star = next;
      star_text = ti;
    } else if (pi < pattern_length && answers) {
      pi = next;
      ti += length;
    } else if (after_star != SIZE_MAX) {
      pi = after_star;
      next_char(t, text_length, star_text, length);
      ti = star_text += length;
    } else {
      return false;
    }
  }
  while (pi < pattern_length) {
    if (!read_piece(p, pattern_length, pi, 0, what, answers, next) || what != piece::any_run) return false;
    pi = next;
  }
  return true;
}
