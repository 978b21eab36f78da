// fsa_generate_many against its plain twin: the records of fsa_find_records
// filtered by their tags, for every type with tags, tags equal, tags
// starting with a string and tags matching a pattern (filtered by the
// tool's own pattern matcher, written apart from the library's), one query
// a call and many, a buffer that makes the call stop and go on.
#include <gtest/gtest.h>
#include <vorla.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "compiler_testing.h"
#include "glob.h"
#include "vorla_compiler.h"

namespace vb = vorla_build;

namespace {

struct fsa_closer {
  void operator()(fsa* d) const { fsa_delete(d); }
};
using dict_ptr = std::unique_ptr<fsa, fsa_closer>;

using row = std::tuple<std::string, std::string, std::string, int>;  // form, lemma, tags, how
using answer = std::vector<row>;

dict_ptr load_generator(const ct::scratch_dir& dir, const std::string& words, int type) {
  vb::options opt;
  opt.type = type;
  opt.kind = "generator";
  const std::string path = dir.write("gen.dict", vb::build_in_memory(words, "", "", opt));
  dict_ptr d(fsa_new(path.c_str()));
  EXPECT_EQ(fsa_state(d.get()), 0);
  return d;
}

// A buffer of at least size bytes, kept from call to call: a fresh one
// zeroed for each of thousands of queries would cost more than the
// lookups (under the sanitizers most of all).
char* scratch(int which, size_t size) {
  static std::vector<char> buffers[2];
  if (buffers[which].size() < size) buffers[which].resize(size);
  return buffers[which].data();
}

// The plain twin: every record of the lemma, those whose tags pass the
// rule kept (a pattern that is not one keeps none).
answer filtered(fsa* d, const std::string& lemma, char flags, const std::string* tags, int rule) {
  const size_t size = fsa_records_buffer_size(d);
  char* buffer = scratch(0, size);
  const fsa_record* records = nullptr;
  const int n = fsa_find_records(d, lemma.c_str(), flags, buffer, size, &records, nullptr);
  vorla_cli::glob pattern;
  std::string error;
  if (tags && rule == fsa_tags_glob && !pattern.compile(*tags, error)) return {};
  answer out;
  for (int i = 0; i < n; ++i) {
    const std::string t = records[i].tags;
    if (tags) {
      if (rule == fsa_tags_equal && t != *tags) continue;
      if (rule == fsa_tags_prefix && t.compare(0, tags->size(), *tags) != 0) continue;
      if (rule == fsa_tags_glob && t != *tags && !pattern.matches(t)) continue;
    }
    out.emplace_back(records[i].form, records[i].lemma, t, records[i].how);
  }
  return out;
}

struct query {
  std::string lemma;
  bool has_tags;
  std::string tags;
  std::string text() const { return has_tags ? lemma + "\t" + tags : lemma; }
};

// The answers of all queries through fsa_generate_many with a buffer of
// buffer_size bytes, calling again for the rest as long as it answers.
std::vector<answer> generate_all(fsa* d, const std::vector<query>& queries, char flags, int rule,
                                 size_t buffer_size) {
  std::string block;
  std::vector<size_t> offsets;
  for (const query& q : queries) {
    offsets.push_back(block.size());
    block += q.text();
    block += '\0';
  }
  char* buffer = scratch(1, buffer_size);
  std::vector<fsa_word_answer> answers(queries.size());
  std::vector<answer> out;
  while (out.size() < queries.size()) {
    const fsa_record* records = nullptr;
    const size_t done = fsa_generate_many(d, block.data() + offsets[out.size()], queries.size() - out.size(),
                                          flags, rule, buffer, buffer_size, &records, answers.data());
    EXPECT_GT(done, 0u);
    if (done == 0) break;
    for (size_t k = 0; k < done; ++k) {
      EXPECT_EQ(answers[k].stopped, 0) << queries[out.size()].text();
      answer a;
      for (int i = answers[k].first; i < answers[k].first + answers[k].count; ++i)
        a.emplace_back(records[i].form, records[i].lemma, records[i].tags, records[i].how);
      out.push_back(a);
    }
  }
  return out;
}

// The sample list, with lines whose tags hold letters beyond ASCII and ':'
// (the two-byte comparison, tags that run on after a ':'), and a lemma
// whose tags share long beginnings.
std::string test_list() {
  return ct::read_file(VORLA_SAMPLE_TSV) +
         "\xC4\x8D" "asem\t\xC4\x8D" "as\tpodst:\xC5\xBE" "en:7\n"
         "\xC4\x8D" "asu\t\xC4\x8D" "as\tpodst:\xC5\xBE" "en:2\n"
         "\xC4\x8D" "as\t\xC4\x8D" "as\tpodst:\xC5\xBE" "\n"
         "\xC4\x8D" "asy\t\xC4\x8D" "as\tpodst:\xC5\xA1\n"
         "kotem\tkot\t<n><m><sg><ins>\n"
         "kota\tkot\t<n><m><sg><gen>\n"
         "kota\tkot\t<n><m><sg><acc>\n"
         "koty\tkot\t<n><m><pl><acc>\n";
}

// Every lemma of the list with each of its tag strings, and strings that
// are no tags: longer, shorter, empty, a prefix that ends inside a letter.
std::vector<query> queries_of(const std::string& list) {
  std::map<std::string, std::set<std::string>> tags_of;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    tags_of[line.substr(a + 1, b - a - 1)].insert(line.substr(b + 1));
  }
  std::vector<query> out;
  size_t k = 0;
  for (const auto& [lemma, all] : tags_of) {
    out.push_back({lemma, false, ""});
    out.push_back({lemma, true, ""});
    out.push_back({lemma, true, "no such tags"});
    for (const std::string& tags : all) {
      out.push_back({lemma, true, tags});
      if (k++ % 4 != 0) continue;  // the variants for a part, to keep it quick
      out.push_back({lemma, true, tags + "x"});
      for (size_t cut = 1; cut < tags.size(); ++cut) out.push_back({lemma, true, tags.substr(0, cut)});
    }
  }
  out.push_back({"not a lemma", true, "P1"});
  // Digits alone: type 1 answers them without the automaton, tags "k4".
  for (const char* tags : {"k4", "k", "", "P1", "k44"}) out.push_back({"2024", true, tags});
  out.push_back({"2024", false, ""});
  return out;
}

