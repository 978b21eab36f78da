// build.cpp: word lists -> sorted entries -> automaton -> dictionary bytes.
//
// The steps, in this order:
//  1. Read the prefixes, the stems, then the main inputs, in blocks of
//     lines that worker threads parse; each line becomes one stored entry
//     (wordlist.cpp) with its result sizes behind it, and the blocks' entries
//     go, in input order, to a bounded-memory sorter.
//  2. Check that every stem entry still fits behind the longest prefix.
//  3. Drain the sorter in byte order (with keep_order: forms in byte order,
//     each form's entries in the order of their lines, as far as a trie
//     holds it): repeated entries are merged, the rest
//     go into the automaton one by one, and each form gives a record of its
//     entries' result sizes keyed by its fully folded form to a second sorter.
//  4. Drain that one grouped by key, for the size of the result area.
//  5. Lay the automaton out and put the header in front.
//  6. Append the metadata block.
#include <vorla.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <exception>
#include <memory>
#include <set>
#include <thread>
#include <sstream>

#include "automaton.h"
#include "encode.h"
#include "generator.h"
#include "latin2.h"
#include "sort.h"
#include "unicode.h"
#include "vorla_compiler.h"
#include "wordlist.h"
#include "writer.h"

namespace vorla_build {
namespace {

// What one stored entry can add to a result list. Result strings are UTF-8
// with their NUL; a lookup ends its list with one more NUL.
//
// How the header's max_results_size is computed (an upper bound on what any
// one lookup with flags 0..4 writes into the result area):
//  - Outside the prefix route, every lookup reaches only entries whose form
//    folds (lower case, accents removed) to the folded query: flag 4 finds
//    one form, flags 0 and 1 up to three case variants of the query, each
//    searched once, and flags 2 and 3 one folded search. So no lookup gets
//    more than the results of one folded group. main bound = the largest
//    group's sum of result sizes.
//  - The prefix route runs only when that found nothing. For a split of the
//    query into a prefix of k letters and a stem, it reports every stored
//    prefix of the prefix's folded group combined with every stem entry of
//    the stem's folded group. A combined result is at most the prefix's
//    UTF-8 bytes plus the stem entry's own result, plus two bytes for each
//    letter the type removes from the front (the removal then eats into the
//    prefix, or keeps stem letters that the stem alone drops). With, over
//    the groups, P_k prefixes of k letters and U_k their bytes, E stem
//    entries and X their result sizes:
//      prefix bound = sum over k of (U_k * E + P_k * X)
//    taking the largest group for each factor.
//  - max_results_size = max(main bound, prefix bound) + 1.
// Decision: queries holding ':' run into stored annotations; in types 3 and 131 they
// select a subset of one form's results (without the label), in the others
// what they reach lies outside the layouts and the bound does not cover it.
struct size_record {
  bool complete_prefix = false;
  uint32_t result = 0;  // bytes this entry adds to a lookup of its own form
  uint32_t aux = 0;     // stems: result behind a prefix; prefixes: UTF-8 bytes
};

// A sort record: the entry, then NUL, the prefix flag and the two sizes (4
// bytes each, big-endian). Entries hold no NUL, so the records sort as their
// entries do, and equal entries have equal records.
constexpr size_t suffix_bytes = 10;

void append_suffix(std::string& out, const size_record& r) {
  out += '\0';
  out += r.complete_prefix ? '\1' : '\0';
  for (uint32_t v : {r.result, r.aux})
    for (int i = 3; i >= 0; --i) out += static_cast<char>(v >> (8 * i));
}

size_record suffix_of(std::string_view record) {
  size_t n = record.size() - suffix_bytes;
  auto get = [&record](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(record[at + i]);
    return v;
  };
  size_record r;
  r.complete_prefix = record[n + 1] != 0;
  r.result = get(n + 2);
  r.aux = get(n + 6);
  return r;
}

// With keep_order, a sort record carries its line's number (8 bytes,
// big-endian) right behind the entry's form and ':' (behind the form and a
// NUL when the entry has no ':'): forms hold neither byte, so records sort
// by form as their entries do, and the records of one form by line.
constexpr size_t line_number_bytes = 8;

std::string numbered_record(std::string_view record, uint64_t line) {
  std::string_view entry = record.substr(0, record.size() - suffix_bytes);
  size_t colon = entry.find(':');
  std::string out;
  out.reserve(record.size() + line_number_bytes + 1);
  if (colon == std::string_view::npos) {
    out.append(entry);
    out += '\0';
  } else {
    out.append(entry.substr(0, colon + 1));
  }
  for (int i = 7; i >= 0; --i) out += static_cast<char>(line >> (8 * i));
  if (colon != std::string_view::npos) out.append(entry.substr(colon + 1));
  out.append(record.substr(record.size() - suffix_bytes));
  return out;
}

// The length of a numbered record's form with its ':' (or its NUL).
size_t numbered_head(std::string_view numbered) {
  return numbered.find_first_of(std::string_view(":\0", 2)) + 1;
}

// The plain record (entry and suffix) of a numbered one.
std::string unnumbered_record(std::string_view numbered) {
  const size_t head = numbered_head(numbered);
  std::string out(numbered.substr(0, numbered[head - 1] == ':' ? head : head - 1));
  out.append(numbered.substr(head + line_number_bytes));
  return out;
}

// The order in which one form's records (given in line order) go into the
// automaton: the order of a trie whose arcs each node holds in the order
// of their first record. An entry ending at a node comes before the longer
// ones through it (they share that node's final arc); equal entries end up
// side by side, where the duplicate count finds them.
void first_appearance_order(const std::vector<std::string>& records, std::vector<size_t> group,
                            size_t depth, std::vector<size_t>& out) {
  auto length = [&](size_t i) { return records[i].size() - suffix_bytes; };
  auto letter_of = [&](size_t i) { return static_cast<unsigned char>(records[i][depth]); };
  // Along a path without a branch the group stays whole.
  for (;; ++depth) {
    size_t kept = 0;
    for (size_t i : group) {
      if (length(i) == depth) out.push_back(i);
      else group[kept++] = i;
    }
    group.resize(kept);
    if (group.size() <= 1) {
      out.insert(out.end(), group.begin(), group.end());
      return;
    }
    bool one_letter = true;
    for (size_t i : group) one_letter = one_letter && letter_of(i) == letter_of(group[0]);
    if (!one_letter) break;
  }
  // The letters at depth in the order they first come, and each one's records.
  std::vector<unsigned char> letters;
  std::vector<std::vector<size_t>> below;
  for (size_t i : group) {
    size_t k = 0;
    while (k < letters.size() && letters[k] != letter_of(i)) ++k;
    if (k == letters.size()) letters.push_back(letter_of(i)), below.emplace_back();
    below[k].push_back(i);
  }
  for (std::vector<size_t>& next : below) first_appearance_order(records, std::move(next), depth + 1, out);
}

// The sums of one stored form's entries, and as the second sorter's record:
// the folded form, NUL, then the five sums as variable-length numbers.
struct form_sizes {
  uint64_t result = 0, count = 0, aux = 0, prefixes = 0, prefix_bytes = 0;
  void add(const size_record& r) {
    result += r.result;
    ++count;
    aux += r.aux;
    if (r.complete_prefix) ++prefixes, prefix_bytes += r.aux;
  }
};

void put_varint(std::string& out, uint64_t v) {
  while (v >= 0x80) out += static_cast<char>(0x80 | (v & 0x7F)), v >>= 7;
  out += static_cast<char>(v);
}

uint64_t get_varint(std::string_view s, size_t& at) {
  uint64_t v = 0;
  for (int shift = 0; at < s.size(); shift += 7) {
    unsigned char b = static_cast<unsigned char>(s[at++]);
    v |= uint64_t(b & 0x7F) << shift;
    if (b < 0x80) break;
  }
  return v;
}

std::string encode_form_sizes(std::string_view form, const form_sizes& f,
                              letter_encoding encoding) {
  std::string s;
  s.reserve(form.size() + 12);
  // Decision: UTF-8 forms are folded character by character to the small
  // letter of their base letter, by the library's own Unicode tables, so
  // that one group holds every form a lookup reaches through its case
  // retries (and what an accent-blind search of composed letters would
  // reach). Bytes that are no character stay as they are.
  if (encoding == letter_encoding::utf8) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(form.data());
    for (size_t at = 0; at < form.size();) {
      unsigned code;
      const size_t width = utf8_decode(bytes + at, &code);
      if (width == 0 || at + width > form.size()) {
        s += form[at++];
        continue;
      }
      unsigned char folded[4];
      const size_t folded_width = utf8_encode(unicode_lower(unicode_base(unicode_lower(code))), folded);
      s.append(reinterpret_cast<const char*>(folded), folded_width);
      at += width;
    }
  } else
    for (char c : form) s += static_cast<char>(fold_fully(static_cast<unsigned char>(c)));
  s += '\0';  // forms hold no NUL, so records of one key sort together
  for (uint64_t v : {f.result, f.count, f.aux, f.prefixes, f.prefix_bytes}) put_varint(s, v);
  return s;
}

uint32_t clamp32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

// The bytes a lookup writes for this candidate: its decoding, or, where the
// decoding is not defined (raw '!' entries), two bytes a letter.
uint64_t result_size(const options& opt, std::string_view candidate, size_t word_length) {
  std::string out;
  if (decode_entry(opt.type, candidate, word_length, out, opt.encoding)) return out.size() + 1;
  return 2 * candidate.size() + 1;
}

// The UTF-8 of stored letters.
std::string letters_to_utf8(const options& opt, std::string_view letters) {
  return opt.encoding == letter_encoding::utf8 ? std::string(letters) : latin2_to_utf8(letters);
}

size_record record_of(const options& opt, std::string_view entry) {
  const int type = opt.type;
  size_record r;
  size_t form_end = entry.find(':');
  std::string_view form = entry.substr(0, form_end);
  // An entry whose ':' ends the path is never reported.
  if (form_end != std::string_view::npos && form_end + 1 < entry.size())
    r.result = clamp32(result_size(opt, entry, form_end));
  if (!entry.empty() && entry[0] == '^' && form_end != std::string_view::npos) {
    std::string_view stem_entry = entry.substr(1);
    r.aux = clamp32(result_size(opt, stem_entry, form_end - 1) +
                    2 * front_removed(type, entry.substr(form_end + 1)));
  }
  if (!entry.empty() && entry[0] == '!' && form_end != std::string_view::npos) {
    r.complete_prefix = true;
    r.aux = clamp32(letters_to_utf8(opt, form.substr(1)).size());
  }
  return r;
}

// Lines of input bytes per block that one worker parses.
constexpr size_t block_bytes = size_t(1) << 20;

// Whether a line's lemma and its tags hold ':'.
struct colon_flags {
  bool lemma = false, tags = false;
};

// One parsed block: the sort records of its lines in input order, what the
// in-order checks need of each, and the error that stopped it, if any.
struct parsed_block {
  struct line {
    entry_kind kind;
    colon_flags colons;
    uint32_t word_length;
    uint32_t record_bytes;
    uint64_t number;
  };
  std::vector<line> lines;
  std::string records;
  std::exception_ptr error;
};

unsigned thread_count(unsigned asked) {
  if (asked) return asked;
  unsigned cores = std::thread::hardware_concurrency();
  return cores ? cores : 1;
}

// Which Latin-2 letters the library's tokenizer takes as the start of a word
// and inside one, asked of the tokenizer itself so the two cannot differ.
struct word_letters {
  bool starts[256] = {};
  bool within[256] = {};
  word_letters() {
    for (int b = 1; b < 256; ++b) {
      const std::string letter = latin2_to_utf8(std::string(1, static_cast<char>(b)));
      const std::string pair = "a" + letter;
      fsa_token t;
      starts[b] = fsa_next_token(nullptr, letter.data(), letter.size(), 0, &t) == fsa_token_word &&
                  t.end == letter.size();
      within[b] = fsa_next_token(nullptr, pair.data(), pair.size(), 0, &t) == fsa_token_word &&
                  t.end == pair.size();
    }
  }
};

class pipeline {
 public:
  pipeline(const options& opt, const progress_fn& progress)
      : opt_(opt),
        progress_(progress),
        threads_(thread_count(opt.threads)),
        entries_(opt.sort_memory, opt.temp_dir, threads_) {
    if (opt.kind != "analyser" && opt.kind != "generator" && opt.kind != "guesser")
      throw build_error("", 0, "unknown dictionary kind \"" + opt.kind +
                                   "\" (known: analyser, generator, guesser)");
    check_user_metadata(opt.metadata);
    try {
      if (!opt.word_characters.empty()) check_metadata_pair("word-characters", opt.word_characters);
      if (!opt.unstorable_entries.empty()) check_metadata_pair("unstorable-entries", opt.unstorable_entries);
      if (!opt.patterns.empty()) check_metadata_pair("patterns", opt.patterns);
    } catch (const std::runtime_error& e) {
      throw build_error("", 0, e.what());
    }
    if (!is_known_type(opt.type))
      throw build_error("", 0, "unknown dictionary type " + std::to_string(opt.type) +
                                   " (known: 1 to 7 and 129 to 135)");
    if (opt.goto_length < 0 || opt.goto_length > 8)
      throw build_error("", 0, "goto_length must be 0 (choose) or 1 to 8, not " +
                                   std::to_string(opt.goto_length));
  }

