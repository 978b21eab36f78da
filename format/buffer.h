// buffer.h: the output buffer the fast formats write into, and the copies
// they make of strings that have 16 bytes to spare behind them.
//
// The rule the fast formats keep (and the plain ones in plain.h need not):
// every string they read lies in a buffer with 16 readable bytes behind its
// end (the analyser's buffers are made so), and every write goes into a
// text_buffer's room, which keeps text_buffer::slack_bytes to spare. A copy
// may then move 16 bytes at a time and overshoot, without a branch on each
// string's length.
#ifndef VORLA_FORMAT_BUFFER_H
#define VORLA_FORMAT_BUFFER_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
#include <emmintrin.h>
#endif

namespace vorla_format {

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
#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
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

}  // namespace vorla_format

#endif
