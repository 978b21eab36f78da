// vorla lookup: analyses of words from the command line, standard input or
// files, one word a line or (--text) running text.
//
// Input is cut into batches of bounded size, of whole lines: words one a
// line, or with --text lines of running text. With one thread a batch is
// read, analysed and written in turn. With -j N the main thread reads, a
// pool of N threads analyses batches (cuts them into words, or running text
// into tokens with the library's tokenizer, converts, looks up and formats,
// each into its own buffers and output text), and a writer thread writes
// the texts in input order: a ring of a fixed number of batches goes round
// between them, so memory stays bounded whatever the input's size, and the
// output is the same for any number of threads.
//
// Batches are cut only at line ends, where the tokenizer starts afresh (a
// stored form never spans a line end), so the main thread does no more
// than find line ends, and the cutting is spread over the pool; with one
// thread a line is cut in the same pass that looks its word up.
#include <unistd.h>
#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "format/fast.h"
#include "cli.h"
#include "input.h"
#include "job_pool.h"

// The phases a profile tells apart (bench/tool-ratio --phases): reading,
// cutting, analysing a batch and writing it stay calls of their own, once a
// chunk or a batch, so that callgrind counts each phase's instructions.
#define VORLA_PHASE __attribute__((noinline))

namespace vorla_cli {
namespace {

// Decision: a word of a line is kept (and echoed) up to this many bytes,
// the rest of it is dropped; such a word is far beyond any query the
// library reads, so it is reported as not found either way. This keeps
// memory bounded on input without line breaks.
const size_t max_token_bytes = 1 << 16;

// The length of the first n bytes of text (size bytes) cut back, when the
// cut falls inside a UTF-8 character, to where that character starts.
size_t cut_at_character(const char* text, size_t size, size_t n) {
  if (size <= n) return size;
  size_t cut = n;
  while (cut > 0 && n - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// Words from the input (one a line) are handed over in whole lines once
// they hold `words` bytes or more; the input is read `read` bytes at a time.
// Words from the command line go in a list, handed over once it holds
// `tokens` words or `words` bytes. Running text: a batch of lines is handed
// over from `text` bytes on.
struct batch_limits {
  size_t tokens, words, read, text;
};
// Decision: with one thread a batch of words is one read of 8 KB (some
// 1,100 words), so that its words and answers stay in the core's cache
// beside the dictionary's nodes instead of streaming through it and
// evicting them (callgrind's simulated cache: bench/notes/2026-12-21-tool-per-format.md);
// with a pool batches are larger, so that handing one
// over costs little beside its work. Running text keeps its batches
// (smaller ones gained little there: in the simulated cache its lookups
// miss far less to begin with).
const batch_limits one_thread_batches{1024, 1 << 12, 1 << 13, 1 << 16};
const batch_limits pool_batches{8192, 1 << 15, 1 << 16, 1 << 16};

// Decision: running text is handed over in whole lines; a line longer than
// this is cut at its last white space before the limit (else at a character
// boundary), so memory stays bounded on text without line ends.
const size_t max_line_bytes = 1 << 20;

enum class encoding { utf8, latin2 };

struct batch {
  struct token_ref {
    token_ref() {}  // left unset: the cut sizes the list first, then fills it
    token_ref(size_t at, size_t size, bool can_query) : offset(at), length(size), queryable(can_query) {}
    size_t offset;   // where the token starts in bytes
    size_t length;
    bool queryable;  // see is_queryable
  };
  // Words from the input and running text: whole lines, each ending in
  // '\n' (the analyser cuts them). Words from the command line: every token
  // followed by a NUL, listed in tokens.
  text_buffer bytes;
  std::vector<token_ref> tokens;
  size_t closed_bytes = 0;  // bytes up to the end of the last finished token
  // Running text: the line number of the first line and the byte offset in
  // it where the batch starts (not 0 only after a cut long line).
  unsigned long long first_line = 1;
  size_t first_column = 0;

  size_t size() const { return tokens.size(); }
  std::string_view token(size_t i) const { return {bytes.data() + tokens[i].offset, tokens[i].length}; }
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
  bool empty() const { return tokens.empty() && bytes.size() == 0; }
};

// Two bytes read as one number (in the machine's byte order), for a table.
inline unsigned pair_at(const unsigned char* p) {
  std::uint16_t pair;
  std::memcpy(&pair, p, 2);
  return pair;
}

// What the cut of one word a line reads for the odd bytes of a line:
// letter[pair_at(p)] is 1 when p[0], p[1] is one of the letters the library
// reads (64 KB, of which the cut reads the few dozen lines of the letters
// in use; one load a letter).
struct cut_tables {
  unsigned char letter[1 << 16] = {};
  cut_tables() {
    for (unsigned lead = 0xC3; lead <= 0xC5; ++lead)
      for (unsigned b = 0; b < 256; ++b) {
        const unsigned char p[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(b)};
        letter[pair_at(p)] = latin2_of_utf8(p[0], p[1]) != 0;
      }
  }
};
const cut_tables cut_table;

// The cut reads the input a block at a time: the bits of the line ends in
// a block, and of the bytes that need a closer look (NUL, bytes above 0x7F).
// The block is also copied to the start of a line_block, whose bytes after
// it are a letter, so that a pair read past the odd bytes is one.
#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
const size_t cut_block = 16;
#else
const size_t cut_block = 8;
#endif
struct line_block {
  alignas(16) unsigned char bytes[cut_block + 2];
  line_block() {
    std::memset(bytes, 0, sizeof bytes);
    bytes[cut_block] = 0xC3;  // "á"
    bytes[cut_block + 1] = 0xA1;
  }
};
#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
inline void block_masks(const unsigned char* p, line_block& copy, unsigned& ends, unsigned& odd, unsigned& crs) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  _mm_store_si128(reinterpret_cast<__m128i*>(copy.bytes), x);
  ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))));
  odd = unsigned(_mm_movemask_epi8(_mm_or_si128(x, _mm_cmpeq_epi8(x, _mm_setzero_si128()))));
  crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r'))));
}
#else
inline void block_masks(const unsigned char* p, line_block& copy, unsigned& ends, unsigned& odd, unsigned& crs) {
  std::memcpy(copy.bytes, p, cut_block);
  ends = odd = crs = 0;
  for (unsigned i = 0; i < cut_block; ++i) {
    ends |= unsigned(p[i] == '\n') << i;
    odd |= unsigned(p[i] == 0 || p[i] >= 0x80) << i;
    crs |= unsigned(p[i] == '\r') << i;
  }
}
#endif