  // Reads one input of the given kind (stems: word lists stored under '^';
  // words: the main inputs, word lists or raw entries).
  void read(entry_kind kind, const std::string& name, std::istream& in);

  // Steps 2 to 5; returns header and image.
  std::string finish(summary& sum);

 private:
  parsed_line parse(entry_kind kind, std::string_view line, const line_source& src) const {
    switch (kind) {
      case entry_kind::prefix: return parse_prefix_line(opt_, line, src);
      case entry_kind::stem: return parse_word_line(opt_, line, entry_kind::stem, src);
      default: return parse_main_line(opt_, line, src);
    }
  }
  void parse_block(entry_kind kind, const std::string& name, const line_block& block,
                   parsed_block& out) const;
  void take(const std::string& name, const parsed_block& block);

  void add(entry_kind kind, size_t word_length, std::string_view entry, std::string_view record,
           colon_flags colons, const line_source& src) {
    ++lines_;
    if (progress_ && lines_ % 65536 == 0) progress_(phase::reading, lines_);
    if (kind == entry_kind::prefix) longest_prefix_ = std::max(longest_prefix_, word_length);
    lemma_colon_ = lemma_colon_ || colons.lemma;
    tags_colon_ = tags_colon_ || colons.tags;
    if (kind != entry_kind::prefix && !one_word(entry.substr(kind == entry_kind::word ? 0 : 1, word_length)))
      ++multiword_forms_;
    if (kind == entry_kind::word && !opt_.word_characters.empty()) note_special_form(entry.substr(0, word_length));
    if (opt_.type == 1) check_digit_pair(kind, entry.substr(1, word_length), src);
    if (kind == entry_kind::stem && entry.size() - 1 > longest_stem_) {
      longest_stem_ = entry.size() - 1;
      longest_stem_file_ = src.name();
      longest_stem_line_ = src.number();
    }
    if (opt_.keep_order)
      entries_.add(numbered_record(record, lines_));
    else
      entries_.add(record);
  }

