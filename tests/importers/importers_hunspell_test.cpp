// The hunspell importer on tiny hand-written dictionaries, one per feature
// (data/NAME.aff, NAME.dic, the expected lines in NAME.expected and words
// that must not come out in NAME.rejected), and on malformed input.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hunspell.h"

namespace {

const std::string data = VORLA_IMPORTERS_TEST_DATA;

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct collected {
  std::vector<std::string> lines;
  vorla_import::entry_sink sink() {
    return [this](const vorla_import::word_entry& e) { lines.push_back(e.form + "\t" + e.lemma + "\t" + e.tags); };
  }
  std::vector<std::string> sorted() const {
    std::vector<std::string> s = lines;
    std::sort(s.begin(), s.end());
    return s;
  }
};

class hunspell_fixture : public testing::TestWithParam<const char*> {};

// A fixture named LANG.ENCODING (ru.koi8r) is one dictionary in one of its
// encodings: every encoding of it must give LANG.expected, in UTF-8.
TEST_P(hunspell_fixture, expands_as_expected) {
  const std::string name = GetParam();
  const std::string base = data + "/" + name;
  const std::string expected_base = data + "/" + name.substr(0, name.find('.'));
  collected got;
  vorla_import::import_hunspell(base + ".aff", base + ".dic", vorla_import::hunspell_tags::automatic, got.sink());
  std::vector<std::string> expected = lines_of(expected_base + ".expected");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got.sorted(), expected);
  std::set<std::string> forms;
  for (const std::string& l : got.lines) forms.insert(l.substr(0, l.find('\t')));
  for (const std::string& word : lines_of(expected_base + ".rejected")) EXPECT_EQ(forms.count(word), 0u) << word;
}

// suffix: strip, add, conditions ([^...], [...]) and a comment field;
// prefix: prefixes with strip and condition, cross products allowed (Y) or
// not (N), a prefix whose continuation class enables a suffix; twofold: a
// second suffix from a continuation class, a prefix in front of both;
// flaglong, flagnum, flagutf8: the three other FLAG kinds; flagbytes: FLAG
// char flags are bytes (a flag outside the encoding, two UTF-8 letters that
// share their first byte); alias: AF and AM;
// fields: morphological fields, st:, a field given twice, no field at all;
// control: NEEDAFFIX, FORBIDDENWORD, ONLYINCOMPOUND, CIRCUMFIX; misc:
// FULLSTRIP, an escaped '/', a second header for one flag; latin2: SET
// ISO8859-2.
INSTANTIATE_TEST_SUITE_P(features, hunspell_fixture,
                         testing::Values("suffix", "prefix", "twofold", "flaglong", "flagnum", "flagutf8", "flagbytes", "alias",
                                         "fields", "control", "misc", "latin2"));

