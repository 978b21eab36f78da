// compiler_test.cpp: dictionaries built by the compiler and read back by the
// library: round trips for every type, the prefix route, the size of the
// result area, bad input, atomic writes and a golden file.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler_testing.h"
#include "latin2.h"
#include "vorla_compiler.h"
#include "vorla_testing.h"

namespace vb = vorla_build;

namespace {

const int all_types[] = {1, 2, 3, 4, 5, 6, 7, 129, 130, 131, 132, 133, 134, 135};

vb::options opts(int type, bool raw = false) {
  vb::options o;
  o.type = type;
  o.raw = raw;
  return o;
}

// A dictionary built in memory and loaded by the library.
struct built {
  vb::summary sum;
  std::string bytes;
  std::unique_ptr<vt::loaded> dict;

  built(const std::string& words, const vb::options& o, const std::string& prefixes = "",
        const std::string& stems = "") {
    bytes = vb::build_in_memory(words, prefixes, stems, o, &sum);
    dict = std::make_unique<vt::loaded>(bytes);
    EXPECT_EQ(dict->d->state, 0) << dict->load_err;
  }
  const fsa& d() const { return *dict->d; }
  std::vector<std::string> find(const std::string& word, int flags = 4) const {
    return vt::results(d(), word, flags);
  }
  uint32_t area() const { return d().max_results_size - 204; }
};

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

struct line {
  std::string form, lemma, third;
};

std::vector<line> parse_lines(const std::string& text) {
  std::vector<line> out;
  std::istringstream in(text);
  std::string s;
  while (std::getline(in, s)) {
    size_t a = s.find('\t'), b = s.find('\t', a + 1);
    out.push_back({s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1)});
  }
  return out;
}

// What an exact lookup must give for a line, by the type's definition.
std::string expected_of(int type, const line& l) {
  if (type == 130) return l.form;
  if (type == 3 || type == 131) return l.third + ":" + l.lemma;
  return l.lemma + ":" + l.third;
}

// Upper and lower case and folded spellings of a UTF-8 word, for probing
// every lookup mode.
std::vector<std::string> spellings(const std::string& word) {
  std::string latin2;
  if (!vb::utf8_to_latin2(word, latin2, nullptr)) return {word};
  std::string lower, upper, folded;
  for (unsigned char c : latin2) {
    lower += static_cast<char>(vb::lower_latin2(c));
    folded += static_cast<char>(vb::fold_fully(c));
    unsigned char u = c;
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE)) u = static_cast<unsigned char>(c - 0x20);
    if (c >= 0xB1 && c <= 0xBF) u = static_cast<unsigned char>(c - 0x10);
    upper += static_cast<char>(u);
  }
  std::string capital = upper.substr(0, 1) + lower.substr(1);
  std::vector<std::string> out{word};
  for (const std::string& s : {lower, upper, folded, capital}) out.push_back(vb::latin2_to_utf8(s));
  return out;
}

// Every lookup mode on every spelling: the result list must stay within the
// result area the header announces (vt::results checks it).
void probe_all_modes(const built& b, const std::vector<std::string>& words) {
  for (const std::string& w : words)
    for (const std::string& s : spellings(w))
      for (int flags = 0; flags <= 4; ++flags) vt::results(b.d(), s, flags);
}

// --- Round trips ----------------------------------------------------------------

// Each line shows one kind of change; the label types get the same lines
// with labels free of ':'.
const char* const round_trip_words =
    "walks\twalk\tverb-pres\n"          // suffix cut
    "walked\twalk\tverb-past\n"
    "walks\trewalk\tre-pres\n"          // front addition; a second entry of walks
    "unwalks\twalked\tpfx-past\n"       // front removal
    "unwalks\trewalked\tboth\n"         // removal and addition
    "went\tgo\tpast\n"                  // nothing shared
    "ko\xC4\x8Dky\tko\xC4\x8Dka\tpl\n"  // Latin-2 letters in form and lemma
    "Ko\xC4\x8Dka\tko\xC4\x8Dka\tvlastn\xC3\xAD\n"  // Latin-2 letter in tags / label
    "nejvy\xC5\xA1\xC5\xA1\xC3\xAD\tvysok\xC3\xBD\tsup\n"
    "a\ta\t\n";                         // empty tags or label

// Only for the types with tags: tags holding ':' and a Latin-2 letter after
// it (raw in types 1, 4, 129, 132; converted in the others).
const char* const tagged_words = "walking\twalk\tverb:ger:\xC5\xBE\n";

class RoundTrip : public testing::TestWithParam<int> {};

TEST_P(RoundTrip, EveryFormGivesExactlyItsLines) {
  int type = GetParam();
  std::string words = round_trip_words;
  if (type != 3 && type != 131 && type != 130) words += tagged_words;
  built b(words, opts(type));
  std::map<std::string, std::vector<std::string>> want;
  for (const line& l : parse_lines(words)) want[l.form].push_back(expected_of(type, l));
  for (auto& [form, expected] : want) {
    std::vector<std::string> got = b.find(form);
    if (type == 130) {
      // Every line of a form is the same entry "form:A", stored once.
      EXPECT_EQ(got, std::vector<std::string>{form}) << form;
    } else {
      EXPECT_EQ(sorted(got), sorted(expected)) << form;
    }
  }
  EXPECT_TRUE(vb::verify_in_memory(b.dict->file.c_str(), words, "", "", opts(type)).ok());
  std::vector<std::string> forms;
  for (auto& kv : want) forms.push_back(kv.first);
  probe_all_modes(b, forms);
  // The library's full check agrees, and counts the nodes the compiler made.
  fsa_figures fig;
  ASSERT_EQ(fsa_inspect(b.dict->get(), &fig), fsa_sound);
  EXPECT_EQ(fig.nodes, b.sum.nodes);
  EXPECT_EQ(fig.arcs, b.sum.arcs);
  EXPECT_EQ(fig.type, type);
}

INSTANTIATE_TEST_SUITE_P(Types, RoundTrip, testing::ValuesIn(all_types),
                         [](const testing::TestParamInfo<int>& i) { return "type" + std::to_string(i.param); });