  // Decision: a type 1 dictionary answers a query of digits alone by the
  // digit rule, without the automaton (as the word list's "all digits" rule
  // says), so a prefix of digits in front of a stem of digits or the empty
  // stem makes a word that no lookup reaches. The first such pair is refused,
  // at the line read second. Digit prefixes in front of other stems, and
  // digit stems behind other prefixes, are found as usual.
  struct digit_part {
    bool seen = false;
    std::string text, file;
    uint64_t line = 0;
  };
  void check_digit_pair(entry_kind kind, std::string_view part_view, const line_source& src) {
    if (kind == entry_kind::word) return;
    std::string part(part_view);
    if (part.find_first_not_of("0123456789") != std::string::npos) return;
    const bool is_prefix = kind == entry_kind::prefix;
    digit_part& mine = is_prefix ? digit_prefix_ : digit_stem_;
    const digit_part& other = is_prefix ? digit_stem_ : digit_prefix_;
    if (!mine.seen) mine = {true, part, src.name(), src.number()};
    if (!other.seen) return;
    auto shown = [](const char* kind, const std::string& text) {
      return text.empty() ? std::string("the empty ") + kind
                          : std::string("the ") + kind + " \"" + text + "\"";
    };
    const std::string word = is_prefix ? part + other.text : other.text + part;
    src.fail(shown(is_prefix ? "prefix" : "stem", part) + " and " +
             shown(is_prefix ? "stem" : "prefix", other.text) + " (" + other.file + ":" +
             std::to_string(other.line) + ") make \"" + word +
             "\", all digits, which a type 1 dictionary answers without looking it up");
  }

