// apertium_generate.cpp: vorla generate --input-format apertium: the
// stream a transfer step writes, generated as an lttoolbox generator's
// generation step (lt-proc -g) does it.
//
// Between units the bytes pass through: blanks, "[...]" superblanks,
// "\x" escapes, and with -z each NUL, which also flushes. A unit
// "^lemma<tags>$" (its escapes read as the characters they stand for) is
// answered by its first character:
//   *pies      an unknown word: "*pies" as it stands (escaped again)
//   %pies<n>   the same: "%pies\<n\>"
//   @pies<n>   a lemma the transfer could not translate: "\@pies"
//   =kot<n>    "=", then the rest answered as a unit of its own
//   kot<n><pl> the forms of that analysis, joined by '/': "koty/kotki"
//              (escaped: the form "[" is "\["); "#kot" when the generator
//              has none
// Without marks (lt-proc -n) the '*', '%' and '@' are dropped and no '#'
// is written. An empty unit writes nothing.
//
// A lemma's capitals reach the forms of a spelling other than the one
// written, as lt-proc carries them: a capital first letter capitalises the
// form (past a '~' the post-generation step reads), a capital second letter
// puts the whole form in capitals ("Kot" gives "Koty", "KOT" and "kOT" give
// "KOTY"). A capital in the unit matches its small letter in the generator
// too, so the unit is looked up as written, with the rest small, with the
// first letter small, and all small (the tags never change); when none is
// stored, in any case, keeping the lemmas whose capitals so match ("MHZ"
// finds "MHz").
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "common/letter_case.h"
#include "common/utf8.h"
#include "format/apertium_stream.h"
#include "input.h"
#include "lttoolbox.h"

namespace vorla_cli {
namespace {

using vorla_common::is_upper;
using vorla_format::unstorable_entry;
using vorla_common::lower_of;
using vorla_common::upper_of;

size_t char_at(std::string_view text, size_t at, uint32_t& c) {
  return vorla_common::char_or_byte_at(text, at, c);
}

// The lookup flags of modes as-written (the spellings are the tool's own)
// and case (any case, the records then filtered).
const char as_written = 4, any_case = 2;

// The characters lt-proc writes behind a backslash.
bool is_escaped_character(char c) {
  switch (c) {
    case '[': case ']': case '{': case '}': case '^': case '$': case '/': case '\\': case '@': case '<': case '>':
      return true;
    default:
      return false;
  }
}

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (is_escaped_character(c)) out += '\\';
    out += c;
  }
}

// The unit's text up to its first tag; the whole text when it starts with
// one.
std::string_view without_tags(std::string_view text) {
  const size_t tag = text.find('<');
  return tag == 0 || tag == std::string_view::npos ? text : text.substr(0, tag);
}

// Appends text with its characters changed by change, the tags ("<...>")
// left alone.
void append_changed(std::string& out, std::string_view text, bool first_only, uint32_t (*change)(uint32_t)) {
  bool in_tag = false, changed = false;
  for (size_t at = 0; at < text.size();) {
    uint32_t c;
    const size_t n = char_at(text, at, c);
    if (text[at] == '<') in_tag = true;
    const bool change_this = !in_tag && !(first_only && changed) && !(n == 1 && c >= 0x80);
    if (text[at] == '>') in_tag = false;
    const uint32_t to = change_this ? change(c) : c;
    if (to == c) out.append(text.data() + at, n);
    else vorla_common::append_utf8(out, to);
    if (!in_tag) changed = true;
    at += n;
  }
}

// The stream's pieces: the bytes between units, and the units.
class unit_reader {
 public:
  enum kind { between, unit, flush };
  unit_reader(input_files& files, bool null_flush) : files_(files), null_flush_(null_flush) {}

  // The next piece: the bytes between units as they stand (up to a unit's
  // start, a flush or max_between_bytes), or a unit's text with its escapes
  // read. A unit the input leaves open is dropped, as lt-proc drops it.
  bool next(kind& what, std::string& bytes) {
    bytes.clear();
    int c = peek();
    if (c < 0) return false;
    if (c == 0 && null_flush_) {
      take();
      what = flush;
      return true;
    }
    if (c == '^') {
      take();
      while ((c = peek()) >= 0 && c != '$' && !(c == 0 && null_flush_)) {
        take();
        if (c == '\\') {
          if ((c = peek()) < 0) break;
          take();
        }
        bytes += char(c);
      }
      if (c != '$') return bytes.clear(), next(what, bytes);
      take();
      what = unit;
      return true;
    }
    what = between;
    while ((c = peek()) >= 0 && c != '^' && !(c == 0 && null_flush_) && bytes.size() < max_between_bytes) {
      take();
      bytes += char(c);
      // An escape or a superblank whole: a '^' in them starts no unit.
      if (c == '\\' && (c = peek()) >= 0) {
        take();
        bytes += char(c);
      } else if (c == '[') {
        while ((c = peek()) >= 0 && !(c == 0 && null_flush_)) {
          take();
          bytes += char(c);
          if (c == ']') break;
          if (c == '\\' && (c = peek()) >= 0) {
            take();
            bytes += char(c);
          }
        }
      }
    }
    return true;
  }

