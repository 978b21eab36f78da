// apertium.cpp: vorla lookup --input-format apertium: the deformatter's
// stream analysed as an lttoolbox analyser's analysis step does it.
//
// The reader (input.h) hands over text, the pieces to pass through
// (escapes, superblanks) and NUL flushes. In text, at each position:
//  1. A word starts at a word character: a letter or digit, or a character
//     of the analyser's alphabet (metadata "word-characters"). Its run of
//     word characters is one candidate; a stored form that holds other
//     characters (a multiword "jestem w stanie", an abbreviation "p.")
//     is another, taken only when it ends before a character that is no
//     word character: "p.lodz" gives no "p.".
//  2. Elsewhere a stored form that starts here (",", "(", "...") is a
//     candidate; else the character passes through.
//  3. A path of the pattern table (metadata "patterns": the analyser's
//     number patterns, its inconditional sections) that the text spells from
//     here is a candidate where its section's kind accepts it: an
//     inconditional one anywhere ("10" of "10am"), a standard one only
//     before a character that is no word character.
//  4. The longest candidate with analyses becomes "^surface/a/b$"; a word
//     whose candidates have none is "^word/*word$".
// The forms holding characters other than word characters are few; the
// compiler lists them (metadata "special-forms") when it knows the word
// characters, else they are read from the dictionary's entries once, so that
// a step costs one lookup unless the text spells the start of one of them.
//
// A superblank between two pieces of text ("W[  ]celu") is one blank inside
// a multiword, as for lt-proc: the unit is "^W celu/...$" and the superblank
// follows it; elsewhere it passes through where it stands. An escape is the
// character it escapes ("\\[" is a "[", answered "^\\[/\\[<lpar>$"); in
// units the characters the stream reserves are escaped again, and where no
// unit takes it the character passes through, escaped when it is one of those.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli.h"
#include "common/latin2.h"
#include "common/letter_case.h"
#include "common/utf8.h"
#include "format/apertium_stream.h"
#include "input.h"
#include "stream_patterns.h"

namespace vorla_cli {
namespace {

using vorla_format::lemma_case;
using vorla_format::surface_capitals;
using vorla_format::unstorable_entry;

using vorla_common::lower_of;

size_t char_at(std::string_view text, size_t at, uint32_t& c) {
  return vorla_common::char_or_byte_at_fast(text, at, c);
}

// The case of the characters of two UTF-8 bytes at most, by a table made
// once from the case functions: most letters beyond ASCII of a text.
struct two_byte_case {
  static constexpr uint32_t end = 0x800;
  uint32_t lower[end];
  bool upper[end];
  two_byte_case() {
    for (uint32_t c = 0; c < end; ++c) {
      lower[c] = lower_of(c);
      upper[c] = vorla_common::is_upper(c);
    }
  }
};

const two_byte_case& case_table() {
  static const two_byte_case table;
  return table;
}

bool is_upper(uint32_t c) { return c < two_byte_case::end ? case_table().upper[c] : vorla_common::is_upper(c); }

void append_lower(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return;
  }
  const uint32_t small = c < two_byte_case::end ? case_table().lower[c] : lower_of(c);
  if (small >= 0x80 && small < two_byte_case::end) {
    out += char(0xC0 | (small >> 6));
    out += char(0x80 | (small & 0x3F));
  } else {
    vorla_common::append_utf8(out, small);
  }
}

void append_lower_cased(std::string& out, std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    uint32_t c;
    const size_t n = char_at(text, at, c);
    if (n == 1 && c >= 0x80) out += text[at];
    else append_lower(out, c);
    at += n;
  }
}

std::string lower_cased(std::string_view text) {
  std::string out;
  append_lower_cased(out, text);
  return out;
}

// "Koty" from "KOTY" into out (its buffer reused): the first character
// kept, the rest lower-cased.
void assign_capitalised(std::string& out, std::string_view text) {
  out.clear();
  if (text.empty()) return;
  uint32_t c;
  const size_t n = char_at(text, 0, c);
  out.append(text.substr(0, n));
  append_lower_cased(out, text.substr(n));
}