// The encodings a SET line names: the letters of conditions, strips and
// adds, and of the words, in each. ru: one Russian dictionary in UTF-8,
// KOI8-R and microsoft-cp1251 (conditions of several letters, ё, capitals,
// a prefix and suffix cross product); el: ISO8859-7, with a Greek letter as
// a FLAG char flag; fr: ISO8859-15, whose œ is a sign in ISO8859-1.
INSTANTIATE_TEST_SUITE_P(encodings, hunspell_fixture,
                         testing::Values("ru.utf8", "ru.koi8r", "ru.cp1251", "el.iso8859-7", "fr.iso8859-15"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

TEST(hunspell, summary_counts_what_it_skips) {
  collected got;
  vorla_import::hunspell_summary s = vorla_import::import_hunspell(
      data + "/control.aff", data + "/control.dic", vorla_import::hunspell_tags::automatic, got.sink());
  EXPECT_EQ(s.words, 5u);
  EXPECT_EQ(s.forbidden_words, 1u);    // malý/F
  EXPECT_EQ(s.forbidden_dropped, 1u);  // malý from mal/D
  EXPECT_EQ(s.compound_only, 1u);      // hrom/O
  EXPECT_EQ(s.entries, got.lines.size());
  EXPECT_FALSE(s.tags_are_fields);
  EXPECT_EQ(s.encoding, "UTF-8");
}

TEST(hunspell, tags_mode_can_be_forced) {
  collected rules, fields;
  vorla_import::import_hunspell(data + "/fields.aff", data + "/fields.dic", vorla_import::hunspell_tags::rules,
                                rules.sink());
  EXPECT_NE(std::find(rules.lines.begin(), rules.lines.end(), "cats\tcat\tS1"), rules.lines.end());
  vorla_import::import_hunspell(data + "/suffix.aff", data + "/suffix.dic", vorla_import::hunspell_tags::fields,
                                fields.sink());
  EXPECT_NE(std::find(fields.lines.begin(), fields.lines.end(), "cats\tcat\t"), fields.lines.end());
}

TEST(hunspell, compounding_is_named_as_left_out) {
  std::istringstream aff("COMPOUNDFLAG Z\nCOMPOUNDMIN 2\nSFX A Y 1\nSFX A 0 s .\n"), dic("1\nword/AZ\n");
  collected got;
  vorla_import::hunspell_summary s = vorla_import::import_hunspell(aff, "t.aff", dic, "t.dic",
                                                                   vorla_import::hunspell_tags::automatic, got.sink());
  EXPECT_EQ(s.left_out, (std::vector<std::string>{"COMPOUNDFLAG", "COMPOUNDMIN"}));
  EXPECT_EQ(got.sorted(), (std::vector<std::string>{"word\tword\t-", "words\tword\tA1"}));
}

struct bad_case {
  const char* name;
  const char* aff;
  const char* dic;
  const char* message;
};
void PrintTo(const bad_case& c, std::ostream* os) { *os << c.name; }

class hunspell_bad : public testing::TestWithParam<bad_case> {};

TEST_P(hunspell_bad, is_refused_with_its_place) {
  const bad_case& c = GetParam();
  std::istringstream aff(c.aff), dic(c.dic);
  collected got;
  try {
    vorla_import::import_hunspell(aff, "t.aff", dic, "t.dic", vorla_import::hunspell_tags::automatic, got.sink());
    FAIL() << "no error";
  } catch (const vorla_import::import_error& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    input, hunspell_bad,
    testing::Values(
        bad_case{"header_without_count", "SET UTF-8\nSFX A Y many\n", "1\na/A\n",
                 "t.aff:2: SFX header wants: SFX flag Y|N count"},
        bad_case{"too_few_rules", "SFX A Y 2\nSFX A 0 s .\n", "1\na/A\n", "t.aff: SFX A announces 2 rules but has 1"},
        bad_case{"too_many_rules", "SFX A Y 1\nSFX A 0 s .\nSFX A 0 x .\n", "1\na/A\n",
                 "t.aff:3: more SFX A rules than the 1 its header announces"},
        bad_case{"short_rule", "PFX A Y 1\nPFX A 0\n", "1\na/A\n", "t.aff:2: PFX line wants at least 4 fields, found 3"},
        bad_case{"open_bracket", "SFX A Y 1\nSFX A 0 s [ab\n", "1\na/A\n",
                 "t.aff:2: the condition \"[ab\" has '[' without ']'"},
        bad_case{"bad_flag_kind", "FLAG short\n", "1\na\n", "t.aff:1: FLAG wants long, num or UTF-8, not \"short\""},
        bad_case{"unknown_encoding", "SET KLINGON-1\n", "1\na\n", "t.aff:1: unknown encoding \"KLINGON-1\": iconv cannot read it"},
        bad_case{"encoding_iconv_lacks", "# Hindi\nSET ISCII-DEVANAGARI\n", "1\na\n",
                 "t.aff:2: unknown encoding \"ISCII-DEVANAGARI\": iconv cannot read it"},
        bad_case{"byte_outside_the_encoding", "SET ISO8859-7\n", "1\n\xAE\n", "t.dic:2: the line is not valid ISO8859-7"},
        bad_case{"odd_long_flags", "FLAG long\n", "2\na\nb/ABC\n",
                 "t.dic:3: FLAG long wants two characters a flag: \"ABC\""},
        bad_case{"bad_number_flag", "FLAG num\n", "1\nb/1,x\n",
                 "t.dic:2: FLAG num wants numbers separated by ',': \"1,x\""},
        bad_case{"undefined_alias", "AF 1\nAF A\n", "1\nb/5\n", "t.dic:2: flag alias 5 is not defined (AF has 1)"},
        bad_case{"alias_count", "AF 2\nAF A\n", "1\nb\n", "t.aff: AF announces 2 aliases but has 1"},
        bad_case{"rule_count_too_large", "SFX A Y 99999999999999999999999\n", "1\na/A\n",
                 "t.aff:1: the number \"99999999999999999999999\" is too large"},
        bad_case{"word_count_too_large", "", "99999999999999999999999\na\n",
                 "t.dic:1: the number \"99999999999999999999999\" is too large"},
        bad_case{"invalid_utf8", "SET UTF-8\n", "1\nk\xC3\n", "t.dic:2: the line is not valid UTF-8"}),
    [](const testing::TestParamInfo<bad_case>& info) { return std::string(info.param.name); });

TEST(hunspell, missing_file_names_it) {
  collected got;
  try {
    vorla_import::import_hunspell(data + "/nosuch.aff", data + "/suffix.dic", vorla_import::hunspell_tags::automatic,
                                  got.sink());
    FAIL() << "no error";
  } catch (const vorla_import::import_error& e) {
    EXPECT_EQ(std::string(e.what()), data + "/nosuch.aff: cannot open: No such file or directory");
  }
}

}  // namespace
