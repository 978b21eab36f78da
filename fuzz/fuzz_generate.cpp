// Fuzz target: generation by tags. The input is one byte n, n bytes of a
// tag pattern, and a dictionary file (the rest).
//
// fsa_generate_many walks only towards the wanted tags (and matches a
// pattern itself); its plain twin is the whole answer of fsa_find_records
// filtered by the records' tags: equal, starting with, or matching the
// pattern as the tool's own matcher (tools/glob.cpp, written apart from the
// library's) reads it. The queries are lemmas read off the file with the
// entries cursor, each with the tags of its records, their beginnings,
// patterns made from them and the input's pattern; asked in flags 0, 4 and
// a folding one, all in one call, and one a call in a buffer of one
// answer's size.
//
// Checks: when the plain answer is complete, the generation's is too and
// holds the same records in the same order. Decision: in a file where some
// node holds two arcs of one letter, the walk along the tags follows only
// the first (as the exact search does) while the plain walk follows both,
// so there the generation's records need only be among the plain ones, in
// order.
#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_check.h"
#include "glob.h"
#include "vorla.h"

namespace {

const unsigned char known_types[14] = {1, 2, 3, 4, 5, 6, 7, 129, 130, 131, 132, 133, 134, 135};
const size_t header_size = 20;
// As the probe caps it: a crafted header can ask for gigabytes.
const size_t records_cap = size_t(1) << 18;

using row = std::tuple<std::string, std::string, std::string, int>;  // form, lemma, tags, how
using answer = std::vector<row>;

struct query {
  std::string lemma;  // no TAB: the query's lemma ends at its first
  bool has_tags;
  std::string tags;
  std::string text() const { return has_tags ? lemma + "\t" + tags : lemma; }
};

// True when no node reachable from the root holds a letter twice, as far
// as the walk gets within a fixed number of arcs (false beyond it), read
// straight from the image bytes.
bool letters_unique(const std::string& file) {
  const unsigned char* image = reinterpret_cast<const unsigned char*>(file.data()) + header_size;
  const size_t size = file.size() - header_size;
  const size_t goto_length = uint8_t(file[7]) & 0x0F;
  auto target = [&](size_t arc) -> size_t {
    if (arc + 1 >= size) return 0;
    if (image[arc + 1] & 4) return arc + 2 < size ? arc + 2 : 0;
    uint64_t v = 0;
    for (size_t i = goto_length; i-- > 0;) v = (v << 8) | (arc + 1 + i < size ? image[arc + 1 + i] : 0);
    v >>= 3;
    return v < size ? size_t(v) : 0;
  };
  std::set<size_t> seen;
  std::vector<size_t> todo{target(goto_length + 1)};
  size_t budget = 200000;
  while (!todo.empty()) {
    const size_t node = todo.back();
    todo.pop_back();
    if (node == 0 || !seen.insert(node).second) continue;
    std::bitset<256> letters;
    for (size_t arc = node;; arc += goto_length + 1) {
      if (arc >= size || budget-- == 0) return false;
      if (letters[image[arc]]) return false;
      letters[image[arc]] = true;
      todo.push_back(target(arc));
      if (arc + 1 >= size || (image[arc + 1] & 2)) break;
    }
  }
  return true;
}

// A buffer of at least size bytes, kept from call to call: zeroing a fresh
// one a query would cost more than the lookups.
char* scratch(int which, size_t size) {
  static std::vector<char> buffers[2];
  if (buffers[which].size() < size) buffers[which].resize(size);
  return buffers[which].data();
}

// The plain twin: every record of the lemma, those whose tags pass kept;
// *stopped gets the lookup's stopped bits.
answer filtered(fsa* d, const query& q, char flags, int rule, int* stopped) {
  const size_t size = std::min(fsa_records_buffer_size(d), records_cap);
  char* buffer = scratch(0, size);
  const fsa_record* records = nullptr;
  const int n = fsa_find_records(d, q.lemma.c_str(), flags, buffer, size, &records, stopped);
  vorla_cli::glob pattern;
  std::string error;
  const bool glob = q.has_tags && rule == fsa_tags_glob;
  if (glob && !pattern.compile(q.tags, error)) return {};
  answer out;
  for (int i = 0; i < n; ++i) {
    const std::string t = records[i].tags;
    if (q.has_tags) {
      if (rule == fsa_tags_equal && t != q.tags) continue;
      if (rule == fsa_tags_prefix && t.compare(0, q.tags.size(), q.tags) != 0) continue;
      if (glob && t != q.tags && !pattern.matches(t)) continue;
    }
    out.emplace_back(records[i].form, records[i].lemma, t, records[i].how);
  }
  return out;
}

// The answers and stopped bits of all queries through fsa_generate_many
// with a buffer of buffer_size bytes, calling again for the rest.
std::vector<std::pair<answer, int>> generated(fsa* d, const std::vector<query>& queries, char flags,
                                              int rule, size_t buffer_size) {
  std::string block;
  std::vector<size_t> offsets;
  for (const query& q : queries) {
    offsets.push_back(block.size());
    block += q.text();
    block += '\0';
  }
  char* buffer = scratch(1, buffer_size);
  std::vector<fsa_word_answer> answers(queries.size());
  std::vector<std::pair<answer, int>> out;
  while (out.size() < queries.size()) {
    const fsa_record* records = nullptr;
    const size_t done = fsa_generate_many(d, block.data() + offsets[out.size()], queries.size() - out.size(),
                                          flags, rule, buffer, buffer_size, &records, answers.data());
    FZ_CHECK(done > 0 && done <= queries.size() - out.size(), "fsa_generate_many answered " +
                                                                  std::to_string(done));
    for (size_t k = 0; k < done; ++k) {
      answer a;
      for (int i = answers[k].first; i < answers[k].first + answers[k].count; ++i)
        a.emplace_back(records[i].form, records[i].lemma, records[i].tags, records[i].how);
      out.emplace_back(a, answers[k].stopped);
    }
  }
  return out;
}

bool in_order_among(const answer& part, const answer& whole) {
  size_t at = 0;
  for (const row& r : part) {
    while (at < whole.size() && whole[at] != r) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

// Lemmas and their tags read off the file: at most 12 lemmas, 6 tag strings
// each, within a fixed number of arcs.
std::vector<std::pair<std::string, std::vector<std::string>>> read_off(fsa* d) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  fsa_entries* it = fsa_entries_open(d, 20000);
  const char* entry;
  size_t length;
  const fsa_record* r;
  for (int calls = 0; calls < 64 && out.size() <= 12; ++calls) {
    const int got = fsa_entries_next(it, &entry, &length, &r);
    if (got == fsa_entries_end) break;
    if (got != fsa_entries_entry || !r) continue;
    std::string lemma = r->form;
    lemma = lemma.substr(0, lemma.find('\t'));
    if (lemma.empty()) continue;
    if (out.empty() || out.back().first != lemma) out.push_back({lemma, {}});
    std::vector<std::string>& tags = out.back().second;
    if (tags.size() < 6 && std::find(tags.begin(), tags.end(), r->tags) == tags.end()) tags.push_back(r->tags);
  }
  fsa_entries_close(it);
  return out;
}

// Patterns made from one tag string: its last byte any, its first half and
// any rest, any start and its second half, its first byte in a set and out
// of one, escaped.
void patterns_of(const std::string& t, std::vector<std::string>& out) {
  out.push_back("*");
  if (t.empty()) return;
  out.push_back(t.substr(0, t.size() - 1) + "?");
  out.push_back(t.substr(0, t.size() / 2) + "*");
  out.push_back("*" + t.substr(t.size() / 2));
  out.push_back("[" + t.substr(0, 1) + "]" + t.substr(1));
  out.push_back("[!" + t.substr(0, 1) + "]*");
  out.push_back("\\" + t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t pattern_length = std::min<size_t>(data[0], size - 1);
  std::string input_pattern(reinterpret_cast<const char*>(data) + 1, pattern_length);
  input_pattern = input_pattern.substr(0, input_pattern.find('\0'));
  std::string file(reinterpret_cast<const char*>(data) + 1 + pattern_length, size - 1 - pattern_length);
  if (file.size() <= header_size) return 0;
  if (!std::count(known_types, known_types + 14, uint8_t(file[8])))
    file[8] = char(known_types[uint8_t(file[8]) % 14]);

  fsa* d;
  {
    fz::temp_file dict_file(file);
    fz::quiet q;
    d = fsa_new(dict_file.path());
  }
  if (fsa_state(d) != 0) {
    fsa_delete(d);
    return 0;
  }
  const bool exact = letters_unique(file);

  std::vector<query> plain, patterned;
  for (const auto& [lemma, all] : read_off(d)) {
    plain.push_back({lemma, false, ""});
    patterned.push_back({lemma, true, input_pattern});
    for (const std::string& tags : all) {
      plain.push_back({lemma, true, tags});
      plain.push_back({lemma, true, tags.substr(0, tags.size() / 2)});
      std::vector<std::string> patterns;
      patterns_of(tags, patterns);
      for (const std::string& p : patterns) patterned.push_back({lemma, true, p});
    }
  }
  // Decision: at most 40 queries a rule, in flags 0, 4 and one folding
  // flag the input picks: a crafted file often makes each lookup spend its
  // whole arc allowance, and each query is asked three times.
  plain.resize(std::min<size_t>(plain.size(), 40));
  patterned.resize(std::min<size_t>(patterned.size(), 40));
  const char folding = char(1 + data[0] % 3);
  const size_t whole = std::min(fsa_records_buffer_size(d), records_cap);
  for (int rule : {fsa_tags_equal, fsa_tags_prefix, fsa_tags_glob}) {
    const std::vector<query>& all = rule == fsa_tags_glob ? patterned : plain;
    for (char flags : {char(0), char(4), folding}) {
      // Decision: a lemma whose whole answer stops early (a crafted DAG of
      // countless entries below it) is asked once: each of its queries may
      // walk the whole arc allowance, decoding and testing an entry an arc,
      // and a few hundred such lookups make one input slow.
      std::vector<query> asked;
      std::set<std::string> stopped_lemmas;
      for (const query& q : all) {
        if (stopped_lemmas.count(q.lemma)) continue;
        int stopped = 0;
        filtered(d, {q.lemma, false, ""}, flags, rule, &stopped);
        if (stopped != 0) stopped_lemmas.insert(q.lemma);
        asked.push_back(q);
      }
      if (asked.empty()) continue;
      const auto batched = generated(d, asked, flags, rule, whole + 256 * asked.size());
      for (size_t i = 0; i < asked.size(); ++i) {
        const query& q = asked[i];
        auto context = [&] {
          return "query=" + fz::hex(q.text()) + " flags=" + std::to_string(flags) + " rule=" +
                 std::to_string(rule);
        };
        int stopped = 0;
        const answer expected = filtered(d, q, flags, rule, &stopped);
        const auto one = generated(d, {q}, flags, rule, whole);
        for (const auto* got : {&batched[i], &one[0]}) {
          FZ_CHECK(in_order_among(got->first, expected) || stopped != 0,
                   "a record the plain answer lacks, " + context());
          if (stopped != 0) continue;
          // Decision: a pattern whose literal start is short makes the walk
          // decode, test and drop entry after entry; on a crafted DAG below
          // the lemma it may spend the arc allowance where the plain records
          // did not. It says so (fsa_stopped_arcs) and what it gave is
          // checked above; only the exact rules must then be complete.
          if (rule == fsa_tags_glob && got->second == fsa_stopped_arcs) continue;
          FZ_CHECK(got->second == 0, "the plain answer is complete, the generation stopped " +
                                         std::to_string(got->second) + ", " + context());
          if (exact)
            FZ_CHECK(got->first == expected, std::to_string(got->first.size()) + " records, the plain answer " +
                                                 std::to_string(expected.size()) + ", " + context());
        }
      }
    }
  }
  fsa_delete(d);
  return 0;
}
