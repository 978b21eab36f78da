// cli.h: what the subcommands of the `vorla` tool share: errors that decide
// the exit status, the option parser, buffered output, the Latin-2 and UTF-8
// helpers, and finding and loading the dictionary.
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

#include "vorla.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ------------------------------------------------------------------ options
struct option_spec {
  char short_name;        // 0 when there is none
  const char* long_name;  // without the leading "--"; nullptr when there is none
  bool takes_value;
};

struct parsed_option {
  std::string name;   // the long name, or the short letter as a string
  std::string value;  // empty for an option without a value
};

struct parsed_args {
  std::vector<parsed_option> options;  // in command-line order
  std::vector<std::string> operands;
};

// Options may stand anywhere among the operands; "--" ends them. Forms:
// -x VALUE, -xVALUE, --long VALUE, --long=VALUE. Throws usage_error for an
// unknown option or a missing value.
parsed_args parse_args(const std::vector<std::string>& args, const std::vector<option_spec>& specs);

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
// The letters a query may hold beyond ASCII: the 80 letters with diacritics
// of ISO-8859-2 (every letter above 0x7F except sharp s, 0xDF).
bool is_latin2_letter(unsigned char byte);
// The Latin-2 letter whose UTF-8 form is lead, second; 0 when there is none.
unsigned char latin2_of_utf8(unsigned char lead, unsigned char second);
// Appends the UTF-8 form of one ISO-8859-2 byte (every byte, letters,
// signs and controls alike).
void append_utf8_of_latin2(std::string& out, unsigned char byte);

// The length of the well-formed UTF-8 character at text[0..size), or 0 when
// the bytes there do not form one (overlong forms and surrogates included).
size_t utf8_char_length(const unsigned char* text, size_t size);

// Appends text with each byte that is not part of a well-formed UTF-8
// character replaced by U+FFFD, the replacement character.
void append_valid_utf8(std::string& out, std::string_view text);

// The library reads the characters of a query that start within its first
// max_query_bytes bytes.
const size_t max_query_bytes = 100;

// True when the library can look token up whole and as written: every
// character starts within the first max_query_bytes bytes, and the token is
// well-formed UTF-8 of ASCII (no NUL) and the 80 letters only. Other tokens
// are reported as not found without a lookup.
bool is_queryable(std::string_view token);

// ------------------------------------------------------------ output formats
// An output buffer: like std::string for appending, but extend() makes room
// for a whole line at once, which is then written in place (a line of text
// or TSV costs one capacity check instead of four appends). room() and
// set_end() let a formatter write a whole answer through a pointer after one
// check; the buffer always keeps slack_bytes beyond the room asked for,
// which put_string may overwrite.
class text_buffer {
 public:
  static const size_t slack_bytes = 16;
  text_buffer() : data_(new char[1 << 16]), capacity_(1 << 16) {}
  void clear() { size_ = 0; }
  const char* data() const { return data_.get(); }
  char* data() { return data_.get(); }
  size_t size() const { return size_; }
  // Room for n more bytes at the end, to be written by the caller.
  char* extend(size_t n) {
    char* end = room(n);
    size_ += n;
    return end;
  }
  // The end, with room for at least n more bytes (and the slack) behind it;
  // the size stays until set_end().
  char* room(size_t n) {
    if (n + slack_bytes > capacity_ - size_) grow(n + slack_bytes);
    return data_.get() + size_;
  }
  // The end moves to end, inside the room made last.
  void set_end(char* end) { size_ = size_t(end - data_.get()); }
  void append(const char* text, size_t n) { std::memcpy(extend(n), text, n); }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void push_back(char c) { *extend(1) = c; }
  void truncate(size_t size) { size_ = size; }  // size <= size()

 private:
  void grow(size_t n);
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_;
};

// Copies n bytes to d and returns d + n: the short copies of words and
// fields inline, without a call to memcpy for each (reads and writes only
// the n bytes).
inline char* put_bytes(char* d, const char* s, size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(d, s, n);
    } else {
      std::memcpy(d, s, 8);
      std::memcpy(d + n - 8, s + n - 8, 8);
    }
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
  return d + n;
}
inline char* put_bytes(char* d, std::string_view s) { return put_bytes(d, s.data(), s.size()); }

// Copies n bytes to d and returns d + n, sixteen bytes at a time: reads up
// to 16 bytes past s + n (also when n is 0) and writes as many past d + n,
// so s must lie in a buffer with 16 bytes to spare behind it (word_answer)
// and d in a text_buffer's room.
inline char* put_spare(char* d, const char* s, size_t n) {
  std::memcpy(d, s, 16);
  for (size_t i = 16; i < n; i += 16) std::memcpy(d + i, s + i, 16);
  return d + n;
}
inline char* put_spare(char* d, std::string_view s) { return put_spare(d, s.data(), s.size()); }

