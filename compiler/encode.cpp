// encode.cpp: the annotation layouts, written and read back.
//
// Every layout rebuilds the lemma from the form with counts written as one
// letter 'A' + n. The encoder picks, for each line, the encoding that keeps
// the longest part of the form: it is also the shortest, and equal changes
// (the same ending swapped for the same ending) give equal annotations,
// which the automaton then shares.
//
// Decision: in a UTF-8 dictionary the counts count bytes, not characters
// ("Москвы" -> "Москва" cuts 2, the bytes of "ы"): the reader rebuilds the
// lemma with the same byte arithmetic on both kinds and never walks the
// characters of a word, and a count of bytes is as shareable as one of
// characters, since a given ending is always the same bytes. The splits
// fall between characters only (common_start), so a count never lands
// inside one.
#include "encode.h"

#include "latin2.h"

#include <string>

namespace vorla_build {

bool is_known_type(int type) { return (type >= 1 && type <= 7) || (type >= 129 && type <= 135); }

layout layout_of(int type) {
  switch (type) {
    case 3: return layout::label_suffix;
    case 129: case 134: return layout::front_remove;
    case 130: return layout::form_only;
    case 131: return layout::label_front_add;
    case 132: case 133: return layout::front_add;
    case 135: return layout::front_both;
    default: return layout::suffix;
  }
}

bool has_raw_tags(int type) { return type == 1 || type == 4 || type == 129 || type == 132; }
bool has_label(int type) { return type == 3 || type == 131; }

namespace {

bool is_continuation(std::string_view s, size_t at) {
  return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
}

// Where the letters of the split may start: any byte in Latin-2, a byte that
// begins a character in UTF-8.
struct letter_starts {
  bool utf8;
  bool at(std::string_view s, size_t at) const { return !utf8 || !is_continuation(s, at); }
};

size_t common_start(std::string_view a, std::string_view b, letter_starts starts) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  // Decision: in UTF-8 the shared part ends between characters, so that no
  // count cuts a character in two and the ending stored in the annotation
  // is whole characters ("ж" and "з" share their first byte, not a letter).
  while (n > 0 && !(starts.at(a, n) && starts.at(b, n))) --n;
  return n;
}

void put_count(std::string& out, size_t n, const char* what) {
  if (n > static_cast<size_t>(max_count))
    throw encode_error(std::string("the ") + what + " (" + std::to_string(n) +
                       ") cannot be written as one count letter (at most " +
                       std::to_string(max_count) + ")");
  out += static_cast<char>('A' + n);
}

// Where the lemma reuses the form: lemma = added + form[removed, removed +
// kept) + ending. The encoder fills it per layout.
struct split {
  size_t removed = 0;  // letters dropped at the front of the form
  size_t added = 0;    // letters of the lemma written ahead of the kept part
  size_t kept = 0;     // letters of the form kept
};

// Suffix layouts: keep the common beginning. "walks" -> "walked": kept 4.
split suffix_split(std::string_view form, std::string_view lemma, letter_starts starts) {
  split s;
  s.kept = common_start(form, lemma, starts);
  return s;
}

// Front removal: drop the r front letters after which the form and the lemma
// share the longest beginning. Decision: among equal lengths the smallest r
// wins; when nothing is shared, nothing is removed and the whole form is cut,
// as in the suffix layouts.
split remove_split(std::string_view form, std::string_view lemma, letter_starts starts) {
  split best;
  for (size_t r = 0; r < form.size(); ++r) {
    if (!starts.at(form, r)) continue;
    size_t k = common_start(form.substr(r), lemma, starts);
    if (k > best.kept) best = {r, 0, k};
  }
  return best;
}

// Front addition: write the j first letters of the lemma ahead of the form
// when the rest of the lemma then shares the longest beginning with the form.
// Decision: the smallest j among equal lengths.
split add_split(std::string_view form, std::string_view lemma, letter_starts starts) {
  split best;
  for (size_t j = 0; j < lemma.size(); ++j) {
    if (!starts.at(lemma, j)) continue;
    size_t k = common_start(form, lemma.substr(j), starts);
    if (k > best.kept) best = {0, j, k};
  }
  return best;
}

// Both: the longest run the form and the lemma share anywhere. Decision: the
// smallest removal, then the smallest addition, among equal lengths.
split both_split(std::string_view form, std::string_view lemma, letter_starts starts) {
  split best;
  for (size_t r = 0; r < form.size(); ++r)
    for (size_t j = 0; j < lemma.size(); ++j) {
      if (!starts.at(form, r) || !starts.at(lemma, j)) continue;
      size_t k = common_start(form.substr(r), lemma.substr(j), starts);
      if (k > best.kept) best = {r, j, k};
    }
  return best;
}

}  // namespace

