// vorla lookup: analyses of words from the command line or standard input.
//
// Input is cut into batches of bounded size; the tokens of a batch are split
// into one contiguous slice per thread, each thread looks its slice up with
// fsa_find into its own results buffer and formats into its own string, and
// the strings are written in slice order. So the output is the same for any
// number of threads, and memory stays bounded whatever the input's size.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// A batch is handed over once it holds this many tokens or bytes per thread.
const size_t batch_tokens_per_thread = 8192;
const size_t batch_bytes_per_thread = 1 << 18;

struct batch {
  std::string bytes;               // every token followed by a NUL
  std::vector<size_t> offsets;     // where each token starts in bytes
  std::vector<size_t> lengths;

  size_t size() const { return offsets.size(); }
  std::string_view token(size_t i) const { return {bytes.data() + offsets[i], lengths[i]}; }
  const char* c_str(size_t i) const { return bytes.data() + offsets[i]; }
  void add(std::string_view token) {
    offsets.push_back(bytes.size());
    lengths.push_back(token.size());
    bytes.append(token);
    bytes.push_back('\0');
  }
  void clear() {
    bytes.clear();
    offsets.clear();
    lengths.clear();
  }
};

// Cuts a byte stream into tokens: one per line, or, in text mode, runs of
// letters and digits.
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
  // finished token makes the batch full.
  size_t feed(const unsigned char* data, size_t size, batch& out, size_t max_tokens,
              size_t max_bytes) {
    auto full = [&] { return out.size() >= max_tokens || out.bytes.size() >= max_bytes; };
    for (size_t i = 0; i < size; ++i) {
      const unsigned char b = data[i];
      if (!text_mode_) {
        if (b == '\n') {
          finish_line(out);
          if (full()) return i + 1;
        } else {
          append(b);
        }
        continue;
      }
      if (pending_lead_) {
        const unsigned char lead = pending_lead_;
        pending_lead_ = 0;
        if (latin2_of_utf8(lead, b)) {
          append(lead);
          append(b);
          continue;
        }
        // The lead byte separates; b is looked at afresh below.
        if (in_token_) {
          finish_token(out);
          if (full()) return i;
        }
      }
      if ((b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')) {
        append(b);
      } else if (b >= 0xC3 && b <= 0xC5) {
        pending_lead_ = b;
      } else if (in_token_) {
        finish_token(out);
        if (full()) return i + 1;
      }
    }
    return size;
  }

  // The end of the input.
  void finish(batch& out) {
    pending_lead_ = 0;
    if (text_mode_) {
      if (in_token_) finish_token(out);
    } else if (line_started_) {
      finish_line(out);
    }
  }

 private:
  void append(unsigned char b) {
    in_token_ = true;
    line_started_ = true;
    last_byte_ = b;
    if (current_.size() < max_token_bytes)
      current_.push_back(static_cast<char>(b));
    else
      truncated_ = true;
  }
  void finish_line(batch& out) {
    // A CR before the line end is dropped (also at the end of the input).
    if (line_started_ && last_byte_ == '\r' && !truncated_) current_.pop_back();
    finish_token(out);
  }
  void finish_token(batch& out) {
    out.add(current_);
    current_.clear();
    in_token_ = line_started_ = truncated_ = false;
    last_byte_ = 0;
  }

  bool text_mode_;
  std::string current_;
  bool in_token_ = false;      // text mode: a run of letters is open
  bool line_started_ = false;  // line mode: bytes since the last line end
  bool truncated_ = false;
  unsigned char last_byte_ = 0;
  unsigned char pending_lead_ = 0;  // text mode: a lead byte waiting for its pair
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
    for (;;) {
      if (pos_ < available_) {
        pos_ += tokens_.feed(chunk_ + pos_, available_ - pos_, out, max_tokens, max_bytes);
        if (out.size() >= max_tokens || out.bytes.size() >= max_bytes) return true;
        continue;
      }
      if (at_end_) return out.size() > 0;
      if (out.size() > 0 && !input_ready()) {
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
void append_json_string(std::string& out, std::string_view text) {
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
void format_token(std::string& out, std::string_view token, const char* results, int count,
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
  if (count == 0) {
    out.append(token);
    out.append("\t+?\n");
  }
  for (int i = 0; i < count; ++i) {
    std::string_view result(results);
    out.append(token);
    out.push_back('\t');
    out.append(result);
    out.push_back('\n');
    results += result.size() + 1;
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

void analyse_slice(fsa* d, const batch& tokens, size_t from, size_t to, char flags, format how,
                   char* buffer, std::string& out) {
  out.clear();
  for (size_t i = from; i < to; ++i) {
    std::string_view token = tokens.token(i);
    int count = is_queryable(token) ? fsa_find(d, tokens.c_str(i), buffer, flags) : 0;
    format_token(out, token, buffer, count, how);
  }
}

// Looks up a batch with the settings' threads and writes it in order.
class analyser {
 public:
  analyser(fsa* d, const lookup_settings& settings)
      : d_(d), settings_(settings), buffers_(settings.jobs), outs_(settings.jobs) {
    for (auto& buffer : buffers_) buffer.resize(fsa_buffer_size(d));
  }

  void run(const batch& tokens, output& out) {
    const size_t n = tokens.size();
    const size_t slices = std::min<size_t>(settings_.jobs, n);
    if (slices <= 1) {
      analyse_slice(d_, tokens, 0, n, settings_.flags, settings_.how, buffers_[0].data(), outs_[0]);
      out.write(outs_[0]);
      return;
    }
    std::vector<std::thread> workers;
    auto bound = [&](size_t k) { return n * k / slices; };
    for (size_t k = 1; k < slices; ++k) {
      try {
        workers.emplace_back(analyse_slice, d_, std::cref(tokens), bound(k), bound(k + 1),
                             settings_.flags, settings_.how, buffers_[k].data(),
                             std::ref(outs_[k]));
      } catch (const std::system_error&) {
        // No thread to be had: this slice is done here; the output is the same.
        analyse_slice(d_, tokens, bound(k), bound(k + 1), settings_.flags, settings_.how,
                      buffers_[k].data(), outs_[k]);
      }
    }
    analyse_slice(d_, tokens, 0, bound(1), settings_.flags, settings_.how, buffers_[0].data(),
                  outs_[0]);
    for (auto& worker : workers) worker.join();
    for (size_t k = 0; k < slices; ++k) out.write(outs_[k]);
  }

 private:
  fsa* d_;
  const lookup_settings& settings_;
  std::vector<std::vector<char>> buffers_;
  std::vector<std::string> outs_;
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
                                         {0, "text", false}});
  lookup_settings settings;
  std::string dictionary_option;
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
    }
  }

  dictionary dict(resolve_dictionary(dictionary_option));
  output out(1);
  analyser lookups(dict.handle, settings);
  batch tokens;
  const size_t max_tokens = batch_tokens_per_thread * settings.jobs;
  const size_t max_bytes = batch_bytes_per_thread * settings.jobs;

  if (!parsed.operands.empty()) {
    // Words from the command line; with --text each is running text.
    tokenizer words(true);
    for (const std::string& word : parsed.operands) {
      if (settings.text_mode) {
        words.feed(reinterpret_cast<const unsigned char*>(word.data()), word.size(), tokens,
                   SIZE_MAX, SIZE_MAX);
        words.finish(tokens);
      } else {
        tokens.add(std::string_view(word).substr(0, max_token_bytes));
      }
      if (tokens.size() >= max_tokens) {
        lookups.run(tokens, out);
        tokens.clear();
      }
    }
    lookups.run(tokens, out);
  } else {
    input_reader input(settings.text_mode);
    bool waiting = false;
    while (input.fill(tokens, max_tokens, max_bytes, waiting)) {
      lookups.run(tokens, out);
      tokens.clear();
      if (waiting) out.flush();
    }
  }
  out.flush();
  return exit_ok;
}

}  // namespace vorla_cli
