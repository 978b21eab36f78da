// build.cpp: word lists -> sorted entries -> automaton -> dictionary bytes.
//
// The steps, in this order:
//  1. Read the prefixes, the stems, then the main inputs; each line becomes
//     one stored entry (wordlist.cpp) that goes to a bounded-memory sorter.
//  2. Check that every stem entry still fits behind the longest prefix.
//  3. Drain the sorter in byte order: repeated entries are merged, the rest
//     go into the automaton one by one, and each gives a record of its
//     result size keyed by its fully folded form to a second sorter.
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
#include <memory>
#include <sstream>

#include "automaton.h"
#include "encode.h"
#include "generator.h"
#include "latin2.h"
#include "sort.h"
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
  std::string key;  // fully folded form (with its '!' or '^')
  bool complete_prefix = false;
  uint32_t result = 0;  // bytes this entry adds to a lookup of its own form
  uint32_t aux = 0;     // stems: result behind a prefix; prefixes: UTF-8 bytes
};

std::string encode_record(const size_record& r) {
  std::string s = r.key;
  s += '\0';  // forms hold no NUL, so records of one key sort together
  s += r.complete_prefix ? '\1' : '\0';
  for (uint32_t v : {r.result, r.aux})
    for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  return s;
}

size_record decode_record(std::string_view s) {
  size_record r;
  size_t n = s.size() - 10;
  r.key.assign(s.substr(0, n));
  r.complete_prefix = s[n + 1] != 0;
  auto get = [&s](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
  };
  r.result = get(n + 2);
  r.aux = get(n + 6);
  return r;
}

uint32_t clamp32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

// The bytes a lookup writes for this candidate: its decoding, or, where the
// decoding is not defined (raw '!' entries), two bytes a letter.
uint64_t result_size(int type, std::string_view candidate, size_t word_length) {
  std::string out;
  if (decode_entry(type, candidate, word_length, out)) return out.size() + 1;
  return 2 * candidate.size() + 1;
}

size_record record_of(int type, std::string_view entry) {
  size_record r;
  size_t form_end = entry.find(':');
  std::string_view form = entry.substr(0, form_end);
  r.key.reserve(form.size());
  for (char c : form) r.key += static_cast<char>(fold_fully(static_cast<unsigned char>(c)));
  // An entry whose ':' ends the path is never reported.
  if (form_end != std::string_view::npos && form_end + 1 < entry.size())
    r.result = clamp32(result_size(type, entry, form_end));
  if (!entry.empty() && entry[0] == '^' && form_end != std::string_view::npos) {
    std::string_view stem_entry = entry.substr(1);
    r.aux = clamp32(result_size(type, stem_entry, form_end - 1) +
                    2 * front_removed(type, entry.substr(form_end + 1)));
  }
  if (!entry.empty() && entry[0] == '!' && form_end != std::string_view::npos) {
    r.complete_prefix = true;
    r.aux = clamp32(latin2_to_utf8(form.substr(1)).size());
  }
  return r;
}

// The compiler's own metadata keys; the user's may not reuse them.
const char* const own_keys[] = {"kind", "entries", "created", "builder"};

// "2026-12-21T02:40:00Z". Decision: SOURCE_DATE_EPOCH, when set, gives the
// time instead of the clock, so that a build can be repeated byte for byte
// (reproducible builds); a value that is not a number of seconds is an error.
std::string created_time() {
  time_t when = time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    errno = 0;
    long long seconds = std::strtoll(epoch, &end, 10);
    if (!*epoch || *end || errno || seconds < 0)
      throw build_error("", 0, std::string("SOURCE_DATE_EPOCH is not a number of seconds: \"") +
                                   epoch + "\"");
    when = time_t(seconds);
  }
  struct tm utc;
  char text[32];
  if (!gmtime_r(&when, &utc) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc))
    throw build_error("", 0, "cannot write the creation time");
  return text;
}