// Patterns made from the tag strings of the queries (of one in five, to
// keep it quick): its last character any, a start and any rest, any start
// and its end, its first character in a set and out of one, escaped, and
// patterns that are no patterns.
std::vector<query> pattern_queries_of(const std::vector<query>& queries) {
  std::vector<query> out;
  size_t k = 0;
  for (const query& q : queries) {
    if (!q.has_tags || k++ % 5 != 0) {
      out.push_back(q);
      continue;
    }
    const std::string& t = q.tags;
    auto add = [&](const std::string& pattern) { out.push_back({q.lemma, true, pattern}); };
    add(t);
    add("*");
    add(t + "[");
    if (t.empty()) continue;
    add(t.substr(0, t.size() - 1) + "?");
    add(t.substr(0, t.size() / 2) + "*");
    add("*" + t.substr(t.size() / 2));
    add(t.substr(0, 1) + "*" + t.substr(t.size() - 1));
    add("[" + t.substr(0, 1) + "x]" + t.substr(1));
    add("[!" + t.substr(0, 1) + "]" + t.substr(1));
    add("[a-z<]*");
    add("\\" + t);
    if (static_cast<unsigned char>(t[0]) < 0x80) add("\\" + t.substr(0, 1) + "*");
  }
  return out;
}

class GenerateMany : public testing::TestWithParam<int> {};