// --keep-order: each form's lines answer in the order of the list, which
// here is against byte order at every step (lemmas, tags, labels), in
// every type and every mode; "Kotem" holds the capitals the case-folding
// modes fold away.
const char* const listed_words =
    "kotem\tkot\tzins\n"
    "kotem\tkot\tains\n"
    "kotem\tkotem\tbloc\n"
    "Kotem\tkotem\tname\n"
    "koty\tkot\tpl\n";

class KeepOrder : public testing::TestWithParam<int> {};

TEST_P(KeepOrder, AFormAnswersInTheOrderOfItsLines) {
  const int type = GetParam();
  vb::options o = opts(type);
  o.keep_order = true;
  built kept(listed_words, o);
  std::map<std::string, std::vector<std::string>> want;
  for (const line& l : parse_lines(listed_words)) want[l.form].push_back(expected_of(type, l));
  if (type == 130) return;  // one entry a form: no order to keep
  for (auto& [form, expected] : want) EXPECT_EQ(kept.find(form), expected) << form;
  // The folding modes find "kotem" and "Kotem" in the forms' byte order,
  // each form's lines in their own order.
  std::vector<std::string> both = want["Kotem"];
  both.insert(both.end(), want["kotem"].begin(), want["kotem"].end());
  for (int flags : {2, 3}) EXPECT_EQ(kept.find("kotem", flags), both) << "flags " << flags;
  EXPECT_EQ(kept.find("kotem", 1), want["kotem"]);
  EXPECT_EQ(kept.find("KOTEM", 0), both);
  EXPECT_TRUE(vb::verify_in_memory(kept.dict->file.c_str(), listed_words, "", "", o).ok());
  fsa_figures fig;
  ASSERT_EQ(fsa_inspect(kept.dict->get(), &fig), fsa_sound);
  EXPECT_EQ(fig.nodes, kept.sum.nodes);
  probe_all_modes(kept, {"kotem", "koty"});
}

INSTANTIATE_TEST_SUITE_P(Types, KeepOrder, testing::ValuesIn(all_types),
                         [](const testing::TestParamInfo<int>& i) { return "type" + std::to_string(i.param); });

TEST(KeepOrder, WhatATrieCannotKeep) {
  vb::options o = opts(2);
  o.keep_order = true;
  // A line whose annotation shares its beginning (the lemma) with an
  // earlier one joins it; a line repeated keeps its first place; an
  // annotation that begins a longer one comes first ("kot:" ends where
  // "kot:n" goes on).
  built kept(
      "kotem\tkot\tn\n"
      "kotem\tkotem\tx\n"
      "kotem\tkot\tm\n"
      "kotem\tkotem\tx\n"
      "koty\tkot\tn\n"
      "koty\tkot\t\n",
      o);
  EXPECT_EQ(kept.find("kotem"), (std::vector<std::string>{"kot:n", "kot:m", "kotem:x"}));
  EXPECT_EQ(kept.find("koty"), (std::vector<std::string>{"kot:", "kot:n"}));
  EXPECT_EQ(kept.sum.duplicates, 1u);
}

TEST(KeepOrder, LinesInByteOrderGiveTheDefaultsAutomaton) {
  const std::string words = listed_words;
  built plain(words, opts(2));
  EXPECT_NE(plain.find("kotem"), (std::vector<std::string>{"kot:zins", "kot:ains", "kotem:bloc"}));
  // Lines already in byte order give the same file either way, but for
  // the creation time in the metadata block.
  std::string sorted_words = "kotem\tkot\tains\nkotem\tkot\tzins\nkotem\tkotem\tbloc\nkoty\tkot\tpl\n";
  vb::options o = opts(2);
  o.keep_order = true;
  built a(sorted_words, opts(2)), b(sorted_words, o);
  EXPECT_EQ(a.sum.nodes, b.sum.nodes);
  EXPECT_EQ(a.sum.arcs, b.sum.arcs);
  EXPECT_EQ(a.sum.image_bytes, b.sum.image_bytes);
}

