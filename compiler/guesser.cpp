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

char case_class(const std::string& form) {
  auto upper = [](unsigned char b) { return lower_latin2(b) != b; };
  if (form.empty() || !upper(static_cast<unsigned char>(form[0]))) return '0';
  if (form.size() >= 2 && upper(static_cast<unsigned char>(form[1]))) return '2';
  return '1';
}

// CUT ADD ':' TAGS ':' and, after the count, CASE FRONT: how lemma is made
// from form. The rule keeps the longest run of letters that form (less a
// front of up to max_front letters) and lemma begin with; the first letter
// may differ in case only (CASE 'L').
void rule_of(const std::string& form, const std::string& lemma, std::string& head,
             std::string& tail) {
  size_t best_common = 0, best_front = 0;
  char best_case = '=';
  bool have = false;
  for (size_t r = 0; r <= std::min(max_front, form.size()); ++r) {
    const size_t n = std::min(form.size() - r, lemma.size());
    size_t common = 0;
    char flag = '=';
    if (n > 0 && form[r] != lemma[0] &&
        lower_latin2(static_cast<unsigned char>(form[r])) == static_cast<unsigned char>(lemma[0])) {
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
  head.append(lemma, best_common, std::string::npos);
  head += ':';
  tail.clear();
  tail += best_case;
  tail.append(form, 0, best_front);
}

// RANK of a share in (0, 1]: 'A' + round(-8 * log2(share)), at most 'A' + 190.
char rank_letter(double share) {
  long q = std::lround(-8.0 * std::log2(share));
  return static_cast<char>('A' + std::max(0L, std::min(q, 190L)));
}

// One ending's candidate: payload is CUT ADD ':' TAGS ':' '\0' CASE FRONT, the
// count letter's place held by a NUL until it is known.
struct candidate {
  std::string payload;
  uint32_t count;
  char letter;  // RANK: rank_letter(share)
};

class guesser_pipeline {
 public:
  explicit guesser_pipeline(const guesser_options& opt) : opt_(opt) {
    if (opt.longest_ending < 0 || opt.longest_ending > 30)
      throw build_error("", 0, "the longest ending must be 0 to 30 letters, not " +
                                   std::to_string(opt.longest_ending));
  }

  void read(line_source& src) {
    std::string line, form, lemma, tags, why, head, tail, key;
    while (src.next(line)) {
      ++sum_.lines;
      size_t tab1 = line.find('\t');
      size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
      if (tab2 == std::string::npos || line.find('\t', tab2 + 1) != std::string::npos)
        src.fail("expected 3 TAB-separated columns (form, lemma, tags)");
      auto convert = [&](std::string_view text, const char* what, std::string& out) {
        if (!utf8_to_latin2(text, out, &why))
          src.fail(std::string(what) + " \"" + std::string(text) + "\": " + why);
      };
      convert(std::string_view(line).substr(0, tab1), "the form", form);
      convert(std::string_view(line).substr(tab1 + 1, tab2 - tab1 - 1), "the lemma", lemma);
      convert(std::string_view(line).substr(tab2 + 1), "the tags", tags);
      if (form.empty()) src.fail("the form is empty");
      if (form.find(':') != std::string::npos) src.fail("the form holds ':'");
      // Decision: a lemma holding ':' has no place in the rule's ADD part (its
      // ':' ends it); such lines teach the guesser nothing and are skipped,
      // counted in the summary, rather than refused.
      if (lemma.find(':') != std::string::npos || form.size() > max_path_letters) {
        ++sum_.skipped;
        continue;
      }
      rule_of(form, lemma, head, tail);
      std::string payload = head + tags + ':' + '\0' + tail;
      if (1 + std::min<size_t>(form.size(), opt_.longest_ending) + 1 + payload.size() >
          max_path_letters) {
        ++sum_.skipped;
        continue;
      }
      forms_.push_back(form);
      key.assign(1, opt_.case_classes ? case_class(form) : '0');
      const size_t longest = std::min<size_t>(form.size(), size_t(opt_.longest_ending));
      for (size_t k = 0;; ++k) {
        ++counts_[key + '\0' + payload];
        if (k == longest) break;
        key += static_cast<char>(lower_latin2(static_cast<unsigned char>(form[form.size() - 1 - k])));
      }
    }
  }

  std::string finish(guesser_summary& sum);

 private:
  guesser_options opt_;
  guesser_summary sum_;
  std::unordered_map<std::string, uint32_t> counts_;
  std::vector<std::string> forms_;  // every form counted, for the front shares
};

std::string guesser_pipeline::finish(guesser_summary& sum) {
  // 1. Each candidate's share. A rule without front letters: its count over
  //    the ending's count. A rule with front letters f fits only words that
  //    start with f: its count over the count of the ending's forms that
  //    start with f, so that for such a word it competes on equal terms.
  std::unordered_map<std::string, uint64_t> seen_of;                   // key -> lines
  std::unordered_map<std::string, std::vector<std::string>> fronts_of;  // key -> fronts used
  for (auto& kv : counts_) {
    size_t nul = kv.first.find('\0');
    std::string key = kv.first.substr(0, nul);
    seen_of[key] += kv.second;
    std::string front = kv.first.substr(kv.first.find('\0', nul + 1) + 2);
    if (!front.empty()) {
      auto& fronts = fronts_of[key];
      if (std::find(fronts.begin(), fronts.end(), front) == fronts.end()) fronts.push_back(front);
    }
  }
  std::unordered_map<std::string, uint64_t> front_seen;  // key '\1' front -> lines
  std::string ending;
  for (const std::string& form : forms_) {
    ending.assign(1, opt_.case_classes ? case_class(form) : '0');
    const size_t longest = std::min<size_t>(form.size(), size_t(opt_.longest_ending));
    for (size_t k = 0;; ++k) {
      auto fronts = fronts_of.find(ending);
      if (fronts != fronts_of.end())
        for (const std::string& front : fronts->second)
          if (form.compare(0, front.size(), front) == 0) ++front_seen[ending + '\1' + front];
      if (k == longest) break;
      ending += static_cast<char>(lower_latin2(static_cast<unsigned char>(form[form.size() - 1 - k])));
    }
  }
  forms_.clear();
  forms_.shrink_to_fit();

  // 2. Group the candidates by ending, each group in the order a guess ranks
  //    it: share down, then byte order.
  std::vector<std::pair<std::string, candidate>> all;
  all.reserve(counts_.size());
  for (auto& kv : counts_) {
    size_t nul = kv.first.find('\0');
    std::string k = kv.first.substr(0, nul);
    std::string payload = kv.first.substr(nul + 1);
    std::string front = payload.substr(payload.find('\0') + 2);
    uint64_t base = front.empty() ? seen_of[k] : front_seen[k + '\1' + front];
    if (base < kv.second) base = kv.second;
    all.push_back({k, candidate{payload, kv.second, rank_letter(double(kv.second) / double(base))}});
  }
  counts_.clear();
  std::sort(all.begin(), all.end(), [](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    if (x.second.letter != y.second.letter)
      return static_cast<unsigned char>(x.second.letter) < static_cast<unsigned char>(y.second.letter);
    return x.second.payload < y.second.payload;
  });
  // Group g of ending key: all[begin[g] .. begin[g + 1]).
  std::vector<size_t> begin;
  std::unordered_map<std::string, size_t> group_of;
  for (size_t i = 0; i < all.size(); ++i)
    if (i == 0 || all[i].first != all[i - 1].first) {
      group_of[all[i].first] = begin.size();
      begin.push_back(i);
    }
  begin.push_back(all.size());
  sum_.endings = begin.size() - 1;

  // 3. Prune the endings that rank as their parent does (see the top).
  auto same_ranking = [&](size_t g, size_t p) {
    if (begin[g + 1] - begin[g] != begin[p + 1] - begin[p]) return false;
    for (size_t i = begin[g], j = begin[p]; i < begin[g + 1]; ++i, ++j)
      if (all[i].second.payload != all[j].second.payload || all[i].second.letter != all[j].second.letter)
        return false;
    return true;
  };
  std::vector<std::string> entries;
  std::unordered_map<std::string, uint64_t> folded_bytes;
  for (size_t g = 0; g + 1 < begin.size(); ++g) {
    const std::string& key = all[begin[g]].first;
    uint64_t seen = 0;
    for (size_t i = begin[g]; i < begin[g + 1]; ++i) seen += all[i].second.count;
    // Rare endings (seen fewer than min_count times) are left to the shorter
    // ones; the empty ending and those of one letter always stay.
    if (key.size() > 2 && seen < uint64_t(opt_.min_count)) {
      ++sum_.pruned;
      continue;
    }
    // Decision: endings of the capitalised classes are never pruned: a
    // capitalised word compares how long an ending its own class and the
    // lower-case class know, which pruning would hide (and they are few).
    if (key.size() >= 2 && key[0] == '0') {
      auto parent = group_of.find(key.substr(0, key.size() - 1));
      if (parent != group_of.end() && same_ranking(g, parent->second)) {
        ++sum_.pruned;
        continue;
      }
    }
    std::string folded;
    for (char c : key) folded += static_cast<char>(fold_fully(static_cast<unsigned char>(c)));
    for (size_t i = begin[g]; i < begin[g + 1]; ++i) {
      std::string payload = all[i].second.payload;
      payload.erase(payload.find('\0'), 1);
      std::string entry = key + ':' + all[i].second.letter + payload;
      // What an ordinary lookup could write for it: two bytes a letter.
      folded_bytes[folded] += 2 * entry.size() + 1;
      entries.push_back(std::move(entry));
    }
  }
  all.clear();
  std::sort(entries.begin(), entries.end());

  // 4. The automaton, the image and the header, as for any dictionary.
  automaton_builder builder;
  size_t longest = 0;
  for (const std::string& e : entries) {
    builder.add(e);
    longest = std::max(longest, e.size());
  }
  automaton a = builder.finish();
  uint64_t area = 1;
  for (const auto& kv : folded_bytes) area = std::max(area, kv.second + 1);
  if (area > vorla_max_results_size_cap) area = vorla_max_results_size_cap;
  image_stats st;
  std::string image;
  try {
    image = image_bytes(a, opt_.goto_length, &st);
  } catch (const std::runtime_error& e) {
    throw build_error("", 0, e.what());
  }
  header_fields h;
  h.type = 2;
  h.goto_length = st.goto_length;
  h.max_result = static_cast<uint16_t>(longest);
  h.max_results_count = 0;
  h.max_results_size = static_cast<uint32_t>(area);

  sum_.entries = entries.size();
  sum_.nodes = a.node_count();
  sum_.arcs = a.arc_count();
  sum_.goto_length = st.goto_length;
  std::string file = header_bytes(h) + image;
  // The metadata block: what the file is, for readers that tell kinds apart.
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"kind", "guesser"}, {"entries", std::to_string(entries.size())}, {"builder", VORLA_VERSION}};
  for (const auto& pair : opt_.metadata) {
    for (const char* own : {"kind", "entries", "created", "builder", "multiword-forms", "colon-in-lemma"})
      if (pair.first == own)
        throw build_error("", 0, "the metadata key \"" + pair.first + "\" is written by the compiler");
    check_metadata_pair(pair.first, pair.second);
    pairs.push_back(pair);
  }
  try {
    append_metadata(file, pairs);
  } catch (const std::runtime_error& e) {
    throw build_error("", 0, e.what());
  }
  sum_.file_bytes = file.size();
  sum = sum_;
  return file;
}

}  // namespace

guesser_summary build_guesser_file(const std::vector<std::string>& inputs,
                                   const guesser_options& opt, const std::string& output_path) {
  auto t0 = std::chrono::steady_clock::now();
  guesser_pipeline p(opt);
  for (const std::string& name : inputs) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw build_error(name, 0, std::string("cannot open the file: ") + std::strerror(errno));
    line_source src(name, in);
    p.read(src);
  }
  guesser_summary sum;
  std::string bytes = p.finish(sum);
  atomic_file out(output_path);
  out.write(bytes);
  out.commit();
  sum.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return sum;
}

std::string build_guesser_in_memory(const std::string& words, const guesser_options& opt,
                                    guesser_summary* result) {
  guesser_pipeline p(opt);
  std::istringstream in(words);
  line_source src("<words>", in);
  p.read(src);
  guesser_summary sum;
  std::string bytes = p.finish(sum);
  if (result) *result = sum;
  return bytes;
}

}  // namespace vorla_build
