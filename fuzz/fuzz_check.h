// fuzz_check.h: what every harness checks beyond "no crash".
//
// A lookup's promises that a harness can test without knowing the right
// answer:
//   - the returned count equals the number of strings in the result list,
//     and walking `count` strings and then the closing empty string stays
//     inside the result area (the first _max_results_size bytes), so no
//     result byte lands in the query copy or the candidate;
//   - nothing is written past the buffer: a guard region behind it keeps
//     its pattern;
//   - every string is UTF-8 of one- and two-byte sequences (Latin-2 turned
//     into UTF-8), except the raw tag part of types 1, 4, 129 and 132;
//   - the C iteration hands out the same strings as the list, up to its
//     first empty string, and then the same empty string forever;
//   - flags above 4 and queries holding a byte that starts no known letter
//     are refused: count 0, empty list;
//   - the folding index changes nothing: an object of the same file with
//     its index turned off (the plain search) gives the same result list,
//     byte for byte, and the same records, stopped bits included.
// A broken promise prints what broke and aborts, which libFuzzer reports as
// a crash with the input saved, and which fails the replay test.
#ifndef VORLA_FUZZ_CHECK_H
#define VORLA_FUZZ_CHECK_H

#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "fold_index.h"
#include "vorla.h"

namespace fz {

[[noreturn]] inline void fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s %s\n", file, line, what, detail.c_str());
  std::abort();
}

#define FZ_CHECK(cond, detail) \
  do {                         \
    if (!(cond)) ::fz::fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)

inline std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A stream buffer that swallows everything: the listing's output and the
// loader's one-line messages would otherwise flood the fuzzer's terminal.
class null_buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Sends std::cout and std::cerr to the null buffer while it lives.
class quiet {
 public:
  quiet() : out_(std::cout.rdbuf(&sink())), err_(std::cerr.rdbuf(&sink())) {}
  ~quiet() {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
  }
  quiet(const quiet&) = delete;
  quiet& operator=(const quiet&) = delete;

 private:
  static null_buffer& sink() {
    static null_buffer buffer;
    return buffer;
  }
  std::streambuf* out_;
  std::streambuf* err_;
};

// The bytes in a file with a unique name (never a fixed name: parallel
// fuzzing jobs share the temporary directory); removed on destruction.
class temp_file {
 public:
  explicit temp_file(const std::string& content) {
    const char* dir = std::getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/vorla_fuzz_XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    size_t done = 0;
    while (done < content.size()) {
      ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n <= 0) {
        std::perror("write");
        std::abort();
      }
      done += size_t(n);
    }
    ::close(fd);
    path_ = name.data();
  }
  ~temp_file() { ::unlink(path_.c_str()); }
  temp_file(const temp_file&) = delete;
  temp_file& operator=(const temp_file&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Latin-2 bytes as UTF-8, through the C library's converter (so the harness
// shares no table with the library). Bytes it cannot convert are dropped.
inline std::string latin2_to_utf8(const std::string& latin2) {
  static iconv_t cd = iconv_open("UTF-8", "ISO-8859-2");
  if (cd == iconv_t(-1)) return std::string();
  std::string out;
  for (unsigned char c : latin2) {
    char in_byte = char(c), out_bytes[8];
    char* in_ptr = &in_byte;
    char* out_ptr = out_bytes;
    size_t in_left = 1, out_left = sizeof out_bytes;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != size_t(-1))
      out.append(out_bytes, size_t(out_ptr - out_bytes));
  }
  return out;
}

// True when s[0..n) is UTF-8 made of one- and two-byte sequences only (the
// library converts Latin-2, whose letters all lie below U+0800).
inline bool short_utf8(const unsigned char* s, size_t n) {
  for (size_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      ++i;
    } else if (s[i] >= 0xC2 && s[i] <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

inline bool raw_tag_type(int type) { return type == 1 || type == 4 || type == 129 || type == 132; }

// What the library documents as a refused query: within the first 100
// bytes, a byte of 0x80 or above that is not a lead byte 0xC3..0xC5 with a
// second byte, at the start of a character. A combining mark of
// U+0300..U+036F after a character composes with it when Unicode composes
// the pair into a letter the query can hold, which the harness does not
// know: such a query counts as not refused (nothing is asserted of it).
inline bool refused_query(const char* query) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(query);
  for (size_t pos = 0; pos < size_t(max_word_length) && in[pos] != 0;) {
    if (in[pos] < 0x80)
      pos += 1;
    else if (in[pos] >= 0xC3 && in[pos] <= 0xC5 && in[pos + 1] != 0)
      pos += 2;
    else if (pos > 0 && ((in[pos] == 0xCC && (in[pos + 1] & 0xC0) == 0x80) ||
                         (in[pos] == 0xCD && in[pos + 1] >= 0x80 && in[pos + 1] <= 0xAF)))
      return false;
    else
      return true;
  }
  return false;
}

// The width of the well-formed UTF-8 character at in, or 0.
inline size_t utf8_width(const unsigned char* in) {
  const unsigned char b = in[0];
  size_t width = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  for (size_t i = 1; i < width; ++i)
    if ((in[i] & 0xC0) != 0x80) return 0;
  if (width == 3 && ((b == 0xE0 && in[1] < 0xA0) || (b == 0xED && in[1] >= 0xA0))) return 0;
  if (width == 4 && ((b == 0xF0 && in[1] < 0x90) || (b == 0xF4 && in[1] >= 0x90))) return 0;
  return width;
}

// The same for a dictionary of UTF-8 letters: within the first 100 bytes,
// bytes that are not a well-formed character, or a last character that
// runs past byte 100.
inline bool refused_utf8_query(const char* query) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(query);
  for (size_t pos = 0; pos < size_t(max_word_length) && in[pos] != 0;) {
    const size_t width = utf8_width(in + pos);
    if (width == 0 || pos + width > size_t(max_word_length)) return true;
    pos += width;
  }
  return false;
}

