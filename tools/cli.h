// cli.h: what the subcommands of the `vorla` tool share: errors that decide
// the exit status, the options (options.h), buffered output, which tokens
// can be queried, and finding and loading the dictionary. The text helpers
// of common/ and the answer formats of format/ are named here too.
#ifndef VORLA_TOOLS_CLI_H
#define VORLA_TOOLS_CLI_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/latin2.h"
#include "common/number.h"
#include "common/utf8.h"
#include "format/format.h"
#include "options.h"
#include "vorla.h"

namespace vorla_cli {

// Exit statuses.
const int exit_ok = 0;
const int exit_failure = 1;  // a dictionary that does not load, an I/O error, a fault found
const int exit_usage = 2;    // wrong usage

// Wrong usage: main prints "vorla CMD: message" and the command's usage
// line, and exits with exit_usage.
struct usage_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Any other failure: main prints "vorla CMD: message" and exits with
// exit_failure. An empty message prints nothing (the library has already
// written its line, as for a failed load).
struct tool_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The reader of our standard output has gone away (EPIPE). Decision: the
// tool then stops at once, quietly, with exit status 0, as a filter whose
// reader has read enough (`vorla list d | head`) has not failed. SIGPIPE is
// ignored so that this arrives as an error code, never as a signal.
struct closed_pipe {};

// ------------------------------------------------------------------- output
// Buffered writes to a file descriptor. Throws closed_pipe on EPIPE and
// tool_error on any other write error. The destructor flushes when it can
// and never throws: call flush() to see errors.
class output {
 public:
  explicit output(int fd) : fd_(fd) {}
  ~output();
  output(const output&) = delete;
  output& operator=(const output&) = delete;

  void write(const char* data, size_t size);
  void write(std::string_view text) { write(text.data(), text.size()); }
  void put(char c) {
    if (used_ == sizeof buffer_) drain();
    buffer_[used_++] = c;
  }
  void flush();

 private:
  void drain();
  int fd_;
  size_t used_ = 0;
  char buffer_[1 << 16];
};

// Writes all of data to fd (EINTR retried); the same errors as output.
void write_all(int fd, const char* data, size_t size);

// ------------------------------------------------------ Latin-2 and UTF-8
// The shared helpers (common/).
using vorla_common::append_json_string;
using vorla_common::append_utf8_of_latin2;
using vorla_common::append_valid_utf8;
using vorla_common::is_latin2_letter;
using vorla_common::is_utf8;
using vorla_common::latin2_of_utf8;
using vorla_common::parse_decimal;
using vorla_common::utf8_char_length;

// The library reads the characters of a query that start within its first
// max_query_bytes bytes.
const size_t max_query_bytes = 100;

// True when the library can look token up whole and as written in a
// dictionary of Latin-2 letters: every character starts within the first
// max_query_bytes bytes, and the token is well-formed UTF-8 of ASCII (no
// NUL) and the 80 letters only. Other tokens are reported as not found
// without a lookup.
bool is_queryable(std::string_view token);

// The same for a dictionary of UTF-8 letters: the token is well-formed
// UTF-8 without NUL and its last character ends within max_query_bytes
// bytes (the library refuses a longer query whole).
bool is_queryable_utf8(std::string_view token);

// The test of the two above that fits d's letters.
bool is_queryable(const fsa* d, std::string_view token);

// ------------------------------------------------------------ output formats
// The answer formats (format/).
using vorla_format::answer_format;
using vorla_format::answer_format_names;
using vorla_format::append_json_string;
using vorla_format::copy_16_nul_bits;
using vorla_format::format_other;
using vorla_format::format_word;
using vorla_format::how_name;
using vorla_format::needs_records;
using vorla_format::needs_strings;
using vorla_format::parse_answer_format;
using vorla_format::put_bytes;
using vorla_format::put_spare;
using vorla_format::put_string;
using vorla_format::spare_length;
using vorla_format::text_buffer;
using vorla_format::word_answer;

// The records of one lookup at a time, in a buffer that grows with the
// answers: it starts at 64 KiB (less when fsa_records_buffer_size is
// smaller) and, when an answer comes back cut for want of room, grows
// fourfold and the lookup runs again, up to fsa_records_buffer_size. So a
// thread holds about what its largest answer needed, never what a header's
// result area times a record's share would ask for. 16 bytes to spare
// behind the records' strings, for the formats.
class records_space {
 public:
  explicit records_space(const fsa* d);
  // fsa_find_records into the buffer; *records points into it until the
  // next call. *stopped as fsa_find_records gives it.
  int find(const fsa* d, const char* query, char flags, const fsa_record** records, int* stopped);
  size_t size() const { return size_; }

