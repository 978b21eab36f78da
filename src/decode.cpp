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

#include "tag_pattern.h"
#include "unicode.h"
#include "vorla.h"

namespace {

struct piece {
  const unsigned char* src;
  size_t length;
};

// Where the lemma ends in a tail "ending:tags": at its first ':', or, in a
// dictionary whose lemmas may hold ':' (its metadata says so), at its last.
// Null when the tail holds none (no tags).
const unsigned char* lemma_end(const unsigned char* tail, const unsigned char* tail_end,
                               bool colon_in_lemma) {
  // Tails are a few letters: a plain loop beats a call.
  if (!colon_in_lemma) {
    for (const unsigned char* p = tail; p < tail_end; ++p)
      if (*p == ':') return p;
    return nullptr;
  }
  for (const unsigned char* p = tail_end; p > tail;)
    if (*--p == ':') return p;
  return nullptr;
}

// Bytes of n letters once converted to UTF-8 (UTF-8 letters: n).
size_t converted_length(const unsigned char* src, size_t n, bool utf8) {
  size_t bytes = n;  // n is 0 for an absent piece, whose src is null
  if (utf8) return bytes;
  for (size_t i = 0; i < n; ++i) bytes += src[i] >> 7;
  return bytes;
}

// How a stored form of UTF-8 letters differs from the query: not at all,
// in case only (their characters lower-case alike, by the simple mapping),
// or otherwise (accents).
int how_found_utf8(const unsigned char* form, size_t form_length, const unsigned char* query,
                   size_t query_length) {
  if (form_length == query_length && std::memcmp(form, query, form_length) == 0)
    return fsa_how_as_written;
  size_t f = 0, q = 0;
  while (f < form_length && q < query_length) {
    unsigned form_code, query_code;
    const size_t form_width = utf8_decode(form + f, &form_code);
    const size_t query_width = utf8_decode(query + q, &query_code);
    // A damaged file's bytes that are no character differ in more than case.
    if (form_width == 0 || query_width == 0 || unicode_lower(form_code) != unicode_lower(query_code))
      return fsa_how_accents;
    f += form_width;
    q += query_width;
  }
  return f == form_length && q == query_length ? fsa_how_case : fsa_how_accents;
}

}  // namespace

// The decoded layout of one candidate.
struct fsa::layout {
  piece label{nullptr, 0};              // types 3 and 131, when written: the label
  piece front[2];                       // what comes before the tail
  int front_count = 0;
  const unsigned char* tail = nullptr;  // up to the candidate's NUL
  bool raw_tags = false;                // tail: ':' and what follows copied raw
  size_t form_length = 0;               // letters of the stored form

