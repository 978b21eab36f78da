// The pattern table the apertium stream matches: every end and analysis of
// every section's paths from a position, a capital matching a small letter
// (and saying so), arcs that read nothing, the kinds kept for the caller;
// a malformed table refused with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "stream_patterns.h"

namespace {

using vorla_cli::pattern_match;
using vorla_cli::section_kind;
using vorla_cli::stream_patterns;

// Digits, a loop, "<num>" by an arc that reads nothing; "-ty" behind them in
// a standard section.
const char* const table =
    "inconditional\n0\t1\t1\t1\n0\t1\t2\t2\n1\t1\t1\t1\n1\t1\t2\t2\n1\t2\t\t<num>\n2\n"
    "standard\n5\t6\t1\t1\n6\t6\t1\t1\n6\t7\t-\t-\n7\t8\tt\tt\n8\t9\ty\ty\n9\t10\t\t<ord>\n10\n";

std::vector<std::string> shown(const std::vector<pattern_match>& matches) {
  std::vector<std::string> out;
  for (const pattern_match& m : matches)
    out.push_back(std::to_string(m.end) + (m.kind == section_kind::standard ? " standard " : " inconditional ") +
                  (m.folded ? "folded " : "") + m.analysis);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(StreamPatterns, Matches) {
  const stream_patterns patterns(table);
  struct row {
    const char* text;
    size_t at;
    std::vector<std::string> expected;
  };
  const row rows[] = {
      {"12 ", 0, {"1 inconditional 1<num>", "2 inconditional 12<num>"}},
      {"x12", 1, {"2 inconditional 1<num>", "3 inconditional 12<num>"}},
      {"11-ty", 0, {"1 inconditional 1<num>", "2 inconditional 11<num>", "5 standard 11-ty<ord>"}},
      {"1-TY", 0, {"1 inconditional 1<num>", "4 standard folded 1-ty<ord>"}},
      {"x", 0, {}},
      {"", 0, {}},
      {"1", 1, {}},
  };
  std::vector<pattern_match> got;
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    patterns.match(r.text, r.at, got);
    EXPECT_EQ(shown(got), r.expected);
  }
}

// A table from a file nobody checked: a loop that reads nothing, and paths
// that double at each character, end within the matcher's bounds.
TEST(StreamPatterns, HostileTablesEnd) {
  std::vector<pattern_match> got;
  const stream_patterns empty_loop("standard\n0\t1\ta\ta\n1\t2\t\tx\n2\t1\t\ty\n1\n2\n");
  empty_loop.match("a", 0, got);
  EXPECT_FALSE(got.empty());
  std::string doubling = "standard\n";
  for (int k = 0; k < 2; ++k) doubling += "0\t0\ta\t" + std::to_string(k) + "\n";
  doubling += "0\n";
  const stream_patterns fan_out(doubling);
  fan_out.match(std::string(300, 'a'), 0, got);
  EXPECT_FALSE(got.empty());
}

TEST(StreamPatterns, EmptyAndMalformedTables) {
  std::vector<pattern_match> got;
  const stream_patterns none("");
  EXPECT_TRUE(none.empty());
  none.match("12", 0, got);
  EXPECT_TRUE(got.empty());
  for (const char* bad : {"0\t1\t1\t1\n", "standard\n0\t1\t1\n", "standard\nx\n", "standard\n0\t1\tab\t1\n",
                          "standard\n0\t1\t1\t1\t1\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(stream_patterns{bad}, std::runtime_error);
  }
}

}  // namespace
