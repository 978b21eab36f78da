// Generators: word lists keyed by the lemma, read back through the library's
// records, so that an encoder whose arguments are swapped wrongly, a key the
// reader cannot reach or a result area too small shows as a missing form.
#include <gtest/gtest.h>
#include <vorla.h>

#include <map>
#include <memory>
#include <tuple>

#include "compiler_testing.h"
#include "vorla_compiler.h"

namespace vb = vorla_build;

namespace {

vb::options generator(int type) {
  vb::options opt;
  opt.type = type;
  opt.kind = "generator";
  return opt;
}

struct fsa_closer {
  void operator()(fsa* d) const { fsa_delete(d); }
};
using dict_ptr = std::unique_ptr<fsa, fsa_closer>;

// Builds the generator, writes it and loads it with the library.
dict_ptr load(const ct::scratch_dir& dir, const std::string& words, const vb::options& opt) {
  const std::string path = dir.write("gen.dict", vb::build_in_memory(words, "", "", opt));
  dict_ptr d(fsa_new(path.c_str()));
  EXPECT_EQ(fsa_state(d.get()), 0);
  return d;
}

// (stored lemma, form, tags) of every record a lookup of lemma gives.
std::vector<std::tuple<std::string, std::string, std::string>> generate(fsa* d, const std::string& lemma,
                                                                      char flags = 4) {
  std::vector<char> buffer(fsa_records_buffer_size(d));
  const fsa_record* records = nullptr;
  int stopped = -1;
  int n = fsa_find_records(d, lemma.c_str(), flags, buffer.data(), buffer.size(), &records, &stopped);
  EXPECT_EQ(stopped, 0) << lemma;
  std::vector<std::tuple<std::string, std::string, std::string>> out;
  for (int i = 0; i < n; ++i) out.emplace_back(records[i].form, records[i].lemma, records[i].tags);
  return out;
}

std::string sample_list() { return ct::read_file(VORLA_SAMPLE_TSV); }

// Every line of the sample list, as (lemma, tags) -> the forms it lists.
std::map<std::pair<std::string, std::string>, std::multiset<std::string>> forms_by_lemma_and_tags(
    const std::string& list) {
  std::map<std::pair<std::string, std::string>, std::multiset<std::string>> out;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    size_t a = line.find('\t'), b = line.find('\t', a + 1);
    std::string form = line.substr(0, a), lemma = line.substr(a + 1, b - a - 1), tags = line.substr(b + 1);
    out[{lemma, tags}].insert(form);
  }
  return out;
}

// Every type with tags: the suffix layouts, raw and converted tags, and the
// three layouts that change the front (the sample holds "ne-" forms, which
// those encode from the lemma by adding letters in front).
class RoundTrip : public testing::TestWithParam<int> {};

TEST_P(RoundTrip, EachLemmaAndTagsGiveExactlyTheListedForms) {
  ct::scratch_dir dir;
  const std::string list = sample_list();
  dict_ptr d = load(dir, list, generator(GetParam()));
  const auto expected = forms_by_lemma_and_tags(list);
  ASSERT_GT(expected.size(), 1000u);
  std::map<std::string, std::vector<std::tuple<std::string, std::string, std::string>>> cache;
  for (const auto& [key, forms] : expected) {
    const std::string& lemma = key.first;
    auto it = cache.find(lemma);
    if (it == cache.end()) it = cache.emplace(lemma, generate(d.get(), lemma)).first;
    std::multiset<std::string> got;
    for (const auto& [stored, form, tags] : it->second) {
      EXPECT_EQ(stored, lemma);
      if (tags == key.second) got.insert(form);
    }
    EXPECT_EQ(got, forms) << lemma << " " << key.second;
  }
  // No lookup gives a form the list does not hold: the counts agree.
  size_t lines = 0, records = 0;
  for (const auto& [key, forms] : expected) lines += forms.size();
  for (const auto& [lemma, found] : cache) records += found.size();
  EXPECT_EQ(records, lines);
}

INSTANTIATE_TEST_SUITE_P(TypesWithTags, RoundTrip, testing::Values(1, 2, 4, 5, 6, 7, 129, 132, 133, 134, 135),
                         [](const testing::TestParamInfo<int>& i) { return "type_" + std::to_string(i.param); });

TEST(Generator, SwappedEncodingIsTheShortOneAndTheFileSmallerThanTheAnalyser) {
  // "ženou" from "žena": cut one letter, add "ou" (not: cut all, add all).
  ct::scratch_dir dir;
  std::string bytes = vb::build_in_memory("\xC5\xBE" "enou\t\xC5\xBE" "ena\tNNFS7\n", "", "", generator(2));
  std::vector<std::string> entries = ct::image_reader(bytes).entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], "\xBE" "ena:Bou:NNFS7");  // Latin-2 inside

  vb::options analyser;
  const std::string list = sample_list();
  EXPECT_LT(vb::build_in_memory(list, "", "", generator(2)).size(),
            vb::build_in_memory(list, "", "", analyser).size());
}

TEST(Generator, ALemmaWithThousandsOfFormsGivesThemAll) {
  // The result area is sized for the largest lemma's answer, as it is for
  // the largest form's in an analyser.
  std::string words;
  for (int i = 0; i < 3000; ++i) words += "lemma" + std::to_string(i) + "\tlemma\tt" + std::to_string(i % 7) + "\n";
  ct::scratch_dir dir;
  dict_ptr d = load(dir, words, generator(2));
  auto found = generate(d.get(), "lemma");
  ASSERT_EQ(found.size(), 3000u);
  std::set<std::string> forms;
  for (const auto& r : found) forms.insert(std::get<1>(r));
  EXPECT_EQ(forms.size(), 3000u);
  EXPECT_TRUE(forms.count("lemma2999"));
}