  void add(const unsigned char* src, size_t length) { front[front_count++] = {src, length}; }
};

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
    if (first != word_len) {  // query word:label, no label written
      out.form_length = first;
      return word_len;
    }
    const void* closing = std::memchr(cand + word_len + 1, ':', end - word_len - 1);
    if (!closing) return 0;
    size_t second = size_t(static_cast<const unsigned char*>(closing) - cand);
    out.label = {cand + first + 1, second - first - 1};
    return second;
  };

  size_t cut, prefix, removed, first, second;
  out.form_length = word_len;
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

  if (res.query) {
    if (res.tags_wanted && !tags_are_wanted(res, out, cand + end)) return false;
    if (!res.tags_pattern) return append_record(res, out, cand + end);
    // Decision: a record for a tag pattern is written and then tested on
    // its tags as the caller gets them, and taken back when they do not
    // match: the test reads the same bytes as a caller's own filter would.
    unsigned char* strings_before = res.result;
    const size_t area_before = res.area_left;
    if (!append_record(res, out, cand + end)) return false;
    if (tag_pattern_matches(res.tags_pattern, res.records->tags)) return true;
    res.result = strings_before;
    res.area_left = area_before;
    ++res.records;
    return false;
  }

  // Raw tags are copied as stored from the ':' where the lemma ends, which
  // the records take too. Decision: in a dictionary whose lemmas may hold
  // ':' that is the tail's last ':', so the whole lemma is converted (from
  // the first ':' on, a crafted file's lemma letters came out as Latin-2
  // bytes, and the string differed from the record's lemma).
  const unsigned char* tail_end = cand + end;
  const unsigned char* raw_from =
      out.raw_tags ? lemma_end(out.tail, tail_end, lemma_colon_last) : nullptr;
  const unsigned char* converted_end = raw_from ? raw_from : tail_end;

  // Room: a byte becomes at most two, and the list's closing NUL must still
  // fit behind this string's NUL. Count exactly only when near the end.
  const bool utf8 = letters_utf8();
  const size_t room = size_t(res.result_end - res.result);
  if (2 * end + 2 > room) {
    size_t needed = 2;  // this string's NUL and the closing one
    if (out.label.src) needed += converted_length(out.label.src, out.label.length, utf8) + 1;
    for (int i = 0; i < out.front_count; ++i)
      needed += converted_length(out.front[i].src, out.front[i].length, utf8);
    needed += converted_length(out.tail, size_t(converted_end - out.tail), utf8) +
              size_t(tail_end - converted_end);
    if (needed > room) {
      res.arcs_left = 0;
      res.stopped |= fsa_stopped_full;
      return false;
    }
  }

  unsigned char*& dest = res.result;
  if (out.label.src) {
    my_strncpy(dest, out.label.src, out.label.length);
    *dest++ = ':';
  }
  for (int i = 0; i < out.front_count; ++i) my_strncpy(dest, out.front[i].src, out.front[i].length);
  my_strncpy(dest, out.tail, size_t(converted_end - out.tail));
  for (const unsigned char* raw = converted_end; raw < tail_end; ++raw) *dest++ = *raw;
  *dest++ = 0;
  return true;
}

// The tags the record of this layout would hold (as append_record writes
// them: raw or converted, from behind the ':' that ends the lemma; "" when
// the tail holds none), compared with the wanted ones without writing them.
bool fsa::tags_are_wanted(const thread_specific& res, const layout& out,
                          const unsigned char* tail_end) const {
  const unsigned char* tags = lemma_end(out.tail, tail_end, lemma_colon_last);
  const unsigned char* wanted = res.tags_wanted;
  const size_t wanted_length = res.tags_wanted_length;
  if (!tags) return wanted_length == 0;
  const unsigned char* p = tags + 1;
  size_t at = 0;
  for (; p < tail_end && at < wanted_length; ++p) {
    const unsigned char b = *p;
    if (out.raw_tags || b < 0x80 || letters_utf8()) {
      if (wanted[at] != b) return false;
      at += 1;
      continue;
    }
    if (wanted[at] != table1[b]) return false;
    if (at + 1 < wanted_length) {
      if (wanted[at + 1] != table2[b]) return false;
    } else if (!res.tags_prefix) {
      return false;  // the wanted tags end inside this letter
    }
    at += 2;
  }
  if (at < wanted_length) return false;
  return res.tags_prefix || p == tail_end;
}