class stream_analyser {
 public:
  stream_analyser(fsa* d, lemma_case how)
      : d_(d), how_(how), records_(fsa_records_buffer_size(d) + 16), patterns_(patterns_of(d)) {
    if (const char* extra = fsa_metadata_value(d, "word-characters")) {
      const std::string_view text(extra);
      for (size_t at = 0; at < text.size();) {
        uint32_t c;
        at += char_at(text, at, c);
        alphabet_.push_back(c);
      }
      std::sort(alphabet_.begin(), alphabet_.end());
    }
    fill_two_byte_words();
    for (int b = 0; b < 256; ++b) latin2_word_byte_[b] = is_word_byte(static_cast<unsigned char>(b));
    for (int b = 0; b < 128; ++b) ascii_word_[b] = is_word_byte(static_cast<unsigned char>(b));
    const char* listed = fsa_metadata_value(d, "special-forms");
    if (listed) read_listed_forms(listed);
    else read_special_forms();
    read_unstorable_entries();
    // The heads of the forms that start with a word character: their run
    // of word characters and the character after it ("w " of "w celu").
    for (const std::string& form : special_) {
      // The first bytes (any byte beyond ASCII, whose capital may start
      // with another one).
      const unsigned char first = static_cast<unsigned char>(form[0]);
      if (first < 0x80) special_first_[first] = special_first_[first >= 'a' && first <= 'z' ? first - 32 : first] = true;
      else for (int b = 0x80; b < 256; ++b) special_first_[b] = true;
      size_t e = 0, n = 0;
      while (e < form.size() && is_word_char(form, e, n)) e += n;
      if (e == 0 || e == form.size()) continue;
      uint32_t c;
      heads_.insert(form.substr(0, e + char_at(form, e, c)));
    }
  }

  // A piece of the stream that the text holds a stand-in for at at: a
  // superblank (a space) or an escape (the character escaped).
  struct blank {
    size_t at;
    std::string bytes;
    bool superblank;
  };

  // Analyses text (a piece without flushes, with the stand-ins of
  // superblanks and escapes in blanks, sorted) into out.
  void analyse(std::string_view text, const std::vector<blank>& blanks, std::string& out) {
    blanks_ = &blanks;
    text_ = &text;
    next_blank_ = 0;
    for (size_t at = 0; at < text.size();) {
      size_t length;
      const bool word = is_word_char(text, at, length);
      size_t run_end = at;
      if (word)
        for (size_t n; run_end < text.size() && is_word_char(text, run_end, n);) run_end += n;
      // The candidates, longest first: stored forms with other characters,
      // then the word's run.
      candidates_.clear();
      special_ends(text, at, word ? run_end : at, candidates_);
      if (word) candidates_.push_back(run_end);
      pattern_ends(text, at, candidates_);
      std::sort(candidates_.begin(), candidates_.end(), [](size_t a, size_t b) { return a > b; });
      bool found = false;
      for (size_t k = 0; k < candidates_.size() && !found; ++k) {
        if (k > 0 && candidates_[k] == candidates_[k - 1]) continue;
        const std::string_view surface = text.substr(at, candidates_[k] - at);
        if (write_unit(surface, candidates_[k], out)) {
          put_blanks_within(at, candidates_[k], out);
          at = candidates_[k];
          found = true;
        }
      }
      if (found) continue;
      if (word) {
        escaped_.clear();
        append_escaped(escaped_, text.substr(at, run_end - at));
        vorla_format::append_unknown_unit(out, escaped_);
        put_blanks_within(at, run_end, out);
        at = run_end;
      } else if (next_blank_ < blanks.size() && blanks[next_blank_].at == at) {
        // A superblank as it stands; an escape as lt-proc writes the
        // character: escaped when the stream reserves it ("\\@", but " ").
        const blank& b = blanks[next_blank_++];
        if (b.superblank) out.append(b.bytes);
        else append_escaped(out, text.substr(at, length));
        at += length;
      } else {
        out.append(text.substr(at, length));
        at += length;
      }
    }
  }

 private:
  // A table the tool cannot read stops the run before any output.
  static stream_patterns patterns_of(fsa* d) {
    const char* table = fsa_metadata_value(d, "patterns");
    try {
      return stream_patterns(table ? table : "");
    } catch (const std::runtime_error& e) {
      throw tool_error(std::string("the dictionary's metadata pair patterns: ") + e.what());
    }
  }