TEST_P(GenerateMany, EqualsTheRecordsFilteredByTagsOneByOneAndInBatches) {
  ct::scratch_dir dir;
  const std::string list = test_list();
  dict_ptr d = load_generator(dir, list, GetParam());
  const std::vector<query> queries = queries_of(list);
  ASSERT_GT(queries.size(), 3000u);
  const size_t whole = fsa_records_buffer_size(d.get());
  const std::vector<query> patterns = pattern_queries_of(queries);
  for (int rule : {fsa_tags_equal, fsa_tags_prefix, fsa_tags_glob}) {
    const std::vector<query>& asked = rule == fsa_tags_glob ? patterns : queries;
    std::vector<answer> expected;
    size_t kept = 0;
    for (const query& q : asked) {
      expected.push_back(filtered(d.get(), q.lemma, 4, q.has_tags ? &q.tags : nullptr, rule));
      kept += expected.back().size();
    }
    ASSERT_GT(kept, asked.size() / 2);
    // Many queries a call, in a buffer that holds them all; one a call; and
    // a buffer of one answer's size, so that calls stop and go on.
    EXPECT_EQ(generate_all(d.get(), asked, 4, rule, whole + asked.size() * 256), expected) << rule;
    std::vector<answer> one_by_one;
    for (const query& q : asked) one_by_one.push_back(generate_all(d.get(), {q}, 4, rule, whole)[0]);
    EXPECT_EQ(one_by_one, expected) << rule;
    EXPECT_EQ(generate_all(d.get(), asked, 4, rule, whole), expected) << rule;
  }
}

INSTANTIATE_TEST_SUITE_P(TypesWithTags, GenerateMany,
                         testing::Values(1, 2, 4, 5, 6, 7, 129, 132, 133, 134, 135),
                         [](const testing::TestParamInfo<int>& i) { return "type_" + std::to_string(i.param); });

TEST(GenerateManyModes, TheFlagsMatchTheLemmaAsInALookup) {
  ct::scratch_dir dir;
  dict_ptr d = load_generator(dir,
                              "\xC5\xBE" "eny\t\xC5\xBE" "ena\tZ7\n\xC5\xBE" "enou\t\xC5\xBE" "ena\tZ21\n"
                              "Prahou\tPraha\tZ21\n",
                              2);
  const size_t size = fsa_records_buffer_size(d.get());
  for (char flags = 0; flags <= 4; ++flags)
    for (const char* lemma : {"zena", "ZENA", "\xC5\xBD" "ENA", "\xC5\xBE" "ena", "praha", "PRAHA"}) {
      const std::string tags = "Z21";
      EXPECT_EQ(generate_all(d.get(), {{lemma, true, tags}}, flags, fsa_tags_equal, size)[0],
                filtered(d.get(), lemma, flags, &tags, fsa_tags_equal))
          << lemma << " flags " << int(flags);
    }
}

TEST(GenerateManyRefusals, UnknownRuleNullAndFailedObjectsAnswerNothing) {
  ct::scratch_dir dir;
  dict_ptr d = load_generator(dir, "kota\tkot\tgen\n", 2);
  std::vector<char> buffer(fsa_records_buffer_size(d.get()));
  fsa_word_answer answers[1];
  const fsa_record* records = nullptr;
  EXPECT_EQ(fsa_generate_many(d.get(), "kot\tgen", 1, 4, 3, buffer.data(), buffer.size(), &records, answers), 0u);
  EXPECT_EQ(records, nullptr);
  EXPECT_EQ(fsa_generate_many(nullptr, "kot", 1, 4, fsa_tags_equal, buffer.data(), buffer.size(), &records,
                              answers),
            0u);
  dict_ptr failed(fsa_new((dir.path + "/missing.dict").c_str()));
  EXPECT_EQ(fsa_generate_many(failed.get(), "kot", 1, 4, fsa_tags_equal, buffer.data(), buffer.size(),
                              &records, answers),
            0u);
  ASSERT_EQ(fsa_generate_many(d.get(), "kot\tgen", 1, 4, fsa_tags_equal, buffer.data(), buffer.size(),
                              &records, answers),
            1u);
  ASSERT_EQ(answers[0].count, 1);
  EXPECT_STREQ(records[0].lemma, "kota");
}

}  // namespace
