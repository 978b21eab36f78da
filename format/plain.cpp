/*
 * Renders one word's answer in each output format by simple appends to a std::string. The answer
 * function picks the writer for the format asked for, and the writers draw on two sources in the
 * answer: the packed result strings and the array of records. The text format uses the strings
 * unless the answer holds guesses, json writes both, and the others read records only. The stream
 * formats also rearrange lemma and tags, so that a multiword's invariable part ends up where each
 * stream expects it.
 */
#include "format/plain.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "common/json.h"

namespace vorla_format {
namespace plain {
namespace {

// Works byte by byte; the cast keeps bytes from 0x80 up from turning negative where char is
// signed.
void add_apertium_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (apertium_reserved(static_cast<unsigned char>(c), true)) out += '\\';
    out += c;
  }
}

void add_cg_quoted(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (cg_quoted_byte(static_cast<unsigned char>(c))) out += '\\';
    out += c;
  }
}

// A guess's score as the formats show it: four significant digits.
std::string score_text(double score) {
  char text[32];
  // %g drops trailing zeros and turns to an exponent for large or small values: 0.123456 gives
  // "0.1235", 0.5 stays "0.5", 1234567 gives "1.235e+06".
  std::snprintf(text, sizeof text, "%.4g", score);
  return text;
}

}  // namespace

void text(std::string& out, const word_answer& a) {
  // The count is tested before records[0] is read. The first record decides for the whole answer:
  // if it is a guess, all records are listed as guesses.
  if (a.string_count == 0 && a.record_count > 0 && a.records[0].how == fsa_how_guess) {
    for (int i = 0; i < a.record_count; ++i) {
      const fsa_record& r = a.records[i];
      out.append(a.word).append("\t").append(r.lemma).append(":").append(r.tags);
      out.append("\tguess\t").append(score_text(r.score)).append("\n");
    }
    out += '\n';
    return;
  }
  if (a.string_count == 0) out.append(a.word).append("\t+?\n");
  // The results lie back to back, each ending in its NUL; one may be empty.
  const char* result = a.strings;
  for (int i = 0; i < a.string_count; ++i) {
    out.append(a.word).append("\t").append(result).append("\n");
    // Steps over the NUL as well, so an empty result moves on by one byte; string_count, not an
    // empty string, ends the list.
    result += std::strlen(result) + 1;
  }
  out += '\n';
}

void tsv(std::string& out, const word_answer& a) {
  // An unknown word still fills five columns, the last three empty, so that rows keep the same
  // width as those of the loop below.
  if (a.record_count == 0) out.append(a.word).append("\t+?\t\t\t\n");
  for (int i = 0; i < a.record_count; ++i) {
    const fsa_record& r = a.records[i];
    out.append(a.word).append("\t");
    out.append(lemma_of(r)).append("\t");
    out.append(tags_of(r)).append("\t");
    out.append(r.form).append("\t");
    out.append(how_name(r.how)).append("\n");
  }
}

void lemma(std::string& out, const word_answer& a) {
  out.append(a.word);
  // Guessed lemmas are still listed, but after the "+?" mark.
  if (a.record_count == 0 || a.records[0].how == fsa_how_guess) out.append("\t+?");
  for (int i = 0; i < a.record_count; ++i) {
    const std::string_view lemma = lemma_of(a.records[i]);
    bool seen = false;
    // Compares with the earlier records, so a repeated lemma is written once, at its first place:
    // a, b, a gives a, b.
    for (int j = 0; j < i && !seen; ++j) seen = lemma_of(a.records[j]) == lemma;
    if (!seen) out.append("\t").append(lemma);
  }
  out += '\n';
}

void json(std::string& out, const word_answer& a) {
  using vorla_common::append_json_string;
  out.append("{\"word\": ");
  append_json_string(out, a.word);
  // The position keys are left out altogether when the word has no place; both arrays below are
  // written even when empty.
  if (a.placed) {
    out.append(", \"line\": ").append(std::to_string(a.line));
    out.append(", \"start\": ").append(std::to_string(a.start));
    out.append(", \"end\": ").append(std::to_string(a.end));
  }
  out.append(", \"results\": [");
  const char* result = a.strings;
  for (int i = 0; i < a.string_count; ++i) {
    if (i) out.append(", ");
    append_json_string(out, result);
    result += std::strlen(result) + 1;
  }
  out.append("], \"analyses\": [");
  for (int i = 0; i < a.record_count; ++i) {
    const fsa_record& r = a.records[i];
    if (i) out.append(", ");
    out.append("{\"form\": ");
    append_json_string(out, r.form);
    out.append(", \"lemma\": ");
    append_json_string(out, r.lemma);
    out.append(", \"tags\": ");
    append_json_string(out, r.tags);
    out.append(", \"how\": \"").append(how_name(r.how)).append("\"");
    // A null pointer leaves the key out. The comma operator keeps both appends under the one if.
    if (r.label) out.append(", \"label\": "), append_json_string(out, r.label);
    if (r.prefix) out.append(", \"prefix\": "), append_json_string(out, r.prefix);
    if (r.stem) out.append(", \"stem\": "), append_json_string(out, r.stem);
    if (r.how == fsa_how_guess) out.append(", \"score\": ").append(score_text(r.score));
    out.append("}");
  }
  out.append("]}\n");
}