// Whether the odd bytes of a line shorter than a block (the bits of odd,
// each below the line's end, its bytes copied to block) are letters the
// library reads: each must lead a letter, whose second byte is then passed
// over. A NUL, a byte that leads no letter or a lone second byte makes it
// false. The first two letters (all but a twentieth of the words) are
// checked without a branch: when there is none left to check, the letter
// after the block is read instead, so that whether a word holds letters,
// one or two, is never guessed.
VORLA_INLINE bool letters_only(const line_block& block, unsigned odd) {
  const unsigned past = 1u << cut_block;  // the letter after the block
  // The table's entry for the pair at the lowest bit of odd (or past), and
  // odd without the pair's two bits: a letter's bytes are side by side
  // (when they are not, the pair is no letter and the answer false anyway).
  const auto check_next = [&block](unsigned& odd) {
    const unsigned at = unsigned(__builtin_ctz(odd | past));
    const unsigned ok = cut_table.letter[pair_at(block.bytes + at)];
    odd &= ~(3u << at);
    return ok;
  };
  unsigned ok = check_next(odd);
  ok &= check_next(odd);
  while (odd && ok) ok = check_next(odd);
  return ok != 0;
}

// Fills batches from the input: words one a line, or whole lines of text.
class input_reader {
 public:
  input_reader(input_files& files, bool text_mode, const batch_limits& limits)
      : files_(files), text_mode_(text_mode), limits_(limits) {}

  // Fills out (empty) with the next words or lines; false once the input is
  // exhausted and nothing was added. Sets waiting when the batch is handed
  // over early because no more input is ready yet (an interactive user):
  // then the answers must be flushed at once.
  VORLA_PHASE bool fill(batch& out, bool& waiting) {
    waiting = false;
    return text_mode_ ? fill_text(out, waiting) : fill_words(out, waiting);
  }

 private:
  // One word a line: the input is read straight into the batch, which is
  // handed over in whole lines (the analyser cuts them in place); the
  // bytes after the batch's last line end wait in carried_ for the next.
  bool fill_words(batch& out, bool& waiting) {
    // The bytes carried over hold no line end: the batch starts a line.
    out.first_line = lines_ended_ + 1;
    out.bytes.append(carried_);
    carried_.clear();
    // Where the unfinished line starts: the bytes before it are whole lines.
    size_t open = 0;
    for (;;) {
      if (open >= limits_.words) return carry(out, open);
      if (out.bytes.size() - open > max_token_bytes + 1) {
        // A line too long: its first max_token_bytes bytes are kept, and one
        // more, so that the analyser drops a CR there as it would before a
        // line end and then keeps max_token_bytes of it (and refuses it
        // unread); the rest up to its end is dropped as it comes.
        out.bytes.truncate(open + max_token_bytes + 1);
        out.bytes.push_back('\n');
        open = out.bytes.size();
        skipping_ = true;
        continue;
      }
      if (finished_) return open > 0;
      if (open > 0 && !files_.ready()) {
        waiting = true;
        return carry(out, open);
      }
      const size_t at = out.bytes.size();
      char* const room = out.bytes.room(limits_.read);
      size_t got = files_.read(reinterpret_cast<unsigned char*>(room), limits_.read);
      out.bytes.set_end(room + got);
      if (got == 0) {
        // A file's end also ends its last line.
        if (open < at || skipping_) ++lines_ended_;
        if (open < at && !skipping_) {
          out.bytes.push_back('\n');
          open = out.bytes.size();
        }
        skipping_ = false;
        finished_ = !files_.next();
        continue;
      }
      lines_ended_ += size_t(std::count(room, room + got, '\n'));
      if (skipping_) {
        const char* const line_end = static_cast<const char*>(std::memchr(room, '\n', got));
        if (!line_end) {
          out.bytes.truncate(at);
          continue;
        }
        got -= size_t(line_end + 1 - room);
        std::memmove(room, line_end + 1, got);
        out.bytes.truncate(at + got);
        skipping_ = false;
      }
      if (const void* last = memrchr(room, '\n', got))
        open = size_t(static_cast<const char*>(last) - out.bytes.data()) + 1;
    }
  }

