// input.h: what the subcommands read: standard input, or the files of -i
// one after the other (input_files), and that input a line at a time
// (line_reader). vorla lookup cuts its batches from input_files itself;
// vorla generate and vorla lexeme take lines.
#ifndef VORLA_TOOLS_INPUT_H
#define VORLA_TOOLS_INPUT_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vorla_cli {

// Standard input (no paths, or the path "-"), or the files one after the
// other; each file's end also ends its last line. Every file is opened
// when it is made, so a missing one stops the run before any output
// (tool_error naming it).
class input_files {
 public:
  explicit input_files(const std::vector<std::string>& paths);
  ~input_files();
  input_files(const input_files&) = delete;
  input_files& operator=(const input_files&) = delete;

  // Reads into data; 0 at the end of the current file (then call next()).
  // Throws tool_error naming the file on a read error.
  size_t read(unsigned char* data, size_t size);
  // Moves to the next file; false when there is none.
  bool next();
  // Whether more bytes of the current file can be read without waiting.
  bool ready() const;

 private:
  void close_all();
  std::vector<int> fds_;
  std::vector<std::string> names_;
  size_t current_ = 0;
};

// The lines of input files, each without its line end and a CR before it.
class line_reader {
 public:
  // The lines of standard input.
  line_reader() : standard_input_(new input_files({})), files_(*standard_input_) {}
  // The lines of files, which stay the caller's.
  explicit line_reader(input_files& files) : files_(files) {}

  // The next line into line; false at the end of the last file. Before it
  // would wait for more input (none is ready to be read) it calls
  // before_wait(), so that an interactive user sees the answers to the
  // lines read so far; input that is there already is read on.
  template <typename F>
  bool next(std::string& line, F before_wait) {
    line.clear();
    bool started = false;  // some bytes of this line, or its line end, were read
    for (;;) {
      if (pos_ < size_) {
        started = true;
        if (take(line)) break;
        continue;
      }
      if (at_end_ || (ended_file_ && started)) {
        // A file's end ends its last line, also without a line end.
        ended_file_ = false;
        if (!started) return false;
        break;
      }
      ended_file_ = false;
      if (!files_.ready()) before_wait();
      fill();
    }
    ++number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  // The number of the line last read, from 1 (counted across the files).
  unsigned long long number() const { return number_; }

 private:
  bool take(std::string& line);  // appends up to a line end; true when one was found
  void fill();
  std::unique_ptr<input_files> standard_input_;  // when made without files
  input_files& files_;
  char chunk_[1 << 16];
  size_t pos_ = 0, size_ = 0;
  bool ended_file_ = false;  // the last read found a file's end
  bool at_end_ = false;      // and there is no file after it
  unsigned long long number_ = 0;
};

// The stream an apertium deformatter writes, in pieces: text to analyse,
// stretches to pass through as they stand (a "\\x" escape, a "[...]"
// superblank with the escapes in it), and NUL flushes (with null_flush;
// without it a NUL is text).
class apertium_reader {
 public:
  enum kind { text, verbatim, flush };
  apertium_reader(input_files& files, bool null_flush) : files_(files), null_flush_(null_flush) {}

  // The next piece into bytes; false at the end of the last file. A text
  // piece ends before the next escape, superblank or flush, or, past
  // max_text_bytes, at a line end or white space (a multiword is not
  // looked for across such a cut). A superblank that the input leaves open
  // runs to its end.
  bool next(kind& what, std::string& bytes);

  static const size_t max_text_bytes = 1 << 16;

 private:
  int peek();  // the next byte, or -1 at the end of the last file
  void take() { ++pos_; }
  input_files& files_;
  const bool null_flush_;
  unsigned char chunk_[1 << 16];
  size_t pos_ = 0, size_ = 0;
  bool at_end_ = false;
};

}  // namespace vorla_cli

#endif