void apertium(std::string& out, const word_answer& a) {
  out += '^';
  add_apertium_escaped(out, a.word);
  if (a.record_count == 0) {
    out.append("/*");
    add_apertium_escaped(out, a.word);
  }
  for (int i = 0; i < a.record_count; ++i) {
    const fsa_record& r = a.records[i];
    const std::string_view tags = tags_of(r);
    out += '/';
    size_t hash, part_end;
    std::string without;
    // hash and part_end are read only once invariable_part has returned true. Here hash is 7 (the
    // '#'), part_end 12 and part " out" with its space, so the 8-byte lemma loses 4 bytes and
    // leaves "take".
    if (invariable_part(lemma_of(r), tags, hash, part_end) &&
        bracketed(tags_without_part(lemma_of(r), tags, without))) {
      // "take out" with "<vblex># out": "take<vblex># out", as the stream has it.
      const std::string_view part = tags.substr(hash + 1, part_end - hash - 1);
      add_apertium_escaped(out, lemma_of(r).substr(0, lemma_of(r).size() - part.size()));
      out.append(tags.substr(0, hash)).append("#");
      add_apertium_escaped(out, part);
      out.append(tags.substr(part_end));
    } else if (add_apertium_escaped(out, lemma_of(r)), bracketed(tags)) {
      out.append(tags);  // already the stream's own "<n><sg>"
    } else if (!tags.empty()) {
      // Tags not in brackets become one single tag, escaped because they are plain text here.
      out += '<';
      add_apertium_escaped(out, tags);
      out += '>';
    }
    if (r.how == fsa_how_guess) out.append(guess_tag);
  }
  out += '$';
}

void cg_reading(std::string& out, std::string_view lemma, std::string_view tags, bool guess) {
  // A multiword's invariable part goes to the first part's lemma, after a
  // '#' ("take out", "<vblex># out" -> "take# out" vblex), as cg-conv
  // writes it.
  std::string shown_lemma(lemma);
  size_t hash, part_end;
  if (invariable_part(lemma, tags, hash, part_end)) {
    const std::string_view part = tags.substr(hash + 1, part_end - hash - 1);
    shown_lemma.assign(lemma.substr(0, lemma.size() - part.size())).append("#").append(part);
  }
  // Must outlive the parts below, as the view returned may point into it. The part is cut out
  // above first, since hash and part_end index the tags as they came in.
  std::string without;
  tags = tags_without_part(lemma, tags, without);
  // The parts of a joined analysis ("<pr>+on<prn>"): the lemma and tags of
  // each, the last one on top, each earlier one a level below.
  std::vector<std::pair<std::string_view, std::string_view>> parts;
  if (bracketed(tags)) {
    std::string_view rest = tags;
    // The parts hold views into shown_lemma, so it must not change from here on.
    std::string_view part_lemma = shown_lemma;
    for (;;) {
      const size_t plus = rest.find('+');
      parts.emplace_back(part_lemma, rest.substr(0, plus));
      if (plus == std::string_view::npos) break;
      rest.remove_prefix(plus + 1);
      const size_t tag = rest.find('<');
      part_lemma = rest.substr(0, tag);
      // With no '<' left, the remainder is all lemma; rest becomes empty and the next round stores
      // empty tags and stops.
      rest.remove_prefix(tag == std::string_view::npos ? rest.size() : tag);
    }
  } else {
    parts.emplace_back(shown_lemma, tags);
  }
  // Counts down without wrapping the unsigned index. For lemma "de" with "<pr>+on<prn>", "on" prn
  // comes first with one tab, then "de" pr with two.
  for (size_t p = parts.size(); p-- > 0;) {
    out.append(parts.size() - p, '\t');
    out += '"';
    add_cg_quoted(out, parts[p].first);
    out += '"';
    std::string_view part_tags = parts[p].second;
    if (bracketed(part_tags)) {
      // "<n><ma><sg>" -> " n ma sg"
      part_tags = part_tags.substr(1, part_tags.size() - 2);
      // With the outer brackets gone, "n><ma><sg" is cut at each "><"; the last tag is left for
      // the append after the loop.
      for (size_t at; (at = part_tags.find("><")) != std::string_view::npos; part_tags.remove_prefix(at + 2))
        out.append(" ").append(part_tags.substr(0, at));
      out.append(" ").append(part_tags);
    } else if (!part_tags.empty()) {
      out.append(" ").append(part_tags);
    }
    // The mark goes on the top line only, once per reading, even when the analysis is joined.
    if (guess && p == parts.size() - 1) out.append(" ").append(guess_tag);
    out += '\n';
  }
}

void cg(std::string& out, const word_answer& a) {
  out.append("\"<").append(a.word).append(">\"\n");
  // An unknown word still gets a reading, with the word itself as base form and "?" as its tag, so
  // the cohort is not empty.
  if (a.record_count == 0) {
    out.append("\t\"");
    add_cg_quoted(out, a.word);
    out.append("\" ?\n");
  }
  for (int i = 0; i < a.record_count; ++i) {
    const fsa_record& r = a.records[i];
    cg_reading(out, lemma_of(r), tags_of(r), r.how == fsa_how_guess);
  }
}

// A value outside the listed formats appends nothing.
void answer(std::string& out, answer_format how, const word_answer& a) {
  switch (how) {
    case answer_format::text: return text(out, a);
    case answer_format::tsv: return tsv(out, a);
    case answer_format::lemma: return lemma(out, a);
    case answer_format::json: return json(out, a);
    case answer_format::apertium: return apertium(out, a);
    case answer_format::cg: return cg(out, a);
  }
}

}  // namespace plain
}  // namespace vorla_format