TEST(KeepOrder, GeneratorsAndThePrefixRouteFollow) {
  vb::options g = opts(2);
  g.kind = "generator";
  g.keep_order = true;
  built generator("kotem\tkot\tins\nkota\tkot\tgen\nkot\tkot\tnom\n", g);
  EXPECT_EQ(generator.find("kot"), (std::vector<std::string>{"kotem:ins", "kota:gen", "kot:nom"}));
  vb::options o = opts(2);
  o.keep_order = true;
  built prefixed("x\tx\tx\n", o, "nej\n", "lepsi\tlepsi\tz\nlepsi\tdobry\ta\n");
  const std::vector<std::string> got = prefixed.find("nejlepsi", 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_LT(got[0].find(":z"), got[0].size()) << got[0];
  EXPECT_LT(got[1].find(":a"), got[1].size()) << got[1];
}

TEST(RoundTrip, RawTagsAreStoredAsWrittenConvertedTagsInLatin2) {
  const std::string line = "ko\xC4\x8Dky\tko\xC4\x8Dka\tp\xC3\xA1""d\n";
  built raw(line, opts(1)), converted(line, opts(2));
  EXPECT_EQ(ct::image_reader(raw.bytes).entries(), std::vector<std::string>{"ko\xE8ky:Ba:p\xC3\xA1""d"});
  EXPECT_EQ(ct::image_reader(converted.bytes).entries(), std::vector<std::string>{"ko\xE8ky:Ba:p\xE1""d"});
  EXPECT_EQ(raw.find("ko\xC4\x8Dky"), vt::strs({"ko\xC4\x8Dka:p\xC3\xA1""d"}));
  EXPECT_EQ(converted.find("ko\xC4\x8Dky"), vt::strs({"ko\xC4\x8Dka:p\xC3\xA1""d"}));
  // Tags outside Latin-2, even bytes that are no UTF-8, pass through raw.
  built odd("stra\tstra\t\xC3\x9F\xFF\n", opts(4));
  EXPECT_EQ(odd.find("stra"), vt::strs({"stra:\xC3\x9F\xFF"}));
}

TEST(RoundTrip, TheLibraryReadsTheCompilersLatin2Letters) {
  // Every two-byte UTF-8 sequence the lookups could convert; the compiler
  // must accept exactly the 80 letters, and the library must find each one
  // and give it back, also through accent and case folding.
  std::string words;
  std::vector<std::string> letters;
  for (int lead = 0xC3; lead <= 0xC5; ++lead)
    for (int next = 0x80; next <= 0xBF; ++next) {
      std::string utf8{static_cast<char>(lead), static_cast<char>(next)}, latin2;
      if (!vb::utf8_to_latin2(utf8, latin2, nullptr)) continue;
      letters.push_back(utf8);
      words += "x" + utf8 + "\t" + utf8 + "\t" + utf8 + "\n";
    }
  ASSERT_EQ(letters.size(), 80u);
  built b(words, opts(2));
  for (const std::string& l : letters) {
    EXPECT_EQ(b.find("x" + l), vt::strs({(l + ":" + l).c_str()})) << l;
    std::string latin2;
    vb::utf8_to_latin2(l, latin2, nullptr);
    std::string folded(1, static_cast<char>(vb::fold_fully(static_cast<unsigned char>(latin2[0]))));
    std::vector<std::string> by_fold = b.find("x" + folded, 3);
    EXPECT_NE(std::find(by_fold.begin(), by_fold.end(), l + ":" + l), by_fold.end()) << l;
  }
}

// --- Raw mode --------------------------------------------------------------------

struct raw_row {
  const char* name;
  int type;
  std::string lines, query, result;
};

void PrintTo(const raw_row& row, std::ostream* os) { *os << row.name; }

class Raw : public testing::TestWithParam<raw_row> {};

TEST_P(Raw, StoredAsWrittenAndDecodedByTheLibrary) {
  const raw_row& row = GetParam();
  built b(row.lines, opts(row.type, true));
  EXPECT_EQ(b.find(row.query), vt::strs({row.result.c_str()}));
  EXPECT_TRUE(vb::verify_in_memory(b.dict->file.c_str(), row.lines, "", "", opts(row.type, true)).ok());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Raw,
    testing::Values(
        raw_row{"suffix", 2, "walks:Bed:past\n", "walks", "walked:past"},
        raw_row{"raw_tags_kept", 1, "walks:Bed:p\xC3\xA1""d\n", "walks", "walked:p\xC3\xA1""d"},
        raw_row{"converted_tags", 2, "walks:Bed:p\xC3\xA1""d\n", "walks", "walked:p\xC3\xA1""d"},
        raw_row{"label", 3, "walks:verb:Bed\n", "walks", "verb:walked"},
        raw_row{"front_removal", 129, "unwalks:CBed:past\n", "unwalks", "walked:past"},
        raw_row{"label_front_addition", 131, "walks:verb:CreBed\n", "walks", "verb:rewalked"},
        raw_row{"front_addition", 132, "walks:CreBed:past\n", "walks", "rewalked:past"},
        raw_row{"front_both", 135, "unwalks:CreCBed:past\n", "unwalks", "rewalked:past"},
        raw_row{"latin2_word_converted", 4, "ko\xC4\x8Dky:Ba:x\n", "ko\xC4\x8Dky", "ko\xC4\x8Dka:x"},
        raw_row{"prefix_and_stem_lines", 2, "!re:\n^walks:Bed:past\n", "rewalks", "rewalked:past"}),
    [](const testing::TestParamInfo<raw_row>& i) { return std::string(i.param.name); });

// --- The prefix route -----------------------------------------------------------

struct route_row {
  int type;
  std::string rewalks;    // "re" + stem walks (walk)
  std::string reunwalks;  // "re" + stem unwalks (walked): front removal eats into the prefix
};

void PrintTo(const route_row& row, std::ostream* os) { *os << "type " << row.type; }

class PrefixRoute : public testing::TestWithParam<route_row> {};

TEST_P(PrefixRoute, StemsFoundBehindPrefixes) {
  const route_row& row = GetParam();
  const std::string stems = "walks\twalk\tverb\nunwalks\twalked\tpast\n\tx\ty\n";  // and an empty stem
  built b("other\tother\tz\n", opts(row.type), "re\nun\n", stems);
  EXPECT_EQ(b.find("rewalks"), vt::strs({row.rewalks.c_str()}));
  EXPECT_EQ(b.find("reunwalks"), vt::strs({row.reunwalks.c_str()}));
  // With flags 0 the query is lower-cased for the route.
  EXPECT_EQ(b.find("REWALKS", 0), vt::strs({row.rewalks.c_str()}));
  // A stored word never takes the route.
  EXPECT_EQ(b.find("other"), vt::strs({expected_of(row.type, {"other", "other", "z"}).c_str()}));
  EXPECT_TRUE(vb::verify_in_memory(b.dict->file.c_str(), "other\tother\tz\n", "re\nun\n", stems,
                                   opts(row.type))
                  .ok());
  probe_all_modes(b, {"rewalks", "reunwalks", "unwalks", "re", "unrewalks"});
}

INSTANTIATE_TEST_SUITE_P(
    Types, PrefixRoute,
    testing::Values(route_row{1, "rewalk:verb", "rewalked:past"}, route_row{2, "rewalk:verb", "rewalked:past"},
                    route_row{3, "verb:rewalk", "past:rewalked"}, route_row{4, "rewalk:verb", "rewalked:past"},
                    route_row{5, "rewalk:verb", "rewalked:past"}, route_row{6, "rewalk:verb", "rewalked:past"},
                    route_row{7, "rewalk:verb", "rewalked:past"},
                    route_row{129, "rewalk:verb", "unwalked:past"}, route_row{130, "rewalks", "reunwalks"},
                    route_row{131, "verb:rewalk", "past:rewalked"},
                    route_row{132, "rewalk:verb", "rewalked:past"},
                    route_row{133, "rewalk:verb", "rewalked:past"},
                    route_row{134, "rewalk:verb", "unwalked:past"},
                    route_row{135, "rewalk:verb", "unwalked:past"}),
    [](const testing::TestParamInfo<route_row>& i) { return "type" + std::to_string(i.param.type); });

TEST(PrefixRoute, PrefixAloneReachesTheEmptyStemAndFoldingFindsAccents) {
  built b("other\tother\tz\n", opts(2), "nej\nre\n", "\tx\ty\nko\xC4\x8Dky\tko\xC4\x8Dka\tpl\n");
  EXPECT_EQ(b.find("re"), vt::strs({"rex:y"}));
  EXPECT_EQ(b.find("nejkocky", 3), vt::strs({"nejko\xC4\x8Dka:pl"}));
  EXPECT_EQ(b.find("nejko\xC4\x8Dky", 4), vt::strs({"nejko\xC4\x8Dka:pl"}));
}

TEST(PrefixRoute, Type1FindsDigitsOnOneSideOfTheJoin) {
  // Only a join of digits alone is the digit rule's; "20letý" and "re5" take
  // the route.
  built digit_prefix("other\tother\tz\n", opts(1), "20\n", "let\xC3\xBD\tlet\xC3\xBD\tA\n");
  EXPECT_EQ(digit_prefix.find("20let\xC3\xBD"), vt::strs({"20let\xC3\xBD:A"}));
  built digit_stem("other\tother\tz\n", opts(1), "re\n", "5\t5\tnum\n");
  EXPECT_EQ(digit_stem.find("re5"), vt::strs({"re5:num"}));
}

// --- The result area ---------------------------------------------------------------

TEST(ResultArea, HoldsTheLargestFoldedGroupExactly) {
  // Six spellings that all fold to "cesta"; flags 3 reaches every one, which
  // is the largest list any lookup of this dictionary can make.
  const std::string words =
      "cesta\tcesta\tsg\nCesta\tCesta\tname\nCESTA\tCESTA\tabbr\n"
      "\xC4\x8D" "esta\t\xC4\x8D" "esta\tx\n\xC4\x8C" "esta\t\xC4\x8C" "esta\txy\n"
      "cest\xC3\xA1\tcest\xC3\xA1\txyz\nother\tother\tz\n";
  built b(words, opts(2));
  vt::outcome all = vt::look(b.d(), "cesta", 3);
  EXPECT_EQ(all.count, 6);
  EXPECT_EQ(all.list_bytes, b.area());
  probe_all_modes(b, {"cesta", "Cesta", "CESTA", "\xC4\x8D" "esta", "cest\xC3\xA1"});
}

TEST(ResultArea, HoldsThePrefixRouteInEveryMode) {
  // Prefixes and stems that fold alike multiply in the folding route.
  const std::string prefixes = "ne\nn\xC3\xA9\nNe\n";
  const std::string stems =
      "cesta\tcesta\tsg\n\xC4\x8D" "esta\t\xC4\x8D" "esta\tx\nCesta\tCesta\tname\n"
      "ko\xC4\x8Dky\tko\xC4\x8Dka\tpl\n";
  built b("other\tother\tz\n", opts(135), prefixes, stems);
  EXPECT_EQ(vt::look(b.d(), "necesta", 3).count, 9);
  probe_all_modes(b, {"necesta", "n\xC3\xA9\xC4\x8D" "esta", "NeCesta", "nekocky", "nécesta"});
  EXPECT_EQ(b.sum.max_results_count, 1);
}

TEST(ResultArea, HoldsFrontRemovalBehindAPrefix) {
  // The stem drops its two front letters; behind a prefix the removal eats
  // the prefix instead, so the result keeps "cčč", more than the prefix and
  // the stem's own result "walk:t" together would suggest.
  built b("other\tother\tz\n", opts(134), "abc\n", "\xC4\x8D\xC4\x8Dwalks\twalk\tt\n");
  vt::outcome o = vt::look(b.d(), "abc\xC4\x8D\xC4\x8Dwalks", 4);
  ASSERT_EQ(o.count, 1);
  EXPECT_EQ(o.strings[0], "c\xC4\x8D\xC4\x8Dwalk:t");
  EXPECT_LE(o.list_bytes, b.area());
}

// --- Counting and determinism -------------------------------------------------------

TEST(Summary, DuplicateLinesAreMergedAndCounted) {
  built b("a\ta\tx\nb\tb\ty\na\ta\tx\na\ta\tx\na\ta\tz\n", opts(2));
  EXPECT_EQ(b.sum.lines, 5u);
  EXPECT_EQ(b.sum.entries, 3u);
  EXPECT_EQ(b.sum.duplicates, 2u);
  EXPECT_EQ(b.sum.max_results_count, 2);  // a:x and a:z
  EXPECT_EQ(b.find("a"), vt::strs({"a:x", "a:z"}));
  // In type 130 every line of a form is the same entry.
  built forms("a\ta\tx\na\tb\ty\n", opts(130));
  EXPECT_EQ(forms.sum.entries, 1u);
  EXPECT_EQ(forms.sum.duplicates, 1u);
}

// Bytes 5 and 6 hold what other builders write there; version_minor holds
// vorla's mark, which says that a metadata block ends the file.
TEST(Summary, HeaderFieldsAsChosen) {
  vb::options o = opts(6);
  o.goto_length = 4;
  built b("walks\twalk\tverb\nwalk\twalk\tverb\n", o);
  EXPECT_EQ(b.bytes.substr(5, 2), "_+");
  EXPECT_EQ(b.bytes.substr(10, 2), "LV");
  EXPECT_EQ(ct::little_endian(b.bytes, 10, 2), vorla_minor_latin2);
  EXPECT_EQ(b.bytes[7], 4);
  EXPECT_EQ(b.bytes[8], 6);
  EXPECT_EQ(ct::little_endian(b.bytes, 12, 2), 12u);  // "walks:B:verb", the longest entry
  EXPECT_EQ(b.find("walks"), vt::strs({"walk:verb"}));
}

TEST(Summary, SpillingToTemporaryFilesChangesNothing) {
  // One creation time for both builds: the metadata block records it, and
  // two builds a second apart differ there.
  struct fixed_time {
    fixed_time() { setenv("SOURCE_DATE_EPOCH", "0", 1); }
    ~fixed_time() { unsetenv("SOURCE_DATE_EPOCH"); }
  } fixed;
  std::string words;
  for (int i = 0; i < 400; ++i) words += "w" + std::to_string(i * 7919 % 1000) + "\tw\tt" + std::to_string(i % 7) + "\n";
  vb::summary in_memory, spilled;
  std::string a = vb::build_in_memory(words, "", "", opts(2), &in_memory);
  vb::options small = opts(2);
  small.sort_memory = 256;
  std::string b = vb::build_in_memory(words, "", "", small, &spilled);
  EXPECT_EQ(in_memory.sort_spills, 0u);
  EXPECT_GT(spilled.sort_spills, 10u);
  EXPECT_EQ(a, b);
}

// --- Verify ------------------------------------------------------------------------

TEST(Verify, ReportsAnExpectedStringThatIsMissing) {
  built b("walks\twalk\tverb\n", opts(2));
  vb::verify_report r = vb::verify_in_memory(b.dict->file.c_str(), "walks\twalked\tverb\n", "", "", opts(2));
  EXPECT_EQ(r.checked, 1u);
  EXPECT_EQ(r.failures, 1u);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_NE(r.messages[0].find("\"walks\" gives \"walk:verb\", not \"walked:verb\""), std::string::npos)
      << r.messages[0];
  testing::internal::CaptureStderr();  // the loader's line
  EXPECT_FALSE(vb::verify_in_memory("/nonexistent/x.dict", "a\ta\tx\n", "", "", opts(2)).ok());
  testing::internal::GetCapturedStderr();
}

// --- Bad input ----------------------------------------------------------------------

struct bad_row {
  const char* name;
  int type;
  bool raw;
  std::string words, prefixes, stems;
  std::string file;
  uint64_t line;
  std::string message;  // a part of the message
  vb::letter_encoding encoding = vb::letter_encoding::latin2;
};

void PrintTo(const bad_row& row, std::ostream* os) { *os << row.name; }

class BadInput : public testing::TestWithParam<bad_row> {};

TEST_P(BadInput, NamesFileLineAndFault) {
  const bad_row& row = GetParam();
  try {
    vb::options o = opts(row.type, row.raw);
    o.encoding = row.encoding;
    vb::build_in_memory(row.words, row.prefixes, row.stems, o);
    FAIL() << "accepted";
  } catch (const vb::build_error& e) {
    EXPECT_EQ(e.file(), row.file);
    EXPECT_EQ(e.line(), row.line);
    EXPECT_NE(e.message().find(row.message), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()), row.file + ":" + std::to_string(row.line) + ": " + e.message());
  }
}

