// plain.h: the answer formats of `vorla lookup`, one plain function each,
// over the records of fsa_find_records (include/vorla.h). They read each
// string up to its NUL and append to a std::string: no packed layout, no
// bytes to spare, no SIMD. Start here to change a format or add one (a TSV
// column, say); then change its fast twin in fast.h, which the tool runs,
// until tests/format shows that both write the same bytes.
//
// Every function appends the answer for one word to out and keeps nothing;
// safe from any thread for distinct out.
#ifndef VORLA_FORMAT_PLAIN_H
#define VORLA_FORMAT_PLAIN_H

#include <string>

#include "format/answer.h"

namespace vorla_format {
namespace plain {

// text: "word<TAB>result" for each string result (fsa_find), "word<TAB>+?"
// when there is none, then a blank line. Guesses (records only, how
// "guess"): "word<TAB>lemma:tags<TAB>guess<TAB>score" each.
void text(std::string& out, const word_answer& a);

// tsv: five fields on every line: WORD, LEMMA, TAGS, FORM, HOW; a word
// without analyses is "WORD<TAB>+?<TAB><TAB><TAB>".
void tsv(std::string& out, const word_answer& a);

// lemma: WORD, then its distinct lemmas in stored order, TAB-separated;
// "WORD<TAB>+?" when there is none.
void lemma(std::string& out, const word_answer& a);

// json: one object a line: the word (with "line", "start", "end" when
// placed in running text), the string results, and the analyses with
// form, lemma and tags as stored, how, and label, prefix, stem and score
// where they apply.
void json(std::string& out, const word_answer& a);

// apertium: ^surface/lemma<tags>/...$, or ^surface/*surface$ when unknown;
// the stream's reserved characters escaped with '\'. No line end.
void apertium(std::string& out, const word_answer& a);

// cg: the cohort "<surface>" on its line, then TAB "lemma" tag tag ... for
// each reading ("<n><sg>" becomes "n sg"), or TAB "surface" ? when unknown.
// A joined analysis is a reading with sub-readings, and a multiword's
// invariable part stands in the lemma after a '#', as cg-conv writes them:
//   "w", "<pr>+on<prn>"          TAB "on" prn  TAB TAB "w" pr
//   "take out", "<vblex># out"   TAB "take# out" vblex
void cg(std::string& out, const word_answer& a);

// One record's reading lines (cg), a guess marked.
void cg_reading(std::string& out, std::string_view lemma, std::string_view tags, bool guess);

// The format how.
void answer(std::string& out, answer_format how, const word_answer& a);

}  // namespace plain
}  // namespace vorla_format

#endif
