// hunspell.h: expands a hunspell dictionary (.aff + .dic) into every word
// form it accepts outside compounds, each with its lemma and tags.
//
// What is expanded: prefixes and suffixes with strip, add and condition;
// cross products of a prefix and a suffix that both allow them; a second
// suffix named by a suffix's continuation classes (and a prefix in front of
// both when all three allow cross products); suffixes and prefixes enabled by
// the other affix's continuation classes; FLAG long, num and UTF-8; AF and AM
// aliases; SET encodings (through iconv); NEEDAFFIX, FORBIDDENWORD,
// ONLYINCOMPOUND, CIRCUMFIX and FULLSTRIP.
//
// What is left out (the summary names the directives found): compounding
// (COMPOUNDFLAG, COMPOUNDBEGIN... and the compound rules), two prefixes
// (COMPLEXPREFIXES), IGNORE, ICONV/OCONV conversions, and the case variants
// hunspell also accepts (a capitalised or upper-case form of a lower-case
// word), which a lookup finds by its own case retries.
//
// The lemma is the dictionary word, or its st: field. The tags are either the
// rule names (the affix flag as written followed by the rule's place in that
// flag's block, counted from 1; prefix first, then the suffixes in the order
// they apply, joined by '+'; "-" for the dictionary word itself) or the
// morphological fields of the word and its affixes (po:, is:, ts:...; without
// st: and ph:), joined by spaces.
#ifndef VORLA_IMPORTERS_HUNSPELL_H
#define VORLA_IMPORTERS_HUNSPELL_H

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "common.h"

namespace vorla_import {

enum class hunspell_tags {
  automatic,  // fields when the dictionary's words carry morphological fields, else rules
  rules,
  fields,
};

struct hunspell_summary {
  uint64_t words = 0;             // dictionary lines read (words)
  bool has_count = false;         // the first line gives the number of words
  uint64_t declared_words = 0;    // that number (the caller warns when it is not words)
  uint64_t forbidden_words = 0;   // words flagged FORBIDDENWORD: none of their forms is emitted
  uint64_t compound_only = 0;     // words flagged ONLYINCOMPOUND: skipped
  uint64_t entries = 0;           // entries handed to the sink
  uint64_t forbidden_dropped = 0; // forms dropped because a forbidden word has them
  bool tags_are_fields = false;   // which tags were written
  std::string encoding;           // the SET value ("ISO8859-1" when absent)
  std::vector<std::string> left_out;  // directives found whose effect is not expanded
};

// Reads the two files and hands every entry to sink. Memory: the affix
// rules, and the forms of the forbidden words; the words are streamed.
// Both files are read in the encoding the .aff's SET line names (ISO8859-1
// without one); the entries are UTF-8 whatever it is.
// Throws import_error for a file that cannot be opened or read, for a SET
// encoding iconv does not know, and for a malformed line or one that is not
// valid in the encoding (with its file and line); entry_bound_reached once more
// than max_entries forms are made, those dropped included (0: no bound).
hunspell_summary import_hunspell(const std::string& aff_path, const std::string& dic_path,
                                 hunspell_tags tags, const entry_sink& sink,
                                 const progress_fn& progress = {},
                                 uint64_t max_entries = default_max_entries);

// The same from streams (the dictionary stream is read twice: it must be
// seekable). The names are used in error messages.
hunspell_summary import_hunspell(std::istream& aff, const std::string& aff_name, std::istream& dic,
                                 const std::string& dic_name, hunspell_tags tags,
                                 const entry_sink& sink, const progress_fn& progress = {},
                                 uint64_t max_entries = default_max_entries);

}  // namespace vorla_import

#endif