  options opt_;
  progress_fn progress_;
  unsigned threads_;
  record_sorter entries_;
  uint64_t file_entries_ = 0;  // lines of the input being read that made entries
  digit_part digit_prefix_, digit_stem_;
  uint64_t lines_ = 0;
  bool lemma_colon_ = false, tags_colon_ = false;
  // Stored forms that running text does not cut as one word (a space, an
  // apostrophe, a period inside): only they need the tokenizer's longest
  // match, so the count goes into the metadata block.
  uint64_t multiword_forms_ = 0;
  word_letters letters_;
  bool one_word(std::string_view form) const {
    if (opt_.encoding == letter_encoding::utf8) {
      fsa_token t;
      return fsa_next_token(nullptr, form.data(), form.size(), 0, &t) == fsa_token_word &&
             t.end == form.size();
    }
    if (form.empty() || !letters_.starts[static_cast<unsigned char>(form[0])]) return false;
    for (char c : form.substr(1))
      if (!letters_.within[static_cast<unsigned char>(c)]) return false;
    return true;
  }
  // The forms the apertium stream's tokenizer must know beforehand: those
  // holding a character that is neither a letter or digit nor one of the
  // word characters ("w celu", "p.", ","), UTF-8, as the stream reads them.
  void note_special_form(std::string_view stored) {
    if (stored.empty() || special_forms_bytes_ > max_special_forms_bytes) return;
    const std::string form =
        opt_.encoding == letter_encoding::utf8 ? std::string(stored) : latin2_to_utf8(stored);
    if (!has_other_character(form) || !special_forms_.insert(form).second) return;
    special_forms_bytes_ += form.size() + 1;
  }
  bool has_other_character(const std::string& form) {
    if (word_character_set_.empty()) {
      for (size_t at = 0; at < opt_.word_characters.size();) {
        const size_t n = std::max<size_t>(1, utf8_length(opt_.word_characters, at));
        word_character_set_.insert(opt_.word_characters.substr(at, n));
        at += n;
      }
    }
    for (size_t at = 0; at < form.size();) {
      const unsigned char b = static_cast<unsigned char>(form[at]);
      const size_t n = std::max<size_t>(1, utf8_length(form, at));
      const std::string c = form.substr(at, n);
      at += n;
      if (word_character_set_.count(c)) continue;
      if (b < 0x80) {
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) continue;
        return true;
      }
      fsa_token t;
      if (fsa_next_token(nullptr, c.data(), c.size(), 0, &t) != fsa_token_word) return true;
    }
    return false;
  }
  static size_t utf8_length(const std::string& s, size_t at) {
    const unsigned char b = static_cast<unsigned char>(s[at]);
    size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    return std::min(n, s.size() - at);
  }
  // Past a whole metadata block the forms are no longer gathered: the list
  // could not be written.
  static const size_t max_special_forms_bytes = vorla_max_metadata_bytes;
  std::set<std::string> special_forms_, word_character_set_;
  size_t special_forms_bytes_ = 0;
  size_t longest_prefix_ = 0;
  size_t longest_stem_ = 0;  // letters of the longest stem entry, without '^'
  std::string longest_stem_file_;
  uint64_t longest_stem_line_ = 0;
  std::vector<std::string> warnings_;
};

