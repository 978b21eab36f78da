// vorla lookup: analyses of words from the command line or standard input.
//
// Input is cut into batches of bounded size. With one thread a batch is read,
// looked up and written in turn. With -j N the main thread reads, a pool of N
// threads looks batches up (each into its own results buffer and output
// text), and a writer thread writes the texts in input order, all at once: a
// ring of a fixed number of batches goes round between them, so memory stays
// bounded whatever the input's size, and the output is the same for any
// number of threads.
//
// Decision: the main thread cuts the input into tokens for every batch. It
// costs about a seventh of a lookup per token, so from about eight threads
// on it is what bounds the rate; cutting in the pool would need cut points
// that leave the tokenizer in a known state (a line end; in text mode a
// separator that is no letter's second byte) and the long-token rule kept
// across them.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli.h"

namespace vorla_cli {
namespace {

enum class format { text, tsv, json };

// Decision: a token is kept (and echoed) up to this many bytes, the rest of
// it is dropped; such a token is far beyond any query the library reads, so
// it is reported as not found either way. This keeps memory bounded on input
// without line breaks.
const size_t max_token_bytes = 1 << 16;

// A batch is handed over once it holds this many tokens or bytes.
const size_t batch_tokens = 8192;
const size_t batch_bytes = 1 << 18;

// The bytes of a batch's tokens, and its answers. Like std::string for
// appending, but inline, and extend() makes room for a whole line at once,
// which is then written in place: a line of text or TSV costs one capacity
// check instead of four appends.
class text_buffer {
 public:
  text_buffer() : data_(new char[1 << 16]), capacity_(1 << 16) {}
  void clear() { size_ = 0; }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  // Room for n more bytes at the end, to be written by the caller.
  char* extend(size_t n) {
    if (n > capacity_ - size_) grow(n);
    char* end = data_.get() + size_;
    size_ += n;
    return end;
  }
  void append(const char* text, size_t n) { std::memcpy(extend(n), text, n); }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void push_back(char c) { *extend(1) = c; }
  void truncate(size_t size) { size_ = size; }  // size <= size()

 private:
  void grow(size_t n) {
    const size_t capacity = std::max(2 * capacity_, size_ + n);
    std::unique_ptr<char[]> data(new char[capacity]);
    std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_;
};

struct batch {
  struct token_ref {
    size_t offset;   // where the token starts in bytes
    size_t length;
    bool queryable;  // see is_queryable
  };
  text_buffer bytes;  // every token followed by a NUL (and maybe an open token's start)
  std::vector<token_ref> tokens;
  size_t closed_bytes = 0;  // bytes up to the end of the last finished token

  size_t size() const { return tokens.size(); }
  std::string_view token(size_t i) const { return {bytes.data() + tokens[i].offset, tokens[i].length}; }
  const char* c_str(size_t i) const { return bytes.data() + tokens[i].offset; }
  bool full(size_t max_tokens, size_t max_bytes) const {
    return tokens.size() >= max_tokens || closed_bytes >= max_bytes;
  }
  // Ends the token whose bytes start at offset and run to the end of bytes.
  void close(size_t offset, bool queryable) {
    tokens.push_back({offset, bytes.size() - offset, queryable});
    bytes.push_back('\0');
    closed_bytes = bytes.size();
  }
  void add(std::string_view token) {
    const size_t offset = bytes.size();
    bytes.append(token);
    close(offset, is_queryable(token));
  }
  void clear() {
    bytes.clear();
    tokens.clear();
    closed_bytes = 0;
  }
};

// is_queryable for a line, inline: the rule is the same.
bool line_is_queryable(const char* text, size_t size) {
  if (size > max_query_bytes + 1) return false;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t last = 0;  // where the last character starts
  for (size_t i = 0; i < size;) {
    last = i;
    const unsigned char b = s[i];
    if (b - 1u < 0x7Fu) {  // ASCII but NUL
      ++i;
      continue;
    }
    if (b == 0 || i + 1 == size || latin2_of_utf8(b, s[i + 1]) == 0) return false;
    i += 2;
  }
  return last < max_query_bytes;
}

// Cuts a byte stream into tokens: one per line, or, in text mode, runs of
// letters and digits. The bytes of a token go straight into the batch, a run
// at a time, and whether the library can look the token up is decided here.
//
// Decision: in text mode a letter is an ASCII letter or digit, or the UTF-8
// form of one of the 80 letters with diacritics of ISO-8859-2 (the letters a
// query may hold). Every other byte separates: punctuation, white space,
// sharp s and every letter outside Latin-2, and bytes that are not UTF-8. So
// "Straße" gives "Stra" and "e", and "don't" gives "don" and "t".
class tokenizer {
 public:
  explicit tokenizer(bool text_mode) : text_mode_(text_mode) {}