const std::string ok_lines = "a\ta\tx\nb\tb\ty\n";
const std::string long_form(70, 'x');
const std::string wide_form = [] {
  std::string s;
  for (int i = 0; i < 51; ++i) s += "\xC4\x8D";  // 51 letters, 102 bytes of UTF-8
  return s;
}();
// n letters č, 2n bytes of UTF-8.
std::string wide(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xC4\x8D";
  return s;
}
constexpr vb::letter_encoding utf8 = vb::letter_encoding::utf8;

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    testing::Values(
        bad_row{"two_columns", 2, false, ok_lines + "walks\twalk\n", "", "", "<words>", 3, "found 2"},
        bad_row{"four_columns", 2, false, "a\tb\tc\td\n", "", "", "<words>", 1, "expected 3 TAB-separated"},
        bad_row{"line_numbers_count_skipped_blank_lines", 2, false, ok_lines + "\n\r\nwalks\twalk\n", "", "",
                "<words>", 5, "found 2"},
        bad_row{"empty_form", 2, false, "\twalk\tverb\n", "", "", "<words>", 1, "form is empty"},
        bad_row{"form_with_colon", 2, false, "wa:lks\twalk\tverb\n", "", "", "<words>", 1, "holds ':'"},
        bad_row{"form_outside_latin2", 2, false, "stra\xC3\x9F" "e\tx\ty\n", "", "", "<words>", 1, "U+00DF"},
        bad_row{"lemma_outside_latin2", 1, false, "a\t\xE2\x82\xAC\tx\n", "", "", "<words>", 1, "lemma"},
        bad_row{"tags_outside_latin2_converted", 2, false, "a\ta\t\xC3\x9F\n", "", "", "<words>", 1, "tags"},
        bad_row{"label_outside_latin2", 3, false, "a\ta\t\xC4\x80\n", "", "", "<words>", 1, "label"},
        bad_row{"label_with_colon", 131, false, "a\ta\tve:rb\n", "", "", "<words>", 1, "label holds ':'"},
        bad_row{"invalid_utf8", 2, false, "ko\xE8ky\tx\ty\n", "", "", "<words>", 1, "invalid UTF-8"},
        bad_row{"nul_byte", 2, false, std::string("a\ta\tx\0y\n", 8), "", "", "<words>", 1, "NUL"},
        bad_row{"entry_past_100_letters", 2, false, long_form + "\ty\t" + std::string(30, 't') + "\n", "", "",
                "<words>", 1, "lookups follow at most 100"},
        // A UTF-8 dictionary's paths are bytes, so its messages count bytes.
        bad_row{"utf8_entry_past_100_bytes", 2, false, wide(40) + "\tx\t" + std::string(30, 't') + "\n", "", "",
                "<words>", 1, "bytes long (form, ':' and annotation); lookups follow at most 100", utf8},
        bad_row{"utf8_prefix_past_100_bytes", 2, false, ok_lines, wide(50) + "\n", "", "<prefixes>", 1,
                "the prefix is 100 bytes long; at most 98", utf8},
        bad_row{"utf8_stem_too_long_behind_prefix", 2, false, ok_lines, wide(20) + "\n",
                "ok\tok\tv\n" + wide(35) + "\ts\tv\n", "<stems>", 2,
                "bytes long; behind the longest prefix (40 bytes)", utf8},
        bad_row{"form_past_the_query_window", 2, false, wide_form + "\t" + wide_form + "\t\n", "", "", "<words>",
                1, "first 100"},
        bad_row{"count_too_large", 132, false, "a\t" + std::string(195, 'x') + "a\tt\n", "", "", "<words>", 1,
                "front addition (195) cannot be written as one count letter"},
        bad_row{"digits_in_type_1", 1, false, "123\t123\tnum\n", "", "", "<words>", 1, "all digits"},
        bad_row{"form_with_branch_mark", 2, false, "^a\ta\tx\n", "", "", "<words>", 1, "'!' or '^'"},
        bad_row{"lemma_colon_in_raw_tag_type", 1, false, "a\tb:\xC4\x8D\tx\n", "", "", "<words>", 1,
                "cannot be encoded"},
        bad_row{"prefix_with_colon", 2, false, ok_lines, "r:e\n", "", "<prefixes>", 1, "holds ':'"},
        bad_row{"bad_stem_line", 2, false, ok_lines, "re\n", "walks\twalk\tv\nx\n", "<stems>", 2, "found 1"},
        bad_row{"stem_too_long_behind_prefix", 2, false, ok_lines, std::string(40, 'p') + "\n",
                "ok\tok\tv\n" + std::string(60, 's') + "\ts\tv\n", "<stems>", 2, "behind the longest prefix"},
        bad_row{"raw_without_colon", 2, true, "walks:Bed:past\nwalks\n", "", "", "<words>", 2, "no ':'"},
        bad_row{"raw_empty_annotation", 2, true, "walks:\n", "", "", "<words>", 1, "annotation is empty"},
        bad_row{"raw_cut_past_the_word", 2, true, "walks:Z\n", "", "", "<words>", 1, "does not fit type 2"},
        bad_row{"raw_label_not_closed", 3, true, "walks:verbB\n", "", "", "<words>", 1, "does not fit type 3"},
        bad_row{"raw_tags_without_colon", 1, true, "walks:Bed\n", "", "", "<words>", 1, "does not fit type 1"},
        bad_row{"raw_annotation_outside_latin2", 2, true, "walks:B\xC3\x9F\n", "", "", "<words>", 1,
                "annotation"},
        bad_row{"raw_empty_prefix", 2, true, "^walks:Bed:past\n!:\n", "", "", "<words>", 2, "prefix is empty"},
        bad_row{"raw_prefix_with_annotation", 2, true, "!un:X\n^walks:Bed:past\n", "", "", "<words>", 1,
                "has \"X\" after its ':'"},
        // Type 1 answers a query of digits alone without the automaton, so a
        // digit prefix and a digit (or empty) stem never meet; the line read
        // second is named, with the other one.
        bad_row{"type_1_digit_prefix_and_digit_stem", 1, false, ok_lines, "re\n7\n", "walks\twalk\tv\n8\t8\tx\n",
                "<stems>", 2, "the stem \"8\" and the prefix \"7\" (<prefixes>:2) make \"78\", all digits"},
        bad_row{"type_1_raw_empty_stem_and_digit_prefix", 1, true, "^:Ax:y\n!re:\n!7:\n", "", "", "<words>", 3,
                "the prefix \"7\" and the empty stem (<words>:1) make \"7\", all digits"}),
    [](const testing::TestParamInfo<bad_row>& i) { return std::string(i.param.name); });