void pipeline::parse_block(entry_kind kind, const std::string& name, const line_block& block,
                           parsed_block& out) const {
  out.lines.clear();
  out.records.clear();
  out.error = nullptr;
  line_source src(name, block.first_line);
  std::string_view text(block.text);
  try {
    for (size_t at = 0; at < text.size(); src.set_number(src.number() + 1)) {
      size_t nl = text.find('\n', at);
      std::string_view line = text.substr(at, nl == std::string_view::npos ? nl : nl - at);
      at = nl == std::string_view::npos ? text.size() : nl + 1;
      if (!clean_line(line, src)) continue;
      parsed_line p = parse(kind, line, src);
      size_t before = out.records.size();
      out.records += p.entry;
      append_suffix(out.records, record_of(opt_, p.entry));
      out.lines.push_back({p.kind, {p.lemma_colon, p.tags_colon}, static_cast<uint32_t>(p.word_length),
                           static_cast<uint32_t>(out.records.size() - before), src.number()});
    }
  } catch (...) {
    out.error = std::current_exception();
  }
}

// The entries of one parsed block, in input order, then its error.
void pipeline::take(const std::string& name, const parsed_block& block) {
  line_source src(name, 0);
  size_t at = 0;
  for (const parsed_block::line& l : block.lines) {
    std::string_view record(block.records.data() + at, l.record_bytes);
    at += l.record_bytes;
    src.set_number(l.number);
    add(l.kind, l.word_length, record.substr(0, record.size() - suffix_bytes), record, l.colons, src);
    ++file_entries_;
  }
  if (block.error) std::rethrow_exception(block.error);
}

void pipeline::read(entry_kind kind, const std::string& name, std::istream& in) {
  block_reader reader(in, block_bytes);
  file_entries_ = 0;
  // Windows of one block a thread: the workers parse window k + 1 while
  // this thread hands window k to the sorter, so the entries reach the
  // sorter (and the errors the caller) in input order.
  const size_t window = threads_;
  std::vector<line_block> blocks(window);
  std::vector<parsed_block> current(window), next(window);
  auto read_window = [&]() {
    size_t n = 0;
    while (n < window && reader.next(blocks[n])) ++n;
    return n;
  };
  auto parse_window = [&](size_t n, std::vector<parsed_block>& out) {
    if (n <= 1) {
      for (size_t i = 0; i < n; ++i) parse_block(kind, name, blocks[i], out[i]);
      return std::vector<std::thread>();
    }
    std::vector<std::thread> workers;
    for (size_t i = 0; i < n; ++i)
      workers.emplace_back([&, i] { parse_block(kind, name, blocks[i], out[i]); });
    return workers;
  };
  struct joiner {
    std::vector<std::thread> t;
    ~joiner() {
      for (std::thread& x : t) x.join();
    }
  };
  size_t have = read_window();
  { joiner j{parse_window(have, current)}; }
  while (have > 0) {
    // The blocks are free again once parsed: read and parse the next window.
    size_t coming = read_window();
    joiner j{parse_window(coming, next)};
    for (size_t i = 0; i < have; ++i) take(name, current[i]);
    for (std::thread& x : j.t) x.join();
    j.t.clear();
    current.swap(next);
    have = coming;
  }
  if (file_entries_ == 0) warnings_.push_back(name + ": no entries (the input is empty or blank)");
}

