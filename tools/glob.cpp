// glob.cpp: the tag patterns of `vorla generate`, compiled once into pieces
// and matched with the usual one-star backtracking, linear in the text for
// each star.
#include "glob.h"

#include "common/utf8.h"

namespace vorla_cli {
namespace {

// Code points for bytes that start no well-formed UTF-8 character: above
// every real one, one value per byte.
const uint32_t stray_byte = 0x110000;

// The character at s[i] and its length in bytes (1 for a stray byte).
uint32_t next_char(std::string_view s, size_t i, size_t& length) {
  uint32_t c = 0;
  length = vorla_common::decode_utf8_char(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i, c);
  if (length > 0) return c;
  length = 1;
  return stray_byte + static_cast<unsigned char>(s[i]);
}

std::vector<uint32_t> chars_of(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0, length = 0; i < s.size(); i += length) out.push_back(next_char(s, i, length));
  return out;
}

}  // namespace

bool glob::compile(std::string_view pattern, std::string& error) {
  pieces_.clear();
  ranges_.clear();
  std::vector<uint32_t> p = chars_of(pattern);
  for (size_t i = 0; i < p.size(); ++i) {
    const uint32_t c = p[i];
    piece one{kind::letter};
    if (c == '\\') {
      if (i + 1 == p.size()) return error = "it ends with a lone '\\'", false;
      one.letter = p[++i];
    } else if (c == '*') {
      // Decision: a run of stars is one star; it matches the same strings.
      if (!pieces_.empty() && pieces_.back().what == kind::any_run) continue;
      one.what = kind::any_run;
    } else if (c == '?') {
      one.what = kind::any_one;
    } else if (c == '[') {
      one.what = kind::set;
      size_t j = i + 1;
      if (j < p.size() && (p[j] == '!' || p[j] == '^')) one.negated = true, ++j;
      one.first = ranges_.size();
      bool closed = false;
      for (bool first = true; j < p.size(); first = false) {
        if (p[j] == ']' && !first) {
          closed = true;
          break;
        }
        uint32_t low = p[j];
        if (low == '\\') {
          if (++j == p.size()) break;
          low = p[j];
        }
        uint32_t high = low;
        ++j;
        // "a-z" is a range; a '-' before the closing ']' is a member.
        if (j + 1 < p.size() && p[j] == '-' && p[j + 1] != ']') {
          j += 1;
          high = p[j];
          if (high == '\\') {
            if (++j == p.size()) break;
            high = p[j];
          }
          ++j;
          if (high < low) return error = "a range in a '[...]' set runs backwards", false;
        }
        ranges_.emplace_back(low, high);
      }
      if (!closed) return error = "a '[' has no closing ']'", false;
      one.count = ranges_.size() - one.first;
      i = j;
    } else {
      one.letter = c;
    }
    pieces_.push_back(one);
  }
  return true;
}

bool glob::matches_one(const piece& p, uint32_t c) const {
  switch (p.what) {
    case kind::letter: return c == p.letter;
    case kind::any_one: return true;
    case kind::set: {
      bool in = false;
      for (size_t k = p.first; k < p.first + p.count && !in; ++k)
        in = c >= ranges_[k].first && c <= ranges_[k].second;
      return in != p.negated;
    }
    case kind::any_run: break;
  }
  return false;
}

bool glob::matches(std::string_view text) const {
  // Each star is taken as short as it can be first; on a mismatch the last
  // star seen swallows one character more. Pieces other than stars match
  // one character each, so the last star is the only one worth moving.
  // The text is read character by character where it lies: a match
  // allocates nothing.
  size_t pi = 0, ti = 0, star = SIZE_MAX, star_text = 0;
  while (ti < text.size()) {
    size_t length;
    const uint32_t c = next_char(text, ti, length);
    if (pi < pieces_.size() && pieces_[pi].what == kind::any_run) {
      star = pi++;
      star_text = ti;
    } else if (pi < pieces_.size() && matches_one(pieces_[pi], c)) {
      ++pi;
      ti += length;
    } else if (star != SIZE_MAX) {
      pi = star + 1;
      next_char(text, star_text, length);
      ti = star_text += length;
    } else {
      return false;
    }
  }
  while (pi < pieces_.size() && pieces_[pi].what == kind::any_run) ++pi;
  return pi == pieces_.size();
}

bool glob::is_literal(std::string_view pattern) {
  return pattern.find_first_of("*?[\\", 0, 4) == std::string_view::npos &&
         pattern.find('\0') == std::string_view::npos;
}

}  // namespace vorla_cli
