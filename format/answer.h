// answer.h: what an answer format reads: one word and the records (and, for
// some formats, the string results) the lookup gave for it, the names of
// the formats, and what each record shows as its lemma and tags.
#ifndef VORLA_FORMAT_ANSWER_H
#define VORLA_FORMAT_ANSWER_H

#include <cstddef>
#include <string>
#include <string_view>

#include "vorla.h"

namespace vorla_format {

// The formats of the lookup's answers. text keeps the string results of
// fsa_find; the others read the records of fsa_find_records (json both).
enum class answer_format { text, tsv, json, lemma, apertium, cg };
// The format named name; false when there is none.
bool parse_answer_format(const std::string& name, answer_format& how);
const char* answer_format_names();  // "text, tsv, json, lemma, apertium, cg"
constexpr bool needs_strings(answer_format how) {
  return how == answer_format::text || how == answer_format::json;
}
constexpr bool needs_records(answer_format how) { return how != answer_format::text; }

// One word and what the lookup found for it.
// The plain formats (plain.h) read its strings as NUL-terminated strings
// and nothing more. The fast ones (fast.h) copy them sixteen bytes at a
// time, so for them the word and the strings lie in buffers with 16 bytes
// to spare behind them (buffer.h; the analyser's buffers are made so).
struct word_answer {
  std::string_view word;  // well-formed UTF-8 (the analyser cleans what is not)
  // string_count results back to back (text, json), in a buffer of
  // strings_size bytes.
  const char* strings = nullptr;
  int string_count = 0;
  size_t strings_size = 0;
  const fsa_record* records = nullptr;  // the records (all formats but text)
  int record_count = 0;
  // The records are those of fsa_find_records, whose strings lie back to
  // back in record order (so a string's length is where the next starts);
  // else (guesses) each is measured.
  bool records_packed = false;
  // Running text, for json: the word's line (from 1) and byte offsets in it.
  bool placed = false;
  unsigned long long line = 0;
  size_t start = 0, end = 0;
};

// "as-written", "case", "accents", "prefix", "guess"; "unknown" for any
// other value.
const char* how_name(int how);

// The lemma a format shows: the stored form where the layout rebuilds none.
inline std::string_view lemma_of(const fsa_record& r) { return *r.lemma ? r.lemma : r.form; }

// The tags a format shows. Decision: in the label types (3 and 131) the
// label stands where the tags would, as the entries there carry no tags.
inline std::string_view tags_of(const fsa_record& r) {
  return *r.tags || !r.label ? std::string_view(r.tags) : std::string_view(r.label);
}

// The characters the apertium stream reserves; escaped with '\' in words,
// lemmas and tags. Decision: in the text between words '*' stays as it is,
// as the stream's own analyser writes it there.
inline bool apertium_reserved(unsigned char c, bool in_word) {
  switch (c) {
    case '^': case '$': case '/': case '<': case '>': case '@': case '\\':
    case '[': case ']': case '{': case '}':
      return true;
    case '*':
      return in_word;
    default:
      return false;
  }
}

// The characters escaped with '\' inside a cg reading's quotes.
inline bool cg_quoted_byte(unsigned char c) { return c == '"' || c == '\\'; }

// The tag behind a guessed reading in the apertium stream and in cg
// cohorts, so that later steps can tell guesses from the dictionary's
// analyses: "^glosu/glos<n><gen><guess>$", "\t\"glos\" n gen <guess>".
// Decision: one tag in angle brackets in both, since each stream's tools
// read such a tag as one more tag of the reading (in cg, a secondary tag,
// the place for such marks) and a rule can select or remove on it; an
// unknown word's marks ("*" and "?") would hide that a guess was made.
inline constexpr char guess_tag[] = "<guess>";
inline constexpr size_t guess_tag_size = sizeof guess_tag - 1;

// Tags already written as the apertium stream writes them: one or more
// "<tag>" (a tag not empty, with no character the stream reserves), and in
// a joined analysis "+lemma" and its tags again ("<pr>+on<prn><p3>").
// Decision: anything else, also what only looks bracketed ("<a<b>>",
// "<a>x<b>", "<>"), is not taken as tags in brackets, so that the formats
// escape it rather than pass it into the stream.
inline bool bracketed(std::string_view tags) {
  size_t at = 0;
  if (tags.empty()) return false;
  for (;;) {
    // One or more tags.
    if (at >= tags.size() || tags[at] != '<') return false;
    while (at < tags.size() && tags[at] == '<') {
      const size_t start = ++at;
      while (at < tags.size() && tags[at] != '>' && !apertium_reserved(static_cast<unsigned char>(tags[at]), true))
        ++at;
      if (at == start || at >= tags.size() || tags[at] != '>') return false;
      ++at;
    }
    if (at == tags.size()) return true;
    // "+lemma" of a joined analysis, then its tags.
    if (tags[at] != '+') return false;
    ++at;
    while (at < tags.size() && tags[at] != '<' && !apertium_reserved(static_cast<unsigned char>(tags[at]), true))
      ++at;
  }
}

// The invariable part of a multiword as the lttoolbox importer keeps it:
// in the tags after the first analysis's tags, from '#' to a joined
// analysis or the end, and also at the lemma's end ("take out" with
// "<vblex># out+it<prn>"). True when tags hold one that the lemma ends with;
// hash is the '#', part_end where the part ends.
inline bool invariable_part(std::string_view lemma, std::string_view tags, size_t& hash, size_t& part_end) {
  if (tags.empty() || tags[0] != '<') return false;
  const size_t plus = tags.find('+');
  hash = tags.substr(0, plus).find('#');
  if (hash == std::string_view::npos) return false;
  part_end = plus == std::string_view::npos ? tags.size() : plus;
  const std::string_view part = tags.substr(hash + 1, part_end - hash - 1);
  return lemma.size() > part.size() && lemma.substr(lemma.size() - part.size()) == part;
}

// The tags without the invariable part ("<vblex>+it<prn>"), for the formats
// that read tags as a list, in room with 16 bytes to spare behind them;
// tags as they are when they hold none.
inline std::string_view tags_without_part(std::string_view lemma, std::string_view tags, std::string& room) {
  size_t hash, part_end;
  if (!invariable_part(lemma, tags, hash, part_end)) return tags;
  room.assign(tags.substr(0, hash)).append(tags.substr(part_end));
  const size_t size = room.size();
  room.append(16, '\0');  // the fast formats copy 16 bytes at a time
  return std::string_view(room.data(), size);
}

}  // namespace vorla_format

#endif
