// guesser.cpp: word lists -> ending statistics -> a guesser dictionary.
//
// A guesser is an ordinary dictionary file (type 2) whose entries are keyed
// by word endings instead of forms. For every line form TAB lemma TAB tags of
// the training lists, and every ending length k from 0 to the longest
// ending, one count goes to
//
//     CLASS  reversed(lower-cased last k letters of the form)  ':'  RULE+TAGS
//
// CLASS is the form's case class ('0' first letter not a capital, '1' a
// capital first letter, '2' the first two letters capitals), so capitalised
// words (names, mostly) have statistics of their own. The ending is stored
// reversed, so one walk from the word's last letter meets every stored
// ending length of that word on one path.
//
// Behind the ':' come the ending's candidates, one entry each, laid out so
// that stored (byte) order is rank order:
//
//     RANK  CUT  ADD  ':'  TAGS  ':'  CASE  FRONT
//
//   RANK   'A' + round(-8 * log2(share)), at most 'A' + 190: higher shares
//          sort first, equal ones in byte order of the rest. The share is
//          the candidate's count over the ending's count; for a rule with
//          FRONT letters, over the count of the ending's forms that start
//          with them (the only words it fits), so that for a word such as
//          "preoriginalna" the rule that strips "pre" is not outvoted by
//          the forms without "pre"
//   CUT    'A' + letters cut from the end of the word
//   ADD    the lemma's letters added behind what is left (no ':')
//   TAGS   the tags (may hold ':'; the last ':' of the annotation ends them)
//   CASE   '=' keep the kept letters as they are, 'L' lower-case the first
//   FRONT  the letters removed from the front of the word ("naj" for a
//          superlative whose lemma lacks it); the guess applies the rule only
//          to words that start with them
// Eight steps an octave keep a share within 5 %.
//
// The file is type 2, so any reader loads it; an ordinary lookup of a key
// reads RANK as a cut letter and mostly gives nothing (the key is no word).
//
// "0ainreiwekaicaz" ":" "JBe:<n><nt><sg><ins>:=" reads: a lower-case word
// ending in "zaciekawieniem" (reversed in the key), a candidate of share
// 2^(-9/8) = 0.46 ('J'), cut 1 letter ('B'), add "e", tags <n><nt><sg><ins>.
//
// Each ending of a capitalised class also has one entry "#" CAP LOWER (it
// sorts before the candidates): the RANK letters of the share of the
// training forms with that ending (either class) that are of this class,
// and of those that are lower-case. "1awa" ":" "#OB" reads: of the forms
// ending in "awa", 2^(-14/8) = 0.30 are capitalised, 2^(-1/8) = 0.92
// lower-case (shares rounded to eight steps an octave, so they need not add
// up to 1).
//
// Pruning: an ending of lower-case forms whose candidates, in the order a guess ranks them (count
// down, then byte order), are exactly those of the ending one letter shorter
// tells a guess nothing new and is not stored; the guess then stops at the
// shorter one with the same answer.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <vorla.h>

#include "automaton.h"
#include "latin2.h"
#include "unicode.h"
#include "vorla_compiler.h"
#include "wordlist.h"
#include "writer.h"