// The bytes of query that a lookup reads: the characters that start within
// its first 100 bytes (a two-byte letter starting at byte 99 whole), up to
// the first byte that starts no known letter.
// In a dictionary of UTF-8 letters, whole characters.
inline std::string read_part(const char* query, bool utf8 = false) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(query);
  size_t pos = 0;
  while (pos < size_t(max_word_length) && in[pos] != 0) {
    if (utf8) {
      const size_t width = utf8_width(in + pos);
      if (width == 0) break;
      pos += width;
    } else if (in[pos] < 0x80)
      pos += 1;
    else if (in[pos] >= 0xC3 && in[pos] <= 0xC5 && in[pos + 1] != 0)
      pos += 2;
    else
      break;
  }
  return std::string(query, pos);
}

// A query with no letter that has a lower-case form: ASCII without A..Z.
// The retries of flag 0 change nothing then, so flags 0 and 4 must give the
// same list.
inline bool no_capitals(const char* query) {
  for (; *query; ++query)
    if (static_cast<unsigned char>(*query) >= 0x80 || (*query >= 'A' && *query <= 'Z')) return false;
  return true;
}

inline bool all_digits(const char* query) {
  if (!*query) return false;
  for (; *query; ++query)
    if (*query < '0' || *query > '9') return false;
  return true;
}

// A loaded dictionary under test, with a caller's buffer that has a guard
// region behind it.
class probe {
 public:
  static const size_t guard_size = 64;
  static const unsigned char guard_byte = 0xA5;

  explicit probe(fsa* dict, std::string name = "") : dict_(dict), name_(std::move(name)) {
    FZ_CHECK(fsa_state(dict) == 0, "");
    utf8_ = fsa_encoding(dict) == fsa_encoding_utf8;
    FZ_CHECK(fsa_inspect(dict, &figures_) == fsa_verify(dict), "inspect and verify disagree");
    size_ = fsa_buffer_size(dict);
    FZ_CHECK(size_ == dict->max_results_size, "");
    FZ_CHECK(size_ == figures_.max_results_size + 204u, std::to_string(size_));
    buffer_.assign(size_ + guard_size, 0);
    std::memset(buffer_.data() + size_, guard_byte, guard_size);
  }

  const fsa_figures& figures() const { return figures_; }

