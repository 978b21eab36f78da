// wordlist.h: reading word lists, raw entries and prefix lists into the
// entries the automaton stores, with line-numbered errors.
#ifndef VORLA_COMPILER_WORDLIST_H
#define VORLA_COMPILER_WORDLIST_H

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorla_compiler.h"

namespace vorla_build {

// Longest path a lookup follows, in letters: word, ':' and annotation, or
// for the prefix route the prefix followed by a whole stem entry.
constexpr size_t max_path_letters = 100;
// A lookup uses the characters of its UTF-8 query that start in these bytes.
constexpr size_t max_query_bytes = 100;

// Lines of one input, numbered from 1. A final "\r" is dropped, a UTF-8
// byte-order mark at the start of the input too, and blank lines are
// skipped (they keep their numbers); a NUL byte is an error, since the
// reader's strings end there.
class line_source {
 public:
  line_source(std::string name, std::istream& in) : name_(std::move(name)), in_(&in) {}
  // A position in an input that is read elsewhere (for errors): no lines.
  line_source(std::string name, uint64_t number) : name_(std::move(name)), number_(number) {}
  bool next(std::string& line);
  const std::string& name() const { return name_; }
  uint64_t number() const { return number_; }
  void set_number(uint64_t number) { number_ = number; }
  [[noreturn]] void fail(const std::string& message) const;

 private:
  std::string name_;
  std::istream* in_ = nullptr;
  uint64_t number_ = 0;
};

// Cleans one line as line_source does (number is its line number, from 1):
// drops a final "\r", and on line 1 a byte-order mark; returns false for a
// blank line, throws build_error for a NUL byte.
bool clean_line(std::string_view& line, const line_source& src);

// Whole lines of one input in blocks of about block_bytes, for readers that
// parse blocks in parallel. first_line: number of the block's first line.
struct line_block {
  std::string text;
  uint64_t first_line = 1;
};
class block_reader {
 public:
  block_reader(std::istream& in, size_t block_bytes) : in_(in), block_bytes_(block_bytes) {}
  // The next block (whole lines, the last one without its '\n' when the
  // input ends without one); false at the end.
  bool next(line_block& block);

 private:
  std::istream& in_;
  size_t block_bytes_;
  std::string carry_;  // the start of a line that the last read cut
  uint64_t line_ = 1;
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
parsed_line parse_prefix_line(const options& opt, std::string_view line, const line_source& src);
// word ':' annotation; '!' and '^' lines are prefix and stem entries.
parsed_line parse_raw_line(const options& opt, std::string_view line, const line_source& src);
// A line of the main inputs, as the options read it: a generator's line
// (generator.h), a raw entry or a word-list line.
parsed_line parse_main_line(const options& opt, std::string_view line, const line_source& src);

// The pieces of the line readers that generator.cpp shares.
std::string quoted(std::string_view s);
// utf8 in the dictionary's letters (Latin-2, or the UTF-8 checked); fails the
// line naming what ("the lemma") when it cannot be.
std::string to_letters(const options& opt, std::string_view utf8, const char* what,
                       const line_source& src);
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