namespace vorla_build {
namespace {

// Front letters a rule may remove: "najprze" is the longest run seen in
// practice ("naj" superlatives, "pre"/"naj" in the south Slavic lists).
const size_t max_front = 7;
// A rule with front letters must keep at least this many letters in common
// with the lemma, or any lemma would "align" after a cut front.
const size_t min_common_after_front = 2;

// The letters of a line: Latin-2 bytes in a std::string, or, for a guesser
// of UTF-8 letters, code points in a std::u32string, so that endings, cuts
// and fronts count characters. These give a letter's value, its lower
// case, and its stored bytes.
unsigned value_of(char c) { return static_cast<unsigned char>(c); }
unsigned value_of(char32_t c) { return c; }
unsigned lower_of(char c) { return lower_latin2(static_cast<unsigned char>(c)); }
unsigned lower_of(char32_t c) { return unicode_lower(c); }

// Appends the UTF-8 form of code.
void append_code_point(std::string& out, unsigned code) {
  unsigned char bytes[4];
  out.append(reinterpret_cast<const char*>(bytes), utf8_encode(code, bytes));
}
void append_letters(std::string& out, const std::string& letters, size_t from, size_t to) {
  out.append(letters, from, to - from);
}
void append_letters(std::string& out, const std::u32string& letters, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) append_code_point(out, letters[i]);
}
size_t stored_bytes(const std::string&, size_t letters) { return letters; }
size_t stored_bytes(const std::u32string& letters, size_t count) {
  std::string bytes;
  append_letters(bytes, letters, 0, count);
  return bytes.size();
}

// The code points of text, which is well-formed UTF-8 (checked when read).
std::u32string code_points(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t code = width == 1 ? lead : lead & (0x7F >> width);
    for (size_t k = 1; k < width; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(code);
    i += width;
  }
  return out;
}

// Letters in a key of stored bytes: every byte in Latin-2, the bytes that
// start a character in UTF-8.
size_t letters_in(std::string_view key, bool utf8) {
  if (!utf8) return key.size();
  size_t n = 0;
  for (char c : key) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

template <typename Letters>
char case_class(const Letters& form) {
  auto upper = [](typename Letters::value_type c) { return lower_of(c) != value_of(c); };
  if (form.empty() || !upper(form[0])) return '0';
  if (form.size() >= 2 && upper(form[1])) return '2';
  return '1';
}

// CUT ADD ':' TAGS ':' and, after the count, CASE FRONT: how lemma is made
// from form. The rule keeps the longest run of letters that form (less a
// front of up to max_front letters) and lemma begin with; the first letter
// may differ in case only (CASE 'L').
// Decision: in a guesser of UTF-8 letters a front is also at most max_front
// bytes (three Cyrillic letters, "наи"), so that the line's first bytes
// kept for the shares (counted_line::head) always cover it.
template <typename Letters>
void rule_of(const Letters& form, const Letters& lemma, std::string& head, std::string& tail) {
  size_t best_common = 0, best_front = 0;
  char best_case = '=';
  bool have = false;
  for (size_t r = 0; r <= std::min(max_front, form.size()); ++r) {
    const size_t n = std::min(form.size() - r, lemma.size());
    size_t common = 0;
    char flag = '=';
    if (r > 0 && stored_bytes(form, r) > max_front) break;
    if (n > 0 && form[r] != lemma[0] && lower_of(form[r]) == value_of(lemma[0])) {
      flag = 'L';
      common = 1;
    }
    while (common < n && form[r + common] == lemma[common]) ++common;
    if (common == 0) flag = '=';
    if (r > 0 && common < min_common_after_front) continue;
    if (!have || common > best_common) {
      have = true;
      best_common = common;
      best_front = r;
      best_case = flag;
    }
  }
  const size_t cut = form.size() - best_front - best_common;
  head.clear();
  head += static_cast<char>('A' + cut);
  append_letters(head, lemma, best_common, lemma.size());
  head += ':';
  tail.clear();
  tail += best_case;
  append_letters(tail, form, 0, best_front);
}

// RANK of a share in (0, 1]: 'A' + round(-8 * log2(share)), at most 'A' + 190.
char rank_letter(double share) {
  long q = std::lround(-8.0 * std::log2(share));
  return static_cast<char>('A' + std::max(0L, std::min(q, 190L)));
}

// One line as counted: its key (case class and reversed ending of the
// longest length, in the key arena), its candidate (an interned payload:
// CUT ADD ':' TAGS ':' '\0' CASE FRONT, the count letter's place held by a
// NUL until it is known), and the form's first letters, for the shares of
// rules with front letters. Every ending of the line is a prefix of its
// key, so once the lines are sorted by key, the lines of one ending lie
// side by side and one sweep counts every ending.
struct counted_line {
  uint32_t key_offset;
  uint32_t payload;
  uint8_t key_length;
  uint8_t head_length;
  char head[max_front];
};

// A candidate of one ending, ranked: RANK letter, then the payload's bytes.
struct ranked_candidate {
  char letter;
  uint32_t payload;
};

// An ending whose candidates are ranked and whose storing waits for its
// parent's ranking (an ending of lower-case forms that ranks as the ending
// one letter shorter is not stored).
struct pending_ending {
  std::string key;
  std::vector<ranked_candidate> ranking;
  uint64_t seen;
};

class guesser_pipeline {
 public:
  // encoding: latin2 or utf8, the letters this guesser stores.
  guesser_pipeline(const guesser_options& opt, letter_encoding encoding)
      : opt_(opt), utf8_(encoding == letter_encoding::utf8) {
    letters_.encoding = encoding;
    if (opt.longest_ending < 0 || opt.longest_ending > 30)
      throw build_error("", 0, "the longest ending must be 0 to 30 letters, not " +
                                   std::to_string(opt.longest_ending));
    check_user_metadata(opt.metadata);
  }

  void read(line_source& src) {
    std::string line, form, lemma, tags, head, tail, payload, key;
    std::u32string form_letters, lemma_letters;
    while (src.next(line)) {
      ++sum_.lines;
      size_t tab1 = line.find('\t');
      size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
      if (tab2 == std::string::npos || line.find('\t', tab2 + 1) != std::string::npos)
        src.fail("expected 3 TAB-separated columns (form, lemma, tags)");
      form = to_letters(letters_, std::string_view(line).substr(0, tab1), "the form", src);
      lemma = to_letters(letters_, std::string_view(line).substr(tab1 + 1, tab2 - tab1 - 1), "the lemma", src);
      tags = to_letters(letters_, std::string_view(line).substr(tab2 + 1), "the tags", src);
      if (form.empty()) src.fail("the form is empty");
      if (form.find(':') != std::string::npos) src.fail("the form holds ':'");
      // Decision: a lemma holding ':' has no place in the rule's ADD part (its
      // ':' ends it); such lines teach the guesser nothing and are skipped,
      // counted in the summary, rather than refused.
      if (lemma.find(':') != std::string::npos || form.size() > max_path_letters) {
        ++sum_.skipped;
        continue;
      }
      if (utf8_) {
        form_letters = code_points(form);
        lemma_letters = code_points(lemma);
        rule_of(form_letters, lemma_letters, head, tail);
      } else {
        rule_of(form, lemma, head, tail);
      }
      payload.assign(head);
      payload += tags;
      payload += ':';
      payload += '\0';
      payload += tail;
      // The key: the case class, then the last letters lower-cased, from the
      // last one (a UTF-8 letter's bytes stay in their order).
      key.clear();
      if (utf8_) {
        const size_t longest = std::min<size_t>(form_letters.size(), size_t(opt_.longest_ending));
        key += opt_.case_classes ? case_class(form_letters) : '0';
        for (size_t k = 0; k < longest; ++k)
          append_code_point(key, unicode_lower(form_letters[form_letters.size() - 1 - k]));
      } else {
        const size_t longest = std::min<size_t>(form.size(), size_t(opt_.longest_ending));
        key += opt_.case_classes ? case_class(form) : '0';
        for (size_t k = 0; k < longest; ++k)
          key += static_cast<char>(lower_latin2(static_cast<unsigned char>(form[form.size() - 1 - k])));
      }
      if (key.size() + 1 + payload.size() > max_path_letters) {
        ++sum_.skipped;
        continue;
      }
      counted_line c;
      auto interned = payload_ids_.emplace(payload, uint32_t(payloads_.size()));
      if (interned.second) payloads_.push_back(payload);
      c.payload = interned.first->second;
      c.key_offset = uint32_t(keys_.size());
      c.key_length = uint8_t(key.size());
      keys_ += key;
      if (keys_.size() > UINT32_MAX - 64) src.fail("too many lines for one guesser");
      c.head_length = uint8_t(std::min(form.size(), max_front));
      std::memcpy(c.head, form.data(), c.head_length);
      lines_.push_back(c);
    }
  }

  std::string finish(guesser_summary& sum);

 private:
  std::string_view key_of(const counted_line& c) const {
    return std::string_view(keys_.data() + c.key_offset, c.key_length);
  }
  void close_ending(size_t depth, size_t end);
  void store(const pending_ending& e);
  uint64_t lower_seen(std::string_view ending) const;

  guesser_options opt_;
  const bool utf8_;   // the letters are UTF-8 (else Latin-2)
  options letters_;   // for to_letters: the encoding alone
  guesser_summary sum_;
  std::vector<counted_line> lines_;
  std::string keys_;
  std::unordered_map<std::string, uint32_t> payload_ids_;
  std::vector<std::string> payloads_;
  // The sweep: for each depth d (key prefix of d bytes) on the current
  // line's key, where its lines begin, its candidates' counts so far, and
  // its endings one letter longer that wait for its ranking.
  struct open_ending {
    size_t begin = 0;
    std::unordered_map<uint32_t, uint32_t> counts;
    std::vector<pending_ending> longer;
  };
  std::vector<open_ending> open_;
  std::string current_key_;
  // What is stored: entries, each a length byte then its bytes, sorted at
  // the end; and for each stored key, a hash of its fully folded letters
  // with the bytes an ordinary lookup could write for its entries.
  std::string entry_bytes_;
  std::vector<uint64_t> entry_offsets_;
  std::vector<std::pair<uint64_t, uint64_t>> folded_bytes_;
  size_t longest_entry_ = 0;
};

// The lower-case class's lines with this ending (class letter excluded):
// they lie side by side in the sorted lines.
uint64_t guesser_pipeline::lower_seen(std::string_view ending) const {
  std::string key = '0' + std::string(ending);
  auto before = [&](const counted_line& c, const std::string& k) {
    std::string_view own = key_of(c).substr(0, k.size());
    return own < k;
  };
  auto first = std::lower_bound(lines_.begin(), lines_.end(), key, before);
  auto after = [&](const std::string& k, const counted_line& c) {
    return k < key_of(c).substr(0, k.size());
  };
  auto last = std::upper_bound(first, lines_.end(), key, after);
  return uint64_t(last - first);
}

void guesser_pipeline::store(const pending_ending& e) {
  const std::string& key = e.key;
  uint64_t bytes = 0;
  auto add = [&](const std::string& entry) {
    entry_offsets_.push_back(entry_bytes_.size());
    entry_bytes_ += static_cast<char>(entry.size());
    entry_bytes_ += entry;
    longest_entry_ = std::max(longest_entry_, entry.size());
    // What an ordinary lookup could write for it: two bytes a Latin-2
    // letter, a UTF-8 dictionary's bytes as they are.
    bytes += (utf8_ ? 1 : 2) * entry.size() + 1;
  };
  // A capitalised class's ending also says what share of the training
  // forms with that ending are capitalised, and what share lower-case:
  // a guess for a capitalised word weighs the two classes' rules by them.
  if (key[0] != '0') {
    const uint64_t lower = lower_seen(std::string_view(key).substr(1));
    const double all = double(e.seen + lower);
    add(key + ":#" + rank_letter(double(e.seen) / all) +
        (lower ? rank_letter(double(lower) / all) : char('A' + 190)));
  }
  std::string entry;
  for (const ranked_candidate& c : e.ranking) {
    const std::string& payload = payloads_[c.payload];
    entry.assign(key);
    entry += ':';
    entry += c.letter;
    const size_t nul = payload.find('\0');
    entry.append(payload, 0, nul);
    entry.append(payload, nul + 1, std::string::npos);
    add(entry);
  }
  uint64_t folded = 1469598103934665603ULL;  // FNV-1a; a collision only adds room
  if (utf8_) {
    // The letters folded as the compiler folds a dictionary's UTF-8 forms
    // (the lower case of the base letter).
    for (unsigned code : code_points(key)) folded = (folded ^ unicode_lower(unicode_base(unicode_lower(code)))) * 1099511628211ULL;
  } else {
    for (char c : key) folded = (folded ^ fold_fully(static_cast<unsigned char>(c))) * 1099511628211ULL;
  }
  folded_bytes_.push_back({folded, bytes});
}

// The ending of depth bytes of the current key, whose lines are
// lines_[open_[depth].begin, end): its candidates ranked; its longer
// endings, waiting for this ranking, stored or pruned; itself handed to
// the ending one letter shorter (or, for a class's empty ending, stored).
void guesser_pipeline::close_ending(size_t depth, size_t end) {
  open_ending& here = open_[depth];
  // A depth inside a UTF-8 letter is no ending: its counts and the endings
  // waiting on it go on to the depth before, so that the ending one letter
  // shorter gets them.
  if (utf8_ && depth < current_key_.size() && (static_cast<unsigned char>(current_key_[depth]) & 0xC0) == 0x80) {
    open_ending& shorter = open_[depth - 1];
    for (const auto& kv : here.counts) shorter.counts[kv.first] += kv.second;
    for (pending_ending& longer : here.longer) shorter.longer.push_back(std::move(longer));
    here.longer.clear();
    here.counts.clear();
    return;
  }
  pending_ending e;
  e.key = current_key_.substr(0, depth);
  e.seen = end - here.begin;
  ++sum_.endings;
  // 1. Each candidate's share. A rule without front letters: its count over
  //    the ending's count. A rule with front letters f fits only words that
  //    start with f: its count over the count of the ending's forms that
  //    start with f, so that for such a word it competes on equal terms.
  std::vector<std::pair<std::string_view, uint64_t>> fronts;
  for (const auto& kv : here.counts) {
    const std::string& payload = payloads_[kv.first];
    std::string_view front = std::string_view(payload).substr(payload.find('\0') + 2);
    if (front.empty()) continue;
    bool known = false;
    for (const auto& f : fronts) known = known || f.first == front;
    if (!known) fronts.push_back({front, 0});
  }
  if (!fronts.empty())
    for (size_t i = here.begin; i < end; ++i)
      for (auto& f : fronts)
        if (lines_[i].head_length >= f.first.size() &&
            std::memcmp(lines_[i].head, f.first.data(), f.first.size()) == 0)
          ++f.second;
  e.ranking.reserve(here.counts.size());
  for (const auto& kv : here.counts) {
    const std::string& payload = payloads_[kv.first];
    std::string_view front = std::string_view(payload).substr(payload.find('\0') + 2);
    uint64_t base = e.seen;
    if (!front.empty())
      for (const auto& f : fronts)
        if (f.first == front) base = f.second;
    if (base < kv.second) base = kv.second;
    e.ranking.push_back({rank_letter(double(kv.second) / double(base)), kv.first});
  }
  // 2. In the order a guess ranks them: share down, then byte order.
  std::sort(e.ranking.begin(), e.ranking.end(), [&](const ranked_candidate& x, const ranked_candidate& y) {
    if (x.letter != y.letter)
      return static_cast<unsigned char>(x.letter) < static_cast<unsigned char>(y.letter);
    return payloads_[x.payload] < payloads_[y.payload];
  });
  // 3. The longer endings: stored unless rare, or (lower-case ones) ranking
  //    as this one does (see the top).
  for (const pending_ending& longer : here.longer) {
    // Rare endings (seen fewer than min_count times) are left to the shorter
    // ones; the empty ending and those of one letter always stay.
    if (letters_in(longer.key, utf8_) > 2 && longer.seen < uint64_t(opt_.min_count)) {
      ++sum_.pruned;
      continue;
    }
    // Decision: endings of the capitalised classes are never pruned: a
    // capitalised word reads the shares of its own class's ending, which
    // pruning would hide (and they are few).
    bool same = longer.key[0] == '0' && longer.ranking.size() == e.ranking.size();
    for (size_t i = 0; same && i < e.ranking.size(); ++i)
      same = longer.ranking[i].payload == e.ranking[i].payload && longer.ranking[i].letter == e.ranking[i].letter;
    if (same) {
      ++sum_.pruned;
      continue;
    }
    store(longer);
  }
  here.longer.clear();
  // 4. Its counts join the shorter ending's; a class's empty ending has none
  //    and is stored at once.
  if (depth == 1) {
    store(e);
  } else {
    open_ending& shorter = open_[depth - 1];
    for (const auto& kv : here.counts) shorter.counts[kv.first] += kv.second;
    shorter.longer.push_back(std::move(e));
  }
  here.counts.clear();
}

std::string guesser_pipeline::finish(guesser_summary& sum) {
  // The lines by key; then one sweep, every ending closed once the lines
  // with it are past.
  std::sort(lines_.begin(), lines_.end(), [&](const counted_line& x, const counted_line& y) {
    return key_of(x) < key_of(y);
  });
  open_.resize((utf8_ ? 4 : 1) * size_t(opt_.longest_ending) + 2);
  size_t depth = 0;  // endings open: depths 1..depth of current_key_
  for (size_t i = 0; i <= lines_.size(); ++i) {
    std::string_view key = i < lines_.size() ? key_of(lines_[i]) : std::string_view();
    size_t common = 0;
    while (common < depth && common < key.size() && current_key_[common] == key[common]) ++common;
    for (; depth > common; --depth) close_ending(depth, i);
    if (i == lines_.size()) break;
    current_key_.assign(key);
    for (; depth < key.size(); ++depth) open_[depth + 1].begin = i;
    ++open_[depth].counts[lines_[i].payload];
  }
  lines_.clear();
  lines_.shrink_to_fit();
  keys_.clear();
  keys_.shrink_to_fit();
  payload_ids_.clear();
  payloads_.clear();
  payloads_.shrink_to_fit();
  open_.clear();

  // The entries in byte order.
  const char* bytes = entry_bytes_.data();
  std::sort(entry_offsets_.begin(), entry_offsets_.end(), [bytes](uint64_t x, uint64_t y) {
    return std::string_view(bytes + x + 1, static_cast<unsigned char>(bytes[x])) <
           std::string_view(bytes + y + 1, static_cast<unsigned char>(bytes[y]));
  });
  std::sort(folded_bytes_.begin(), folded_bytes_.end());
  uint64_t area = 1, run = 0;
  for (size_t i = 0; i < folded_bytes_.size(); ++i) {
    run = (i > 0 && folded_bytes_[i].first == folded_bytes_[i - 1].first ? run : 0) + folded_bytes_[i].second;
    area = std::max(area, run + 1);
  }
  folded_bytes_.clear();
  folded_bytes_.shrink_to_fit();

  // 4. The automaton, the image and the header, as for any dictionary.
  automaton_builder builder;
  builder.reserve(entry_offsets_.size());
  for (uint64_t offset : entry_offsets_)
    builder.add(std::string_view(bytes + offset + 1, static_cast<unsigned char>(bytes[offset])));
  const size_t entries = entry_offsets_.size();
  entry_offsets_.clear();
  entry_offsets_.shrink_to_fit();
  entry_bytes_.clear();
  entry_bytes_.shrink_to_fit();
  automaton a = builder.finish();
  if (area > vorla_max_results_size_cap) area = vorla_max_results_size_cap;
  header_fields h;
  h.type = 2;
  h.kind = utf8_ ? vorla_kind_utf8 : vorla_kind_latin2;
  h.goto_length = opt_.goto_length;
  h.max_result = static_cast<uint16_t>(longest_entry_);
  h.max_results_count = 0;
  h.max_results_size = static_cast<uint32_t>(area);

  // The metadata block: what the file is, for readers that tell kinds apart.
  // Its pairs are the analyser's own (less multiword-forms, which only the
  // tokenizer reads), in the same order, then the user's.
  metadata_pairs pairs = {{"kind", "guesser"},
                          {"entries", std::to_string(entries)},
                          {"created", created_time()},
                          {"builder", VORLA_VERSION}};
  pairs.insert(pairs.end(), opt_.metadata.begin(), opt_.metadata.end());
  image_stats st;
  std::string file = dictionary_bytes(a, h, pairs, &st);

  sum_.entries = entries;
  sum_.nodes = a.node_count();
  sum_.arcs = a.arc_count();
  sum_.goto_length = st.goto_length;
  sum_.file_bytes = file.size();
  sum_.encoding = utf8_ ? letter_encoding::utf8 : letter_encoding::latin2;
  sum = sum_;
  return file;
}

// The guesser's bytes from read (which feeds a pipeline its lines): in
// opt's encoding, or, for the automatic one, in Latin-2 unless a letter
// does not fit, then in UTF-8 (the lines read again), as a dictionary
// chooses.
template <typename Read>
std::string guesser_choosing(const guesser_options& opt, guesser_summary& sum, Read read) {
  if (opt.encoding != letter_encoding::automatic) {
    guesser_pipeline p(opt, opt.encoding);
    read(p);
    return p.finish(sum);
  }
  try {
    guesser_pipeline p(opt, letter_encoding::latin2);
    read(p);
    return p.finish(sum);
  } catch (const not_latin2_error&) {
  }
  guesser_pipeline p(opt, letter_encoding::utf8);
  read(p);
  return p.finish(sum);
}

}  // namespace

guesser_summary build_guesser_file(const std::vector<std::string>& inputs,
                                   const guesser_options& opt, const std::string& output_path) {
  auto t0 = std::chrono::steady_clock::now();
  guesser_pipeline check(opt, letter_encoding::latin2);  // the options, before any work
  refuse_output_among_inputs(output_path, inputs);
  // Opened before the work, so that an output that cannot be written is
  // found at once, not after the counting.
  atomic_file out(output_path);
  guesser_summary sum;
  std::string bytes = guesser_choosing(opt, sum, [&](guesser_pipeline& p) {
    for (const std::string& name : inputs) {
      std::ifstream in(name, std::ios::binary);
      if (!in) throw build_error(name, 0, std::string("cannot open the file: ") + std::strerror(errno));
      line_source src(name, in);
      p.read(src);
    }
  });
  out.write(bytes);
  out.commit();
  sum.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return sum;
}

std::string build_guesser_in_memory(const std::string& words, const guesser_options& opt,
                                    guesser_summary* result) {
  guesser_summary sum;
  std::string bytes = guesser_choosing(opt, sum, [&](guesser_pipeline& p) {
    std::istringstream in(words);
    line_source src("<words>", in);
    p.read(src);
  });
  if (result) *result = sum;
  return bytes;
}

}  // namespace vorla_build