  // Hands the batch over with its bytes up to keep; the rest starts the
  // next batch.
  bool carry(batch& out, size_t keep) {
    carried_.assign(out.bytes.data() + keep, out.bytes.size() - keep);
    out.bytes.truncate(keep);
    return true;
  }

  // Running text: whole lines; the bytes after the last line end wait in
  // carried_ for the next batch.
  bool fill_text(batch& out, bool& waiting) {
    out.first_line = line_;
    out.first_column = column_;
    out.bytes.append(carried_);
    carried_.clear();
    for (;;) {
      if (out.bytes.size() >= limits_.text && hand_over(out, false)) return true;
      if (pos_ < available_) {
        const size_t take = std::min(available_ - pos_, limits_.text);
        out.bytes.append(reinterpret_cast<const char*>(chunk_ + pos_), take);
        pos_ += take;
        continue;
      }
      if (finished_) return out.bytes.size() > 0 && hand_over(out, true);
      if (out.bytes.size() > 0 && !files_.ready() && hand_over(out, false)) {
        waiting = true;
        return true;
      }
      if (!read_chunk() && out.bytes.size() > 0) {
        // A file's end ends its last line, also without a line end.
        hand_over(out, true);
        if (out.bytes.data()[out.bytes.size() - 1] != '\n') {
          ++line_;
          column_ = 0;
        }
        return true;
      }
    }
  }

  // Keeps the batch's bytes up to its last line end (all of them when whole,
  // or a cut of a line too long) and moves the rest to carried_; false when
  // there is no line end yet and no need to cut.
  bool hand_over(batch& out, bool whole) {
    const char* data = out.bytes.data();
    const size_t size = out.bytes.size();
    size_t cut = size;
    if (!whole) {
      const char* last = static_cast<const char*>(memrchr(data, '\n', size));
      if (last) {
        cut = size_t(last - data) + 1;
      } else if (size >= max_line_bytes) {
        // Not inside a character that the next bytes may complete.
        cut = size;
        for (size_t k = 1; k <= 3; ++k) {
          const unsigned char b = static_cast<unsigned char>(data[size - k]);
          if (b >= 0xC0) cut = size - k;
          if (b < 0x80 || b >= 0xC0) break;
        }
        for (size_t i = size; i > size - 4096; --i)
          if (data[i - 1] == ' ' || data[i - 1] == '\t') {
            cut = i;
            break;
          }
      } else {
        return false;
      }
    }
    carried_.assign(data + cut, size - cut);
    out.bytes.truncate(cut);
    // Where the next batch starts.
    const unsigned long long ends = std::count(data, data + cut, '\n');
    if (ends > 0) {
      const char* last = static_cast<const char*>(memrchr(data, '\n', cut));
      column_ = cut - size_t(last - data) - 1;
    } else {
      column_ += cut;
    }
    line_ += ends;
    return true;
  }

  // Reads the next chunk; false at the end of a file (then finished_ tells
  // whether another follows).
  bool read_chunk() {
    pos_ = 0;
    available_ = files_.read(chunk_, sizeof chunk_);
    if (available_ > 0) return true;
    finished_ = !files_.next();
    return false;
  }

  input_files& files_;
  bool text_mode_;
  const batch_limits limits_;
  bool skipping_ = false;  // the rest of a line too long is being dropped
  unsigned long long lines_ended_ = 0;  // words: lines read to their end so far
  unsigned char chunk_[1 << 16];
  size_t pos_ = 0;
  size_t available_ = 0;
  bool finished_ = false;
  std::string carried_;
  unsigned long long line_ = 1;
  size_t column_ = 0;
};

// ---------------------------------------------------------------- analysis
struct lookup_settings {
  char flags = 0;
  answer_format how = answer_format::text;
  unsigned jobs = 1;
  bool text_mode = false;
  encoding input_encoding = encoding::utf8;
  const fsa* guesser = nullptr;  // --guesser: guesses for words without analyses
  int max_guesses = 10;
};

// A batch on its way: read, analysed into text, written.
struct job {
  batch tokens;
  text_buffer text;
  std::string warnings;  // lines for standard error
  unsigned long long invalid_lines = 0;
  unsigned long long spaced_misses = 0;  // lines holding a space, without analyses
  unsigned long long utf8_lines = 0;     // -e latin2 lines that read as UTF-8 letters
  unsigned long long cut_lines = 0;  // lines longer than max_token_bytes
  unsigned long long first_cut = 0;  // the first of them, counted from the batch's first line
  bool flush_after = false;  // an interactive user waits for these answers
  bool done = false;         // analysed, not yet written
};

// What the lines of a whole run add up to, for the notes at its end.
struct line_counts {
  unsigned long long invalid = 0;        // not valid UTF-8
  unsigned long long spaced_misses = 0;  // holding a space, without analyses (not --text)
  unsigned long long utf8 = 0;           // -e latin2 lines that are UTF-8 beyond ASCII
  unsigned long long cut = 0;            // longer than max_token_bytes (words one a line)
  unsigned long long first_cut = 0;      // the first of those, counted from 1
};