  // Consumes bytes of data; returns early, with the count consumed, once a
  // finished token makes the batch full. An open token keeps its bytes at
  // the end of out.bytes, so out must stay the same until it is finished or
  // moved aside with suspend().
  size_t feed(const unsigned char* data, size_t size, batch& out, size_t max_tokens,
              size_t max_bytes) {
    return text_mode_ ? feed_text(data, size, out, max_tokens, max_bytes)
                      : feed_lines(data, size, out, max_tokens, max_bytes);
  }

  // The end of the input.
  void finish(batch& out) {
    pending_lead_ = 0;
    if (open_) {
      if (text_mode_)
        finish_word(out);
      else
        finish_line(out);
    }
  }

  // The batch is handed over before the open token has ended (no more input
  // is ready yet): its bytes so far move aside, and resume() puts them at the
  // start of the next batch.
  void suspend(batch& out) {
    if (!open_) return;
    carried_.assign(out.bytes.data() + start_, out.bytes.size() - start_);
    out.bytes.truncate(start_);
    suspended_ = true;
  }
  void resume(batch& out) {
    if (!suspended_) return;
    start_ = out.bytes.size();
    out.bytes.append(carried_);
    carried_.clear();
    suspended_ = false;
  }

 private:
  size_t feed_lines(const unsigned char* data, size_t size, batch& out, size_t max_tokens,
                    size_t max_bytes) {
    size_t i = 0;
    while (i < size) {
      const void* found = std::memchr(data + i, '\n', size - i);
      const size_t end = found ? size_t(static_cast<const unsigned char*>(found) - data) : size;
      append(out, data + i, end - i);
      if (!found) return size;
      finish_line(out);
      i = end + 1;
      if (out.full(max_tokens, max_bytes)) return i;
    }
    return size;
  }

  // Byte classes for text mode.
  enum : unsigned char { separator, letter, lead };
  struct class_table {
    unsigned char of[256] = {};
    class_table() {
      for (int b = '0'; b <= '9'; ++b) of[b] = letter;
      for (int b = 'a'; b <= 'z'; ++b) of[b] = of[b - 'a' + 'A'] = letter;
      for (int b = 0xC3; b <= 0xC5; ++b) of[b] = lead;
    }
  };

  size_t feed_text(const unsigned char* data, size_t size, batch& out, size_t max_tokens,
                   size_t max_bytes) {
    static const class_table classes;
    size_t i = 0;
    while (i < size) {
      const unsigned char b = data[i];
      if (pending_lead_) {
        const unsigned char pair[2] = {pending_lead_, b};
        pending_lead_ = 0;
        if (latin2_of_utf8(pair[0], b)) {
          append(out, pair, 2);
          last_is_pair_ = true;
          ++i;
          continue;
        }
        // The lead byte separates; b is looked at afresh below.
        if (open_) {
          finish_word(out);
          if (out.full(max_tokens, max_bytes)) return i;
        }
      }
      const unsigned char kind = classes.of[b];
      if (kind == letter) {
        size_t end = i + 1;
        while (end < size && classes.of[data[end]] == letter) ++end;
        append(out, data + i, end - i);
        last_is_pair_ = false;
        i = end;
      } else if (kind == lead) {
        pending_lead_ = b;
        ++i;
      } else {
        ++i;
        if (open_) {
          finish_word(out);
          if (out.full(max_tokens, max_bytes)) return i;
        }
      }
    }
    return size;
  }

  void append(batch& out, const unsigned char* data, size_t size) {
    if (!open_) {
      open_ = true;
      start_ = out.bytes.size();
    }
    const size_t room = max_token_bytes - (out.bytes.size() - start_);
    if (size > room) {
      size = room;
      truncated_ = true;
    }
    out.bytes.append(reinterpret_cast<const char*>(data), size);
  }

  void finish_line(batch& out) {
    if (!open_) start_ = out.bytes.size();  // an empty line
    // A CR before the line end is dropped (also at the end of the input).
    if (!truncated_ && out.bytes.size() > start_ && out.bytes.data()[out.bytes.size() - 1] == '\r')
      out.bytes.truncate(out.bytes.size() - 1);
    const size_t length = out.bytes.size() - start_;
    // Lines are read with memchr, so their bytes are checked here, while
    // still in cache; a line too long for the library is refused unread.
    const bool queryable =
        !truncated_ && line_is_queryable(out.bytes.data() + start_, length);
    out.close(start_, queryable);
    open_ = truncated_ = false;
  }

