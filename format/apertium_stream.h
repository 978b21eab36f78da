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
#include <vector>

#include "vorla.h"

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

// The apertium stream written as constraint-grammar cohorts, the way
// vislcg3's own converter reads it (cg-conv -a): one cohort per unit, its
// escapes read; an analysis is a reading, a joined one ("+") a reading with
// sub-readings, the last part on top; a multiword's invariable part goes
// to the first part's lemma; an unknown word is the reading "*word":
//   ^weń/w<pr>+on<prn>$           "<weń>"  TAB "on" prn  TAB TAB "w" pr
//   ^take out/take<vblex># out$   "<take out>"  TAB "take# out" vblex
//   ^pies/*pies$                  "<pies>"  TAB "*pies"
// The text between units is written on a line of its own as it stands,
// unless it is only spaces; the end of the stream and of every 499
// cohorts (cg-conv's window) writes a line end.
// Feed it the stream in pieces of any size, then finish it.
class cg_from_stream {
 public:
  void feed(std::string_view stream, std::string& out);
  void finish(std::string& out);

 private:
  void write_blank(std::string& out);
  void write_unit(std::string& out);
  static const int cohorts_per_window = 499;
  bool in_unit_ = false, escaped_ = false;
  int window_cohorts_ = 0;
  std::string blank_, unit_;  // the text read so far of each
};

// An entry no automaton can hold (a ':' inside, '!' or '^' first), which
// vorla build --unstorable keeps in the metadata pair "unstorable-entries",
// a "form TAB lemma TAB tags" line each.
struct unstorable_entry {
  std::string form, lemma, tags;
};

// The dictionary's unstorable entries, in stored order; none when it has
// no such pair. Lines without three fields or with an empty form are passed
// over.
std::vector<unstorable_entry> unstorable_entries(const fsa* dictionary);

}  // namespace vorla_format

#endif
