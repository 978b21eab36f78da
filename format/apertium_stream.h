// apertium_stream.h: the units of the apertium stream as an lttoolbox
// analyser's analysis step writes them: "^surface/analysis/...$" for a
// word found, "^surface/*surface$" for one that is not, with the surface's
// capitals carried into the analyses unless the dictionary's case is asked
// for.
//
// An analysis is written from a record's lemma and tags as the lttoolbox
// importer stored them:
//   lemma "kot",      tags "<n><sg>"           -> kot<n><sg>
//   lemma "take out", tags "<vblex># out"      -> take<vblex># out
//                     (the invariable part, at the lemma's end, is written
//                     once, where the tags place it)
//   lemma "do",       tags "<pr>+on<prn>"      -> do<pr>+on<prn>
#ifndef VORLA_FORMAT_APERTIUM_STREAM_H
#define VORLA_FORMAT_APERTIUM_STREAM_H

#include <string>
#include <string_view>

namespace vorla_format {

// How the surface's capitals reach the analyses.
enum class lemma_case {
  surface,    // "Koty" -> "Kot<n>...", "KOTY" -> "KOT<n>..." (lt-proc)
  dictionary  // the lemma as stored (lt-proc -w)
};

// What the surface's capitals say: none (no capital first letter), the
// first letter only, or the first and the last and so the whole word.
enum class surface_capitals { none, first, all };
surface_capitals capitals_of(std::string_view surface);

// The text of one analysis: lemma and tags joined, the invariable part of
// a multiword written where its '#' stands, capitals as caps says.
void append_analysis(std::string& out, std::string_view lemma, std::string_view tags, surface_capitals caps);

// "^surface/*surface$".
void append_unknown_unit(std::string& out, std::string_view surface);

}  // namespace vorla_format

#endif