  // The superblanks whose places a unit covered, behind it, as lt-proc
  // writes them: the unit's blanks, plain or superblank, queue in their
  // order; each blank of the unit takes a plain one from the queue's front
  // where one stands there, and the rest of the queue follows the unit
  // ("jestem[x]w stanie" gives "...$[x] ", "jestem w[x]stanie" "...$[x]").
  // The escapes it covered are in its surface.
  void put_blanks_within(size_t from, size_t to, std::string& out) {
    size_t first = next_blank_;
    while (next_blank_ < blanks_->size() && (*blanks_)[next_blank_].at < to) ++next_blank_;
    bool any_superblank = false;
    for (size_t k = first; k < next_blank_; ++k)
      any_superblank = any_superblank || ((*blanks_)[k].at >= from && (*blanks_)[k].superblank);
    if (!any_superblank) return;
    queue_.clear();  // the blanks: nullptr for a plain space
    for (size_t at = from, k = first; at < to; ++at) {
      while (k < next_blank_ && (*blanks_)[k].at < at) ++k;
      if ((*text_)[at] != ' ') continue;
      const bool stand_in = k < next_blank_ && (*blanks_)[k].at == at;
      if (stand_in && !(*blanks_)[k].superblank) continue;  // an escaped space
      queue_.push_back(stand_in ? &(*blanks_)[k].bytes : nullptr);
    }
    // Each of the unit's blanks in turn (as many as the queue holds).
    size_t front = 0, behind = 0;
    for (size_t k = 0; k < queue_.size(); ++k) {
      if (front < queue_.size() && queue_[front] == nullptr) ++front;
      else ++behind;
    }
    for (size_t k = front; k < front + behind && k < queue_.size(); ++k) {
      if (queue_[k]) out.append(*queue_[k]);
      else out += ' ';
    }
  }

  // Appends text with the characters the stream reserves escaped, tags
  // ("<n>") as they stand; the runs between such characters in one piece.
  static void append_escaped(std::string& out, std::string_view text) {
    size_t run = 0;  // start of the text not yet written
    for (size_t at = 0; at < text.size(); ++at) {
      const char c = text[at];
      switch (c) {
        case '[': case ']': case '{': case '}': case '^': case '$': case '/': case '\\': case '@': case '<': case '>':
          break;
        default: continue;
      }
      if (c == '<') {
        const size_t close = text.find('>', at + 1);
        if (close != std::string_view::npos && close > at + 1 && text.find('<', at + 1) > close) {
          at = close;  // a tag
          continue;
        }
      }
      out.append(text.substr(run, at - run));
      out += '\\';
      run = at;
    }
    out.append(text.substr(run));
  }

  // The ends of the pattern table's paths from at that their sections'
  // kinds accept there; their analyses wait in matches_ for write_unit.
  void pattern_ends(std::string_view text, size_t at, std::vector<size_t>& ends) {
    matches_.clear();
    if (patterns_.empty() || !patterns_.may_start_with(static_cast<unsigned char>(text[at]))) return;
    patterns_.match(text, at, found_);
    for (const pattern_match& m : found_) {
      if (m.end == at) continue;
      size_t n;
      const bool word_follows = m.end < text.size() && is_word_char(text, m.end, n);
      const bool blank_follows = m.end < text.size() && (text[m.end] == ' ' || text[m.end] == '\t' || text[m.end] == '\n');
      const bool blank_before = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t' || text[at - 1] == '\n';
      bool accepted = false;
      switch (m.kind) {
        case section_kind::standard: accepted = !word_follows; break;
        case section_kind::inconditional: accepted = true; break;
        case section_kind::postblank: accepted = blank_follows; break;
        case section_kind::preblank: accepted = blank_before && !word_follows; break;
      }
      if (!accepted) continue;
      matches_.push_back(m);
      ends.push_back(m.end);
    }
  }

  bool in_alphabet(uint32_t c) const { return std::binary_search(alphabet_.begin(), alphabet_.end(), c); }