// The bytes to spare behind every string the formats read (word_answer).
const size_t spare_bytes = 16;

// What one thread needs to analyse batches: its results buffers and
// scratch space, so that a batch costs no allocation once warm.
class analyser {
 public:
  analyser(fsa* d, const lookup_settings& settings)
      : d_(d),
        flags_(settings.flags),
        how_(settings.how),
        text_mode_(settings.text_mode),
        latin2_(settings.input_encoding == encoding::latin2),
        utf8_letters_(fsa_encoding(d) == fsa_encoding_utf8),
        // 16 bytes to spare behind each buffer: the formats copy strings
        // sixteen bytes at a time (word_answer).
        strings_size_(needs_strings(how_) ? fsa_buffer_size(d) : 0),
        wants_records_(needs_records(how_)),
        strings_(strings_size_ + spare_bytes),
        records_(d),
        guesser_(settings.guesser),
        max_guesses_(settings.max_guesses),
        guesses_size_(settings.guesser ? fsa_guess_buffer_size(settings.max_guesses) : 0),
        guesses_(guesses_size_ + spare_bytes) {}

  VORLA_PHASE void analyse(job& work) {
    work.text.clear();
    work.warnings.clear();
    work.invalid_lines = 0;
    work.spaced_misses = 0;
    work.utf8_lines = 0;
    work.cut_lines = work.first_cut = 0;
    if (!text_mode_ && latin2_) return analyse_words_converted(work);
    switch (how_) {
      case answer_format::text: return analyse_as<answer_format::text>(work);
      case answer_format::tsv: return analyse_as<answer_format::tsv>(work);
      case answer_format::lemma: return analyse_as<answer_format::lemma>(work);
      case answer_format::json: return analyse_as<answer_format::json>(work);
      case answer_format::apertium: return analyse_as<answer_format::apertium>(work);
      case answer_format::cg: return analyse_as<answer_format::cg>(work);
    }
  }

 private:
  // Words or running text in format F.
  template <answer_format F>
  void analyse_as(job& work) {
    if (text_mode_)
      analyse_text_as<F>(work);
    else
      analyse_words_as<F>(work);
  }

  // UTF-8 words: one loop for each format, the lookups and the format
  // chosen when compiled.
  template <answer_format F>
  void analyse_words_as(job& work) {
    batch& input = work.tokens;
    word_answer answer = blank_answer();
    if (!input.tokens.empty()) {
      // From the command line.
      for (const batch::token_ref& token : input.tokens) {
        const char* word = input.bytes.data() + token.offset;
        // The reader checked each word for a Latin-2 dictionary.
        const bool queryable =
            utf8_letters_ ? is_queryable_utf8(std::string_view(word, token.length)) : token.queryable;
        answer_word<F>(word, token.length, queryable, answer, work);
      }
      return;
    }
    // Whole lines, cut here in place: each line end (with a CR before it)
    // becomes the word's NUL, and whether the library can look the word up
    // (is_queryable) is decided in the same step. A line is read a block at
    // a time from its start: the bits of the block's line ends and odd
    // bytes give a line shorter than a block (nearly all) its end and its
    // check at once, with no branch that depends on its length or its
    // letters; a longer line is measured and checked byte by byte.
    unsigned char* line = reinterpret_cast<unsigned char*>(input.bytes.data());
    unsigned char* const end = line + input.bytes.size();
    // In the buffer's slack: a block read from the last line's start is all
    // known bytes.
    std::memset(end, '\n', cut_block);
    line_block block;
    for (size_t line_index = 0; line < end; ++line_index) {
      unsigned ends, odd, crs;
      block_masks(line, block, ends, odd, crs);
      unsigned char* line_end;
      size_t length;
      bool queryable;
      if (ends != 0) {
        const unsigned e = unsigned(__builtin_ctz(ends));
        line_end = line + e;
        length = e;
        // A CR before the line end is dropped.
        if (crs) length -= (crs << 1 >> e) & 1;
        // The odd bytes before the line end (odd never marks the line end).
        const unsigned odd_in_line = odd & (ends ^ (ends - 1));
        if (!utf8_letters_)
          queryable = letters_only(block, odd_in_line);
        else
          queryable = odd_in_line == 0 || is_queryable_utf8(std::string_view(reinterpret_cast<const char*>(line), length));
      } else {
        // The line's end lies past the block, before end.
        line_end = static_cast<unsigned char*>(std::memchr(line + cut_block, '\n', size_t(end - line) - cut_block));
        length = long_word_length(reinterpret_cast<const char*>(line), reinterpret_cast<const char*>(line_end),
                                  line_index, work, false);
        queryable = length <= max_query_bytes + 1 &&
                    is_queryable(d_, std::string_view(reinterpret_cast<const char*>(line), length));
      }
      line[length] = 0;
      answer_word<F>(reinterpret_cast<const char*>(line), length, queryable, answer, work);
      line = line_end + 1;
    }
  }