TEST(BadInput, OptionsThatNoDictionaryHas) {
  for (int type : {0, 8, 128, 136, 255})
    EXPECT_THROW(vb::build_in_memory("a\ta\tx\n", "", "", opts(type)), vb::build_error) << type;
  vb::options o = opts(2);
  o.goto_length = 9;
  EXPECT_THROW(vb::build_in_memory("a\ta\tx\n", "", "", o), vb::build_error);
  // A given goto_length too narrow for the targets.
  std::string words;
  for (int i = 0; i < 50; ++i) words += "w" + std::to_string(i) + "\tq\tt\n";
  o.goto_length = 1;
  EXPECT_THROW(vb::build_in_memory(words, "", "", o), vb::build_error);
}

// --- Files ---------------------------------------------------------------------------

using ct::read_file;
using ct::scratch_dir;

TEST(Files, AnErrorLeavesNoFileAndAnExistingOneUntouched) {
  scratch_dir dir;
  std::string good = dir.write("good.tsv", "a\ta\tx\n");
  std::string bad = dir.write("bad.tsv", "a\ta\tx\nb\tb\n");
  std::string out = dir.path + "/out.dict";
  try {
    vb::build_file({good, bad}, "", "", opts(2), out);
    FAIL() << "accepted";
  } catch (const vb::build_error& e) {
    EXPECT_EQ(e.file(), bad);
    EXPECT_EQ(e.line(), 2u);
  }
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"bad.tsv", "good.tsv"}));
  dir.write("out.dict", "old dictionary");
  EXPECT_THROW(vb::build_file({bad}, "", "", opts(2), out), vb::build_error);
  EXPECT_EQ(read_file(out), "old dictionary");
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"bad.tsv", "good.tsv", "out.dict"}));
  // A good build replaces it whole.
  vb::summary s = vb::build_file({good}, "", "", opts(2), out);
  EXPECT_EQ(read_file(out).size(), s.file_bytes);
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"bad.tsv", "good.tsv", "out.dict"}));
}

