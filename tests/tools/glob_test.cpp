// The tag patterns of `vorla generate`: whole-string matching, sets,
// negation, escapes, characters rather than bytes, and the patterns refused.
#include <gtest/gtest.h>

#include "glob.h"

namespace {

struct match_row {
  const char* pattern;
  const char* text;
  bool matches;
};

class GlobMatch : public testing::TestWithParam<match_row> {};

TEST_P(GlobMatch, WholeText) {
  const match_row& row = GetParam();
  vorla_cli::glob g;
  std::string error;
  ASSERT_TRUE(g.compile(row.pattern, error)) << error;
  EXPECT_EQ(g.matches(row.text), row.matches) << row.pattern << " on " << row.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobMatch,
    testing::Values(
        // Literal patterns match the whole string only.
        match_row{"NNFS1", "NNFS1", true}, match_row{"NNFS", "NNFS1", false},
        match_row{"", "", true}, match_row{"", "a", false},
        // Stars: empty runs, several stars, backtracking past a false start.
        match_row{"*", "", true}, match_row{"<n>*<pl><gen>", "<n><f><pl><gen>", true},
        match_row{"<n>*<pl><gen>", "<n><f><sg><gen>", false}, match_row{"*a*b", "xaxxaxb", true},
        match_row{"a*ab", "aaab", true}, match_row{"a*b*c", "abcbc", true}, match_row{"a*b*c", "acb", false},
        match_row{"**x", "x", true}, match_row{"*1", "Z21", true}, match_row{"*1", "Z12", false},
        // '?' is one character: a two-byte letter counts once.
        match_row{"?", "\xC4\x8D", true}, match_row{"??", "\xC4\x8D", false}, match_row{"Z?", "Z", false},
        // Sets, ranges, negation with '!' and '^', ']' and '-' as members.
        match_row{"Z[12]", "Z2", true}, match_row{"Z[12]", "Z3", false}, match_row{"[a-c]x", "bx", true},
        match_row{"[a-c]x", "dx", false}, match_row{"[!a-c]", "d", true}, match_row{"[^a-c]", "b", false},
        match_row{"[]a]", "]", true}, match_row{"[!]]", "]", false}, match_row{"[a-]", "-", true},
        match_row{"[-a]", "-", true}, match_row{"[\xC4\x8D-\xC5\xBE]", "\xC5\x99", true},  // č-ž holds ř
        match_row{"[!x]", "\xC4\x8D", true},
        // Escapes make '*', '?' and '[' plain characters.
        match_row{"a\\*", "a*", true}, match_row{"a\\*", "ab", false}, match_row{"\\[x]", "[x]", true},
        match_row{"[\\]]", "]", true},
        // A byte that starts no character is one character of its own.
        match_row{"a?b", "a\xFF" "b", true}, match_row{"a[!x]b", "a\xC4" "b", true},
        match_row{"a[a-z]b", "a\xFF" "b", false}),
    [](const testing::TestParamInfo<match_row>& i) { return "case_" + std::to_string(i.index); });

TEST(GlobCompile, RefusesWhatIsNoPattern) {
  const std::pair<const char*, const char*> bad[] = {
      {"<n>[pl", "'[' has no closing ']'"},
      {"[]", "'[' has no closing ']'"},
      {"[!]", "'[' has no closing ']'"},
      {"[a\\", "'[' has no closing ']'"},
      {"[z-a]", "runs backwards"},
      {"abc\\", "lone '\\'"},
  };
  for (const auto& [pattern, why] : bad) {
    vorla_cli::glob g;
    std::string error;
    EXPECT_FALSE(g.compile(pattern, error)) << pattern;
    EXPECT_NE(error.find(why), std::string::npos) << pattern << ": " << error;
  }
}

}  // namespace
