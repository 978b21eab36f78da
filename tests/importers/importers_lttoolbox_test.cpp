// The lttoolbox importer: the AT&T text of a tiny analyser (data/tiny.att,
// printed by lt-print -H from data/tiny.dix), hand-written AT&T cases, the
// analysis conventions, and the compiled analyser through lt-print when the
// lttoolbox tools are installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "lttoolbox.h"

namespace {

const std::string data = VORLA_IMPORTERS_TEST_DATA;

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

// What tiny.dix holds, in the importer's conventions: the number pattern's
// one-digit numbers and "..." (no letter) are ordinary entries; the loop of
// longer numbers and "pra<cmp>" (a tag on the surface) are left out.
const std::vector<std::string> tiny_expected = {
    "...\t...\t<sent>", "0\t0\t<num>", "1\t1\t<num>", "2\t2\t<num>", "3\t3\t<num>", "4\t4\t<num>",
    "5\t5\t<num>",     "6\t6\t<num>", "7\t7\t<num>", "8\t8\t<num>", "9\t9\t<num>",
    "Praha\tPraha\t<n><f><sg><nom>",  "Prahy\tPraha\t<n><f><pl><nom>", "Prahy\tPraha\t<n><f><sg><gen>",
    "dát\tdát pozor\t<vblex><inf># pozor",   "ode\tod\t<pr>+já<prn>",         "žena\tžena\t<n><f><sg><nom>",
    "ženy\tžena\t<n><f><pl><nom>",    "ženy\tžena\t<n><f><sg><gen>",
};

TEST(lttoolbox, tiny_att) {
  collected got;
  vorla_import::lttoolbox_summary s = vorla_import::import_lttoolbox(data + "/tiny.att", got.sink());
  EXPECT_EQ(got.sorted(), tiny_expected);
  EXPECT_EQ(s.sections, 1u);
  EXPECT_EQ(s.entries, tiny_expected.size());
  EXPECT_EQ(s.loops, 10u);          // 5 --digit--> 5
  EXPECT_EQ(s.no_letter, 11u);      // ten one-digit numbers and "...", kept
  EXPECT_EQ(s.surface_symbol, 1u);  // pra<cmp>
  EXPECT_EQ(s.word_characters, "");  // AT&T text holds no alphabet
}

// lt-print -a writes the letters one a line, then the tags.
TEST(lttoolbox, alphabet_characters) {
  EXPECT_EQ(vorla_import::alphabet_characters(".\nA\na\n\xC4\x85\n<n>\n<sg>\n"), ".Aa\xC4\x85");
  // A line of several characters, a control character or a byte that is not
  // UTF-8 is no letter.
  EXPECT_EQ(vorla_import::alphabet_characters("ab\n\t\n\xFF\n-\n"), "-");
  EXPECT_EQ(vorla_import::alphabet_characters(""), "");
}

// The compiled analyser gives what its AT&T text gives.
TEST(lttoolbox, tiny_compiled_through_lt_print) {
  if (std::system("command -v lt-comp > /dev/null && command -v lt-print > /dev/null") != 0)
    GTEST_SKIP() << "lt-comp and lt-print are not installed (apt-get install lttoolbox-dev)";
  char dir[] = "/tmp/vorla-lttoolbox-test.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string bin = std::string(dir) + "/tiny.bin";
  ASSERT_EQ(std::system(("lt-comp lr " + data + "/tiny.dix " + bin + " > /dev/null").c_str()), 0);
  collected got;
  vorla_import::lttoolbox_summary s = vorla_import::import_lttoolbox(bin, got.sink());
  EXPECT_EQ(got.sorted(), tiny_expected);
  EXPECT_EQ(s.word_characters,
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
            "\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC3\xBD\xC4\x8D\xC4\x9B\xC5\x88\xC5\x99\xC5\xA1\xC5\xA5\xC5\xAF\xC5\xBE");
  unlink(bin.c_str());
  rmdir(dir);
}

struct att_case {
  const char* name;
  const char* att;
  std::vector<std::string> expected;
};
void PrintTo(const att_case& c, std::ostream* os) { *os << c.name; }

class lttoolbox_att : public testing::TestWithParam<att_case> {};

TEST_P(lttoolbox_att, paths) {
  std::istringstream in(GetParam().att);
  collected got;
  vorla_import::import_att(in, "t.att", got.sink());
  EXPECT_EQ(got.sorted(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, lttoolbox_att,
    testing::Values(
        // Epsilon on either side, a space, final states with and without weight.
        att_case{"epsilon_and_space",
                 "0\t1\ta\ta\t0.0\n1\t2\t@_SPACE_@\t@_SPACE_@\t0.0\n2\t3\tb\tb\n3\t4\t@0@\t<adv>\n1\t5\t@0@\t<n>\n4\t0.0\n5\n",
                 {"a\ta\t<n>", "a b\ta b\t<adv>"}},
        // Each section is walked from its own first state.
        att_case{"sections", "0\t1\tx\tx\n1\t2\t@0@\t<n>\n2\n--\n7\t8\ty\ty\n8\t9\t@0@\t<v>\n9\t0.000\n",
                 {"x\tx\t<n>", "y\ty\t<v>"}},
        // No arc of a cycle (1 -> 2 -> 1) is followed; arcs into and out of
        // it are: "a" is kept, "aba", "ababa"... are not.
        att_case{"cycle", "0\t1\ta\ta\n1\t2\tb\tb\n2\t1\ta\ta\n1\t3\t@0@\t<n>\n3\n", {"a\ta\t<n>"}},
        att_case{"before_cycle", "0\t1\ta\ta\n1\t2\t@0@\t<n>\n1\t3\tb\tb\n3\t3\tb\tb\n3\t2\t@0@\t<x>\n2\n",
                 {"a\ta\t<n>", "ab\tab\t<x>"}},
        // A final state with nothing in the analysis.
        att_case{"no_analysis", "0\t1\ta\t@0@\n1\n", {}},
        // A pattern whose end lay only behind its loop (any letters, then
        // "n"): without the loop its states end nowhere and give nothing,
        // beside a word that ends.
        att_case{"dead_end_after_loop",
                 "0\t1\ta\ta\n1\t2\t@0@\t<n>\n0\t3\tb\tb\n3\t4\tc\tc\n4\t3\tb\tb\n4\t5\tn\tn\n5\t2\t@0@\t<np>\n"
                 "3\t6\td\td\n6\t7\te\te\n2\n",
                 {"a\ta\t<n>"}},
        // Words of scripts past Cyrillic (Hebrew, Devanagari with its vowel
        // sign) are words.
        att_case{"other_scripts",
                 "0\t1\tש\tש\n1\t2\tם\tם\n2\t3\t@0@\t<n>\n3\n"
                 "0\t4\tन\tन\n4\t5\tा\tा\n5\t6\t@0@\t<n>\n6\n",
                 {"שם\tשם\t<n>", "ना\tना\t<n>"}}),
    [](const testing::TestParamInfo<att_case>& info) { return std::string(info.param.name); });

// The AT&T text of a number pattern of one to `digits` digits, spelt out
// position by position without a cycle (states 1..digits after each
// digit, 100 the <num> end), beside the word "A4" (states 200..202).
std::string number_pattern(int digits) {
  std::string att;
  for (int position = 0; position < digits; ++position)
    for (char d = '0'; d <= '9'; ++d)
      att += std::to_string(position) + "\t" + std::to_string(position + 1) + "\t" + d + "\t" + d + "\n";
  for (int state = 1; state <= digits; ++state) att += std::to_string(state) + "\t100\t@0@\t<num>\n";
  att += "0\t200\tA\tA\n200\t201\t4\t4\n201\t202\t@0@\t<n>\n100\n202\n";
  return att;
}

// A number pattern with more than 1,000 paths behind a digit is not
// followed from that digit on (four digits: 11,110 paths, 1,111 behind the
// first); a smaller one is walked whole (three digits: 1,110 entries), and
// a word with a digit stays either way.
TEST(lttoolbox, number_patterns) {
  struct row {
    int digits;
    size_t entries;
    uint64_t number_arcs;
  };
  for (const row& r : {row{3, 1110 + 1, 0}, row{4, 1, 10}}) {
    std::istringstream in(number_pattern(r.digits));
    collected got;
    vorla_import::lttoolbox_summary s = vorla_import::import_att(in, "t.att", got.sink());
    EXPECT_EQ(got.lines.size(), r.entries) << r.digits;
    EXPECT_EQ(s.number_arcs, r.number_arcs) << r.digits;
    EXPECT_NE(std::find(got.lines.begin(), got.lines.end(), "A4\tA4\t<n>"), got.lines.end()) << r.digits;
    EXPECT_EQ(std::count(got.lines.begin(), got.lines.end(), "999\t999\t<num>"), r.digits == 3 ? 1 : 0);
  }
}

// The order of a form's entries is lt-proc's (lttoolbox 3.7, by
// experiment): the fewest arcs without input after the last character
// first, then the analyser's arc order, weights above both (std::sort, as
// lt-proc sorts), each analysis once. tests/cli/cases/import_order.sh
// compares with lt-proc itself.
TEST(lttoolbox, entries_in_lt_proc_order) {
  struct order_case {
    const char* name;
    const char* att;
    std::vector<std::string> expected;  // in this order
  } cases[] = {
      // "x:b y:<n>" ends one arc after "y", the others two or three
      // arcs later: it comes first, against the arc order of state 0.
      {"fewer_arcs_after_the_last_character_first",
       "0\t1\tx\tz\n0\t3\tx\ta\n0\t4\tx\tb\n1\t5\ty\te\n3\t7\ty\tl\n4\t9\ty\t<n>\n4\t8\ty\te\n"
       "5\t10\t@0@\t<v>\n7\t10\t@0@\t<n>\n8\t11\t@0@\t<adj>\n11\t10\t@0@\t<sg>\n11\t12\t@0@\t<n>\n9\n10\n12\n",
       {"xy\tb\t<n>", "xy\tze\t<v>", "xy\tal\t<n>", "xy\tbe\t<adj><sg>", "xy\tbe\t<adj><n>"}},
      // Weights decide first, then the arc order; an analysis met twice
      // (two paths, two sections) is given once, at its first place.
      {"weights_then_arcs_and_each_analysis_once",
       "0\t1\tv\tv\n1\t2\t@0@\t<a>\t3.0\n1\t2\t@0@\t<b>\t1.0\n1\t2\t@0@\t<c>\t1.0\n1\t2\t@0@\t<d>\n"
       "1\t2\t@0@\t<a>\n2\n--\n5\t6\tv\tv\n6\t7\t@0@\t<c>\n7\t0.5\n",
       {"v\tv\t<d>", "v\tv\t<a>", "v\tv\t<c>", "v\tv\t<b>"}},
      // Forms come in byte order, whatever the analyser's order.
      {"forms_in_byte_order", "0\t1\tb\tb\n1\t2\t@0@\t<n>\n0\t3\ta\ta\n3\t2\t@0@\t<n>\n2\n",
       {"a\ta\t<n>", "b\tb\t<n>"}},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.att);
    collected got;
    vorla_import::lttoolbox_summary s = vorla_import::import_att(in, "t.att", got.sink());
    EXPECT_EQ(got.lines, c.expected);
    EXPECT_EQ(s.repeated + s.entries, s.paths);
  }
}

// More than 16 analyses of one weight: lt-proc's std::sort does not keep
// their order, and the importer's list follows it exactly (the same sort
// on the same sequence), not the arc order.
TEST(lttoolbox, many_equal_weights_as_lt_proc_sorts_them) {
  std::string att = "0\t1\tw\tw\n";
  for (char t : std::string("qwertyuiopasdfghjklz")) att += std::string("1\t2\t@0@\t<t") + t + ">\n";
  att += "2\n";
  std::istringstream in(att);
  collected got;
  vorla_import::import_att(in, "t.att", got.sink());
  std::string order;
  for (const std::string& line : got.lines) order += line[line.size() - 2];
  // What lt-proc 3.7.1 prints for the analyser compiled from these entries.
  EXPECT_EQ(order, "azlkjhgfdsqpoiuytrew");
}

// Arc places past one and two bytes of the order key (127, 16383): the
// analyses of "a" leave state 0 by its arcs 5, 200 and 16500 (the others
// read "z"), and come in that order.
TEST(lttoolbox, arc_places_of_any_size_keep_their_order) {
  std::string att;
  const std::pair<int, const char*> a_arcs[] = {{5, "<c>"}, {200, "<a>"}, {16500, "<b>"}};
  for (int k = 0; k <= 16500; ++k) {
    const char* tag = "<z>";
    for (const auto& [place, a_tag] : a_arcs)
      if (place == k) tag = a_tag;
    att += std::string("0\t1\t") + (tag[1] == 'z' ? "z" : "a") + "\t" + tag + "\n";
  }
  att += "1\n";
  std::istringstream in(att);
  collected got;
  vorla_import::import_att(in, "t.att", got.sink());
  std::vector<std::string> a_lines;
  for (const std::string& line : got.lines)
    if (line[0] == 'a') a_lines.push_back(line);
  EXPECT_EQ(a_lines, (std::vector<std::string>{"a\t\t<c>", "a\t\t<a>", "a\t\t<b>"}));
}

TEST(lttoolbox, analysis_conventions) {
  struct row {
    const char* analysis;
    const char* lemma;
    const char* tags;
  };
  const row rows[] = {
      {"kot<n><m><sg><nom>", "kot", "<n><m><sg><nom>"},
      {"take<vblex><inf># out", "take out", "<vblex><inf># out"},
      {"do<pr>+on<prn><p3>", "do", "<pr>+on<prn><p3>"},
      {"take<vblex># out+it<prn>", "take out", "<vblex># out+it<prn>"},
      {"lemma", "lemma", ""},
      {"a<b", "a", "<b"},  // an unclosed tag stays in the tags as written
  };
  for (const row& r : rows) {
    std::string lemma, tags;
    vorla_import::split_analysis(r.analysis, lemma, tags);
    EXPECT_EQ(lemma, r.lemma) << r.analysis;
    EXPECT_EQ(tags, r.tags) << r.analysis;
  }
}

// A generator read as one: the output side is the form, the input side the
// analysis; a tag on the output side drops the path, as one on the input
// side does for an analyser. Read as an analyser, the same text gives none.
TEST(lttoolbox, generator_side) {
  const std::string att =
      "0\t1\tk\tk\n1\t2\to\to\n2\t3\tt\tt\n"
      "3\t4\t<n>\t@0@\n4\t9\t<sg>\t@0@\n"          // kot<n><sg> -> kot
      "3\t5\t<n>\ty\n5\t9\t<pl>\t@0@\n"             // kot<n><pl> -> koty
      "0\t6\tw\tw\n6\t7\t<pr>\te\n7\t8\t+\t@_SPACE_@\n8\t10\t<prn>\t<x>\n"  // a tag on the form side
      "9\n10\n";
  std::istringstream in(att);
  collected got;
  vorla_import::lttoolbox_summary s = vorla_import::import_att(in, "g.att", got.sink(), {},
                                                               vorla_import::default_max_entries, {},
                                                               vorla_import::lttoolbox_side::generator);
  EXPECT_EQ(got.sorted(), (std::vector<std::string>{"kot\tkot\t<n><sg>", "koty\tkot\t<n><pl>"}));
  EXPECT_EQ(s.surface_symbol, 1u);
  std::istringstream again(att);
  collected as_analyser;
  vorla_import::import_att(again, "g.att", as_analyser.sink());
  EXPECT_TRUE(as_analyser.lines.empty());
}

TEST(lttoolbox, malformed_lines_name_their_place) {
  const std::pair<const char*, const char*> cases[] = {
      {"0\t1\ta\ta\nx\t2\tb\tb\n", "t.att:2: expected a state number at the start of the line"},
      {"0\t1\ta\n", "t.att:1: expected \"state\", \"state TAB weight\" or \"from TAB to TAB input TAB output [TAB weight]\""},
      {"0\tq\ta\ta\n", "t.att:1: expected the target state in the second column"},
  };
  for (const auto& [att, message] : cases) {
    std::istringstream in(att);
    collected got;
    try {
      vorla_import::import_att(in, "t.att", got.sink());
      ADD_FAILURE() << "no error for " << att;
    } catch (const vorla_import::import_error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(lttoolbox, missing_file_and_missing_lt_print) {
  collected got;
  try {
    vorla_import::import_lttoolbox(data + "/nosuch.bin", got.sink());
    ADD_FAILURE() << "no error";
  } catch (const vorla_import::import_error& e) {
    EXPECT_EQ(std::string(e.what()), data + "/nosuch.bin: cannot open: No such file or directory");
  }
  // A file that is not AT&T text goes to lt-print; a missing one is named.
  setenv("VORLA_LT_PRINT", "/nonexistent/lt-print", 1);
  try {
    vorla_import::import_lttoolbox(data + "/tiny.dix", got.sink());
    ADD_FAILURE() << "no error";
  } catch (const vorla_import::import_error& e) {
    EXPECT_EQ(std::string(e.what()), data + "/tiny.dix: cannot run /nonexistent/lt-print: it is not installed "
                                            "(Debian: apt-get install lttoolbox-dev) or not on PATH");
  }
  unsetenv("VORLA_LT_PRINT");
  EXPECT_TRUE(got.lines.empty());
}

}  // namespace

// The pattern table: a standard section with a loop keeps the states around
// it (a path beside it, "x", is left to the entries); a section of another
// kind goes in whole, with its kind; a standard section without a loop is
// not in it; a loop that reads nothing is refused.
TEST(lttoolbox, pattern_table) {
  struct row {
    const char* name;
    const char* att;
    std::vector<std::string> types;
    const char* table;  // nullptr: the import is refused
  };
  const row rows[] = {
      {"standard loop",
       "0\t1\t1\t1\n1\t1\t2\t2\n1\t2\t@0@\t<num>\n2\n0\t3\tx\tx\n3\t4\t@0@\t<n>\n4\n",
       {"standard"},
       "standard\n0\t1\t1\t1\n1\t1\t2\t2\n1\t2\t\t<num>\n2\n"},
      {"inconditional whole", "0\t1\t,\t,\n1\t2\t@0@\t<cm>\n2\n--\n0\t1\ta\ta\n1\n", {"inconditional", "standard"},
       "inconditional\n0\t1\t,\t,\n1\t2\t\t<cm>\n2\n"},
      {"kinds unknown: standard", "0\t1\t,\t,\n1\t2\t@0@\t<cm>\n2\n", {}, ""},
      {"a loop reading nothing", "0\t1\ta\ta\n1\t2\t@0@\tb\n2\t1\t@0@\tc\n1\t3\t@0@\t<n>\n3\n", {"standard"},
       nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::istringstream in(r.att);
    collected got;
    if (!r.table) {
      EXPECT_THROW(vorla_import::import_att(in, "t.att", got.sink(), {}, 0, r.types), vorla_import::import_error);
      continue;
    }
    const vorla_import::lttoolbox_summary s = vorla_import::import_att(in, "t.att", got.sink(), {}, 0, r.types);
    EXPECT_EQ(s.patterns, r.table);
  }
}

// The kinds of the sections, from the names a compiled file holds.
TEST(lttoolbox, section_types_of_compiled) {
  if (std::system("command -v lt-comp > /dev/null") != 0)
    GTEST_SKIP() << "lt-comp is not installed (apt-get install lttoolbox)";
  char dir[] = "/tmp/vorla-lttoolbox-test.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string dix = std::string(dir) + "/k.dix", bin = std::string(dir) + "/k.bin";
  std::ofstream(dix) << "<dictionary><alphabet>ab</alphabet><sdefs><sdef n=\"n\"/></sdefs>"
                        "<section id=\"zz2\" type=\"standard\"><e><p><l>a</l><r>a<s n=\"n\"/></r></p></e></section>"
                        "<section id=\"final\" type=\"inconditional\"><e><p><l>b</l><r>b<s n=\"n\"/></r></p></e></section>"
                        "<section id=\"m\" type=\"postblank\"><e><p><l>ab</l><r>ab<s n=\"n\"/></r></p></e></section>"
                        "</dictionary>";
  ASSERT_EQ(std::system(("lt-comp lr " + dix + " " + bin + " > /dev/null").c_str()), 0);
  std::ifstream file(bin, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // In the order of the names, as lt-print walks the sections.
  EXPECT_EQ(vorla_import::section_types_of(bytes), (std::vector<std::string>{"inconditional", "postblank", "standard"}));
  EXPECT_TRUE(vorla_import::section_types_of("no sections here").empty());
  unlink(dix.c_str());
  unlink(bin.c_str());
  rmdir(dir);
}