  static const size_t max_between_bytes = 1 << 16;

 private:
  int peek() {
    while (pos_ == size_) {
      if (at_end_) return -1;
      pos_ = 0;
      size_ = files_.read(chunk_, sizeof chunk_);
      if (size_ == 0 && !files_.next()) at_end_ = true;
    }
    return chunk_[pos_];
  }
  void take() { ++pos_; }

  input_files& files_;
  const bool null_flush_;
  unsigned char chunk_[1 << 16];
  size_t pos_ = 0, size_ = 0;
  bool at_end_ = false;
};

class stream_generator {
 public:
  stream_generator(fsa* gen, bool marks)
      : gen_(gen), marks_(marks), buffer_(fsa_records_buffer_size(gen) + (1 << 16)) {
    read_unstorable_entries();
  }

  void answer(std::string_view text, std::string& out) {
    if (text.empty()) return;
    switch (text[0]) {
      case '*':
      case '%':
        append_escaped(out, marks_ ? text : text.substr(1));
        return;
      case '@':
        append_escaped(out, without_tags(marks_ ? text : text.substr(1)));
        return;
      case '=':
        out += '=';
        generate(text.substr(1), out);
        return;
      default:
        generate(text, out);
    }
  }

 private:
  void generate(std::string_view text, std::string& out) {
    forms_.clear();
    // As written; the rest small ("ROM" finds "Rom"); the first letter
    // small; all small.
    spellings_[0].assign(text);
    uint32_t c;
    const size_t first_length = text.empty() ? 0 : char_at(text, 0, c);
    spellings_[1].assign(text.substr(0, first_length));
    append_changed(spellings_[1], text.substr(first_length), false, lower_of);
    spellings_[2].clear();
    append_changed(spellings_[2], text, true, lower_of);
    spellings_[3].clear();
    append_changed(spellings_[3], text, false, lower_of);
    size_t as_written_forms = 0;  // the first forms_, found as written
    for (int k = 0; k < 4; ++k) {
      bool tried = false;
      for (int j = 0; j < k; ++j) tried = tried || spellings_[j] == spellings_[k];
      if (!tried) add_forms(spellings_[k]);
      if (k == 0) as_written_forms = forms_.size();
    }
    if (forms_.empty()) add_forms(spellings_[0], true);
    if (forms_.empty()) add_number(text);
    if (forms_.empty()) {
      if (marks_) out += '#';
      append_escaped(out, without_tags(text));
      return;
    }
    uint32_t first = 0, second = 0;
    const size_t n = char_at(text, 0, first);
    if (n < text.size()) char_at(text, n, second);
    const bool all_capitals = is_upper(second), capitalised = is_upper(first);
    // Each form once as written: "II" and "ii" stored both give "II".
    // Decision: as lt-proc, the lemma's capitals reach only the forms of a
    // spelling other than the one written: the stored lemma "URL" gives
    // "URL-u" as it stands, "Url" would give "URL-U".
    written_.clear();
    for (size_t k = 0; k < forms_.size(); ++k) {
      const std::string& form = forms_[k];
      cased_.clear();
      if (k < as_written_forms) {
        cased_ = form;
      } else if (all_capitals) {
        append_changed(cased_, form, false, upper_of);
      } else if (capitalised) {
        // As lt-proc: past one '~' (a mark for the post-generation step:
        // "~w" gives "~W"), and nothing else skipped ("-ab" stays).
        const size_t mark = !form.empty() && form[0] == '~' ? 1 : 0;
        cased_.assign(form, 0, mark);
        append_changed(cased_, std::string_view(form).substr(mark), true, upper_of);
      } else {
        cased_ = form;
      }
      bool seen = false;
      for (const std::string& w : written_) seen = seen || w == cased_;
      if (seen) continue;
      if (!written_.empty()) out += '/';
      written_.push_back(cased_);
      append_escaped(out, cased_);
    }
  }