TEST(Files, MissingInputIsNamed) {
  scratch_dir dir;
  try {
    vb::build_file({dir.path + "/none.tsv"}, "", "", opts(2), dir.path + "/out.dict");
    FAIL() << "accepted";
  } catch (const vb::build_error& e) {
    EXPECT_EQ(e.file(), dir.path + "/none.tsv");
    EXPECT_NE(e.message().find("cannot open"), std::string::npos);
  }
  EXPECT_TRUE(dir.files().empty());
}

TEST(Files, CrlfLinesReadAsPlainLines) {
  scratch_dir dir;
  std::string in = dir.write("w.tsv", "walks\twalk\tverb\r\nwent\tgo\tpast\r\n");
  std::string out = dir.path + "/w.dict";
  vb::build_file({in}, "", "", opts(2), out);
  vt::loaded d(read_file(out));
  EXPECT_EQ(vt::results(*d, "walks", 4), vt::strs({"walk:verb"}));
  EXPECT_TRUE(vb::verify_file(out, {in}, "", "", opts(2)).ok());
}

// The committed word lists compiled now must equal the committed
// dictionaries byte for byte, up to the metadata block (whose creation time
// and builder version change from build to build). After an intended change
// of the output, rebuild them with tests/compiler/data/regenerate.
std::string without_block(const std::string& file) {
  if (file.size() < 20 + 40) return file;
  uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(file[file.size() - 4 + i]);
  if (length > file.size() - 20 || file.compare(file.size() - length, 8, "VORLA-MD") != 0) return file;
  return file.substr(0, file.size() - length);
}

struct golden_row {
  const char* name;
  int type;
  const char* words;
  const char* prefixes;
  const char* stems;
  const char* dict;
};

void PrintTo(const golden_row& row, std::ostream* os) { *os << row.name; }

class Golden : public testing::TestWithParam<golden_row> {};