  // word_length for a line that may be longer than max_token_bytes: such a
  // line is cut where a character starts (every byte is one in Latin-2) and
  // counted, with its place, for the warning at the end.
  // line_index: the line's place in the batch, from 0.
  size_t long_word_length(const char* line, const char* line_end, size_t line_index, job& work,
                          bool latin2) {
    size_t length = size_t(line_end - line);
    if (length > 0 && line_end[-1] == '\r') --length;
    if (length <= max_token_bytes) return length;
    if (work.cut_lines++ == 0) work.first_cut = line_index + 1;
    return latin2 ? max_token_bytes : cut_at_character(line, length, max_token_bytes);
  }

  // The answer to one word (followed by its NUL) in format F.
  template <answer_format F>
  VORLA_INLINE void answer_word(const char* query, size_t length, bool queryable, word_answer& answer,
                                job& work) {
    answer.word = std::string_view(query, length);
    if (queryable) {
      look_up_as<F>(query, answer, work);
    } else {
      answer.string_count = answer.record_count = 0;
      if (!is_utf8(answer.word)) {
        ++work.invalid_lines;
        answer.word = cleaned(answer.word);
      }
    }
    if (answer.string_count == 0 && answer.record_count == 0) note_miss(answer.word, work);
    vorla_format::fast::put_answer<F>(work.text, answer);
    // The stream keeps the input's lines: one word a line.
    if (F == answer_format::apertium) work.text.push_back('\n');
  }

  // A line that found nothing: counted when it holds a space, for the hint
  // that --text reads running text.
  static void note_miss(std::string_view word, job& work) {
    if (word.find(' ') != std::string_view::npos) ++work.spaced_misses;
  }

  // -e latin2 input that is valid UTF-8 with letters beyond ASCII is most
  // likely UTF-8 read with the wrong encoding: counted, for one warning.
  static void note_latin2_line(std::string_view line, job& work) {
    bool beyond_ascii = false;
    for (unsigned char b : line) beyond_ascii = beyond_ascii || b >= 0x80;
    if (beyond_ascii && is_utf8(line)) ++work.utf8_lines;
  }

  // Latin-2 words: each converted to UTF-8 first.
  void analyse_words_converted(job& work) {
    const batch& input = work.tokens;
    word_answer answer = blank_answer();
    const auto answer_converted = [&](std::string_view word) {
      note_latin2_line(word, work);
      converted_.clear();
      for (unsigned char b : word) append_utf8_of_latin2(converted_, b);
      answer.word = spared(converted_);
      look_up(converted_.c_str(), is_queryable(d_, answer.word), answer, work);
      if (answer.string_count == 0 && answer.record_count == 0) note_miss(answer.word, work);
      format_word(work.text, how_, answer);
      // The stream keeps the input's lines: one word a line.
      if (how_ == answer_format::apertium) work.text.push_back('\n');
    };
    if (!input.tokens.empty()) {
      for (size_t i = 0; i < input.size(); ++i) answer_converted(input.token(i));
      return;
    }
    const char* const data = input.bytes.data();
    const size_t size = input.bytes.size();
    size_t line_index = 0;
    for (const char* line = data; line < data + size; ++line_index) {
      const char* const line_end = static_cast<const char*>(std::memchr(line, '\n', size_t(data + size - line)));
      answer_converted(std::string_view(line, long_word_length(line, line_end, line_index, work, true)));
      line = line_end + 1;
    }
  }

  // Running text: as for words, one loop for each format.
  template <answer_format F>
  void analyse_text_as(job& work) {
    const batch& input = work.tokens;
    const char* data = input.bytes.data();
    const size_t size = input.bytes.size();
    unsigned long long line = input.first_line;
    size_t column = input.first_column;
    for (size_t at = 0; at < size;) {
      const char* found = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
      const size_t end = found ? size_t(found - data) : size;
      analyse_line<F>(std::string_view(data + at, end - at), line, column, work);
      if (!found) break;
      if (F == answer_format::apertium || F == answer_format::cg) format_other(work.text, F, "\n");
      ++line;
      column = 0;
      at = end + 1;
    }
  }

  template <answer_format F>
  void analyse_line(std::string_view line, unsigned long long number, size_t column, job& work) {
    if (latin2_) {
      note_latin2_line(line, work);
      converted_.clear();
      for (unsigned char b : line) append_utf8_of_latin2(converted_, b);
      line = spared(converted_);
    }
    word_answer answer = blank_answer();
    answer.placed = F == answer_format::json;
    answer.line = number;
    // Offsets are those of the input's bytes: in Latin-2 input each
    // character is one byte, so they count characters.
    size_t counted = 0, input_offset = 0;
    auto input_offset_of = [&](size_t at) {
      if (!latin2_) return at;
      for (; counted < at; ++counted)
        if ((static_cast<unsigned char>(line[counted]) & 0xC0) != 0x80) ++input_offset;
      return input_offset;
    };
    bool invalid = false;
    // The text between words matters only to the stream formats.
    const bool keeps_other = F == answer_format::apertium || F == answer_format::cg;
    // The tokens a few dozen at a time: one call for many.
    fsa_token tokens[64];
    for (size_t offset = 0, n; (n = fsa_next_tokens(d_, line.data(), line.size(), offset, tokens, 64)) > 0;
         offset = tokens[n - 1].end) {
      for (size_t k = 0; k < n; ++k) {
        const fsa_token& token = tokens[k];
        const std::string_view piece(line.data() + token.start, token.end - token.start);
        if (token.kind != fsa_token_word) {
          if (keeps_other) format_other(work.text, F, piece);
          continue;
        }
        if (token.flags & fsa_token_not_utf8) invalid = true;
        const bool queryable = !(token.flags & fsa_token_unsearchable);
        if (queryable) {
          // A searchable word is at most about 100 bytes (a character may
          // start at byte 99); the query needs its NUL.
          put_spare(query_, piece);
          query_[piece.size()] = 0;
        }
        answer.word = token.flags & fsa_token_not_utf8 ? cleaned(piece) : piece;
        if (answer.placed) {
          answer.start = column + input_offset_of(token.start);
          answer.end = column + input_offset_of(token.end);
        }
        if (queryable)
          look_up_as<F>(query_, answer, work);
        else
          answer.string_count = answer.record_count = 0;
        vorla_format::fast::put_answer<F>(work.text, answer);
      }
    }
    if (invalid) ++work.invalid_lines;
  }