std::string encode_annotation(int type, std::string_view form, std::string_view lemma,
                              std::string_view third, letter_encoding encoding) {
  std::string a;
  const letter_starts starts{encoding == letter_encoding::utf8};
  layout lay = layout_of(type);
  // Decision: type 130 stores the one letter "A". The reader never reads it,
  // but an entry whose ':' ends the path would never be reported at all.
  if (lay == layout::form_only) return "A";

  if (has_label(type)) {
    if (third.find(':') != std::string_view::npos)
      throw encode_error("the label holds ':', which would end it early");
    a.append(third);
    a += ':';
  }
  split s;
  switch (lay) {
    case layout::front_remove: s = remove_split(form, lemma, starts); break;
    case layout::front_add: case layout::label_front_add: s = add_split(form, lemma, starts); break;
    case layout::front_both: s = both_split(form, lemma, starts); break;
    default: s = suffix_split(form, lemma, starts); break;
  }
  size_t cut = form.size() - s.removed - s.kept;
  std::string_view ending = lemma.substr(s.added + s.kept);

  switch (lay) {
    case layout::suffix:
    case layout::label_suffix:  // "walks" -> "walked:past": "Bed:past"
      put_count(a, cut, "cut");
      break;
    case layout::front_remove:  // "unwalks" -> "walked:past": "CBed:past"
      put_count(a, s.removed, "front removal");
      put_count(a, cut, "cut");
      break;
    case layout::front_add:
    case layout::label_front_add:  // "walks" -> "rewalked:past": "CreBed:past"
      put_count(a, s.added, "front addition");
      a.append(lemma.substr(0, s.added));
      put_count(a, cut, "cut");
      break;
    case layout::front_both:  // "unwalks" -> "rewalked:past": "CreCBed:past"
      put_count(a, s.added, "front addition");
      a.append(lemma.substr(0, s.added));
      put_count(a, s.removed, "front removal");
      put_count(a, cut, "cut");
      break;
    case layout::form_only: break;
  }
  a.append(ending);
  if (!has_label(type)) {
    a += ':';
    a.append(third);
  }
  return a;
}

namespace {

// Letters as the reader writes them: Latin-2 converted, UTF-8 copied.
struct converter {
  letter_encoding encoding;
  void put(std::string& out, std::string_view letters) const {
    if (encoding == letter_encoding::utf8) {
      out.append(letters);
      return;
    }
    for (char c : letters) append_utf8(out, static_cast<unsigned char>(c));
  }
  // The tail of the raw-tag types: converted up to its first ':', raw from it.
  void put_mixed(std::string& out, std::string_view tail) const {
    size_t colon = tail.find(':');
    put(out, tail.substr(0, colon));
    if (colon != std::string_view::npos) out.append(tail.substr(colon));
  }
};

bool read_count(std::string_view a, size_t at, size_t& n) {
  if (at >= a.size()) return false;
  int v = static_cast<unsigned char>(a[at]) - 'A';
  if (v < 0) return false;
  n = static_cast<size_t>(v);
  return true;
}

}  // namespace

bool decode_entry(int type, std::string_view candidate, size_t word_length, std::string& out,
                  letter_encoding encoding) {
  out.clear();
  const converter letters{encoding};
  if (!is_known_type(type) || word_length >= candidate.size() || candidate[word_length] != ':')
    return false;
  std::string_view word = candidate.substr(0, word_length);
  std::string_view a = candidate.substr(word_length + 1);
  const size_t L = word_length;
  size_t c = 0, r = 0, p = 0;
  bool raw = has_raw_tags(type);

  switch (layout_of(type)) {
    case layout::suffix:
      if (!read_count(a, 0, c) || c > L) return false;
      if (raw && a.find(':', 1) == std::string_view::npos) return false;
      letters.put(out, word.substr(0, L - c));
      raw ? letters.put_mixed(out, a.substr(1)) : letters.put(out, a.substr(1));
      return true;
    case layout::front_remove:
      if (!read_count(a, 0, r) || !read_count(a, 1, c) || r + c > L) return false;
      if (raw && a.find(':', 2) == std::string_view::npos) return false;
      letters.put(out, word.substr(r, L - r - c));
      raw ? letters.put_mixed(out, a.substr(2)) : letters.put(out, a.substr(2));
      return true;
    case layout::form_only:
      letters.put(out, word);
      return true;
    case layout::label_suffix:
    case layout::label_front_add: {
      size_t close = a.find(':');
      if (close == std::string_view::npos) return false;
      letters.put(out, a.substr(0, close + 1));
      std::string_view rest = a.substr(close + 1);
      if (layout_of(type) == layout::label_suffix) {
        if (!read_count(rest, 0, c) || c > L) return false;
        letters.put(out, word.substr(0, L - c));
        letters.put(out, rest.substr(1));
        return true;
      }
      if (!read_count(rest, 0, p) || !read_count(rest, p + 1, c) || c > L) return false;
      letters.put(out, rest.substr(1, p));
      letters.put(out, word.substr(0, L - c));
      letters.put(out, rest.substr(p + 2));
      return true;
    }
    case layout::front_add:
      if (!read_count(a, 0, p) || !read_count(a, p + 1, c) || c > L) return false;
      if (raw && a.find(':', p + 2) == std::string_view::npos) return false;
      letters.put(out, a.substr(1, p));
      letters.put(out, word.substr(0, L - c));
      raw ? letters.put_mixed(out, a.substr(p + 2)) : letters.put(out, a.substr(p + 2));
      return true;
    case layout::front_both:
      if (!read_count(a, 0, p) || !read_count(a, p + 1, r) || !read_count(a, p + 2, c) ||
          r + c > L)
        return false;
      letters.put(out, a.substr(1, p));
      letters.put(out, word.substr(r, L - r - c));
      letters.put(out, a.substr(p + 3));
      return true;
  }
  return false;
}

size_t front_removed(int type, std::string_view annotation) {
  size_t r = 0, p = 0;
  switch (layout_of(type)) {
    case layout::front_remove: read_count(annotation, 0, r); return r;
    case layout::front_both:
      if (read_count(annotation, 0, p)) read_count(annotation, p + 1, r);
      return r;
    default: return 0;
  }
}

}  // namespace vorla_build