// Copies the 16 bytes at p to d (when d is not nullptr) and returns the
// bits of the NULs among them (0 when there is none). Sixteen at a time
// (SSE2): a result or a field (nearly all shorter) is then one step, with
// no branch that depends on its length, and the bytes are read once for
// both.
inline unsigned copy_16_nul_bits(char* d, const char* p) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if (d) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), x);
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())));
#else
  unsigned bits = 0;
  for (unsigned k = 0; k < 16; ++k) bits |= unsigned(p[k] == 0) << k;
  if (d) std::memcpy(d, p, 16);
  return bits;
#endif
}

// The length of the NUL-terminated string s: reads up to 15 bytes past the
// NUL, so s must lie in a buffer with 16 bytes to spare behind it
// (word_answer).
inline size_t spare_length(const char* s) {
  for (const char* p = s;; p += 16)
    if (const unsigned nuls = copy_16_nul_bits(nullptr, p)) return size_t(p - s) + unsigned(__builtin_ctz(nuls));
}

// Copies the NUL-terminated string at *s (without its NUL) to d; returns
// the end of the copy and moves *s past the NUL. Reads up to 15 bytes past
// the NUL and writes up to 16 bytes past the copy's end, so the string must
// lie in a buffer with 16 bytes to spare behind it (word_answer) and d in a
// text_buffer's room.
inline char* put_string(char* d, const char*& s) {
  for (;;) {
    if (const unsigned nuls = copy_16_nul_bits(d, s)) {
      const unsigned k = unsigned(__builtin_ctz(nuls));
      s += k + 1;
      return d + k;
    }
    s += 16;
    d += 16;
  }
}

// The formats of the lookup's answers. text keeps the string results of
// fsa_find; the others read the records of fsa_find_records (json both).
enum class answer_format { text, tsv, json, lemma, apertium, cg };
// The format named name; false when there is none.
bool parse_answer_format(const std::string& name, answer_format& how);
const char* answer_format_names();  // "text, tsv, json, lemma, apertium, cg"
constexpr bool needs_strings(answer_format how) {
  return how == answer_format::text || how == answer_format::json;
}
constexpr bool needs_records(answer_format how) { return how != answer_format::text; }

// One word and what the lookup found for it.
// The formats copy strings sixteen bytes at a time (put_spare, put_string),
// so the word and the strings lie in buffers with 16 bytes to spare behind
// them (the analyser's buffers are made so).
struct word_answer {
  std::string_view word;  // well-formed UTF-8 (the analyser cleans what is not)
  // string_count results back to back (text, json), in a buffer of
  // strings_size bytes.
  const char* strings = nullptr;
  int string_count = 0;
  size_t strings_size = 0;
  const fsa_record* records = nullptr;  // the records (all formats but text)
  int record_count = 0;
  // The records are those of fsa_find_records, whose strings lie back to
  // back in record order (so a string's length is where the next starts);
  // else (guesses) each is measured.
  bool records_packed = false;
  // Running text, for json: the word's line (from 1) and byte offsets in it.
  bool placed = false;
  unsigned long long line = 0;
  size_t start = 0, end = 0;
};

// Appends the lines (or, in the stream formats, the text) for one word.
void format_word(text_buffer& out, answer_format how, const word_answer& answer);
// Appends running text between words: apertium passes it through with the
// stream's escapes, cg makes each run of other characters but white space
// a cohort; the other formats drop it.
void format_other(text_buffer& out, answer_format how, std::string_view text);
// Appends text as a JSON string (a byte that is not UTF-8 becomes U+FFFD).
void append_json_string(text_buffer& out, std::string_view text);
// "as-written", "case", "accents", "prefix", "guess".
const char* how_name(int how);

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

// Appends text as a JSON string, quotes included. Decision: bytes that are
// not well-formed UTF-8 (raw tags may hold any) become U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// ------------------------------------------------------------- subcommands
// Each gets the arguments after its name and returns the exit status.
int run_lookup(const std::vector<std::string>& args);
int run_build(const std::vector<std::string>& args);
int run_list(const std::vector<std::string>& args);
int run_info(const std::vector<std::string>& args);
int run_verify(const std::vector<std::string>& args);
int run_import(const std::vector<std::string>& args);
int run_generate(const std::vector<std::string>& args);  // generate.cpp
int run_lexeme(const std::vector<std::string>& args);    // generate.cpp

}  // namespace vorla_cli

#endif
