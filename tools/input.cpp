// input.cpp: standard input or the -i files, read in chunks or in lines.
#include "input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli.h"

namespace vorla_cli {

input_files::input_files(const std::vector<std::string>& paths) {
  if (paths.empty()) {
    fds_.push_back(0);
    names_.push_back("standard input");
  }
  for (const std::string& path : paths) {
    if (path == "-") {  // standard input, among the files
      fds_.push_back(0);
      names_.push_back("standard input");
      continue;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      close_all();
      throw tool_error("cannot open " + path + ": " + std::strerror(errno));
    }
    fds_.push_back(fd);
    names_.push_back(path);
  }
}

input_files::~input_files() { close_all(); }

// Not inlined: a profile of the tool (bench/tool-ratio --phases) counts the
// reading as this function's.
__attribute__((noinline)) size_t input_files::read(unsigned char* data, size_t size) {
  for (;;) {
    ssize_t got = ::read(fds_[current_], data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw tool_error("cannot read " + names_[current_] + ": " + std::strerror(errno));
    return size_t(got);
  }
}

bool input_files::next() { return ++current_ < fds_.size(); }

bool input_files::ready() const {
  pollfd descriptor{fds_[current_], POLLIN, 0};
  return poll(&descriptor, 1, 0) != 0;  // an error or hang-up: let read() tell
}

void input_files::close_all() {
  for (int fd : fds_)
    if (fd != 0) ::close(fd);
  fds_.clear();
}

bool line_reader::take(std::string& line) {
  const void* end = std::memchr(chunk_ + pos_, '\n', size_ - pos_);
  const size_t stop = end ? size_t(static_cast<const char*>(end) - chunk_) : size_;
  line.append(chunk_ + pos_, stop - pos_);
  pos_ = end ? stop + 1 : stop;
  return end != nullptr;
}

void line_reader::fill() {
  pos_ = 0;
  size_ = files_.read(reinterpret_cast<unsigned char*>(chunk_), sizeof chunk_);
  ended_file_ = size_ == 0;
  if (ended_file_) at_end_ = !files_.next();
}

// ------------------------------------------------------ the apertium stream
int apertium_reader::peek() {
  while (pos_ == size_) {
    if (at_end_) return -1;
    pos_ = 0;
    size_ = files_.read(chunk_, sizeof chunk_);
    if (size_ == 0 && !files_.next()) at_end_ = true;
  }
  return chunk_[pos_];
}

bool apertium_reader::next(kind& what, std::string& bytes) {
  bytes.clear();
  int c = peek();
  if (c < 0) return false;
  if (c == 0 && null_flush_) {
    take();
    what = flush;
    return true;
  }
  if (c == '\\') {
    // The escaped character whole, however many bytes its UTF-8 takes.
    what = verbatim;
    bytes += char(c);
    take();
    c = peek();
    if (c < 0) return true;
    bytes += char(c);
    take();
    for (int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0; more > 0; --more) {
      c = peek();
      if (c < 0x80 || c >= 0xC0) break;
      bytes += char(c);
      take();
    }
    return true;
  }
  if (c == '[') {
    what = verbatim;
    bytes += char(c);
    take();
    while ((c = peek()) >= 0) {
      bytes += char(c);
      take();
      if (c == ']') break;
      if (c == '\\' && (c = peek()) >= 0) {
        bytes += char(c);
        take();
      }
    }
    return true;
  }
  what = text;
  // Below the bound, the bytes up to the next escape, superblank or NUL of
  // the chunk in one piece.
  while (bytes.size() < max_text_bytes && peek() >= 0) {
    size_t end = pos_;
    while (end < size_ && chunk_[end] != '\\' && chunk_[end] != '[' && !(chunk_[end] == 0 && null_flush_)) ++end;
    end = std::min(end, pos_ + (max_text_bytes - bytes.size()));
    bytes.append(reinterpret_cast<const char*>(chunk_) + pos_, end - pos_);
    const bool stopped = end < size_ && (chunk_[end] == '\\' || chunk_[end] == '[' || (chunk_[end] == 0 && null_flush_));
    pos_ = end;
    if (stopped) return true;
  }
  while ((c = peek()) >= 0) {
    if (c == '\\' || c == '[' || (c == 0 && null_flush_)) break;
    if (bytes.size() >= max_text_bytes && (c == '\n' || c == ' ' || c == '\t')) break;
    // Text without white space is cut at a character's start, much later.
    if (bytes.size() >= 4 * max_text_bytes && (c & 0xC0) != 0x80) break;
    bytes += char(c);
    take();
  }
  return true;
}

}  // namespace vorla_cli