TEST(Generator, ModesFindTheStoredLemma) {
  ct::scratch_dir dir;
  dict_ptr d = load(dir, "\xC5\xBE" "eny\t\xC5\xBE" "ena\tZ7\nPrahou\tPraha\tZ21\n", generator(2));
  using row = std::tuple<std::string, std::string, std::string>;
  const std::vector<row> zena{row{"\xC5\xBE" "ena", "\xC5\xBE" "eny", "Z7"}};
  const std::vector<row> praha{row{"Praha", "Prahou", "Z21"}};
  EXPECT_EQ(generate(d.get(), "zena", 0), std::vector<row>{});
  EXPECT_EQ(generate(d.get(), "zena", 1), zena);             // accents
  EXPECT_EQ(generate(d.get(), "\xC5\xBD" "ENA", 2), zena);   // case
  EXPECT_EQ(generate(d.get(), "ZENA", 3), zena);             // accents-case
  EXPECT_EQ(generate(d.get(), "praha", 0), std::vector<row>{});  // exact only lowers
  EXPECT_EQ(generate(d.get(), "praha", 2), praha);
  EXPECT_EQ(generate(d.get(), "PRAHA", 0), praha);            // exact's lower-casing retry
  EXPECT_EQ(generate(d.get(), "PRAHA", 4), std::vector<row>{});
}

TEST(Generator, VerifyLooksEachLemmaUp) {
  ct::scratch_dir dir;
  const std::string words = "walks\twalk\tv3\nwalked\twalk\tpast\nran\trun\tpast\n";
  const std::string gen = dir.write("gen.dict", vb::build_in_memory(words, "", "", generator(2)));
  vb::verify_report ok = vb::verify_in_memory(gen, words, "", "", generator(2));
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.checked, 3u);
  // The analyser of the same list fails a generator's verification: its
  // keys are the forms.
  const std::string analyser = dir.write("an.dict", vb::build_in_memory(words, "", "", vb::options{}));
  vb::verify_report bad = vb::verify_in_memory(analyser, words, "", "", generator(2));
  EXPECT_EQ(bad.failures, 3u);
  ASSERT_FALSE(bad.messages.empty());
  EXPECT_NE(bad.messages[0].find("not \"walks:v3\""), std::string::npos) << bad.messages[0];
}

struct bad_line {
  const char* name;
  int type;
  std::string words;
  uint64_t line;
  const char* message;
};

void PrintTo(const bad_line& row, std::ostream* os) { *os << row.name; }

class BadGeneratorLine : public testing::TestWithParam<bad_line> {};

TEST_P(BadGeneratorLine, NamesTheLineAndTheFault) {
  const bad_line& row = GetParam();
  try {
    vb::build_in_memory("ok\tok\tt\n" + row.words, "", "", generator(row.type));
    FAIL() << "accepted";
  } catch (const vb::build_error& e) {
    EXPECT_EQ(e.file(), "<words>");
    EXPECT_EQ(e.line(), row.line + 1);
    EXPECT_NE(e.message().find(row.message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadGeneratorLine,
    testing::Values(
        // The lemma is the key: a form's rules apply to it, named as the lemma.
        bad_line{"lemma_with_colon", 2, "a\tb:c\tt\n", 1, "the lemma \"b:c\" holds ':'"},
        bad_line{"empty_lemma", 2, "a\t\tt\n", 1, "the lemma is empty"},
        bad_line{"lemma_with_branch_mark", 2, "a\t!b\tt\n", 1, "the lemma \"!b\" starts with '!' or '^'"},
        bad_line{"lemma_past_the_query_window", 2, "a\t" + std::string(101, 'b') + "\tt\n", 1,
                 "the lemma is 101 bytes"},
        bad_line{"digit_lemma_in_type_1", 1, "a\t12\tt\n", 1, "the lemma \"12\" is all digits"},
        // The form stands in front of the tags in the result.
        bad_line{"form_with_colon", 2, "a:b\tc\tt\n", 1, "the form \"a:b\" holds ':'"},
        bad_line{"empty_form", 2, "\tc\tt\n", 1, "the form is empty"},
        bad_line{"two_columns", 2, "a\tb\n", 1, "expected 3 TAB-separated columns (form, lemma, tags), found 2"},
        bad_line{"entry_past_100_letters", 2, std::string(60, 'f') + "\tg\t" + std::string(40, 't') + "\n", 1,
                 "lookups follow at most 100"}),
    [](const testing::TestParamInfo<bad_line>& i) { return std::string(i.param.name); });

TEST(BadGeneratorOptions, TypesWithoutTagsRawInputPrefixesAndStems) {
  for (int type : {3, 130, 131}) {
    try {
      vb::build_in_memory("a\tb\tc\n", "", "", generator(type));
      ADD_FAILURE() << "type " << type << " accepted";
    } catch (const vb::build_error& e) {
      EXPECT_NE(e.message().find("a generator needs a type whose entries carry tags"), std::string::npos);
    }
  }
  vb::options raw = generator(2);
  raw.raw = true;
  EXPECT_THROW(vb::build_in_memory("a:Ab:t\n", "", "", raw), vb::build_error);
  EXPECT_THROW(vb::build_in_memory("a\tb\tc\n", "re\n", "", generator(2)), vb::build_error);
  EXPECT_THROW(vb::build_in_memory("a\tb\tc\n", "", "s\ts\tt\n", generator(2)), vb::build_error);
}

}  // namespace