  // A word of text mode holds ASCII letters and digits and the letters'
  // pairs only, so the library can look it up unless a character starts
  // beyond its first max_query_bytes bytes.
  void finish_word(batch& out) {
    const size_t length = out.bytes.size() - start_;
    const bool queryable = !truncated_ && (length <= max_query_bytes ||
                                           (length == max_query_bytes + 1 && last_is_pair_));
    out.close(start_, queryable);
    open_ = truncated_ = false;
  }

  bool text_mode_;
  bool open_ = false;  // a token has started and not ended
  size_t start_ = 0;   // where the open token starts in the batch's bytes
  bool truncated_ = false;
  bool last_is_pair_ = false;       // text mode: the last character is a two-byte letter
  unsigned char pending_lead_ = 0;  // text mode: a lead byte waiting for its pair
  bool suspended_ = false;
  std::string carried_;
};

// Standard input, read in chunks and cut into batches.
class input_reader {
 public:
  explicit input_reader(bool text_mode) : tokens_(text_mode) {}

  // Fills out with the next tokens; false once the input is exhausted and
  // nothing was added. Sets waiting when the batch is handed over early
  // because no more input is ready yet (an interactive user): then the
  // answers must be flushed at once.
  bool fill(batch& out, size_t max_tokens, size_t max_bytes, bool& waiting) {
    waiting = false;
    tokens_.resume(out);
    for (;;) {
      if (pos_ < available_) {
        pos_ += tokens_.feed(chunk_ + pos_, available_ - pos_, out, max_tokens, max_bytes);
        if (out.full(max_tokens, max_bytes)) return true;
        continue;
      }
      if (at_end_) return out.size() > 0;
      if (out.size() > 0 && !input_ready()) {
        tokens_.suspend(out);
        waiting = true;
        return true;
      }
      read_chunk();
      if (at_end_) tokens_.finish(out);
    }
  }

 private:
  static bool input_ready() {
    pollfd descriptor{0, POLLIN, 0};
    return poll(&descriptor, 1, 0) != 0;  // an error or hang-up: let read() tell
  }
  void read_chunk() {
    for (;;) {
      ssize_t got = ::read(0, chunk_, sizeof chunk_);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw tool_error(std::string("cannot read standard input: ") + std::strerror(errno));
      pos_ = 0;
      available_ = size_t(got);
      at_end_ = (got == 0);
      return;
    }
  }

