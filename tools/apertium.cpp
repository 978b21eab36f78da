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
//  3. The longest candidate with analyses becomes "^surface/a/b$"; a word
//     whose candidates have none is "^word/*word$".
// The forms holding characters other than word characters are few; they are
// read from the dictionary once, so that a step costs one lookup unless the
// text spells the start of one of them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "common/latin2.h"
#include "common/letter_case.h"
#include "common/utf8.h"
#include "format/apertium_stream.h"
#include "input.h"

namespace vorla_cli {
namespace {

using vorla_format::lemma_case;
using vorla_format::surface_capitals;

using vorla_common::lower_of;

size_t char_at(std::string_view text, size_t at, uint32_t& c) {
  return vorla_common::char_or_byte_at(text, at, c);
}

std::string lower_cased(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    uint32_t c;
    const size_t n = char_at(text, at, c);
    if (n == 1 && c >= 0x80) out += text[at];
    else vorla_common::append_utf8(out, lower_of(c));
    at += n;
  }
  return out;
}

// "Koty" from "KOTY": the first character kept, the rest lower-cased.
std::string capitalised(std::string_view text) {
  if (text.empty()) return std::string();
  uint32_t c;
  const size_t n = char_at(text, 0, c);
  return std::string(text.substr(0, n)) + lower_cased(text.substr(n));
}

class stream_analyser {
 public:
  stream_analyser(fsa* d, lemma_case how) : d_(d), how_(how), records_(fsa_records_buffer_size(d) + 16) {
    if (const char* extra = fsa_metadata_value(d, "word-characters")) {
      const std::string_view text(extra);
      for (size_t at = 0; at < text.size();) {
        uint32_t c;
        at += char_at(text, at, c);
        alphabet_.push_back(c);
      }
      std::sort(alphabet_.begin(), alphabet_.end());
    }
    for (int b = 0; b < 256; ++b) latin2_word_byte_[b] = is_word_byte(static_cast<unsigned char>(b));
    read_special_forms();
    read_unstorable_entries();
  }

  // Analyses text (a piece without escapes, superblanks or flushes) into out.
  void analyse(std::string_view text, std::string& out) {
    for (size_t at = 0; at < text.size();) {
      size_t length;
      const bool word = is_word_char(text, at, length);
      size_t run_end = at;
      if (word)
        for (size_t n; run_end < text.size() && is_word_char(text, run_end, n);) run_end += n;
      // The candidates, longest first: stored forms with other characters,
      // then the word's run.
      candidates_.clear();
      special_ends(text, at, word, candidates_);
      if (word) candidates_.push_back(run_end);
      std::sort(candidates_.begin(), candidates_.end(), [](size_t a, size_t b) { return a > b; });
      bool found = false;
      for (size_t k = 0; k < candidates_.size() && !found; ++k) {
        if (k > 0 && candidates_[k] == candidates_[k - 1]) continue;
        const std::string_view surface = text.substr(at, candidates_[k] - at);
        if (write_unit(surface, out)) {
          at = candidates_[k];
          found = true;
        }
      }
      if (found) continue;
      if (word) {
        vorla_format::append_unknown_unit(out, text.substr(at, run_end - at));
        at = run_end;
      } else {
        out.append(text.substr(at, length));
        at += length;
      }
    }
  }

 private:
  bool in_alphabet(uint32_t c) const { return std::binary_search(alphabet_.begin(), alphabet_.end(), c); }