  // A letter or digit (the library's word characters) or a character of
  // the alphabet.
  bool is_word_char(std::string_view text, size_t at, size_t& length) const {
    const unsigned char b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
      length = 1;
      return ascii_word_[b];
    }
    uint32_t c;
    length = char_at(text, at, c);
    if (c < two_byte_end && length == 2) return two_byte_word_[c];
    return is_word_code(c, text.data() + at, length);
  }
  // The character c, spelt as the length bytes at bytes, by the alphabet
  // and the library's tokenizer.
  bool is_word_code(uint32_t c, const char* bytes, size_t length) const {
    if (in_alphabet(c)) return true;
    fsa_token token;
    return fsa_next_token(nullptr, bytes, length, 0, &token) == fsa_token_word;
  }
  // The characters of two UTF-8 bytes (Latin beyond ASCII, Greek, Cyrillic),
  // most of a text beyond ASCII, by a table that is_word_code fills once.
  void fill_two_byte_words() {
    for (uint32_t c = 0x80; c < two_byte_end; ++c) {
      std::string utf8;
      vorla_common::append_utf8(utf8, c);
      two_byte_word_[c] = is_word_code(c, utf8.data(), utf8.size());
    }
  }
  bool is_word_byte(unsigned char b) const {
    if (b >= 0x80) {
      std::string utf8;
      vorla_common::append_utf8_of_latin2(utf8, b);
      uint32_t c;
      char_at(utf8, 0, c);
      return in_alphabet(c) || vorla_common::is_latin2_letter(b);
    }
    return in_alphabet(b) || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
  }

  // The stored forms holding a character that is no word character,
  // lower-cased and sorted, for the prefix tests of special_ends.
  void read_special_forms() {
    fsa_entries* it = fsa_entries_open(d_, 0);
    const char* entry;
    size_t length;
    std::string form;
    while (fsa_entries_next(it, &entry, &length, nullptr) == fsa_entries_entry) {
      const char* colon = static_cast<const char*>(std::memchr(entry, ':', length));
      if (!colon || colon == entry || entry[0] == '!' || entry[0] == '^') continue;
      bool special = false;
      for (const char* p = entry; p < colon && !special; ++p) special = !latin2_word_byte_[static_cast<unsigned char>(*p)];
      if (!special) continue;
      form.clear();
      for (const char* p = entry; p < colon; ++p) vorla_common::append_utf8_of_latin2(form, static_cast<unsigned char>(*p));
      special_.push_back(lower_cased(form));
    }
    fsa_entries_close(it);
    std::sort(special_.begin(), special_.end());
    special_.erase(std::unique(special_.begin(), special_.end()), special_.end());
  }

  // The special forms the compiler listed, one a line.
  void read_listed_forms(std::string_view lines) {
    while (!lines.empty()) {
      const size_t end = std::min(lines.find('\n'), lines.size());
      if (end > 0) special_.push_back(lower_cased(lines.substr(0, end)));
      lines.remove_prefix(std::min(end + 1, lines.size()));
    }
    std::sort(special_.begin(), special_.end());
    special_.erase(std::unique(special_.begin(), special_.end()), special_.end());
  }

  // The entries the automaton cannot hold (":" and "!" of an analyser's
  // punctuation), from the metadata pair "unstorable-entries": answered
  // as if stored, and special forms for the longest match.
  void read_unstorable_entries() {
    unstorable_ = vorla_format::unstorable_entries(d_);
    for (const unstorable_entry& u : unstorable_) special_.push_back(lower_cased(u.form));
    std::sort(special_.begin(), special_.end());
    special_.erase(std::unique(special_.begin(), special_.end()), special_.end());
  }

  // The ends of the stored special forms that text spells from at (in any
  // case): after a word's start (the word's run of word characters ends at
  // run_end, past at) only before a character that is no word character,
  // so such a form spells the whole run and more, and the forms are looked
  // for from the run's end on.
  void special_ends(std::string_view text, size_t at, size_t run_end, std::vector<size_t>& ends) {
    if (!special_first_[static_cast<unsigned char>(text[at])]) return;
    const bool word = run_end > at;
    std::string& sought = sought_;
    sought.clear();
    // The forms that start with sought[0, agreed): narrowed a byte at a
    // time, each step comparing one byte, not whole strings.
    auto first = special_.cbegin(), last = special_.cend();
    size_t agreed = 0;
    for (size_t e = at; e < text.size() && e - at < max_query_bytes;) {
      uint32_t c;
      const size_t n = char_at(text, e, c);
      if (c < 0x20) break;  // a line end or a tab: no stored form holds one
      append_lower(sought, c);
      e += n;
      // The word's run itself is a candidate already.
      if (e <= run_end) continue;
      // Most words are the head of no special form.
      if (word && e - n == run_end && !heads_.count(sought)) break;
      for (; agreed < sought.size() && first != last; ++agreed) {
        const unsigned char b = static_cast<unsigned char>(sought[agreed]);
        // Sorted, the forms that end at agreed come first, then by the byte there.
        first = std::lower_bound(first, last, b, [agreed](const std::string& form, unsigned char value) {
          return form.size() <= agreed || static_cast<unsigned char>(form[agreed]) < value;
        });
        last = std::upper_bound(first, last, b, [agreed](unsigned char value, const std::string& form) {
          return form.size() > agreed && value < static_cast<unsigned char>(form[agreed]);
        });
      }
      if (first == last) break;  // no form goes on so
      size_t next_length;
      if (first->size() == sought.size() && (!word || e == text.size() || !is_word_char(text, e, next_length))) ends.push_back(e);
    }
  }

  // The unit of surface when it has analyses: the dictionary's spellings
  // that lt-proc matches (a capital in the text also matches a small letter
  // of the dictionary): as written, capitalised, small. Decision: as
  // lt-proc does, the surface's capitals reach only the analyses of a
  // spelling other than the one written ("KiB" stays "KiB<n>", "KOTY" of
  // "koty" gives "KOT<n>").
  bool write_unit(std::string_view surface, size_t end, std::string& out) {
    if (surface.size() > max_query_bytes) return false;
    // Only a surface with a capital has other spellings.
    const size_t capitals = capitals_in(surface);
    spellings_[0].assign(surface);
    if (capitals > 0) {
      assign_capitalised(spellings_[1], surface);
      spellings_[2].clear();
      append_lower_cased(spellings_[2], surface);
    }
    const int spelling_count = capitals > 0 ? 3 : 1;
    const std::string* spellings = spellings_;
    const surface_capitals surface_caps = how_ == lemma_case::surface && capitals > 0
                                              ? vorla_format::capitals_of(surface)
                                              : surface_capitals::none;
    analyses_.clear();
    written_.clear();
    size_t count = 0;
    if (capitals >= 2) {
      add_any_case(surface, surface_caps, count);
      for (const pattern_match& m : matches_)
        if (m.end == end) add_analysis(m.analysis, std::string_view(), m.folded ? surface_caps : surface_capitals::none, count);
      return write_analyses(surface, count, out);
    }
    for (int k = 0; k < spelling_count; ++k) {
      if ((k > 0 && spellings[k] == spellings[0]) || (k == 2 && spellings[2] == spellings[1])) continue;
      const fsa_record* records = nullptr;
      const int n = fsa_find_records(d_, spellings[k].c_str(), 4, records_.data(), records_.size() - 16, &records,
                                     nullptr);
      const surface_capitals caps = k == 0 ? surface_capitals::none : surface_caps;
      const int stored = n > 0 ? n : 0;
      for (size_t u = 0; u < unstorable_.size(); ++u) {
        if (unstorable_[u].form != spellings[k]) continue;
        add_analysis(unstorable_[u].lemma, unstorable_[u].tags, caps, count);
      }
      // One lookup's records are distinct; only capitals can make two alike.
      const size_t before = caps == surface_capitals::none ? count : SIZE_MAX;
      for (int r = 0; r < stored; ++r) add_analysis(records[r].lemma, records[r].tags, caps, count, before);
    }
    // The pattern table's analyses of this span; the surface's capitals
    // reach those that matched a capital by a small letter.
    for (const pattern_match& m : matches_)
      if (m.end == end) add_analysis(m.analysis, std::string_view(), m.folded ? surface_caps : surface_capitals::none, count);
    return write_analyses(surface, count, out);
  }

  bool write_analyses(std::string_view surface, size_t count, std::string& out) const {
    if (count == 0) return false;
    out += '^';
    append_escaped(out, surface);
    out.append(analyses_);
    out += '$';
    return true;
  }

  static size_t capitals_in(std::string_view text) {
    size_t capitals = 0;
    for (size_t at = 0; at < text.size();) {
      const unsigned char b = static_cast<unsigned char>(text[at]);
      if (b < 0x80) {
        capitals += b >= 'A' && b <= 'Z' ? 1 : 0;
        ++at;
        continue;
      }
      uint32_t c;
      at += char_at(text, at, c);
      capitals += is_upper(c) ? 1 : 0;
    }
    return capitals;
  }

  // Whether lt-proc matches the stored form with the surface: each capital
  // of the surface matches itself or its small letter, any other character
  // only itself ("HPA" matches "hPa", "hPa" does not match "HPA").
  static bool case_matches(std::string_view form, std::string_view surface) {
    size_t f = 0, t = 0;
    while (f < form.size() && t < surface.size()) {
      uint32_t a, b;
      f += char_at(form, f, a);
      t += char_at(surface, t, b);
      if (a != b && !(is_upper(b) && a == lower_of(b))) return false;
    }
    return f == form.size() && t == surface.size();
  }

  // Decision: a surface with two capitals or more has more spellings that
  // lt-proc matches than the three tried for the others ("MV" finds "MV"
  // and "mV"): one lookup in any case, kept where case_matches.
  void add_any_case(std::string_view surface, surface_capitals surface_caps, size_t& count) {
    spellings_[0].assign(surface);
    const fsa_record* records = nullptr;
    const int n =
        fsa_find_records(d_, spellings_[0].c_str(), 2, records_.data(), records_.size() - 16, &records, nullptr);
    for (const unstorable_entry& u : unstorable_)
      if (case_matches(u.form, surface))
        add_analysis(u.lemma, u.tags, u.form == surface ? surface_capitals::none : surface_caps, count);
    for (int r = 0; r < n; ++r) {
      if (records[r].how != fsa_how_as_written && records[r].how != fsa_how_case) continue;
      if (!case_matches(records[r].form, surface)) continue;
      const surface_capitals caps = surface == records[r].form ? surface_capitals::none : surface_caps;
      add_analysis(records[r].lemma, records[r].tags, caps, count);
    }
  }

  // Appends "/analysis" unless one of the unit's first compare_until
  // analyses (all, by default) is the same.
  void add_analysis(std::string_view lemma, std::string_view tags, surface_capitals caps, size_t& count,
                    size_t compare_until = SIZE_MAX) {
    analyses_ += '/';
    const size_t start = analyses_.size();
    // Most analyses hold nothing to escape, recase or join (no multiword's
    // '#' or '+'): the lemma and tags as they stand.
    const bool lemma_reserved = has_reserved(lemma, reserved_in_lemma);
    const bool tags_marked = has_reserved(tags, reserved_in_tags | multiword_mark);
    if (!lemma_reserved && !tags_marked && caps == surface_capitals::none) {
      analyses_.append(lemma).append(tags);
    } else if (lemma_reserved || (tags_marked && has_reserved(tags, reserved_in_tags))) {
      plain_.clear();
      vorla_format::append_analysis(plain_, lemma, tags, caps);
      append_escaped(analyses_, plain_);
    } else {
      vorla_format::append_analysis(analyses_, lemma, tags, caps);
    }
    const std::string_view one = std::string_view(analyses_).substr(start);
    const size_t compared = std::min(compare_until, count);
    for (size_t k = 0; k < compared; ++k) {
      if (std::string_view(analyses_).substr(written_[k].first, written_[k].second) == one) {
        analyses_.resize(start - 1);
        return;
      }
    }
    written_.push_back({start, one.size()});
    ++count;
  }

  // The kinds of character has_reserved looks for: those the stream
  // reserves everywhere, the brackets of tags (reserved in a lemma only),
  // and the marks of a multiword's analysis.
  static constexpr unsigned char reserved_everywhere = 1, tag_bracket = 2, multiword_mark = 4;
  static constexpr unsigned char reserved_in_lemma = reserved_everywhere | tag_bracket;
  static constexpr unsigned char reserved_in_tags = reserved_everywhere;

  // Whether text holds a character of a kind in mask.
  static bool has_reserved(std::string_view text, unsigned char mask) {
    static const struct table {
      unsigned char kind[256] = {};
      table() {
        for (unsigned char c : std::string_view("[]{}^$/\\@")) kind[c] = reserved_everywhere;
        kind['<'] = kind['>'] = tag_bracket;
        kind['#'] = kind['+'] = multiword_mark;
      }
    } reserved;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    // Four bytes a test: one branch where a byte a test takes four.
    for (; end - p >= 4; p += 4)
      if ((reserved.kind[p[0]] | reserved.kind[p[1]] | reserved.kind[p[2]] | reserved.kind[p[3]]) & mask) return true;
    for (; p < end; ++p)
      if (reserved.kind[*p] & mask) return true;
    return false;
  }

  fsa* d_;
  const lemma_case how_;
  std::vector<char> records_;
  std::vector<uint32_t> alphabet_;
  std::vector<std::string> special_;
  std::unordered_set<std::string> heads_;
  bool special_first_[256] = {};
  std::vector<unstorable_entry> unstorable_;
  std::vector<size_t> candidates_;
  stream_patterns patterns_;
  std::vector<pattern_match> found_, matches_;
  const std::vector<blank>* blanks_ = nullptr;
  const std::string_view* text_ = nullptr;
  std::vector<const std::string*> queue_;
  size_t next_blank_ = 0;
  std::vector<std::pair<size_t, size_t>> written_;  // each analysis of the unit in analyses_
  std::string analyses_, plain_, escaped_, sought_;
  std::string spellings_[3];
  bool latin2_word_byte_[256];
  bool ascii_word_[128];
  static constexpr uint32_t two_byte_end = 0x800;
  bool two_byte_word_[two_byte_end] = {};
};

}  // namespace