std::string pipeline::finish(summary& sum) {
  // 2. The prefix route joins a prefix and a whole stem entry in one path.
  bool any_prefix = false, any_stem = longest_stem_line_ != 0;
  if (any_stem && longest_prefix_ + longest_stem_ > max_path_letters)
    throw build_error(longest_stem_file_, longest_stem_line_,
                      "the stem entry is " + std::to_string(longest_stem_) + " " +
                          path_unit(opt_) + " long; behind the longest prefix (" +
                          std::to_string(longest_prefix_) + " " + path_unit(opt_) +
                          ") a lookup would follow " +
                          std::to_string(longest_prefix_ + longest_stem_) + ", more than " +
                          std::to_string(max_path_letters));

  // 3. Sorted entries into the automaton.
  if (progress_) progress_(phase::sorting, entries_.size());
  sum.lines = lines_;
  sum.sort_spills = entries_.spills();
  automaton_builder builder(opt_.keep_order);
  builder.reserve(entries_.size());
  record_sorter sizes(opt_.sort_memory, opt_.temp_dir, threads_);
  std::string previous, form;
  bool have_previous = false;
  uint64_t unique = 0, same_form = 0, most_same_form = 0, form_arcs = 0;
  size_t longest = 0;
  form_sizes form_sum;
  auto store = [&](std::string_view record) {
    std::string_view entry = record.substr(0, record.size() - suffix_bytes);
    if (have_previous && entry == previous) {
      ++sum.duplicates;
      return;
    }
    // Entries of one form are neighbours: they all begin with "form:".
    size_t form_end = entry.find(':');
    bool same = false;
    if (have_previous && form_end != std::string_view::npos) {
      std::string_view form_part = entry.substr(0, form_end + 1);
      same = previous.size() >= form_part.size() && previous.compare(0, form_part.size(), form_part) == 0;
    }
    same_form = same ? same_form + 1 : 1;
    most_same_form = std::max(most_same_form, same_form);
    // The arcs a lookup of the form pays to enumerate its entries: one for
    // each distinct beginning of them, so each entry adds what it does not
    // share with the one before.
    size_t shared = 0;
    if (same)
      while (shared < previous.size() && shared < entry.size() && previous[shared] == entry[shared])
        ++shared;
    form_arcs = same ? form_arcs + (entry.size() - shared) : entry.size();
    if (form_arcs > sum.heaviest_form_arcs) {
      sum.heaviest_form_arcs = form_arcs;
      sum.heaviest_form = letters_to_utf8(opt_, entry.substr(0, form_end));
    }
    builder.add(entry);
    ++unique;
    longest = std::max(longest, entry.size());
    if (entry[0] == '!') ++sum.prefixes, any_prefix = true;
    if (entry[0] == '^') ++sum.stems;
    // The entries of one form are neighbours: their sizes are summed here
    // and go to the second sorter as one record.
    std::string_view this_form = entry.substr(0, form_end);
    if (have_previous && this_form != form) {
      sizes.add(encode_form_sizes(form, form_sum, opt_.encoding));
      form_sum = form_sizes();
    }
    if (!have_previous || this_form != form) form.assign(this_form);
    form_sum.add(suffix_of(record));
    if (progress_ && unique % 65536 == 0) progress_(phase::building, unique);
    previous.assign(entry);
    have_previous = true;
  };
  if (!opt_.keep_order) {
    entries_.drain(store);
  } else {
    // The records of one form come together, in line order: they are
    // stored in the order of their first lines, as far as a trie allows.
    // Decision: only a form's entries keep the list's order, the forms
    // stay in byte order: a lookup reaches one form's entries (or, folding,
    // a few spellings' one after the other), so only their order shows, and
    // the letters of the forms, the bulk of the automaton, stay shared as
    // in any build.
    std::vector<std::string> form_records;
    std::string form_head;
    std::vector<size_t> all, order;
    auto store_form = [&]() {
      all.resize(form_records.size());
      for (size_t i = 0; i < all.size(); ++i) all[i] = i;
      order.clear();
      first_appearance_order(form_records, all, 0, order);
      for (size_t i : order) store(form_records[i]);
      form_records.clear();
    };
    entries_.drain([&](std::string_view numbered) {
      std::string_view head = numbered.substr(0, numbered_head(numbered));
      if (!form_records.empty() && head != form_head) store_form();
      form_head.assign(head);
      form_records.push_back(unnumbered_record(numbered));
    });
    store_form();
  }
  if (have_previous) sizes.add(encode_form_sizes(form, form_sum, opt_.encoding));
  automaton a = builder.finish();
  sum.entries = unique;

  // 4. Result-area bound, by folded groups (see the top of this file).
  uint64_t main_bound = 0, stem_entries = 0, stem_results = 0;
  std::vector<uint64_t> prefix_count(max_path_letters + 1, 0), prefix_bytes(max_path_letters + 1, 0);
  std::string key;
  uint64_t g_result = 0, g_count = 0, g_aux = 0, g_prefixes = 0, g_prefix_bytes = 0;
  bool open = false;
  auto close_group = [&]() {
    if (!open) return;
    main_bound = std::max(main_bound, g_result);
    if (!key.empty() && key[0] == '^') {
      stem_entries = std::max(stem_entries, g_count);
      stem_results = std::max(stem_results, g_aux);
    }
    if (!key.empty() && key[0] == '!' && g_prefixes > 0 && key.size() - 1 <= max_path_letters) {
      size_t k = key.size() - 1;
      prefix_count[k] = std::max(prefix_count[k], g_prefixes);
      prefix_bytes[k] = std::max(prefix_bytes[k], g_prefix_bytes);
    }
  };
  sizes.drain([&](std::string_view s) {
    size_t at = s.find('\0');
    std::string_view this_key = s.substr(0, at);
    if (!open || this_key != key) {
      close_group();
      key.assign(this_key);
      g_result = g_count = g_aux = g_prefixes = g_prefix_bytes = 0;
      open = true;
    }
    ++at;
    g_result += get_varint(s, at);
    g_count += get_varint(s, at);
    g_aux += get_varint(s, at);
    g_prefixes += get_varint(s, at);
    g_prefix_bytes += get_varint(s, at);
  });
  close_group();
  uint64_t prefix_bound = 0;
  if (any_prefix && sum.stems > 0)
    for (size_t k = 0; k <= max_path_letters; ++k)
      prefix_bound += prefix_bytes[k] * stem_entries + prefix_count[k] * stem_results;
  uint64_t area = std::max(main_bound, prefix_bound) + 1;
  // Decision: a dictionary the loader would refuse is not written at all.
  if (area > vorla_max_results_size_cap)
    throw build_error("", 0, "the largest result list of one lookup needs " + std::to_string(area) +
                                 " bytes, more than the loader accepts (" +
                                 std::to_string(vorla_max_results_size_cap) + ")");

  // 5. The header, the layout and the metadata block.
  if (progress_) progress_(phase::writing, unique);
  header_fields h;
  h.type = opt_.type;
  h.goto_length = opt_.goto_length;
  h.kind = opt_.encoding == letter_encoding::utf8 ? vorla_kind_utf8 : vorla_kind_latin2;
  // Decision: max_result is the longest stored path, the '!' or '^' of a
  // branch entry included (what the listing prints as one line), and
  // max_results_count the most entries under one stored "form:".
  h.max_result = static_cast<uint16_t>(longest);
  // Decision: a count past 65535 is written as 65535; no lookup reads it.
  h.max_results_count = static_cast<uint16_t>(std::min<uint64_t>(most_same_form, 65535));
  h.max_results_size = static_cast<uint32_t>(area);
  // Decision: records end a lemma at the tail's first ':' (tags often hold
  // ':'); when lemmas hold ':' and no tags do, the metadata tells the reader
  // to end it at the last one instead. With both, no reader can tell.
  const bool colon_in_lemma = lemma_colon_ && !tags_colon_;
  sum.colon_in_lemma_and_tags = lemma_colon_ && tags_colon_;
  metadata_pairs pairs = {{"kind", opt_.kind},
                          {"entries", std::to_string(unique)},
                          {"created", created_time()},
                          {"builder", VORLA_VERSION}};
  if (opt_.kind == "analyser") pairs.push_back({"multiword-forms", std::to_string(multiword_forms_)});
  if (colon_in_lemma) pairs.push_back({"colon-in-lemma", "1"});
  if (!opt_.word_characters.empty()) pairs.push_back({"word-characters", opt_.word_characters});
  if (!opt_.unstorable_entries.empty()) pairs.push_back({"unstorable-entries", opt_.unstorable_entries});
  if (!opt_.patterns.empty()) pairs.push_back({"patterns", opt_.patterns});
  pairs.insert(pairs.end(), opt_.metadata.begin(), opt_.metadata.end());
  if (opt_.kind == "analyser" && !opt_.word_characters.empty() && special_forms_bytes_ <= max_special_forms_bytes) {
    std::string forms;
    for (const std::string& f : special_forms_) forms.append(f).append(1, '\n');
    // Decision: the list goes in only when the block holds it beside every
    // other pair; else the stream walks the entries, as for a file without
    // it.
    const std::string key = "special-forms";
    if (metadata_block_bytes(pairs) + metadata_pair_bytes(key, forms) <= vorla_max_metadata_bytes)
      pairs.insert(pairs.end() - long(opt_.metadata.size()), {key, forms});
  }
  image_stats st;
  std::string file = dictionary_bytes(a, h, pairs, &st);

  sum.nodes = a.node_count();
  sum.arcs = a.arc_count();
  sum.next_node_arcs = st.next_node_arcs;
  sum.image_bytes = st.image_size;
  sum.goto_length = st.goto_length;
  sum.max_result = h.max_result;
  sum.max_results_count = h.max_results_count;
  sum.max_results_size = h.max_results_size;
  sum.file_bytes = file.size();
  sum.warnings = warnings_;
  return file;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::ifstream open_input(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw build_error(name, 0, std::string("cannot open the file: ") + std::strerror(errno));
  return in;
}

}  // namespace