// One record: its strings at res.result upwards, the record itself just
// below res.records. Decision: a record that does not fit whole is not
// written; the lookup stops there and says so.
bool fsa::append_record(thread_specific& res, const layout& out,
                        const unsigned char* tail_end) const {
  const unsigned char* cand = res.candidate;
  const size_t word_len = res.input_len;
  const unsigned char* tags = lemma_end(out.tail, tail_end, lemma_colon_last);
  const unsigned char* lemma_stop = tags ? tags : tail_end;

  // Room: the record, six NULs at most, and every piece at two bytes a
  // letter; counted exactly only when that bound does not fit.
  const bool utf8 = letters_utf8();
  size_t fronts = 0;
  for (int i = 0; i < out.front_count; ++i) fronts += out.front[i].length;
  const size_t prefix_stem = res.prefix_len > 0 ? 2 * word_len + 2 : 0;
  const size_t fixed = sizeof(fsa_record) + 6 + prefix_stem;
  unsigned char* records_low = reinterpret_cast<unsigned char*>(res.records);
  const size_t room = records_low > res.result ? size_t(records_low - res.result) : 0;
  // The word's letters cover the form and, for a query "word:label", the
  // label it names.
  if (fixed + 2 * (word_len + out.label.length + fronts + size_t(tail_end - out.tail)) > room) {
    size_t needed = fixed + converted_length(cand, word_len, utf8) +
                    converted_length(out.label.src, out.label.length, utf8);
    for (int i = 0; i < out.front_count; ++i)
      needed += converted_length(out.front[i].src, out.front[i].length, utf8);
    needed += converted_length(out.tail, size_t(lemma_stop - out.tail), utf8);
    if (tags) needed += out.raw_tags ? size_t(tail_end - tags) : converted_length(tags, size_t(tail_end - tags), utf8);
    if (needed > room) {
      res.arcs_left = 0;
      res.stopped |= fsa_stopped_full;
      return false;
    }
  }

  fsa_record* record = res.records - 1;
  unsigned char*& dest = res.result;
  auto text_start = [&] { return reinterpret_cast<const char*>(dest); };

  record->form = text_start();
  my_strncpy(dest, cand, out.form_length);
  *dest++ = 0;
  record->lemma = text_start();
  for (int i = 0; i < out.front_count; ++i) my_strncpy(dest, out.front[i].src, out.front[i].length);
  my_strncpy(dest, out.tail, size_t(lemma_stop - out.tail));
  *dest++ = 0;
  record->tags = text_start();
  if (tags) {
    if (out.raw_tags) {
      std::memcpy(dest, tags + 1, size_t(tail_end - tags - 1));
      dest += tail_end - tags - 1;
    } else {
      my_strncpy(dest, tags + 1, size_t(tail_end - tags - 1));
    }
  }
  *dest++ = 0;
  // The string fsa_find writes for this entry is "label:" (when the entry
  // holds the label), the lemma, and ':' and the tags (when there are tags),
  // converted alike.
  size_t string_bytes = size_t(reinterpret_cast<const unsigned char*>(record->tags) -
                               reinterpret_cast<const unsigned char*>(record->lemma)) - 1;
  if (tags) string_bytes += size_t(dest - reinterpret_cast<const unsigned char*>(record->tags));
  record->label = nullptr;
  if (type == 3 || type == 131) {
    record->label = text_start();
    if (out.label.src) {
      my_strncpy(dest, out.label.src, out.label.length);
      string_bytes += size_t(dest - reinterpret_cast<const unsigned char*>(record->label)) + 1;
    } else if (out.form_length < word_len) {
      // The query "word:label" named the label itself.
      my_strncpy(dest, cand + out.form_length + 1, word_len - out.form_length - 1);
    }
    *dest++ = 0;
  }
  // Decision: the records stop where the strings of fsa_find would: this
  // string, its NUL and the list's closing NUL must fit what is left of the
  // result area (set by find_records), so both give the same analyses and
  // both say when they were cut.
  if (string_bytes + 2 > res.area_left) {
    dest = reinterpret_cast<unsigned char*>(const_cast<char*>(record->form));
    res.arcs_left = 0;
    res.stopped |= fsa_stopped_full;
    return false;
  }
  res.area_left -= string_bytes + 1;
  record->prefix = nullptr;
  record->stem = nullptr;
  if (res.prefix_len > 0) {
    const size_t prefix_len = size_t(res.prefix_len);
    record->prefix = text_start();
    my_strncpy(dest, cand, prefix_len);
    *dest++ = 0;
    record->stem = text_start();
    my_strncpy(dest, cand + prefix_len, word_len - prefix_len);
    *dest++ = 0;
    record->how = fsa_how_prefix;
  } else if (letters_utf8()) {
    record->how = how_found_utf8(cand, word_len, res.query, res.query_length);
  } else if (std::memcmp(cand, res.query, word_len) == 0) {
    record->how = fsa_how_as_written;
  } else {
    record->how = fsa_how_case;
    for (size_t i = 0; i < word_len; ++i)
      if (tablelc[cand[i]] != tablelc[res.query[i]]) {
        record->how = fsa_how_accents;
        break;
      }
  }
  record->score = 1.0;
  res.records = record;
  return true;
}