void run_apertium_stream(fsa* d, input_files& files, bool null_flush, bool dictionary_case, bool cg, output& out) {
  stream_analyser analyser(d, dictionary_case ? lemma_case::dictionary : lemma_case::surface);
  apertium_reader reader(files, null_flush);
  apertium_reader::kind what;
  std::string piece, text, answer, cohorts;
  std::vector<stream_analyser::blank> blanks;
  // With cg, the stream is written as cohorts instead.
  vorla_format::cg_from_stream converter;
  auto write = [&](std::string_view stream) {
    if (!cg) return out.write(stream);
    cohorts.clear();
    converter.feed(stream, cohorts);
    out.write(cohorts);
  };
  auto end_of_stream = [&] {
    if (!cg) return;
    cohorts.clear();
    converter.finish(cohorts);
    out.write(cohorts);
    converter = vorla_format::cg_from_stream();
  };
  // The text read since the last flush (or the reader's bound), with a
  // space in the place of each superblank and the character of each escape,
  // is analysed in one go.
  auto analyse_text = [&] {
    if (text.empty()) return;
    answer.clear();
    analyser.analyse(text, blanks, answer);
    write(answer);
    text.clear();
    blanks.clear();
  };
  while (reader.next(what, piece)) {
    if (what == apertium_reader::flush) {
      analyse_text();
      end_of_stream();
      out.put('\0');
      out.flush();
      continue;
    }
    // Past the reader's bound the text is cut at a superblank or where the
    // reader cut it.
    if (text.size() >= apertium_reader::max_text_bytes) analyse_text();
    if (what == apertium_reader::verbatim && piece[0] == '[') {
      blanks.push_back({text.size(), piece, true});
      text += ' ';
      continue;
    }
    if (what == apertium_reader::verbatim && piece.size() > 1) {  // an escape
      blanks.push_back({text.size(), piece, false});
      text.append(piece, 1, std::string::npos);
      continue;
    }
    if (what == apertium_reader::verbatim) {
      analyse_text();
      write(piece);
      continue;
    }
    text += piece;
  }
  analyse_text();
  end_of_stream();
  // As lt-proc -z: the end of the input is a flush of its own.
  if (null_flush) out.put('\0');
  out.flush();
}

}  // namespace vorla_cli