  // Decision: the output is UTF-8 whatever the input: a byte that is not
  // UTF-8 is echoed as U+FFFD, the replacement character (the line is
  // counted and reported at the end).
  std::string_view cleaned(std::string_view word) {
    cleaned_.clear();
    append_valid_utf8(cleaned_, word);
    return spared(cleaned_);
  }

  // The text of s, with 16 bytes to spare behind it (word_answer): NULs, so
  // a query read from it ends where the text does.
  static std::string_view spared(std::string& s) {
    const size_t size = s.size();
    s.append(spare_bytes, '\0');
    return {s.data(), size};
  }

  // An answer of no analyses, whose strings are to be those of this
  // analyser's buffer (fsa_find writes there).
  word_answer blank_answer() const {
    word_answer answer;
    answer.strings = strings_.data();
    answer.strings_size = strings_size_;
    return answer;
  }

  // look_up for a queryable word, the calls of format F chosen when compiled.
  template <answer_format F>
  VORLA_INLINE void look_up_as(const char* query, word_answer& answer, job& work) {
    look_up_calls(query, needs_strings(F), needs_records(F), answer, work);
  }

  // The lookups of a queryable word: its strings, its records, or both;
  // inlined, so that constant choices leave only the calls they make.
  VORLA_INLINE void look_up_calls(const char* query, bool strings, bool records,
                                  word_answer& answer, job& work) {
    answer.string_count = 0;
    answer.record_count = 0;
    if (strings) {
      // The text format reads only the strings: the call that says whether
      // they were cut. (json's records say it too.)
      int stopped = 0;
      answer.string_count = fsa_find_flagged(d_, query, strings_.data(), flags_, &stopped);
      if (stopped && !records) warn_incomplete(answer.word, stopped, work);
    }
    if (records) {
      int stopped = 0;
      answer.record_count = records_.find(d_, query, flags_, &answer.records, &stopped);
      answer.records_packed = true;
      if (stopped) warn_incomplete(answer.word, stopped, work);
    }
    if (guesser_ && answer.string_count == 0 && answer.record_count == 0) guess(query, answer, work);
  }

  void warn_incomplete(std::string_view word, int stopped, job& work) {
    work.warnings += "vorla: warning: the analyses of '" + std::string(word) + "' are incomplete (" +
                     (stopped & fsa_stopped_full ? "no room for more" : "the lookup reached its limit of arcs") +
                     ")\n";
  }

  // Words that are found are never guessed; the guesses go to every format
  // as records (how "guess", with a score).
  void guess(const char* query, word_answer& answer, job& work) {
    int stopped = 0;
    const int n = fsa_guess(guesser_, query, max_guesses_, guesses_.data(), guesses_size_,
                            &answer.records, &stopped);
    if (stopped & fsa_stopped_arcs)
      work.warnings += "vorla: warning: the guesses for '" + std::string(answer.word) +
                       "' are incomplete (the guess reached its limit of arcs)\n";
    answer.record_count = n > 0 ? n : 0;
    answer.records_packed = false;
  }

  void look_up(const char* query, bool queryable, word_answer& answer, job& work) {
    answer.string_count = answer.record_count = 0;
    if (queryable) look_up_calls(query, strings_size_ != 0, wants_records_, answer, work);
  }

  fsa* d_;
  const char flags_;
  const answer_format how_;
  const bool text_mode_;
  const bool latin2_;
  const bool utf8_letters_;  // the dictionary's letters are UTF-8 (is_queryable_utf8)
  const size_t strings_size_;
  const bool wants_records_;
  std::vector<char> strings_;
  records_space records_;
  const fsa* guesser_;
  const int max_guesses_;
  const size_t guesses_size_;
  std::vector<char> guesses_;
  std::string converted_;
  std::string cleaned_;
  char query_[max_query_bytes + 8 + spare_bytes];  // put_spare writes up to 16 bytes past
};