  // One lookup through find() or fsa_find into the guarded buffer and,
  // when `iterate`, the same one through the C iteration on the object's own
  // buffer; checks both and returns the strings of the list (all `count` of
  // them). (A crafted dictionary can make each lookup spend its whole arc
  // budget, so harnesses iterate selectively.)
  std::vector<std::string> lookup(const char* query, unsigned char flags, bool iterate = true) {
    // Built only when a check fails.
    auto context = [&] {
      return "query=" + hex(query) + " flags=" + std::to_string(flags) + " " + name_;
    };
    char* buf = reinterpret_cast<char*>(buffer_.data());
    // fsa_find and find() are one lookup; take both ways in turn.
    const int count =
        flags % 2 ? fsa_find(dict_, query, buf, char(flags)) : dict_->find(query, buf, char(flags));
    for (size_t i = 0; i < guard_size; ++i)
      FZ_CHECK(buffer_[size_ + i] == guard_byte, "write past the buffer, " + context());

    FZ_CHECK(count >= 0, context());
    const bool shortcut = figures_.type == 1 && all_digits(query);
    const bool refused = utf8_ ? refused_utf8_query(query) : refused_query(query);
    if (flags > 4 || (refused && !shortcut)) FZ_CHECK(count == 0 && buf[0] == 0, context());

    // The list: count strings, then the closing empty string, all inside
    // the result area (the whole buffer for the numbers-only shortcut,
    // which uses no query copy or candidate).
    // Decision: a header result area of 0 bytes still gets the closing NUL
    // at byte 0 (in the query copy, once the searches are over), so the
    // list may end one byte into the buffer however small the area is.
    const size_t area = shortcut ? size_ : std::max<size_t>(figures_.max_results_size, 1);
    std::vector<std::string> list;
    size_t at = 0;
    for (int i = 0; i <= count; ++i) {
      const void* nul = at < area ? std::memchr(buf + at, 0, area - at) : nullptr;
      FZ_CHECK(nul != nullptr, "result list leaves the result area, string " + std::to_string(i) +
                                   " of " + std::to_string(count) + ", " + context());
      const size_t len = size_t(static_cast<const char*>(nul) - (buf + at));
      if (i == count) {
        FZ_CHECK(len == 0, "list not closed by an empty string, " + context());
        break;
      }
      list.emplace_back(buf + at, len);
      at += len + 1;
    }
    // A UTF-8 dictionary's results are its bytes as stored, which a
    // crafted file may make anything.
    for (const std::string& s : list) {
      if (utf8_) break;
      const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
      // Raw tags start at the tail's first ':', which cannot come before
      // the string's first ':'; everything ahead of that is converted.
      size_t checked = s.size();
      if (raw_tag_type(figures_.type)) {
        size_t colon = s.find(':');
        if (colon != std::string::npos) checked = colon;
      }
      FZ_CHECK(short_utf8(p, checked), "result not UTF-8: " + hex(s) + ", " + context());
    }
    if (shortcut && flags <= 4 && count == 1 && std::strlen(query) + 5 <= size_)
      FZ_CHECK(list[0] == std::string(query) + ":k4", context());

    check_records(query, flags, list, at, context);

    // The C iteration: the same strings up to the first empty one.
    if (!iterate) return list;
    char* first = fsa_find_first(dict_, query, char(flags));
    FZ_CHECK(first == dict_->results_buf, context());
    size_t walked = 0;
    const char* r = first;
    for (; *r; r = fsa_find_next(dict_), ++walked) {
      FZ_CHECK(walked < list.size() && list[walked] == r, "C iteration differs, " + context());
    }
    FZ_CHECK(walked == list.size() || list[walked].empty(), "C iteration ends early, " + context());
    FZ_CHECK(fsa_find_next(dict_) == r, "end of iteration moves, " + context());
    return list;
  }

 private:
  // The records of the same lookup: inside their buffer, valid UTF-8 where
  // converted, and each one, joined again, the string result at its place.
  // The string side may stop earlier (its result area is smaller), never
  // later.
  template <typename context_fn>
  void check_records(const char* query, unsigned char flags, const std::vector<std::string>& list,
                     size_t list_bytes, const context_fn& context) {
    if (records_.empty()) {
      const size_t wanted = std::min<size_t>(fsa_records_buffer_size(dict_), size_t(1) << 18);
      records_.assign(wanted + guard_size, 0);
    }
    const size_t size = records_.size() - guard_size;
    std::memset(records_.data() + size, guard_byte, guard_size);
    const fsa_record* r = nullptr;
    int stopped = -1;
    const int n = fsa_find_records(dict_, query, char(flags), records_.data(), size, &r, &stopped);
    for (size_t i = 0; i < guard_size; ++i)
      FZ_CHECK(records_[size + i] == guard_byte, "records written past their buffer, " + context());
    FZ_CHECK(n >= 0 && (stopped & ~3) == 0, context());
    const char* low = reinterpret_cast<const char*>(records_.data());
    auto inside = [&](const char* p) { return p == nullptr || (p >= low && p < low + size); };
    for (int i = 0; i < n; ++i) {
      const fsa_record& x = r[i];
      FZ_CHECK(inside(x.form) && inside(x.lemma) && inside(x.tags) && inside(x.label) &&
                   inside(x.prefix) && inside(x.stem) && x.form && x.lemma && x.tags,
               "record outside its buffer, " + context());
      FZ_CHECK(x.how >= fsa_how_as_written && x.how <= fsa_how_prefix && x.score == 1.0, context());
      FZ_CHECK((x.prefix == nullptr) == (x.stem == nullptr), context());
      FZ_CHECK(utf8_ || (short_utf8(reinterpret_cast<const unsigned char*>(x.form), std::strlen(x.form)) &&
                         short_utf8(reinterpret_cast<const unsigned char*>(x.lemma), std::strlen(x.lemma))),
               "record not UTF-8, " + context());
      if (size_t(i) >= list.size()) continue;
      // A query "word:label" names the label itself: its strings hold none.
      // Only the ':' of the characters a lookup reads counts.
      const bool label_written = x.label && read_part(query, utf8_).find(':') == std::string::npos;
      std::string joined = label_written ? std::string(x.label) + ":" : std::string();
      joined += x.lemma;
      const bool same = joined == list[size_t(i)] || joined + ":" + x.tags == list[size_t(i)];
      FZ_CHECK(same, "record " + std::to_string(i) + " joins to " + hex(joined + ":" + x.tags) +
                         ", not " + hex(list[size_t(i)]) + ", " + context());
    }
    // Both complete: the same count. The string side surely had room when
    // its list plus one more result of the longest kind still fits.
    // A digits-only query of type 1 that does not fit the string buffer is
    // refused there, while the records' larger space answers it.
    const bool digits_refused =
        figures_.type == 1 && all_digits(query) && std::strlen(query) + 5 > size_;
    const bool strings_complete =
        !digits_refused && list_bytes + 2 * 102 + 2 < figures_.max_results_size;
    if (stopped == 0 && strings_complete) FZ_CHECK(size_t(n) == list.size(), "record count, " + context());
  }

