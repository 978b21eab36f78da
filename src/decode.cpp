// Result decoding: one matched path (the candidate: word, ':', annotation,
// NUL) becomes one UTF-8 output string at res.result, laid out as the
// dictionary's type byte says.
//
// Each layout is first read into at most three converted pieces of the
// candidate and one tail; every count is checked against the letters really
// there, so a damaged entry (or a query holding ':') is dropped instead of
// being read past its NUL. Then the pieces are written straight at the cursor.
#include <cstdlib>
#include <iostream>

#include "vorla.h"

namespace {

struct piece {
  const unsigned char* src;
  size_t length;
};

// The decoded layout of one candidate.
struct layout {
  piece front[3];
  int front_count = 0;
  const unsigned char* tail = nullptr;  // up to the candidate's NUL
  bool raw_tags = false;                // tail: ':' and what follows copied raw

  void add(const unsigned char* src, size_t length) { front[front_count++] = {src, length}; }
};

size_t converted_length(const unsigned char* src, size_t n) {
  size_t bytes = n;
  for (size_t i = 0; i < n; ++i) bytes += src[i] >> 7;
  return bytes;
}

}  // namespace

// Returns true when a string was appended. Decision: a candidate outside the
// limits of its layout appends nothing and is not counted; a string that
// would not fit in the result area together with the list's closing NUL ends
// the lookup (res.arcs_left = 0), keeping the strings written so far.
bool fsa::process_result(thread_specific& res, size_t candidate_length) const {
  const unsigned char* cand = res.candidate;
  const size_t word_len = res.input_len;  // the separator stands at word_len
  const size_t end = candidate_length;    // the NUL stands at end
  layout out;

  // The count letter at pos as 'A' + n; false when missing or below 'A'.
  auto count_at = [&](size_t pos, size_t& n) {
    if (pos >= end || cand[pos] < 'A') return false;
    n = size_t(cand[pos]) - 'A';
    return true;
  };
  // Types 3 and 131: the word's first ':' and the end of the label.
  // Returns the separator position that the counts follow, or 0 on failure.
  auto read_label = [&](size_t& first) -> size_t {
    const void* colon = std::memchr(cand, ':', word_len + 1);
    if (!colon) return 0;
    first = size_t(static_cast<const unsigned char*>(colon) - cand);
    if (first != word_len) return word_len;  // query word:label, no label written
    const void* closing = std::memchr(cand + word_len + 1, ':', end - word_len - 1);
    if (!closing) return 0;
    size_t second = size_t(static_cast<const unsigned char*>(closing) - cand);
    out.add(cand + first + 1, second - first);  // the label and its ':'
    return second;
  };

  size_t cut, prefix, removed, first, second;
  switch (type) {
    case 1:
    case 4:
      // "walks:Bed:past", 5 letters -> "walked:past", tags raw
    case 2:
    case 5:
    case 6:
    case 7:
      // "walks:Bed:past", 5 letters -> "walked:past"
      if (!count_at(word_len + 1, cut) || cut > word_len) return false;
      out.add(cand, word_len - cut);
      out.tail = cand + word_len + 2;
      out.raw_tags = (type == 1 || type == 4);
      break;
    case 3:
      // "walks:verb:Bed", 5 letters -> "verb:walked";
      // "walks:verb:Bed", 10 letters (query "walks:verb") -> "walked"
      second = read_label(first);
      if (second == 0 || !count_at(second + 1, cut) || cut > first) return false;
      out.add(cand, first - cut);
      out.tail = cand + second + 2;
      break;
    case 129:
      // "unwalks:CBed:past", 7 letters -> "walked:past", tags raw
    case 134:
      // "unwalks:CBed:past", 7 letters -> "walked:past"
      if (!count_at(word_len + 1, removed) || !count_at(word_len + 2, cut) ||
          removed + cut > word_len)
        return false;
      out.add(cand + removed, word_len - removed - cut);
      out.tail = cand + word_len + 3;
      out.raw_tags = (type == 129);
      break;
    case 130:
      // "walks:Bed:past", 5 letters -> "walks"
      out.add(cand, word_len);
      out.tail = cand + end;
      break;
    case 131:
      // "walks:verb:CreBed", 5 letters -> "verb:rewalked"
      second = read_label(first);
      if (second == 0 || !count_at(second + 1, prefix) || second + 2 + prefix >= end ||
          !count_at(second + 2 + prefix, cut) || cut > first)
        return false;
      out.add(cand + second + 2, prefix);
      out.add(cand, first - cut);
      out.tail = cand + second + 3 + prefix;
      break;
    case 132:
      // "walks:CreBed:past", 5 letters -> "rewalked:past", tags raw
    case 133:
      // "walks:CreBed:past", 5 letters -> "rewalked:past"
      if (!count_at(word_len + 1, prefix) || word_len + 2 + prefix >= end ||
          !count_at(word_len + 2 + prefix, cut) || cut > word_len)
        return false;
      out.add(cand + word_len + 2, prefix);
      out.add(cand, word_len - cut);
      out.tail = cand + word_len + 3 + prefix;
      out.raw_tags = (type == 132);
      break;
    case 135:
      // "unwalks:CreCBed:past", 7 letters -> "rewalked:past"
      if (!count_at(word_len + 1, prefix) || word_len + 2 + prefix >= end ||
          !count_at(word_len + 2 + prefix, removed) || !count_at(word_len + 3 + prefix, cut) ||
          removed + cut > word_len)
        return false;
      out.add(cand + word_len + 2, prefix);
      out.add(cand + removed, word_len - removed - cut);
      out.tail = cand + word_len + 4 + prefix;
      break;
    default:
      // The loader refuses every other type (status 12), so no loaded
      // object gets here; should one, its entries decode to nothing.
      return false;
  }

  // Room: a byte becomes at most two, and the list's closing NUL must still
  // fit behind this string's NUL. Count exactly only when near the end.
  const size_t room = size_t(res.result_end - res.result);
  if (2 * end + 2 > room) {
    size_t needed = 2;  // this string's NUL and the closing one
    for (int i = 0; i < out.front_count; ++i)
      needed += converted_length(out.front[i].src, out.front[i].length);
    const unsigned char* tail_end = cand + end;
    const unsigned char* converted_end = tail_end;
    if (out.raw_tags) {
      const void* colon = std::memchr(out.tail, ':', size_t(tail_end - out.tail));
      if (colon) converted_end = static_cast<const unsigned char*>(colon);
    }
    needed += converted_length(out.tail, size_t(converted_end - out.tail)) +
              size_t(tail_end - converted_end);
    if (needed > room) {
      res.arcs_left = 0;
      return false;
    }
  }

  unsigned char*& dest = res.result;
  for (int i = 0; i < out.front_count; ++i) my_strncpy(dest, out.front[i].src, out.front[i].length);
  if (out.raw_tags)
    my_strxcpy(dest, out.tail);
  else
    my_strcpy(dest, out.tail);
  return true;
}