// Analyses batches and writes them in input order, through the -j pipeline
// (job_pool.h): the caller fills the batch that next() gives and hands it
// back with submit(); finish() waits until everything is written and
// rethrows the first error of any thread. Each pool thread has its own
// analyser (its results buffers), so the output is the same for any
// number of threads.
class lookup_engine {
 public:
  lookup_engine(fsa* d, const lookup_settings& settings, output& out)
      : d_(d), settings_(settings), out_(out),
        pool_(settings.jobs, [this](job& work, unsigned k) { analyser_for(k).analyse(work); },
              [this](job& work) { write(work); }) {}
  lookup_engine(const lookup_engine&) = delete;
  lookup_engine& operator=(const lookup_engine&) = delete;

  // The batch to fill next, empty; nullptr once a thread has failed (then
  // finish() tells why).
  batch* next() {
    job* work = pool_.next();
    if (!work) return nullptr;
    filling_ = work;
    work->tokens.clear();
    return &work->tokens;
  }

  void submit(bool flush_after) {
    filling_->flush_after = flush_after;
    pool_.submit();
  }

  // Waits for every batch to be written; returns what the lines' counts
  // say for the notes at the end.
  line_counts finish() {
    pool_.finish();
    out_.flush();
    return counts_;
  }

 private:
  // One analyser for each worker, made before the pool starts them: a
  // worker runs one batch at a time, so its analyser needs no lock.
  static std::vector<std::unique_ptr<analyser>> analysers_of(fsa* d, const lookup_settings& settings) {
    std::vector<std::unique_ptr<analyser>> out;
    for (unsigned k = 0; k < std::max(settings.jobs, 1u); ++k) out.emplace_back(new analyser(d, settings));
    return out;
  }
  analyser& analyser_for(unsigned k) { return *analysers_[k]; }

  VORLA_PHASE void write(job& work) {
    out_.write(work.text.data(), work.text.size());
    counts_.invalid += work.invalid_lines;
    counts_.spaced_misses += work.spaced_misses;
    counts_.utf8 += work.utf8_lines;
    if (work.cut_lines > 0 && counts_.cut == 0) counts_.first_cut = work.tokens.first_line + work.first_cut - 1;
    counts_.cut += work.cut_lines;
    if (!work.warnings.empty()) {
      // Decision: a warning follows the answers before it on standard
      // output, so that both streams read in order on one terminal.
      out_.flush();
      write_all(2, work.warnings.data(), work.warnings.size());
    }
    if (work.flush_after) out_.flush();
  }

  fsa* d_;
  const lookup_settings settings_;
  output& out_;
  line_counts counts_;  // written by the writer only
  std::vector<std::unique_ptr<analyser>> analysers_ = analysers_of(d_, settings_);
  job* filling_ = nullptr;  // the batch next() gave
  job_pool<job> pool_;      // last: its threads stop before the members they use go
};

unsigned parse_jobs(const std::string& value) {
  unsigned long long jobs = 0;
  if (!parse_decimal(value, 256, jobs) || jobs < 1)
    throw usage_error("-j wants a number of threads from 1 to 256, not '" + value + "'");
  return unsigned(jobs);
}

}  // namespace