 private:
  size_t size_ = 0, limit_ = 0;
  std::vector<char> bytes_;
};

// ------------------------------------------------------------- dictionary
// The dictionary to use: the -d value when given, else $VORLA_DICTIONARY
// when set and not empty, else the bundled sample dictionary. Throws
// tool_error naming every place tried when none is found.
std::string resolve_dictionary(const std::string& option_value);

// The folder of the running executable (from /proc/self/exe); "" when the
// system does not say.
std::string executable_directory();

// Loads the dictionary; on a failed load the library has written its line to
// standard error, and this throws tool_error("") (exit status 1). Unless
// told unchecked (--no-check), it then checks the metadata block and
// refuses a damaged or truncated file with one line (tool_error, exit
// status 1); a file without a block is used as it is. Every subcommand that
// reads a dictionary for its entries loads it through here.
enum block_check { checked, unchecked };
struct dictionary {
  explicit dictionary(const std::string& path, block_check check = checked);
  ~dictionary() { fsa_delete(handle); }
  dictionary(const dictionary&) = delete;
  dictionary& operator=(const dictionary&) = delete;
  fsa* handle;
};

// "2 (lemma:tags)": the type byte and what its entries decode to.
std::string describe_type(int type);
bool is_known_type(int type);

// "1 entry", "2 entries".
inline std::string count_of(unsigned long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The metadata block's check: the fsa_check_integrity value and its line.
struct integrity {
  int status;
  std::string what;
};
integrity check_integrity(fsa* d);
// "sound", "absent", "damaged", "truncated".
const char* integrity_name(int status);

// One text for each fsa_verify result.
const char* describe_fault(int fault);

// The lookup flag byte of a mode name (exact, as-written, accents, case,
// accents-case); throws usage_error naming the modes for any other.
char parse_mode(const std::string& name);

// ------------------------------------------------------------- subcommands
// Each gets the arguments after its name and returns the exit status.
int run_lookup(const std::vector<std::string>& args);
class input_files;
// vorla lookup --input-format apertium (apertium.cpp): the stream of files
// analysed into out, flushed at each NUL when null_flush; with cg written
// as cohorts, as cg-conv -a writes the stream.
void run_apertium_stream(fsa* d, input_files& files, bool null_flush, bool dictionary_case, bool cg, output& out);

// vorla generate --input-format apertium (apertium_generate.cpp): the units
// of the stream generated into out as lt-proc -g does (without marks as
// lt-proc -n), flushed at each NUL when null_flush.
void run_apertium_generation(fsa* gen, input_files& files, bool null_flush, bool marks, output& out);
int run_build(const std::vector<std::string>& args);
int run_list(const std::vector<std::string>& args);
int run_info(const std::vector<std::string>& args);
int run_verify(const std::vector<std::string>& args);
int run_import(const std::vector<std::string>& args);
int run_generate(const std::vector<std::string>& args);  // generate.cpp
int run_lexeme(const std::vector<std::string>& args);    // generate.cpp
int run_dictionaries(const std::vector<std::string>& args);  // dictionaries.cpp

}  // namespace vorla_cli

#endif