  tokenizer tokens_;
  unsigned char chunk_[1 << 16];
  size_t pos_ = 0;
  size_t available_ = 0;
  bool at_end_ = false;
};

// --------------------------------------------------------------- output
void append_json_string(text_buffer& out, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  out.push_back('"');
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = s[i];
    if (b >= 0x80) {
      size_t length = utf8_char_length(s + i, text.size() - i);
      if (length == 0) {
        // Decision: JSON text is UTF-8, so a byte that is not part of a
        // well-formed character is written as U+FFFD, the replacement
        // character; the text and TSV formats echo bytes unchanged.
        out.append("\\ufffd");
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (b) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      default:
        if (b < 0x20) {
          out.append("\\u00");
          out.push_back(hex[b >> 4]);
          out.push_back(hex[b & 15]);
        } else {
          out.push_back(static_cast<char>(b));
        }
    }
    ++i;
  }
  out.push_back('"');
}

// The lines for one token. results holds count strings back to back (a
// result may be empty, so the walk goes by count, not by the empty string).
void format_token(text_buffer& out, std::string_view token, const char* results, int count,
                  format how) {
  if (how == format::json) {
    out.append("{\"word\": ");
    append_json_string(out, token);
    out.append(", \"results\": [");
    for (int i = 0; i < count; ++i) {
      if (i) out.append(", ");
      std::string_view result(results);
      append_json_string(out, result);
      results += result.size() + 1;
    }
    out.append("]}\n");
    return;
  }
  // Text and TSV: "token<TAB>result" per analysis. Decision: TSV marks a
  // token without analyses with "+?" as text does, so that every token has
  // a row and rows follow the input.
  const size_t length = token.size();
  if (count == 0) {
    char* line = out.extend(length + 4);
    std::memcpy(line, token.data(), length);
    std::memcpy(line + length, "\t+?\n", 4);
  }
  for (int i = 0; i < count; ++i) {
    const size_t result_length = std::strlen(results);
    char* line = out.extend(length + result_length + 2);
    std::memcpy(line, token.data(), length);
    line[length] = '\t';
    std::memcpy(line + length + 1, results, result_length);
    line[length + 1 + result_length] = '\n';
    results += result_length + 1;
  }
  if (how == format::text) out.push_back('\n');
}


struct lookup_settings {
  std::string dictionary;
  char flags = 0;
  format how = format::text;
  unsigned jobs = 1;
  bool text_mode = false;
};

// A batch on its way: read, looked up into text, written.
struct job {
  batch tokens;
  text_buffer text;
  bool flush_after = false;  // an interactive user waits for these answers
  bool done = false;         // looked up, not yet written
};

// --guesser: set once before any lookup, read by every looking-up thread.
struct guess_settings {
  const fsa* guesser = nullptr;
  int max_guesses = 10;
};
guess_settings guessing;

// The guesses for a token without analyses: text and TSV one line each,
// "token TAB lemma:tags TAB guess TAB score"; JSON the token's object with
// "results": [] and "guesses": [{"lemma", "tags", "how": "guess", "score"}].
void format_guesses(text_buffer& out, std::string_view token, const fsa_record* records, int count,
                    format how) {
  char score[32];
  if (how == format::json) {
    out.append("{\"word\": ");
    append_json_string(out, token);
    out.append(", \"results\": [], \"guesses\": [");
    for (int i = 0; i < count; ++i) {
      if (i) out.append(", ");
      out.append("{\"lemma\": ");
      append_json_string(out, records[i].lemma);
      out.append(", \"tags\": ");
      append_json_string(out, records[i].tags);
      std::snprintf(score, sizeof score, "%.4g", records[i].score);
      out.append(", \"how\": \"guess\", \"score\": ");
      out.append(score);
      out.push_back('}');
    }
    out.append("]}\n");
    return;
  }
  for (int i = 0; i < count; ++i) {
    out.append(token);
    out.push_back('\t');
    out.append(records[i].lemma);
    out.push_back(':');
    out.append(records[i].tags);
    std::snprintf(score, sizeof score, "\tguess\t%.4g\n", records[i].score);
    out.append(score);
  }
  if (how == format::text) out.push_back('\n');
}

void analyse(fsa* d, job& work, char flags, format how, char* buffer) {
  const batch& tokens = work.tokens;
  work.text.clear();
  // One guess buffer per looking-up thread, made on its first guess.
  thread_local std::vector<char> guess_buffer;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const int count = tokens.tokens[i].queryable ? fsa_find(d, tokens.c_str(i), buffer, flags) : 0;
    // Words that are found are never guessed.
    if (count == 0 && guessing.guesser && tokens.tokens[i].queryable) {
      guess_buffer.resize(fsa_guess_buffer_size(guessing.max_guesses));
      const fsa_record* records;
      const int guesses = fsa_guess(guessing.guesser, tokens.c_str(i), guessing.max_guesses,
                                    guess_buffer.data(), guess_buffer.size(), &records, nullptr);
      if (guesses > 0) {
        format_guesses(work.text, tokens.token(i), records, guesses, how);
        continue;
      }
    }
    format_token(work.text, tokens.token(i), buffer, count, how);
  }
}

// Looks batches up and writes them in input order. The caller fills the
// batch that next() gives and hands it back with submit(); finish() waits
// until everything is written and rethrows the first error of any thread.
//
// With one job, or when no thread can be had, submit() does the work at
// once. Otherwise jobs_ holds a ring of batches: the main thread fills the
// one after the last submitted, the pool's threads take submitted batches
// in order and look each up whole, and the writer thread writes finished
// ones in order; a batch is filled again only once it is written.
class lookup_engine {
 public:
  lookup_engine(fsa* d, const lookup_settings& settings, output& out)
      : d_(d), flags_(settings.flags), how_(settings.how), out_(out) {
    const size_t buffer_size = fsa_buffer_size(d);
    if (settings.jobs > 1 && start_threads(settings.jobs, buffer_size)) return;
    jobs_.resize(1);
    buffers_.assign(1, std::vector<char>(buffer_size));
  }
  ~lookup_engine() { stop_threads(); }
  lookup_engine(const lookup_engine&) = delete;
  lookup_engine& operator=(const lookup_engine&) = delete;