int run_lookup(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, command_named("lookup"));
  lookup_settings settings;
  std::string dictionary_option, guesser_path;
  std::vector<std::string> inputs;
  bool check = true;
  bool apertium_input = false, null_flush = false, dictionary_case = false, format_given = false;
  for (const parsed_option& option : parsed.options) {
    if (option.name == "dictionary") {
      if (option.value.empty()) throw usage_error("-d wants a dictionary file");
      dictionary_option = option.value;
    } else if (option.name == "mode") {
      settings.flags = parse_mode(option.value);
    } else if (option.name == "format") {
      if (!parse_answer_format(option.value, settings.how))
        throw usage_error("unknown format '" + option.value + "' (" + answer_format_names() + ")");
      format_given = true;
    } else if (option.name == "jobs") {
      settings.jobs = parse_jobs(option.value);
    } else if (option.name == "encoding") {
      if (option.value == "utf-8" || option.value == "utf8" || option.value == "UTF-8")
        settings.input_encoding = encoding::utf8;
      else if (option.value == "latin2" || option.value == "iso-8859-2" || option.value == "ISO-8859-2")
        settings.input_encoding = encoding::latin2;
      else
        throw usage_error("unknown encoding '" + option.value + "' (utf-8, latin2)");
    } else if (option.name == "input") {
      if (option.value.empty()) throw usage_error("-i wants a file");
      inputs.push_back(option.value);
    } else if (option.name == "text") {
      settings.text_mode = true;
    } else if (option.name == "input-format") {
      if (option.value == "apertium") apertium_input = true;
      else if (option.value == "text") apertium_input = false;
      else throw usage_error("unknown input format '" + option.value + "' (text, apertium)");
    } else if (option.name == "null-flush") {
      null_flush = true;
    } else if (option.name == "dictionary-case") {
      dictionary_case = true;
    } else if (option.name == "no-check") {
      check = false;
    } else if (option.name == "guesser") {
      if (option.value.empty()) throw usage_error("--guesser wants a guesser file");
      guesser_path = option.value;
    } else if (option.name == "guesses") {
      unsigned long long n = 0;
      if (!parse_decimal(option.value, 1000, n) || n < 1)
        throw usage_error("--guesses wants a number from 1 to 1000, not '" + option.value + "'");
      settings.max_guesses = int(n);
    }
  }
  if (!inputs.empty() && !parsed.operands.empty())
    throw usage_error("words on the command line and -i files do not go together");
  if (!apertium_input && (null_flush || dictionary_case))
    throw usage_error(std::string(null_flush ? "-z" : "--dictionary-case") + " goes with --input-format apertium");
  if (apertium_input) {
    if (format_given && settings.how != answer_format::apertium && settings.how != answer_format::cg)
      throw usage_error("--input-format apertium answers in the apertium and cg formats only");
    if (!parsed.operands.empty()) throw usage_error("--input-format apertium reads standard input or -i files");
    if (settings.text_mode || settings.jobs > 1 || !guesser_path.empty() ||
        settings.input_encoding != encoding::utf8 || settings.flags != 0)
      throw usage_error("--input-format apertium goes without --text, -j, --guesser, -e and -m");
  }

  const std::string dictionary_path = resolve_dictionary(dictionary_option);
  dictionary dict(dictionary_path, check ? checked : unchecked);
  const char* dictionary_kind = fsa_metadata_value(dict.handle, "kind");
  if (dictionary_kind && std::strcmp(dictionary_kind, "guesser") == 0)
    throw tool_error(dictionary_path + " is a guesser, not an analysing dictionary (lookup -d; give it with --guesser)");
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
    // A file without metadata cannot tell, and is taken as it is.
    const char* kind = fsa_metadata_value(guesser->handle, "kind");
    if (kind && std::strcmp(kind, "guesser") != 0)
      throw tool_error(guesser_path + " is " + (std::strcmp(kind, "analyser") == 0 ? "an " : "a ") + kind +
                       ", not a guesser (lookup --guesser; build one with 'vorla build --guesser')");
    settings.guesser = guesser->handle;
  }
  output out(1);
  if (apertium_input) {
    input_files stream(inputs);
    run_apertium_stream(dict.handle, stream, null_flush, dictionary_case, format_given && settings.how == answer_format::cg, out);
    return exit_ok;
  }
  std::unique_ptr<input_files> files;
  if (parsed.operands.empty()) files.reset(new input_files(inputs));
  lookup_engine lookups(dict.handle, settings, out);
  const batch_limits& limits = settings.jobs > 1 ? pool_batches : one_thread_batches;

  if (!parsed.operands.empty()) {
    // Words from the command line; with --text each is a line of running
    // text. A word is never cut between batches: the next batch starts
    // after it.
    batch* tokens = lookups.next();
    unsigned long long line = 1;
    for (const std::string& word : parsed.operands) {
      if (!tokens) break;
      if (settings.text_mode) {
        if (tokens->bytes.size() == 0) tokens->first_line = line;
        tokens->bytes.append(word);
        tokens->bytes.push_back('\n');
        line += 1 + std::count(word.begin(), word.end(), '\n');
      } else {
        tokens->add(std::string_view(word.data(), cut_at_character(word.data(), word.size(), max_token_bytes)));
      }
      if (tokens->full(limits.tokens, limits.words) || tokens->bytes.size() >= limits.text) {
        lookups.submit(false);
        tokens = lookups.next();
      }
    }
    if (tokens && !tokens->empty()) lookups.submit(false);
  } else {
    input_reader input(*files, settings.text_mode, limits);
    bool waiting = false;
    for (batch* tokens; (tokens = lookups.next()) && input.fill(*tokens, waiting);)
      lookups.submit(waiting);
  }
  const line_counts counts = lookups.finish();
  if (counts.cut > 0) {
    // One line at the end, as for invalid lines, naming the first.
    const std::string message =
        "vorla: warning: " + count_of(counts.cut, "line was", "lines were") + " longer than " +
        std::to_string(max_token_bytes) + " bytes and cut there, between characters (" +
        (counts.cut > 1 ? "the first: line " : "line ") + std::to_string(counts.first_cut) +
        "); a word that long has no analyses\n";
    write_all(2, message.data(), message.size());
  }
  if (counts.invalid > 0) {
    // Decision: words holding bytes that are not UTF-8 get no analyses, and
    // one line at the end says so and names the likely cause.
    const std::string message = "vorla: " + count_of(counts.invalid, "line was", "lines were") +
                                " not valid UTF-8 (words holding such bytes have no analyses); for "
                                "ISO-8859-2 input use -e latin2\n";
    write_all(2, message.data(), message.size());
  }
  if (counts.utf8 > 0) {
    // Decision: the reverse mistake, UTF-8 read as ISO-8859-2, gives no
    // error (every byte is a Latin-2 character) but wrong letters; one line
    // at the end names it.
    const std::string message = "vorla: " + count_of(counts.utf8, "line read", "lines read") +
                                " with -e latin2 " + (counts.utf8 == 1 ? "is" : "are") +
                                " valid UTF-8 with letters beyond ASCII (read as ISO-8859-2 they "
                                "are other letters); for UTF-8 input leave out -e latin2\n";
    write_all(2, message.data(), message.size());
  }
  if (counts.spaced_misses > 0) {
    const std::string message = "vorla: hint: " + count_of(counts.spaced_misses, "line", "lines") +
                                " holding spaces found nothing: each line is looked up as one "
                                "word; --text reads running text\n";
    write_all(2, message.data(), message.size());
  }
  return exit_ok;
}

}  // namespace vorla_cli