class pipeline {
 public:
  pipeline(const options& opt, const progress_fn& progress)
      : opt_(opt), progress_(progress), entries_(opt.sort_memory) {
    if (opt.kind != "analyser" && opt.kind != "generator" && opt.kind != "guesser")
      throw build_error("", 0, "unknown dictionary kind \"" + opt.kind +
                                   "\" (known: analyser, generator, guesser)");
    for (size_t i = 0; i < opt.metadata.size(); ++i) {
      const std::string& key = opt.metadata[i].first;
      try {
        check_metadata_pair(key, opt.metadata[i].second);
      } catch (const std::runtime_error& e) {
        throw build_error("", 0, e.what());
      }
      for (const char* own : own_keys)
        if (key == own)
          throw build_error("", 0, "the metadata key \"" + key + "\" is written by the compiler");
      for (size_t k = 0; k < i; ++k)
        if (opt.metadata[k].first == key)
          throw build_error("", 0, "the metadata key \"" + key + "\" is given twice");
    }
    if (!is_known_type(opt.type))
      throw build_error("", 0, "unknown dictionary type " + std::to_string(opt.type) +
                                   " (known: 1 to 7 and 129 to 135)");
    if (opt.goto_length < 0 || opt.goto_length > 8)
      throw build_error("", 0, "goto_length must be 0 (choose) or 1 to 8, not " +
                                   std::to_string(opt.goto_length));
  }

  void read_prefixes(line_source& src) {
    std::string line;
    while (src.next(line)) add(parse_prefix_line(line, src), src);
  }
  void read_stems(line_source& src) {
    std::string line;
    while (src.next(line)) add(parse_word_line(opt_, line, entry_kind::stem, src), src);
  }
  void read_main(line_source& src) {
    std::string line;
    while (src.next(line))
      add(parse_main_line(opt_, line, src), src);
  }

  // Steps 2 to 5; returns header and image.
  std::string finish(summary& sum);

 private:
  void add(const parsed_line& p, const line_source& src) {
    ++lines_;
    if (progress_ && lines_ % 65536 == 0) progress_(phase::reading, lines_);
    if (p.kind == entry_kind::prefix) longest_prefix_ = std::max(longest_prefix_, p.word_length);
    lemma_colon_ = lemma_colon_ || p.lemma_colon;
    tags_colon_ = tags_colon_ || p.tags_colon;
    if (opt_.type == 1) check_digit_pair(p, src);
    if (p.kind == entry_kind::stem && p.entry.size() - 1 > longest_stem_) {
      longest_stem_ = p.entry.size() - 1;
      longest_stem_file_ = src.name();
      longest_stem_line_ = src.number();
    }
    entries_.add(p.entry);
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
  void check_digit_pair(const parsed_line& p, const line_source& src) {
    if (p.kind == entry_kind::word) return;
    std::string part = p.entry.substr(1, p.word_length);
    if (part.find_first_not_of("0123456789") != std::string::npos) return;
    const bool is_prefix = p.kind == entry_kind::prefix;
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
  record_sorter entries_;
  digit_part digit_prefix_, digit_stem_;
  uint64_t lines_ = 0;
  bool lemma_colon_ = false, tags_colon_ = false;
  size_t longest_prefix_ = 0;
  size_t longest_stem_ = 0;  // letters of the longest stem entry, without '^'
  std::string longest_stem_file_;
  uint64_t longest_stem_line_ = 0;
};

std::string pipeline::finish(summary& sum) {
  // 2. The prefix route joins a prefix and a whole stem entry in one path.
  bool any_prefix = false, any_stem = longest_stem_line_ != 0;
  if (any_stem && longest_prefix_ + longest_stem_ > max_path_letters)
    throw build_error(longest_stem_file_, longest_stem_line_,
                      "the stem entry is " + std::to_string(longest_stem_) +
                          " letters long; behind the longest prefix (" +
                          std::to_string(longest_prefix_) + " letters) a lookup would follow " +
                          std::to_string(longest_prefix_ + longest_stem_) + ", more than " +
                          std::to_string(max_path_letters));

  // 3. Sorted entries into the automaton.
  if (progress_) progress_(phase::sorting, entries_.size());
  sum.lines = lines_;
  sum.sort_spills = entries_.spills();
  automaton_builder builder;
  record_sorter sizes(opt_.sort_memory);
  std::string previous;
  bool have_previous = false;
  uint64_t unique = 0, same_form = 0, most_same_form = 0, form_arcs = 0;
  size_t longest = 0;
  entries_.drain([&](std::string_view entry) {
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
      sum.heaviest_form = latin2_to_utf8(entry.substr(0, form_end));
    }
    builder.add(entry);
    ++unique;
    longest = std::max(longest, entry.size());
    if (entry[0] == '!') ++sum.prefixes, any_prefix = true;
    if (entry[0] == '^') ++sum.stems;
    sizes.add(encode_record(record_of(opt_.type, entry)));
    if (progress_ && unique % 65536 == 0) progress_(phase::building, unique);
    previous.assign(entry);
    have_previous = true;
  });
  automaton a = builder.finish();
  sum.entries = unique;

  // 4. Result-area bound, by folded groups (see size_record).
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
    size_record r = decode_record(s);
    if (!open || r.key != key) {
      close_group();
      key = r.key;
      g_result = g_count = g_aux = g_prefixes = g_prefix_bytes = 0;
      open = true;
    }
    g_result += r.result;
    ++g_count;
    g_aux += r.aux;
    if (r.complete_prefix) ++g_prefixes, g_prefix_bytes += r.aux;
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

  // 5. Layout and header.
  if (progress_) progress_(phase::writing, unique);
  image_stats st;
  std::string image;
  try {
    image = image_bytes(a, opt_.goto_length, &st);
  } catch (const std::runtime_error& e) {
    throw build_error("", 0, e.what());
  }
  header_fields h;
  h.type = opt_.type;
  h.goto_length = st.goto_length;
  h.version_minor = opt_.version_minor;
  // Decision: max_result is the longest stored path, the '!' or '^' of a
  // branch entry included (what the listing prints as one line), and
  // max_results_count the most entries under one stored "form:".
  h.max_result = static_cast<uint16_t>(longest);
  // Decision: a count past 65535 is written as 65535; no lookup reads it.
  h.max_results_count = static_cast<uint16_t>(std::min<uint64_t>(most_same_form, 65535));
  h.max_results_size = static_cast<uint32_t>(area);
  // Decision: records end a lemma at the tail's first ':' (tags often hold
  // ':'); when lemmas hold ':' and no tags do, the header tells the reader
  // to end it at the last one instead. With both, no reader can tell.
  h.flags = lemma_colon_ && !tags_colon_ ? 1 : 0;
  sum.colon_in_lemma_and_tags = lemma_colon_ && tags_colon_;

  sum.nodes = a.node_count();
  sum.arcs = a.arc_count();
  sum.next_node_arcs = st.next_node_arcs;
  sum.image_bytes = image.size();
  sum.goto_length = st.goto_length;
  sum.max_result = h.max_result;
  sum.max_results_count = h.max_results_count;
  sum.max_results_size = h.max_results_size;
  std::string file = header_bytes(h) + image;
  // 6. The metadata block behind the image.
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"kind", opt_.kind},
      {"entries", std::to_string(unique)},
      {"created", created_time()},
      {"builder", VORLA_VERSION}};
  pairs.insert(pairs.end(), opt_.metadata.begin(), opt_.metadata.end());
  try {
    append_metadata(file, pairs);
  } catch (const std::runtime_error& e) {
    throw build_error("", 0, e.what());
  }
  sum.file_bytes = file.size();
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

