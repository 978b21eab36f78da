// tag_pattern.h: the tag patterns of fsa_generate_many's fsa_tags_glob rule,
// matched where they lie: no compile step, nothing allocated.
//
//   *        any run of characters, the empty one too
//   ?        one character
//   [...]    one character of the set: letters and ranges a-z; [!...] or
//            [^...] for one not in it; a ']' first in the set is a member,
//            a '-' first or last too
//   \c       the character c itself (also inside a set)
//
// Characters are UTF-8 code points; a byte that starts no well-formed
// character counts as one character of its own, above every real one,
// which only '?', '*' and a negated set match. Internal to the library.
#ifndef VORLA_TAG_PATTERN_H
#define VORLA_TAG_PATTERN_H

#include <cstddef>

// True when the NUL-terminated pattern is one: no '[' without its ']', no
// range that runs backwards, no '\' at the end.
bool tag_pattern_valid(const char* pattern);

// The bytes every tag string the pattern matches starts with: those before
// its first '*', '?', '[' or '\'. The whole pattern when it holds none of
// them: it then matches the tags equal to it and no others.
size_t tag_pattern_literal_length(const char* pattern);

// True when the whole NUL-terminated text matches the valid pattern, or
// equals it. Decision: tags equal to the pattern match too, so a tag
// string that holds '*', '?' or '[' is found by asking for it as it is.
bool tag_pattern_matches(const char* pattern, const char* text);

#endif