  fsa* dict_;
  bool utf8_ = false;  // the dictionary's letters are UTF-8
  std::vector<unsigned char> records_;
  std::string name_;
  fsa_figures figures_;
  unsigned size_ = 0;
  std::vector<unsigned char> buffer_;
};


// The plain twin of a loaded dictionary: the same file loaded again with its
// folding index turned off, so that every lookup there reads every node from
// the image. check() looks a query up in both and compares.
class plain_twin {
 public:
  // indexed: the object under test; path: the file it was loaded from.
  plain_twin(fsa* indexed, const char* path, std::string name)
      : indexed_(indexed), plain_(fsa_new(path)), name_(std::move(name)) {
    FZ_CHECK(fsa_state(plain_) == fsa_state(indexed_), "the second load differs, " + name_);
    fsa::fold_index::turn_off(*plain_);
    const size_t size = fsa_buffer_size(indexed_);
    for (std::vector<char>* b : {&list_[0], &list_[1]}) b->assign(size, 0);
    const size_t records = std::min<size_t>(fsa_records_buffer_size(indexed_), size_t(1) << 18);
    for (std::vector<char>* b : {&records_[0], &records_[1]}) b->assign(records, 0);
  }
  ~plain_twin() { fsa_delete(plain_); }
  plain_twin(const plain_twin&) = delete;
  plain_twin& operator=(const plain_twin&) = delete;

  void check(const char* query, unsigned char flags) {
    auto context = [&] {
      return "query=" + hex(query) + " flags=" + std::to_string(flags) + " " + name_;
    };
    fsa* both[2] = {indexed_, plain_};
    int counts[2];
    for (int i = 0; i < 2; ++i) counts[i] = fsa_find(both[i], query, list_[i].data(), char(flags));
    FZ_CHECK(counts[0] == counts[1], "the plain search finds " + std::to_string(counts[1]) +
                                         ", the indexed one " + std::to_string(counts[0]) + ", " +
                                         context());
    // The list: counts[0] strings and the closing empty one.
    size_t at = 0;
    for (int i = 0; i <= counts[0]; ++i) {
      const size_t length = std::strlen(list_[0].data() + at);
      FZ_CHECK(std::memcmp(list_[0].data() + at, list_[1].data() + at, length + 1) == 0,
               "the plain search differs at result " + std::to_string(i) + ", " + context());
      at += length + 1;
    }
    const fsa_record* records[2];
    int stopped[2];
    for (int i = 0; i < 2; ++i)
      counts[i] = fsa_find_records(both[i], query, char(flags), records_[i].data(),
                                   records_[i].size(), &records[i], &stopped[i]);
    FZ_CHECK(counts[0] == counts[1] && stopped[0] == stopped[1],
             "the plain search's records differ in number, " + context());
    auto same = [](const char* a, const char* b) {
      return a == nullptr ? b == nullptr : b != nullptr && std::strcmp(a, b) == 0;
    };
    for (int i = 0; i < counts[0]; ++i) {
      const fsa_record& a = records[0][i];
      const fsa_record& b = records[1][i];
      FZ_CHECK(same(a.form, b.form) && same(a.lemma, b.lemma) && same(a.tags, b.tags) &&
                   same(a.label, b.label) && same(a.prefix, b.prefix) && same(a.stem, b.stem) &&
                   a.how == b.how,
               "the plain search differs at record " + std::to_string(i) + ", " + context());
    }
  }

 private:
  fsa* indexed_;
  fsa* plain_;
  std::string name_;
  std::vector<char> list_[2];
  std::vector<char> records_[2];
};

}  // namespace fz

#endif  // VORLA_FUZZ_CHECK_H
