// encode.h: form + lemma + tags -> annotation, one function per layout family,
// and the decoding the reader applies, used to check every encoding.
//
// All text here is in the dictionary's letters, Latin-2 (one byte per
// letter) or UTF-8 bytes, except the tags of the raw-tag types 1, 4, 129 and
// 132, which are stored as the caller's bytes. Counts count the letters'
// bytes: one a letter in Latin-2, one to four in UTF-8.
#ifndef VORLA_COMPILER_ENCODE_H
#define VORLA_COMPILER_ENCODE_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vorla_compiler.h"

namespace vorla_build {

// The fourteen dictionary types, grouped by how their annotation is laid out.
enum class layout {
  suffix,           // 1, 2, 4, 5, 6, 7: cut, ending ':' tags
  label_suffix,     // 3: label ':' cut, ending
  front_remove,     // 129, 134: removed, cut, ending ':' tags
  form_only,        // 130: the form itself
  label_front_add,  // 131: label ':' added-length, added, cut, ending
  front_add,        // 132, 133: added-length, added, cut, ending ':' tags
  front_both,       // 135: added-length, added, removed, cut, ending ':' tags
};

bool is_known_type(int type);
layout layout_of(int type);  // type must be known
// Types whose tags reach the result byte for byte (1, 4, 129, 132).
bool has_raw_tags(int type);
// Types 3 and 131, whose third column is a label written ahead of the lemma.
bool has_label(int type);

// The largest count one letter can hold: 'A' + 190 is the byte 0xFF.
constexpr int max_count = 255 - 'A';

// Thrown by encode_annotation for a line that has no encoding.
struct encode_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The annotation (everything after the ':' that ends the form) that makes an
// exact lookup of form decode to lemma ":" third (label ":" lemma for types 3
// and 131; the form for type 130). Throws encode_error when a count does not
// fit in one letter or a label holds ':'. In UTF-8 the form and the lemma
// are split only between characters, so every part of the annotation is
// whole characters.
std::string encode_annotation(int type, std::string_view form, std::string_view lemma,
                              std::string_view third,
                              letter_encoding encoding = letter_encoding::latin2);

// What the reader writes (UTF-8, without the NUL) for the candidate
// word ':' annotation with a word of word_length letters (bytes). Returns
// false when the candidate lies outside what the layout allows (a count past
// the word, a missing ':', an annotation too short), where the reader's
// output is not defined. UTF-8 letters are copied as they are.
bool decode_entry(int type, std::string_view candidate, size_t word_length, std::string& out,
                  letter_encoding encoding = letter_encoding::latin2);

// Letters the layout removes from the front of the word (types 129, 134 and
// 135), 0 for the others; the annotation must decode.
size_t front_removed(int type, std::string_view annotation);

}  // namespace vorla_build

#endif