  // The batch to fill next, empty; nullptr once a thread has failed (then
  // finish() tells why).
  batch* next() {
    job* work = &jobs_[0];
    if (!threads_.empty()) {
      std::unique_lock<std::mutex> lock(mutex_);
      filled_.wait(lock, [&] { return failed_ || submitted_ - written_ < jobs_.size(); });
      if (failed_) return nullptr;
      work = &jobs_[submitted_ % jobs_.size()];
    }
    work->tokens.clear();
    return &work->tokens;
  }

  void submit(bool flush_after) {
    if (threads_.empty()) {
      analyse(d_, jobs_[0], flags_, how_, buffers_[0].data());
      out_.write(jobs_[0].text.data(), jobs_[0].text.size());
      if (flush_after) out_.flush();
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_[submitted_ % jobs_.size()].flush_after = flush_after;
    ++submitted_;
    submitted_cv_.notify_one();
  }

  void finish() {
    if (!threads_.empty()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        input_ended_ = true;
      }
      submitted_cv_.notify_all();
      looked_up_.notify_all();
      for (std::thread& thread : threads_) thread.join();
      threads_.clear();
      if (error_) std::rethrow_exception(error_);
    }
    out_.flush();
  }

 private:
  bool start_threads(unsigned count, size_t buffer_size) {
    // Decision: beside the count looking up, a few batches more, so that one
    // is read and one written while every thread looks one up, and a slow
    // batch does not stall the others at once.
    jobs_.resize(count + std::min(count, 8u) + 2);
    buffers_.assign(count, std::vector<char>(buffer_size));
    try {
      threads_.emplace_back(&lookup_engine::write_loop, this);
      for (unsigned k = 0; k < count; ++k)
        threads_.emplace_back(&lookup_engine::lookup_loop, this, buffers_[k].data());
    } catch (const std::system_error&) {
      // Not as many threads as asked: all the work is done here instead; the
      // output is the same.
      stop_threads();
      return false;
    }
    return true;
  }

  void stop_threads() {
    if (threads_.empty()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failed_ = true;
    }
    submitted_cv_.notify_all();
    looked_up_.notify_all();
    filled_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  void fail() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::current_exception();
    failed_ = true;
    submitted_cv_.notify_all();
    looked_up_.notify_all();
    filled_.notify_all();
  }

  void lookup_loop(char* buffer) {
    try {
      for (;;) {
        job* work;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          submitted_cv_.wait(lock, [&] { return failed_ || taken_ < submitted_ || input_ended_; });
          if (failed_ || taken_ == submitted_) return;
          work = &jobs_[taken_++ % jobs_.size()];
        }
        analyse(d_, *work, flags_, how_, buffer);
        std::lock_guard<std::mutex> lock(mutex_);
        work->done = true;
        if (work == &jobs_[written_ % jobs_.size()]) looked_up_.notify_one();
      }
    } catch (...) {
      fail();
    }
  }

  void write_loop() {
    try {
      for (;;) {
        job* work;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          looked_up_.wait(lock, [&] {
            return failed_ || jobs_[written_ % jobs_.size()].done ||
                   (input_ended_ && written_ == submitted_);
          });
          if (failed_ || !jobs_[written_ % jobs_.size()].done) return;
          work = &jobs_[written_ % jobs_.size()];
        }
        out_.write(work->text.data(), work->text.size());
        if (work->flush_after) out_.flush();
        std::lock_guard<std::mutex> lock(mutex_);
        work->done = false;
        ++written_;
        filled_.notify_one();
      }
    } catch (...) {
      fail();
    }
  }

  fsa* d_;
  const char flags_;
  const format how_;
  output& out_;
  std::vector<job> jobs_;
  std::vector<std::vector<char>> buffers_;  // one results buffer per looking-up thread
  std::vector<std::thread> threads_;        // the writer, then the pool

  // Guarded by mutex_. Batches are counted from the start: number n lives
  // in jobs_[n % jobs_.size()].
  std::mutex mutex_;
  std::condition_variable filled_;        // a batch was written: the reader may fill it
  std::condition_variable submitted_cv_;  // a batch was submitted, or the input ended
  std::condition_variable looked_up_;     // the next batch to write may be done
  size_t submitted_ = 0;
  size_t taken_ = 0;
  size_t written_ = 0;
  bool input_ended_ = false;
  bool failed_ = false;
  std::exception_ptr error_;
};

