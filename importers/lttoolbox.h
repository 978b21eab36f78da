// lttoolbox.h: enumerates every path of a compiled lttoolbox analyser (an
// apertium *.automorf.bin) into word forms with their lemma and tags.
//
// The analyser is read through `lt-print -H` of the lttoolbox tools (Debian
// package lttoolbox-dev), or from that program's AT&T text when the file
// already holds it. Each section of the analyser (standard, inconditional,
// postblank, preblank) is walked from its first state; a path ends at every
// final state.
//
// Conventions (the lookup answer "lemma:tags" holds lt-proc's analysis;
// the apertium stream writes it back as lt-proc does):
//   kot<n><m><sg><nom>         lemma "kot",      tags "<n><m><sg><nom>"
//   take<vblex><inf># out      lemma "take out", tags "<vblex><inf># out"
//                              (the invariable part of a multiword also
//                              goes to the end of the lemma)
//   do<pr>+on<prn><p3>         lemma "do",       tags "<pr>+on<prn><p3>"
//                              (a joined analysis: the first lemma; the
//                              rest, from the '+', stays in the tags)
// Not followed: any arc that lies on a cycle (the loops of number and
// punctuation patterns), so every path is finite; counted; the states on such paths
// go into a pattern table (below), with the sections that are not standard
// ones. Nor, for the entries, an arc reading a digit that leads to more
// than number_pattern_paths paths (a number pattern spelt out digit by
// digit, "\d{1,9}", which would give billions of entries); counted. Paths whose surface has no letter (",", "...", a
// digit) are kept and counted. Dropped, with counts: paths with an empty
// surface, paths whose surface holds a tag symbol, paths with an empty
// analysis.
//
// The entries come form by form, the forms in byte order, each form's
// analyses in the order lt-proc prints them (weights first, then the
// analyser's path order, as lttoolbox.cpp describes) and each once.
//
// The analyser's alphabet (the characters lt-proc reads as parts of words
// besides letters and digits) comes from `lt-print -a`.
//
// A generator (an *.autogen.bin) is the other way round: its input side
// is the analysis ("kot<n><pl>") and its output side the form ("koty").
// Read as a generator, each path's output side is the form and its input
// side the analysis, split by the same conventions, so that the entries
// are those of the analyser it inverts and `vorla build --generator`
// keys them by the lemma.
#ifndef VORLA_IMPORTERS_LTTOOLBOX_H
#define VORLA_IMPORTERS_LTTOOLBOX_H

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "common.h"

namespace vorla_import {

// Which side of a path is the form.
enum class lttoolbox_side {
  analyser,  // input side the form, output side the analysis (automorf)
  generator  // output side the form, input side the analysis (autogen)
};

// More paths than this behind an arc reading a digit make it a number
// pattern's arc, not followed.
const uint64_t number_pattern_paths = 1000;

struct lttoolbox_summary {
  uint64_t sections = 0;
  uint64_t states = 0;
  uint64_t arcs = 0;
  uint64_t paths = 0;           // complete paths seen
  uint64_t entries = 0;         // handed to the sink
  uint64_t loops = 0;           // arcs not followed: they lie on a cycle
  uint64_t number_arcs = 0;     // arcs not followed: a digit into a number pattern
  uint64_t no_letter = 0;       // entries among them without a letter (kept)
  uint64_t empty_form = 0;      // paths dropped: empty surface
  uint64_t surface_symbol = 0;  // paths dropped: a tag symbol in the surface
  uint64_t no_analysis = 0;     // paths dropped: empty analysis
  uint64_t repeated = 0;        // paths dropped: an analysis of their form already handed over
  // The characters of the analyser's alphabet, UTF-8, in its order; empty
  // for AT&T text, which does not hold it.
  std::string word_characters;
  // The pattern table (format below): the sections with a cycle and the
  // sections other than standard ones, for the apertium stream.
  std::string patterns;
  uint64_t pattern_sections = 0;  // sections in it
  bool section_types_known = false;  // read from the compiled file
};

// The pattern table, text, one line each:
//   a section's type alone ("standard", "inconditional", "postblank",
//   "preblank") starts a section, whose start is the state of its first arc;
//   "from TAB to TAB input TAB output" is an arc (input: one character, or
//   empty for an arc that reads nothing; output: text, tags "<num>" in it);
//   a state number alone is a final state.
// A standard section with a cycle keeps only the states on a path through
// one of its cycles; a section of another kind is kept whole.
//   inconditional       (pol-szl's numbers, shortened)
//   0 TAB 4 TAB 1 TAB 1
//   4 TAB 4 TAB 5 TAB 5
//   4 TAB 12 TAB  TAB <num>
//   12 TAB 9 TAB  TAB <qnt>
//   9
// Decision: a table is at most max_pattern_bytes, so that it fits the
// metadata block; a larger one, or a loop that reads no character (its
// outputs would have no end), stops the import with import_error.
const size_t max_pattern_bytes = 131072;

// The alphabet's characters from the text `lt-print -a` writes: the lines
// of one character (the tags, "<n>", follow them), joined.
std::string alphabet_characters(const std::string& lt_print_alphabet);

// Reads AT&T text as `lt-print -H` writes it. Throws import_error for a
// malformed line (with its line number), entry_bound_reached after
// max_entries paths (0: no bound). section_types names each section's type
// in order; a section it does not name is a standard one.
lttoolbox_summary import_att(std::istream& in, const std::string& name, const entry_sink& sink,
                             const progress_fn& progress = {}, uint64_t max_entries = default_max_entries,
                             const std::vector<std::string>& section_types = {},
                             lttoolbox_side side = lttoolbox_side::analyser);

// The types of the sections of a compiled analyser's bytes, in the order
// lt-print writes the sections: the part after the '@' of each section's
// name ("main@standard", "final@inconditional"). Empty when the names
// cannot be found.
std::vector<std::string> section_types_of(const std::string& compiled);

// A compiled analyser (through lt-print -H, found on PATH or in
// $VORLA_LT_PRINT), or a file of its AT&T text. Throws import_error when the
// file cannot be opened, when lt-print is missing or fails.
lttoolbox_summary import_lttoolbox(const std::string& path, const entry_sink& sink,
                                   const progress_fn& progress = {},
                                   uint64_t max_entries = default_max_entries,
                                   lttoolbox_side side = lttoolbox_side::analyser);

// The lemma and tags of one analysis, by the conventions above.
void split_analysis(const std::string& analysis, std::string& lemma, std::string& tags);

}  // namespace vorla_import

#endif