  // A letter or digit (the library's word characters) or a character of
  // the alphabet.
  bool is_word_char(std::string_view text, size_t at, size_t& length) const {
    uint32_t c;
    length = char_at(text, at, c);
    if (in_alphabet(c)) return true;
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    fsa_token token;
    return fsa_next_token(nullptr, text.data() + at, length, 0, &token) == fsa_token_word;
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

  // The entries the automaton cannot hold (":" and "!" of an analyser's
  // punctuation), from the metadata pair "unstorable-entries": answered
  // as if stored, and special forms for the longest match.
  void read_unstorable_entries() {
    const char* pair = fsa_metadata_value(d_, "unstorable-entries");
    if (!pair) return;
    std::string_view lines(pair);
    while (!lines.empty()) {
      const size_t end = std::min(lines.find('\n'), lines.size());
      const std::string_view line = lines.substr(0, end);
      lines.remove_prefix(std::min(end + 1, lines.size()));
      const size_t tab1 = line.find('\t'), tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
      if (tab2 == std::string_view::npos || tab1 == 0) continue;  // not a line of three fields
      unstorable_.push_back({std::string(line.substr(0, tab1)), std::string(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                             std::string(line.substr(tab2 + 1))});
      special_.push_back(lower_cased(unstorable_.back().form));
    }
    std::sort(special_.begin(), special_.end());
    special_.erase(std::unique(special_.begin(), special_.end()), special_.end());
  }

  // The ends of the stored special forms that text spells from at (in any
  // case): after a word's start only before a character that is no word
  // character.
  void special_ends(std::string_view text, size_t at, bool word, std::vector<size_t>& ends) const {
    if (special_.empty()) return;
    std::string sought;
    for (size_t e = at; e < text.size() && e - at < max_query_bytes;) {
      uint32_t c;
      const size_t n = char_at(text, e, c);
      if (c < 0x20) break;  // a line end or a tab: no stored form holds one
      vorla_common::append_utf8(sought, lower_of(c));
      e += n;
      auto first = std::lower_bound(special_.begin(), special_.end(), sought);
      if (first == special_.end() || first->compare(0, sought.size(), sought) != 0) break;  // no form goes on so
      size_t next_length;
      if (*first == sought && (!word || e == text.size() || !is_word_char(text, e, next_length))) ends.push_back(e);
    }
  }

  // The unit of surface when it has analyses: the dictionary's spellings
  // that lt-proc matches (a capital in the text also matches a small letter
  // of the dictionary): as written, capitalised, small. Decision: as
  // lt-proc does, the surface's capitals reach only the analyses of a
  // spelling other than the one written ("KiB" stays "KiB<n>", "KOTY" of
  // "koty" gives "KOT<n>").
  bool write_unit(std::string_view surface, std::string& out) {
    if (surface.size() > max_query_bytes) return false;
    // Only a surface with a capital (or a letter beyond ASCII, which may be
    // one) has other spellings.
    bool may_have_capital = false;
    for (char b : surface) may_have_capital = may_have_capital || (b >= 'A' && b <= 'Z') || (b & 0x80);
    spellings_[0].assign(surface);
    spellings_[1] = may_have_capital ? capitalised(surface) : spellings_[0];
    spellings_[2] = may_have_capital ? lower_cased(surface) : spellings_[0];
    const std::string* spellings = spellings_;
    const surface_capitals surface_caps =
        how_ == lemma_case::surface ? vorla_format::capitals_of(surface) : surface_capitals::none;
    analyses_.clear();
    size_t count = 0;
    for (int k = 0; k < 3; ++k) {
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
      for (int r = 0; r < stored; ++r) add_analysis(records[r].lemma, records[r].tags, caps, count);
    }
    if (count == 0) return false;
    out += '^';
    out.append(surface);
    out.append(analyses_);
    out += '$';
    return true;
  }

  // Appends "/analysis" unless the unit has it already.
  void add_analysis(std::string_view lemma, std::string_view tags, surface_capitals caps, size_t& count) {
    one_.clear();
    vorla_format::append_analysis(one_, lemma, tags, caps);
    if (std::find(seen_.begin(), seen_.begin() + long(count), one_) != seen_.begin() + long(count)) return;
    if (seen_.size() <= count) seen_.resize(count + 1);
    seen_[count++] = one_;
    analyses_ += '/';
    analyses_ += one_;
  }

  struct unstorable_entry {
    std::string form, lemma, tags;
  };

  fsa* d_;
  const lemma_case how_;
  std::vector<char> records_;
  std::vector<uint32_t> alphabet_;
  std::vector<std::string> special_;
  std::vector<unstorable_entry> unstorable_;
  std::vector<size_t> candidates_;
  std::vector<std::string> seen_;
  std::string analyses_, one_;
  std::string spellings_[3];
  bool latin2_word_byte_[256];
};

}  // namespace

void run_apertium_stream(fsa* d, input_files& files, bool null_flush, bool dictionary_case, bool cg, output& out) {
  stream_analyser analyser(d, dictionary_case ? lemma_case::dictionary : lemma_case::surface);
  apertium_reader reader(files, null_flush);
  apertium_reader::kind what;
  std::string piece, text, cohorts;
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
  while (reader.next(what, piece)) {
    if (what == apertium_reader::flush) {
      end_of_stream();
      out.put('\0');
      out.flush();
      continue;
    }
    if (what == apertium_reader::verbatim) {
      write(piece);
      continue;
    }
    text.clear();
    analyser.analyse(piece, text);
    write(text);
  }
  end_of_stream();
  // As lt-proc -z: the end of the input is a flush of its own.
  if (null_flush) out.put('\0');
  out.flush();
}

}  // namespace vorla_cli