unsigned parse_jobs(const std::string& value) {
  unsigned jobs = 0;
  bool ok = !value.empty() && value.size() <= 4;
  for (char c : value) {
    if (c < '0' || c > '9') ok = false;
    jobs = jobs * 10 + unsigned(c - '0');
  }
  if (!ok || jobs < 1 || jobs > 256) throw usage_error("-j wants a number of threads from 1 to 256, not '" + value + "'");
  return jobs;
}

}  // namespace

int run_lookup(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, {{'d', "dictionary", true},
                                         {'m', "mode", true},
                                         {'f', "format", true},
                                         {'j', "jobs", true},
                                         {0, "guesser", true},
                                         {0, "guesses", true},
                                         {0, "text", false},
                                         {0, "no-check", false}});
  lookup_settings settings;
  std::string dictionary_option, guesser_path;
  bool check = true;
  for (const parsed_option& option : parsed.options) {
    if (option.name == "dictionary") {
      if (option.value.empty()) throw usage_error("-d wants a dictionary file");
      dictionary_option = option.value;
    } else if (option.name == "mode") {
      static const std::pair<const char*, char> modes[] = {
          {"exact", 0}, {"as-written", 4}, {"accents", 1}, {"case", 2}, {"accents-case", 3}};
      bool known = false;
      for (const auto& mode : modes)
        if (option.value == mode.first) {
          settings.flags = mode.second;
          known = true;
        }
      if (!known)
        throw usage_error("unknown mode '" + option.value +
                          "' (exact, as-written, accents, case, accents-case)");
    } else if (option.name == "format") {
      if (option.value == "text")
        settings.how = format::text;
      else if (option.value == "tsv")
        settings.how = format::tsv;
      else if (option.value == "json")
        settings.how = format::json;
      else
        throw usage_error("unknown format '" + option.value + "' (text, tsv, json)");
    } else if (option.name == "jobs") {
      settings.jobs = parse_jobs(option.value);
    } else if (option.name == "text") {
      settings.text_mode = true;
    } else if (option.name == "no-check") {
      check = false;
    } else if (option.name == "guesser") {
      if (option.value.empty()) throw usage_error("--guesser wants a guesser file");
      guesser_path = option.value;
    } else if (option.name == "guesses") {
      unsigned n = 0;
      bool ok = !option.value.empty() && option.value.size() <= 4;
      for (char c : option.value) {
        if (c < '0' || c > '9') ok = false;
        n = n * 10 + unsigned(c - '0');
      }
      if (!ok || n < 1 || n > 1000)
        throw usage_error("--guesses wants a number from 1 to 1000, not '" + option.value + "'");
      guessing.max_guesses = int(n);
    }
  }

  dictionary dict(resolve_dictionary(dictionary_option), check ? checked : unchecked);
  // Decision: a generator (its metadata says so) is looked up as asked, with
  // one warning: its keys are lemmas and its answers forms with their tags.
  if (const char* kind = fsa_metadata_value(dict.handle, "kind"))
    if (std::strcmp(kind, "generator") == 0) {
      static const char warning[] =
          "vorla lookup: warning: the dictionary is a generator: words are looked up as "
          "lemmas and the answers are forms (vorla generate)\n";
      write_all(2, warning, sizeof warning - 1);
    }
  std::unique_ptr<dictionary> guesser;
  if (!guesser_path.empty()) {
    guesser.reset(new dictionary(guesser_path, check ? checked : unchecked));
    guessing.guesser = guesser->handle;
  }
  output out(1);
  lookup_engine lookups(dict.handle, settings, out);

  if (!parsed.operands.empty()) {
    // Words from the command line; with --text each is running text. A word
    // is never cut between batches: the next batch starts after it.
    tokenizer words(true);
    batch* tokens = lookups.next();
    for (const std::string& word : parsed.operands) {
      if (!tokens) break;
      if (settings.text_mode) {
        words.feed(reinterpret_cast<const unsigned char*>(word.data()), word.size(), *tokens,
                   SIZE_MAX, SIZE_MAX);
        words.finish(*tokens);
      } else {
        tokens->add(std::string_view(word).substr(0, max_token_bytes));
      }
      if (tokens->full(batch_tokens, batch_bytes)) {
        lookups.submit(false);
        tokens = lookups.next();
      }
    }
    if (tokens && tokens->size() > 0) lookups.submit(false);
  } else {
    input_reader input(settings.text_mode);
    bool waiting = false;
    for (batch* tokens; (tokens = lookups.next()) && input.fill(*tokens, batch_tokens, batch_bytes, waiting);)
      lookups.submit(waiting);
  }
  lookups.finish();
  return exit_ok;
}

}  // namespace vorla_cli
