// generator.h: the lines of a generator's word lists, keyed by the lemma.
//
// A generator is an ordinary dictionary whose entries are
// lemma ':' annotation, the annotation rebuilding the form from the lemma
// (the analyser's encoders with their arguments swapped) and ending in ':'
// and the tags. A lookup of the lemma decodes to form ":" tags.
#ifndef VORLA_COMPILER_GENERATOR_H
#define VORLA_COMPILER_GENERATOR_H

#include <string>
#include <string_view>

#include "vorla_compiler.h"
#include "wordlist.h"

namespace vorla_build {

inline bool is_generator(const options& opt) { return opt.kind == "generator"; }

// Throws build_error when the options cannot make a generator (a type
// without tags, raw input, prefixes or stems).
void check_generator_options(const options& opt, bool has_prefixes, bool has_stems);

// form TAB lemma TAB tags -> lemma ':' annotation; query is the lemma and
// expected the form ":" tags that its lookup must give.
parsed_line parse_generator_line(const options& opt, std::string_view line, const line_source& src);

}  // namespace vorla_build

#endif