TEST_P(Golden, SameBytesAsCommitted) {
  const golden_row& row = GetParam();
  std::string data = VORLA_COMPILER_TEST_DATA;
  auto path = [&data](const char* f) { return *f ? data + "/" + f : std::string(); };
  scratch_dir dir;
  std::string out = dir.path + "/out.dict";
  vb::build_file({path(row.words)}, path(row.prefixes), path(row.stems), opts(row.type), out);
  std::string committed = read_file(path(row.dict));
  ASSERT_FALSE(committed.empty()) << path(row.dict);
  EXPECT_NE(without_block(committed), committed) << "the committed file has a metadata block";
  EXPECT_TRUE(without_block(read_file(out)) == without_block(committed))
      << "output differs from " << path(row.dict);
  vb::verify_report v = vb::verify_file(out, {path(row.words)}, path(row.prefixes), path(row.stems), opts(row.type));
  EXPECT_TRUE(v.ok()) << (v.messages.empty() ? "" : v.messages[0]);
}

INSTANTIATE_TEST_SUITE_P(Files, Golden,
                         testing::Values(golden_row{"type2", 2, "golden.tsv", "", "", "golden-2.dict"},
                                         golden_row{"type135_with_branches", 135, "golden.tsv",
                                                    "golden-prefixes.txt", "golden-stems.tsv",
                                                    "golden-135.dict"}),
                         [](const testing::TestParamInfo<golden_row>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A made-up word list of about 4 MB (several of the reader's blocks):
// accented letters, capitals, several analyses a form, repeated lines.
std::string generated_list() {
  static const char* syllables[] = {"ko", "\xC4\x8Dka", "pes", "\xC5\x99" "e", "ka", "m\xC5\xAF", "\xC5\xBEi",
                                    "t\xC4\x9B", "lo", "d\xC3\xBD", "N\xC3\xA1", "vo", "\xC5\xA1\xC5\xA5", "ba"};
  static const char* endings[] = {"", "a", "y", "ou", "\xC3\xA1m", "\xC3\xA1" "ch", "\xC4\x9B", "\xC3\xADm"};
  uint64_t state = 12345;
  auto next = [&state](uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  std::string out;
  while (out.size() < (size_t(4) << 20)) {
    std::string lemma;
    for (uint64_t k = 2 + next(3); k > 0; --k) lemma += syllables[next(14)];
    for (int e = 0; e < 4; ++e) {
      std::string form = lemma + endings[next(8)];
      for (uint64_t a = 1 + next(3); a > 0; --a)
        out += form + "\t" + lemma + "\tT" + std::to_string(next(40)) + "+S" + std::to_string(next(9)) + "\n";
    }
  }
  return out;
}

// Header and image of a built file: the metadata block (its length in the
// file's last four bytes) and vorla's mark for it in version_minor taken off.
std::string without_metadata(std::string file) {
  size_t block = ct::little_endian(file, file.size() - 4, 4);
  file.resize(file.size() - block);
  file[10] = file[11] = 0;
  return file;
}

uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The output does not depend on the threads, the sort's memory (spilled
// runs or none) or the block boundaries of the reader, and its header and
// image stay what the compiler wrote before it read in parallel (the
// checksum, taken before the metadata block existed).
TEST(LargeList, SameBytesWhateverTheThreadsAndMemory) {
  const std::string words = generated_list();
  vb::options one = opts(2);
  one.threads = 1;
  vb::summary s1, s2, s3;
  std::string a = without_metadata(vb::build_in_memory(words, "", "", one, &s1));
  vb::options many = opts(2);
  many.threads = 7;
  std::string b = without_metadata(vb::build_in_memory(words, "", "", many, &s2));
  many.sort_memory = size_t(1) << 20;
  std::string c = without_metadata(vb::build_in_memory(words, "", "", many, &s3));
  EXPECT_EQ(s1.sort_spills, 0u);
  EXPECT_GT(s3.sort_spills, 2u);
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == c);
  EXPECT_GT(s1.duplicates, 0u);
  EXPECT_EQ(fnv1a(a), 0xd7ca25afd5ec1811ull) << std::hex << fnv1a(a) << " for " << std::dec << a.size() << " bytes";
}

// Errors in several blocks: the first line in input order is reported,
// with its number, whichever worker finds its error first.
TEST(LargeList, ReportsTheFirstBadLineAcrossBlocks) {
  std::string words = generated_list();
  auto line_start = [&words](size_t number) {
    size_t at = 0;
    for (size_t n = 1; n < number; ++n) at = words.find('\n', at) + 1;
    return at;
  };
  words.insert(line_start(90000), "late\tbad\n");
  words.insert(line_start(30000), "early:bad\tx\ty\n");
  vb::options many = opts(2);
  many.threads = 5;
  try {
    vb::build_in_memory(words, "", "", many);
    FAIL() << "no error";
  } catch (const vb::build_error& e) {
    EXPECT_EQ(e.line(), 30000u) << e.what();
    EXPECT_NE(e.message().find("holds ':'"), std::string::npos) << e.what();
  }
}

// Lines that carry no entry: blank ones (also a lone CR) are skipped, a
// byte-order mark opens a form only when it is not at the start of the file.
TEST(InputLines, BlankLinesAndByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  built b(bom + "walks\twalk\tverb\n\n\r\n" + "talks\ttalk\tverb\r\n\n", opts(2));
  EXPECT_EQ(b.sum.entries, 2u);
  EXPECT_EQ(b.find("walks"), vt::strs({"walk:verb"}));
  EXPECT_EQ(b.find("talks"), vt::strs({"talk:verb"}));
  EXPECT_TRUE(b.sum.warnings.empty());
  try {
    vb::build_in_memory("a\ta\tx\n" + bom + "b\tb\ty\n", "", "", opts(2));
    FAIL() << "a mark inside the file is a letter outside Latin-2";
  } catch (const vb::build_error& e) {
    EXPECT_EQ(e.line(), 2u);
  }
  vb::summary empty;
  vb::build_in_memory("\n\n", "", "", opts(2), &empty);
  EXPECT_EQ(empty.entries, 0u);
  EXPECT_EQ(empty.warnings, std::vector<std::string>({"<words>: no entries (the input is empty or blank)"}));
}

}  // namespace

namespace {

// Spilled runs go to the folder asked for, else $TMPDIR; a folder that
// cannot take them is named in the error.
TEST(Summary, SpillsGoWhereTheyAreSent) {
  std::string words;
  for (int i = 0; i < 400; ++i) words += "w" + std::to_string(i) + "\tw\tt\n";
  vb::options small = opts(2);
  small.sort_memory = 256;
  small.temp_dir = "/nonexistent/spills";
  try {
    vb::build_in_memory(words, "", "", small);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("in /nonexistent/spills:"), std::string::npos) << e.what();
  }
  small.temp_dir.clear();
  const char* old = getenv("TMPDIR");
  std::string kept = old ? old : "";
  setenv("TMPDIR", "/nonexistent/tmpdir", 1);
  EXPECT_THROW(vb::build_in_memory(words, "", "", small), std::runtime_error);
  old ? setenv("TMPDIR", kept.c_str(), 1) : unsetenv("TMPDIR");
  vb::summary s;
  vb::build_in_memory(words, "", "", small, &s);
  EXPECT_GT(s.sort_spills, 0u);
}

}  // namespace

namespace {

// A form with many analyses: its results are checked through a kept set,
// which must still find the one line the dictionary lacks.
TEST(Verify, FormWithManyAnalyses) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "slovo\tslovo\tT" + std::to_string(i) + "\n";
  built b(words, opts(2));
  vb::verify_report ok = vb::verify_in_memory(b.dict->file.c_str(), words, "", "", opts(2));
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.checked, 40u);
  vb::verify_report bad =
      vb::verify_in_memory(b.dict->file.c_str(), words + "slovo\tslovo\tT99\n" + words, "", "", opts(2));
  EXPECT_EQ(bad.checked, 81u);
  EXPECT_EQ(bad.failures, 1u);
  ASSERT_EQ(bad.messages.size(), 1u);
  EXPECT_NE(bad.messages[0].find("not \"slovo:T99\""), std::string::npos) << bad.messages[0];
}