summary build_file(const std::vector<std::string>& inputs, const std::string& prefixes_file,
                   const std::string& stems_file, const options& opt,
                   const std::string& output_path, const progress_fn& progress) {
  auto t0 = std::chrono::steady_clock::now();
  pipeline p(opt, progress);
  if (is_generator(opt)) check_generator_options(opt, !prefixes_file.empty(), !stems_file.empty());
  // Prefixes and stems first: the stem check needs the longest prefix only
  // at the end, but reading them first keeps the files' errors in order.
  if (!prefixes_file.empty()) {
    std::ifstream in = open_input(prefixes_file);
    line_source src(prefixes_file, in);
    p.read_prefixes(src);
  }
  if (!stems_file.empty()) {
    std::ifstream in = open_input(stems_file);
    line_source src(stems_file, in);
    p.read_stems(src);
  }
  for (const std::string& name : inputs) {
    std::ifstream in = open_input(name);
    line_source src(name, in);
    p.read_main(src);
  }
  summary sum;
  std::string bytes = p.finish(sum);
  atomic_file out(output_path);
  out.write(bytes);
  out.commit();
  sum.seconds = seconds_since(t0);
  return sum;
}

std::string build_in_memory(const std::string& words, const std::string& prefixes,
                            const std::string& stems, const options& opt, summary* result) {
  auto t0 = std::chrono::steady_clock::now();
  pipeline p(opt, {});
  if (is_generator(opt)) check_generator_options(opt, !prefixes.empty(), !stems.empty());
  std::istringstream prefix_in(prefixes), stem_in(stems), word_in(words);
  line_source prefix_src("<prefixes>", prefix_in), stem_src("<stems>", stem_in),
      word_src("<words>", word_in);
  p.read_prefixes(prefix_src);
  p.read_stems(stem_src);
  p.read_main(word_src);
  summary sum;
  std::string bytes = p.finish(sum);
  sum.seconds = seconds_since(t0);
  if (result) *result = sum;
  return bytes;
}

}  // namespace vorla_build
