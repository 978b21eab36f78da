// wordlist.h: reading word lists, raw entries and prefix lists into the
// entries the automaton stores, with line-numbered errors.
#ifndef VORLA_COMPILER_WORDLIST_H
#define VORLA_COMPILER_WORDLIST_H

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "vorla_compiler.h"

namespace vorla_build {

// Longest path a lookup follows, in letters: word, ':' and annotation, or
// for the prefix route the prefix followed by a whole stem entry.
constexpr size_t max_path_letters = 100;
// A lookup uses the characters of its UTF-8 query that start in these bytes.
constexpr size_t max_query_bytes = 100;

// Lines of one input, numbered from 1. A final "\r" is dropped; a NUL byte
// is an error, since the reader's strings end there.
class line_source {
 public:
  line_source(std::string name, std::istream& in) : name_(std::move(name)), in_(in) {}
  bool next(std::string& line);
  const std::string& name() const { return name_; }
  uint64_t number() const { return number_; }
  [[noreturn]] void fail(const std::string& message) const;

 private:
  std::string name_;
  std::istream& in_;
  uint64_t number_ = 0;
};

enum class entry_kind { word, prefix, stem };

struct parsed_line {
  entry_kind kind = entry_kind::word;
  std::string entry;       // the stored path, Latin-2, with its '!' or '^'
  size_t word_length = 0;  // letters of the form (of the prefix or stem)
  std::string query;       // the form as written, UTF-8
  std::string expected;    // what an exact lookup of query must give, UTF-8
  bool lemma_colon = false;  // the lemma holds ':'
  bool tags_colon = false;   // the tags hold ':'
};

// form TAB lemma TAB tags, for the main list (word) or the stems (stem).
parsed_line parse_word_line(const options& opt, std::string_view line, entry_kind kind,
                            const line_source& src);
// One prefix a line.
parsed_line parse_prefix_line(std::string_view line, const line_source& src);
// word ':' annotation; '!' and '^' lines are prefix and stem entries.
parsed_line parse_raw_line(const options& opt, std::string_view line, const line_source& src);
// A line of the main inputs, as the options read it: a generator's line
// (generator.h), a raw entry or a word-list line.
parsed_line parse_main_line(const options& opt, std::string_view line, const line_source& src);

// The pieces of the line readers that generator.cpp shares.
std::string quoted(std::string_view s);
// utf8 in Latin-2; fails the line naming what ("the lemma") when it cannot be.
std::string to_latin2(std::string_view utf8, const char* what, const line_source& src);
// The rules a stored key obeys (not empty for a word, no ':', no leading '!'
// or '^', within a query's 100 bytes, not all digits in type 1); noun names
// it in the messages ("form", or "lemma" for a generator's key).
void check_form(const options& opt, std::string_view form_utf8, const std::string& form,
                entry_kind kind, const line_source& src, const char* noun = "form");
// A stored path within what a lookup follows.
void check_length(const std::string& entry, const line_source& src);
std::string type_name(int type);
// The TAB-separated columns of a line (one empty column for an empty line).
std::vector<std::string_view> split_columns(std::string_view line);

}  // namespace vorla_build

#endif