void parse_metadata_pair(const std::string& text, std::string& key, std::string& value,
                         const std::string& where_file, uint64_t where_line) {
  size_t equals = text.find('=');
  if (equals == std::string::npos)
    throw build_error(where_file, where_line,
                      "metadata wants KEY=VALUE, not \"" + text + "\"");
  key = text.substr(0, equals);
  value = text.substr(equals + 1);
  try {
    check_metadata_pair(key, value);
  } catch (const std::runtime_error& e) {
    throw build_error(where_file, where_line, e.what());
  }
}

std::vector<std::pair<std::string, std::string>> read_metadata_file(const std::string& path) {
  std::ifstream in = open_input(path);
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string text;
  uint64_t number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    std::string key, raw, value;
    parse_metadata_pair(text, key, raw, path, number);
    // Decision: a line cannot hold a line end, so "\n", "\t" and "\\"
    // stand for a line end, a tab and a backslash; any other backslash is
    // itself.
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size() &&
          (raw[i + 1] == 'n' || raw[i + 1] == 't' || raw[i + 1] == '\\')) {
        ++i;
        value += raw[i] == 'n' ? '\n' : raw[i] == 't' ? '\t' : '\\';
      } else {
        value += raw[i];
      }
    }
    pairs.emplace_back(key, value);
  }
  if (in.bad()) throw build_error(path, number, "cannot read the file");
  return pairs;
}