  // The forms the generator gives for the analysis, each once, in stored
  // order. With mixed_case, the lemma in any case whose stored spelling
  // lt-proc would match: each capital of the unit either case, each other
  // character itself ("MHZ" finds "MHz", "mhz" does not).
  void add_forms(const std::string& analysis, bool mixed_case = false) {
    vorla_import::split_analysis(analysis, lemma_, tags_);
    if (lemma_.empty() || lemma_.size() > max_query_bytes) return;
    query_.assign(lemma_).append(1, '\t').append(tags_).append(1, '\0');
    const fsa_record* records = nullptr;
    fsa_word_answer answer;
    if (fsa_generate_many(gen_, query_.data(), 1, mixed_case ? any_case : as_written, fsa_tags_equal,
                          buffer_.data(), buffer_.size(), &records, &answer) != 1)
      return;
    for (int r = answer.first; r < answer.first + answer.count; ++r)
      if (!mixed_case || matches_capitals(lemma_, records[r].form)) add_form(records[r].lemma);
    for (const unstorable_entry& e : unstorable_)
      if (e.lemma == lemma_ && e.tags == tags_) add_form(e.form);
  }

  static bool matches_capitals(std::string_view unit, std::string_view stored) {
    size_t u = 0, s = 0;
    while (u < unit.size() && s < stored.size()) {
      uint32_t a, b;
      u += char_at(unit, u, a);
      s += char_at(stored, s, b);
      if (a != b && !(is_upper(a) && lower_of(a) == b)) return false;
    }
    return u == unit.size() && s == stored.size();
  }

  // Decision: a generator's number pattern loops over the digits and
  // writes each digit it reads ("101<num>" -> "101"); the import keeps the
  // paths that do not go round a loop, which read one or two digits where
  // the loop reads many (a pattern may tell the first digit, or a number of
  // one digit, apart by its tags). So a lemma of digits and signs is its
  // own form when the generator writes one of its skeletons, each run of
  // digits cut to its first one, two or three, with the same tags, as that
  // skeleton: "2022<num><qnt>" through "20<num><qnt>", while
  // "192.168.0.0" has none where the pattern takes one '.' only.
  void add_number(std::string_view text) {
    const std::string_view number = without_tags(text);
    if (number.empty() || number.size() == text.size()) return;
    bool any_digit = false;
    for (const char c : number) {
      if (c == '<' || static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return;  // a word, not a number
      any_digit = any_digit || (c >= '0' && c <= '9');
    }
    if (!any_digit) return;
    for (size_t keep = 1; keep <= 3; ++keep) {
      std::string skeleton;
      size_t run = 0;
      for (const char c : number) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run <= keep) skeleton += c;
      }
      if (skeleton.size() == number.size()) return;  // no run to cut: tried as it is
      const std::string wanted = skeleton;
      skeleton.append(text.substr(number.size()));
      add_forms(skeleton);
      const bool copies = forms_.size() == 1 && forms_[0] == wanted;
      forms_.clear();
      if (copies) {
        forms_.emplace_back(number);
        return;
      }
    }
  }

  void add_form(std::string_view form) {
    for (const std::string& f : forms_)
      if (f == form) return;
    forms_.emplace_back(form);
  }

  // The entries no automaton can hold (the ":" and "!" of punctuation),
  // from the metadata pair "unstorable-entries" (vorla build --unstorable):
  // answered as if stored.
  void read_unstorable_entries() { unstorable_ = vorla_format::unstorable_entries(gen_); }

  fsa* gen_;
  const bool marks_;
  std::vector<char> buffer_;
  std::vector<std::string> forms_, written_;
  std::vector<unstorable_entry> unstorable_;
  std::string spellings_[4];
  std::string lemma_, tags_, query_, cased_;
};

}  // namespace

void run_apertium_generation(fsa* gen, input_files& files, bool null_flush, bool marks, output& out) {
  stream_generator generator(gen, marks);
  unit_reader reader(files, null_flush);
  unit_reader::kind what;
  std::string piece, text;
  while (reader.next(what, piece)) {
    if (what == unit_reader::flush) {
      out.put('\0');
      out.flush();
    } else if (what == unit_reader::between) {
      out.write(piece);
    } else {
      text.clear();
      generator.answer(piece, text);
      out.write(text);
    }
  }
  // As lt-proc -z: the end of the input is a flush of its own.
  if (null_flush) out.put('\0');
  out.flush();
}

}  // namespace vorla_cli
