// vorla_testing.h: loading test dictionaries and reading result lists.
#ifndef VORLA_TESTS_VORLA_TESTING_H
#define VORLA_TESTS_VORLA_TESTING_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "vorla.h"

namespace vt {

// One dictionary file on disk and the object loaded from it.
struct loaded {
  temp_file file;
  std::unique_ptr<fsa> d;
  std::string load_err;  // what the load wrote to standard error

  explicit loaded(const bytes& content) : file(content) {
    testing::internal::CaptureStderr();
    d.reset(new fsa(file.c_str()));
    load_err = testing::internal::GetCapturedStderr();
  }
  fsa& operator*() const { return *d; }
  fsa* operator->() const { return d.get(); }
  fsa* get() const { return d.get(); }
};

// Sends standard output and standard error to /dev/null while it lives:
// for listings whose text does not matter (a runaway listing then cannot
// fill the disk through a capture file).
class silenced {
 public:
  silenced() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    out_ = ::dup(1);
    err_ = ::dup(2);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(null);
  }
  ~silenced() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::dup2(out_, 1);
    ::dup2(err_, 2);
    ::close(out_);
    ::close(err_);
  }
  silenced(const silenced&) = delete;
  silenced& operator=(const silenced&) = delete;

 private:
  int out_, err_;
};

// The outcome of one lookup, read back from the buffer.
struct outcome {
  int count = 0;
  std::vector<std::string> strings;  // `count` strings read back to back
  bool closed = false;               // an empty string follows them
  size_t list_bytes = 0;             // bytes of the list, closing NUL included
  bool guard_intact = true;          // nothing written past the buffer
};

const unsigned char sentinel = 0xA5;
const size_t guard_bytes = 64;

// Looks `word` up with fsa::find into a sentinel-filled buffer of exactly
// max_results_size bytes followed by a guard.
inline outcome look(const fsa& d, const std::string& word, int flags) {
  std::vector<char> buf(d.max_results_size + guard_bytes, static_cast<char>(sentinel));
  outcome o;
  o.count = d.find(word.c_str(), buf.data(), static_cast<char>(flags));
  size_t area = d.max_results_size >= 204 ? d.max_results_size - 204 : 0;
  size_t at = 0;
  for (int i = 0; i < o.count && at < area; ++i) {
    std::string s(buf.data() + at, strnlen(buf.data() + at, buf.size() - at));
    at += s.size() + 1;
    o.strings.push_back(s);
  }
  o.closed = at < buf.size() && buf[at] == '\0';
  o.list_bytes = at + 1;
  for (size_t i = d.max_results_size; i < buf.size(); ++i)
    if (static_cast<unsigned char>(buf[i]) != sentinel) o.guard_intact = false;
  return o;
}

// The strings of a lookup, checking on the way that the list is well formed:
// closed, no longer than the result area, count equal to its strings,
// nothing past the buffer.
inline std::vector<std::string> results(const fsa& d, const std::string& word, int flags) {
  outcome o = look(d, word, flags);
  size_t area = d.max_results_size - 204;
  EXPECT_EQ(o.strings.size(), static_cast<size_t>(o.count)) << "query " << word;
  EXPECT_TRUE(o.closed) << "list not closed, query " << word;
  EXPECT_LE(o.list_bytes, area) << "list runs out of the result area, query " << word;
  EXPECT_TRUE(o.guard_intact) << "written past the buffer, query " << word;
  return o.strings;
}

inline std::vector<std::string> strs(std::initializer_list<const char*> l) {
  return std::vector<std::string>(l.begin(), l.end());
}

// Readable name for a byte string in test output.
inline std::string show(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// A gtest-safe test name from free text.
inline std::string test_name(const std::string& s) {
  std::string out;
  for (char c : s) out.push_back((std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_');
  return out;
}

}  // namespace vt

#endif  // VORLA_TESTS_VORLA_TESTING_H