// The lemma's end for records: a lemma with ':' is kept whole when no tags
// hold ':' (the metadata block says so), and the summary says when both do.
TEST(CompilerRecords, ColonInLemmaSetsTheMetadataPair) {
  for (int type : {1, 2, 132}) {
    SCOPED_TRACE(type);
    built b("kota\tko:t\tsubst\nkoty\tkot\tsubst\n", opts(type));
    EXPECT_STREQ(fsa_metadata_value(&b.d(), "colon-in-lemma"), "1");
    EXPECT_FALSE(b.sum.colon_in_lemma_and_tags);
    std::vector<char> buf(fsa_records_buffer_size(&b.d()));
    const fsa_record* r = nullptr;
    ASSERT_EQ(fsa_find_records(&b.d(), "kota", 4, buf.data(), buf.size(), &r, nullptr), 1);
    EXPECT_STREQ(r[0].lemma, "ko:t");
    EXPECT_STREQ(r[0].tags, "subst");
    EXPECT_EQ(b.find("kota"), vt::strs({"ko:t:subst"}));
  }
  built both("kota\tko:t\tsubst:sg\n", opts(2));
  EXPECT_EQ(fsa_metadata_value(&both.d(), "colon-in-lemma"), nullptr);
  EXPECT_TRUE(both.sum.colon_in_lemma_and_tags);
  built neither("kota\tkot\tsubst:sg\n", opts(2));
  EXPECT_EQ(fsa_metadata_value(&neither.d(), "colon-in-lemma"), nullptr);
  EXPECT_FALSE(neither.sum.colon_in_lemma_and_tags);
}

// A form whose analyses cost a lookup more arcs than it may spend is named
// in the summary, and its lookup is indeed cut short, flagged.
TEST(CompilerRecords, HeaviestFormCountsTheArcsALookupPays) {
  std::string words;
  const std::string tags(80, 't');
  for (int i = 0; i < 60000; ++i) words += "w\tw\t" + std::to_string(i) + tags + "\n";
  words += "v\tv\tx\n";
  built b(words, opts(2));
  EXPECT_EQ(b.sum.heaviest_form, "w");
  EXPECT_GT(b.sum.heaviest_form_arcs, uint64_t(vorla_max_arcs_per_lookup));
  std::vector<char> buf(size_t(64) << 20);
  const fsa_record* r = nullptr;
  int stopped = 0;
  int n = fsa_find_records(&b.d(), "w", 4, buf.data(), buf.size(), &r, &stopped);
  EXPECT_LT(n, 60000);
  EXPECT_NE(stopped, 0);

  built light("w\tw\tA\nw\tw\tB\nv\tv\tx\n", opts(2));
  EXPECT_LT(light.sum.heaviest_form_arcs, 20u);
}

}  // namespace

namespace {

// The tokens of a text, as the library cuts them with this dictionary.
std::vector<std::string> tokens_of(const fsa& d, const std::string& text) {
  std::vector<std::string> out;
  fsa_token t;
  for (size_t at = 0; fsa_next_token(&d, text.data(), text.size(), at, &t) != fsa_token_end; at = t.end)
    if (t.kind == fsa_token_word) out.push_back(text.substr(t.start, t.end - t.start));
  return out;
}

// The compiler counts the stored forms that running text does not cut as
// one word. With none, the tokenizer skips its longest match and cuts every
// text as the same dictionary without the count does.
TEST(CompilerMetadata, MultiwordFormsCounted) {
  const std::string text = "Ab cd, m.in. ab'cd ab.cd 3x ab\n";
  built plain("ab\tab\tx\ncd\tcd\ty\n3x\t3x\tz\n", opts(2));
  EXPECT_STREQ(fsa_metadata_value(&plain.d(), "multiword-forms"), "0");
  std::string stripped = plain.bytes;
  const size_t block = static_cast<unsigned char>(stripped[stripped.size() - 4]) |
                       static_cast<unsigned char>(stripped[stripped.size() - 3]) << 8;
  stripped.resize(stripped.size() - block);
  stripped[10] = stripped[11] = 0;
  vt::loaded without_count(stripped);
  ASSERT_EQ(without_count->state, 0);
  EXPECT_EQ(fsa_metadata_value(without_count.get(), "multiword-forms"), nullptr);
  EXPECT_EQ(tokens_of(plain.d(), text), tokens_of(*without_count, text));

  built joined("m.in.\tm.in.\tq\nab'cd\tab'cd\tq\nab\tab\tx\nDąbrowie Górniczej\tDąbrowa Górnicza\tn\n",
               opts(2));
  EXPECT_STREQ(fsa_metadata_value(&joined.d(), "multiword-forms"), "3");
  EXPECT_EQ(tokens_of(joined.d(), text),
            (std::vector<std::string>{"Ab", "cd", "m.in.", "ab'cd", "ab", "cd", "3x", "ab"}));
}

}  // namespace