namespace {

// One build with opt, or, for the automatic encoding, a Latin-2 build that
// starts again in UTF-8 at the first letter Latin-2 lacks. Decision: the
// choice costs no pass of its own: a list of Latin-2 letters is read once,
// and a list of another script usually fails on its first lines; only a
// Latin-2 list with a stray letter late in it is read twice.
template <typename Build>
std::string build_choosing(const options& opt, summary& sum, Build build) {
  if (opt.encoding != letter_encoding::automatic) {
    std::string bytes = build(opt, sum);
    sum.encoding = opt.encoding;
    return bytes;
  }
  options chosen = opt;
  chosen.encoding = letter_encoding::latin2;
  try {
    std::string bytes = build(chosen, sum);
    sum.encoding = chosen.encoding;
    return bytes;
  } catch (const not_latin2_error&) {
  }
  chosen.encoding = letter_encoding::utf8;
  sum = summary();
  std::string bytes = build(chosen, sum);
  sum.encoding = chosen.encoding;
  return bytes;
}

}  // namespace

summary build_file(const std::vector<std::string>& inputs, const std::string& prefixes_file,
                   const std::string& stems_file, const options& opt,
                   const std::string& output_path, const progress_fn& progress) {
  auto t0 = std::chrono::steady_clock::now();
  if (is_generator(opt)) check_generator_options(opt, !prefixes_file.empty(), !stems_file.empty());
  std::vector<std::string> all_inputs = inputs;
  all_inputs.push_back(prefixes_file);
  all_inputs.push_back(stems_file);
  refuse_output_among_inputs(output_path, all_inputs);
  // Opened before the work, so that an output that cannot be written is
  // found at once, not after the build.
  atomic_file out(output_path);
  summary sum;
  std::string bytes = build_choosing(opt, sum, [&](const options& o, summary& s) {
    pipeline p(o, progress);
    // Prefixes and stems first: the stem check needs the longest prefix only
    // at the end, but reading them first keeps the files' errors in order.
    if (!prefixes_file.empty()) {
      std::ifstream in = open_input(prefixes_file);
      p.read(entry_kind::prefix, prefixes_file, in);
    }
    if (!stems_file.empty()) {
      std::ifstream in = open_input(stems_file);
      p.read(entry_kind::stem, stems_file, in);
    }
    for (const std::string& name : inputs) {
      std::ifstream in = open_input(name);
      p.read(entry_kind::word, name, in);
    }
    return p.finish(s);
  });
  out.write(bytes);
  out.commit();
  sum.seconds = seconds_since(t0);
  return sum;
}

std::string build_in_memory(const std::string& words, const std::string& prefixes,
                            const std::string& stems, const options& opt, summary* result) {
  auto t0 = std::chrono::steady_clock::now();
  if (is_generator(opt)) check_generator_options(opt, !prefixes.empty(), !stems.empty());
  summary sum;
  std::string bytes = build_choosing(opt, sum, [&](const options& o, summary& s) {
    pipeline p(o, {});
    std::istringstream prefix_in(prefixes), stem_in(stems), word_in(words);
    if (!prefixes.empty()) p.read(entry_kind::prefix, "<prefixes>", prefix_in);
    if (!stems.empty()) p.read(entry_kind::stem, "<stems>", stem_in);
    p.read(entry_kind::word, "<words>", word_in);
    return p.finish(s);
  });
  sum.seconds = seconds_since(t0);
  if (result) *result = sum;
  return bytes;
}

}  // namespace vorla_build
