// The lookup: search order and retries for each flag value, refused
// queries, the query's length, the digits shortcut of type 1, the prefix
// route, stored order, and every goto_length.
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "vorla_testing.h"

using vt::bytes;

namespace {

std::vector<bytes> with_annotation(const std::vector<bytes>& words, const bytes& annotation = ":A") {
  std::vector<bytes> out;
  for (const bytes& w : words) out.push_back(w + annotation);
  return out;
}

struct lookup_case {
  const char* name;
  std::string query;  // UTF-8
  int flags;
  std::vector<std::string> expected;
};
void PrintTo(const lookup_case& c, std::ostream* os) { *os << c.name; }

// ------------------------------------------------------------- search order
// Type 130 gives the stored word itself, so each result shows which stored
// form a search reached. Stored order equals the order below.
const std::vector<bytes> case_words = {
    "abc", "abC", "aBC", "Abc", "ABC", "ABc",
    "\xE8" "aj", "\xE8\xE1j", "caj", "\xC8" "aj", "\xC8" "AJ", "CAJ", "Caj",
};
// UTF-8 spellings of the Latin-2 words above.
#define C_CARON_S "\xC4\x8D"
#define C_CARON_C "\xC4\x8C"
#define A_ACUTE_S "\xC3\xA1"

class SearchOrder : public testing::TestWithParam<lookup_case> {
 protected:
  static void SetUpTestSuite() { dict_ = new vt::loaded(vt::trie_file(with_annotation(case_words), 130)); }
  static void TearDownTestSuite() {
    delete dict_;
    dict_ = nullptr;
  }
  static vt::loaded* dict_;
};
vt::loaded* SearchOrder::dict_ = nullptr;

TEST_P(SearchOrder, ResultsInSearchThenStoredOrder) {
  const lookup_case& c = GetParam();
  ASSERT_EQ((*dict_)->state, 0);
  EXPECT_EQ(vt::results(**dict_, c.query, c.flags), c.expected);
}

const lookup_case search_order_cases[] = {
    // flags 0: as written, then the rest lower-cased (capitals after the
    // first letter), then the first letter lower-cased.
    {"ExactLower", "abc", 0, {"abc"}},
    {"ExactCapitalised", "Abc", 0, {"Abc", "abc"}},
    {"ExactAllCapitals", "ABC", 0, {"ABC", "Abc", "abc"}},
    {"ExactCapitalsAfterFirst", "aBC", 0, {"aBC", "abc"}},
    {"ExactTwoCapitals", "ABc", 0, {"ABc", "Abc", "abc"}},
    {"ExactLastCapital", "abC", 0, {"abC", "abc"}},
    {"ExactCaronCapitalised", C_CARON_C "aj", 0, {C_CARON_C "aj", C_CARON_S "aj"}},
    {"ExactCaronAllCapitals", C_CARON_C "AJ", 0, {C_CARON_C "AJ", C_CARON_C "aj", C_CARON_S "aj"}},
    {"ExactNoAccentFolding", "caj", 0, {"caj"}},
    {"ExactNotFound", "abd", 0, {}},
    // flags 4: only as written.
    {"AsWrittenAllCapitals", "ABC", 4, {"ABC"}},
    {"AsWrittenCapitalised", "Abc", 4, {"Abc"}},
    {"AsWrittenMixed", "aBC", 4, {"aBC"}},
    {"AsWrittenCaron", C_CARON_C "aj", 4, {C_CARON_C "aj"}},
    // flags 1: plain letters also match accented ones of the same case;
    // retries as for flags 0.
    {"AccentsLower", "caj", 1, {C_CARON_S "aj", C_CARON_S A_ACUTE_S "j", "caj"}},
    {"AccentsCapitalised", "Caj", 1, {C_CARON_C "aj", "Caj", C_CARON_S "aj", C_CARON_S A_ACUTE_S "j", "caj"}},
    {"AccentsAllCapitals", "CAJ", 1,
     {C_CARON_C "AJ", "CAJ", C_CARON_C "aj", "Caj", C_CARON_S "aj", C_CARON_S A_ACUTE_S "j", "caj"}},
    // The query's own accents fold too: an accented query finds what its
    // plain spelling finds, in the same order.
    {"AccentsAccentedQueryLetter", C_CARON_S "aj", 1, {C_CARON_S "aj", C_CARON_S A_ACUTE_S "j", "caj"}},
    {"AccentsFullyAccented", C_CARON_S A_ACUTE_S "j", 1, {C_CARON_S "aj", C_CARON_S A_ACUTE_S "j", "caj"}},
    // flags 2: lower-cased first, one search, accents must agree.
    {"CaseFromCapitals", "CAJ", 2, {"caj", "CAJ", "Caj"}},
    {"CaseCaron", C_CARON_C "aj", 2, {C_CARON_S "aj", C_CARON_C "aj", C_CARON_C "AJ"}},
    {"CaseAllSix", "ABC", 2, {"abc", "abC", "aBC", "Abc", "ABC", "ABc"}},
    {"CaseLowerQuery", "abc", 2, {"abc", "abC", "aBC", "Abc", "ABC", "ABc"}},
    // flags 3: lower-cased first, one search, case and accents ignored.
    {"BothFromCapitals", "CAJ", 3,
     {C_CARON_S "aj", C_CARON_S A_ACUTE_S "j", "caj", C_CARON_C "aj", C_CARON_C "AJ", "CAJ", "Caj"}},
    {"BothAccentedQueryLetter", C_CARON_C "aj", 3,
     {C_CARON_S "aj", C_CARON_S A_ACUTE_S "j", "caj", C_CARON_C "aj", C_CARON_C "AJ", "CAJ", "Caj"}},
    // A decomposed letter (a letter, then a combining mark) is read as the
    // composed one, in every mode.
#define C_CARON_C_NFD "C\xCC\x8C"
#define A_ACUTE_S_NFD "a\xCC\x81"
    {"DecomposedExact", C_CARON_C_NFD "AJ", 0, {C_CARON_C "AJ", C_CARON_C "aj", C_CARON_S "aj"}},
    {"DecomposedAsWritten", "c\xCC\x8C" A_ACUTE_S_NFD "j", 4, {C_CARON_S A_ACUTE_S "j"}},
    {"DecomposedAccents", C_CARON_C_NFD "aj", 1, {C_CARON_C "aj", "Caj", C_CARON_S "aj", C_CARON_S A_ACUTE_S "j", "caj"}},
    {"DecomposedCase", C_CARON_C_NFD "aj", 2, {C_CARON_S "aj", C_CARON_C "aj", C_CARON_C "AJ"}},
    {"DecomposedBoth", "c" A_ACUTE_S_NFD "j", 3,
     {C_CARON_S "aj", C_CARON_S A_ACUTE_S "j", "caj", C_CARON_C "aj", C_CARON_C "AJ", "CAJ", "Caj"}},
};
INSTANTIATE_TEST_SUITE_P(Flags, SearchOrder, testing::ValuesIn(search_order_cases),
                         [](const testing::TestParamInfo<lookup_case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------- refused queries
class Refused : public testing::TestWithParam<lookup_case> {};

TEST_P(Refused, EmptyListCountZero) {
  const lookup_case& c = GetParam();
  // "ab" and "ab " would be found if the bad character were dropped or
  // read as a space.
  vt::loaded d(vt::trie_file(with_annotation({"ab", "ab ", "a", " ", "b"}), 130));
  for (int flags = 0; flags <= 4; ++flags) {
    std::vector<char> buf(d->max_results_size, 'x');
    EXPECT_EQ(d->find(c.query.c_str(), buf.data(), static_cast<char>(flags)), 0) << "flags " << flags;
    EXPECT_EQ(buf[0], '\0') << "flags " << flags;
  }
}

const lookup_case refused_cases[] = {
    {"ThreeByteCharacter", "ab\xE2\x82\xAC", 0, {}},
    {"ThreeByteAtStart", "\xE2\x82\xAC" "ab", 0, {}},
    {"FourByteCharacter", "ab\xF0\x9F\x98\x80", 0, {}},
    {"LeadC2", "ab\xC2\xA7", 0, {}},
    {"LeadC2NoBreakSpace", "\xC2\xA0", 0, {}},
    {"LeadC6", "ab\xC6\x80", 0, {}},
    {"ContinuationByteAlone", "ab\x80", 0, {}},
    {"ContinuationByteBF", "a\xBF" "b", 0, {}},
    {"ByteFF", "ab\xFF", 0, {}},
    {"LoneLeadC3", "ab\xC3", 0, {}},
    {"LoneLeadC4", "ab\xC4", 0, {}},
    {"LoneLeadC5", "ab\xC5", 0, {}},
    {"OnlyLoneLead", "\xC3", 0, {}},
    // A combining mark is read only as part of the letter before it.
    {"MarkAtStart", "\xCC\x81" "ab", 0, {}},
    {"MarkComposingWithNothing", "ab\xCC\x81", 0, {}},
    {"MarkComposingBeyondLatin2", "a\xCC\x8C" "b", 0, {}},
    {"SecondMarkComposingWithNothing", "a\xCC\x81\xCC\x81" "b", 0, {}},
    {"LoneMarkLead", "ab\xCC", 0, {}},
};
INSTANTIATE_TEST_SUITE_P(Queries, Refused, testing::ValuesIn(refused_cases),
                         [](const testing::TestParamInfo<lookup_case>& i) { return std::string(i.param.name); });

TEST(RefusedFlags, EveryOtherFlagValue) {
  vt::loaded d(vt::trie_file(with_annotation({"ab", "Ab"}), 130));
  ASSERT_EQ(vt::results(*d, "Ab", 0), vt::strs({"Ab", "ab"}));
  for (int flags = -128; flags <= 127; ++flags) {
    if (flags >= 0 && flags <= 4) continue;
    for (const char* q : {"ab", "Ab", "AB", ""}) {
      std::vector<char> buf(d->max_results_size, 'x');
      EXPECT_EQ(d->find(q, buf.data(), static_cast<char>(flags)), 0) << "flags " << flags << " query " << q;
      EXPECT_EQ(buf[0], '\0') << "flags " << flags;
    }
  }
}

// Any flag value outside 0..4 refuses the query, a number of type 1 too.
TEST(RefusedFlags, DigitsToo) {
  vt::loaded d(vt::trie_file({"1:A:x"}, 1));
  for (int flags : {5, 7, 8, 64, 127, -1, -128}) EXPECT_EQ(vt::results(*d, "123", flags), vt::strs({})) << flags;
}

// ------------------------------------------------------------ query length
TEST(QueryLength, TwoByteLettersCountOnce) {
  // Five two-byte letters; a cut of 5 removes the whole word.
  vt::loaded d(vt::trie_file({"\xB9\xE8\xF8\xBE\xFD:F:x", "\xB9\xE8\xF8\xBE\xFD:B:y"}, 1));
  EXPECT_EQ(vt::results(*d, "\xC5\xA1\xC4\x8D\xC5\x99\xC5\xBE\xC3\xBD", 4),
            vt::strs({":x", "\xC5\xA1\xC4\x8D\xC5\x99\xC5\xBE:y"}));
}

TEST(QueryLength, CandidateHoldsAtMost101Letters) {
  const bytes a98(98, 'a'), a99(99, 'a'), a100(100, 'a');
  vt::loaded d(vt::trie_file({a98 + ":AB", a98 + ":ABC", a99 + ":A", a99 + ":AB", a100 + ":A",
                              a98 + "\xE8:A", bytes(150, 'a') + ":A"},
                             130));
  // 98 letters, ':' and two letters: 101; one more is too many.
  EXPECT_EQ(vt::results(*d, a98, 4), vt::strs({a98.c_str()}));
  EXPECT_EQ(vt::results(*d, a99, 4), vt::strs({a99.c_str()}));
  EXPECT_EQ(vt::results(*d, a98 + "\xC4\x8D", 4), vt::strs({(a98 + "\xC4\x8D").c_str()}));
  // A 100-letter word with ':' already fills the candidate.
  EXPECT_EQ(vt::results(*d, a100, 4), vt::strs({}));
  // A longer query is cut to its first 100 letters, which find nothing.
  EXPECT_EQ(vt::results(*d, bytes(150, 'a'), 4), vt::strs({}));
  EXPECT_EQ(vt::results(*d, bytes(150, 'a'), 3), vt::strs({}));
}

// ---------------------------------------------------- type 1 digits shortcut
TEST(DigitsShortcut, AnsweredWithoutTheAutomaton) {
  vt::loaded d(vt::trie_file({"123:A:n", "123a:A:x", ":Axx:yy", "0:A:z"}, 1));
  for (int flags = 0; flags <= 4; ++flags) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(vt::results(*d, "123", flags), vt::strs({"123:k4"}));
    EXPECT_EQ(vt::results(*d, "0", flags), vt::strs({"0:k4"}));
  }
  EXPECT_EQ(vt::results(*d, "123a", 0), vt::strs({"123a:x"}));
  EXPECT_EQ(vt::results(*d, "", 0), vt::strs({"xx:yy"})) << "the empty query is no number";
  // Not cut at 100.
  const std::string digits(150, '7');
  vt::outcome o = vt::look(*d, digits, 0);
  EXPECT_EQ(o.count, 1);
  ASSERT_EQ(o.strings.size(), 1u);
  EXPECT_EQ(o.strings[0], digits + ":k4");
  EXPECT_TRUE(o.closed);
}

TEST(DigitsShortcut, OnlyInType1) {
  for (unsigned type : {2u, 4u, 5u}) {
    vt::loaded d(vt::trie_file({"123:A:n"}, type));
    std::vector<std::string> r = vt::results(*d, "123", 0);
    ASSERT_EQ(r.size(), 1u) << type;
    EXPECT_NE(r[0].find("123"), std::string::npos);
    EXPECT_EQ(r[0].find("k4"), std::string::npos);
  }
}

TEST(DigitsShortcut, TooLongForTheBufferIsRefused) {
  vt::header h;
  h.max_results_size = 10;  // buffer of 214 bytes: 209 digits fit with ":k4" and two NULs
  vt::loaded d(vt::trie_file({"1:A:x"}, 1, vt::layout(), h));
  ASSERT_EQ(d->max_results_size, 214u);
  vt::outcome fits = vt::look(*d, std::string(209, '5'), 0);
  EXPECT_EQ(fits.count, 1);
  ASSERT_EQ(fits.strings.size(), 1u);
  EXPECT_EQ(fits.strings[0], std::string(209, '5') + ":k4");
  EXPECT_TRUE(fits.closed);
  EXPECT_TRUE(fits.guard_intact);
  for (size_t n : {210u, 211u, 214u, 1000u}) {
    vt::outcome o = vt::look(*d, std::string(n, '5'), 0);
    EXPECT_EQ(o.count, 0) << n;
    EXPECT_TRUE(o.closed) << n;
    EXPECT_EQ(o.list_bytes, 1u) << n;
    EXPECT_TRUE(o.guard_intact) << "written past the buffer, " << n << " digits";
  }
}

// -------------------------------------------------------------- prefix route
// '!' branch: prefixes "ne", "nej", "pre"; '^' branch: stems.
const std::vector<bytes> prefix_entries = {
    "!ne:", "!nej:", "!pre:", "^jlepsi:A1", "^lepsi:A2", "^mily:A3", "nemily:A0", "^jhor\xB9\xED:A4",
};

class PrefixRoute : public testing::TestWithParam<lookup_case> {
 protected:
  static void SetUpTestSuite() { dict_ = new vt::loaded(vt::trie_file(prefix_entries, 2)); }
  static void TearDownTestSuite() {
    delete dict_;
    dict_ = nullptr;
  }
  static vt::loaded* dict_;
};
vt::loaded* PrefixRoute::dict_ = nullptr;

TEST_P(PrefixRoute, Results) {
  const lookup_case& c = GetParam();
  EXPECT_EQ(vt::results(**dict_, c.query, c.flags), c.expected);
}

const lookup_case prefix_cases[] = {
    {"ShortestPrefixFirst", "nejlepsi", 0, {"nejlepsi1", "nejlepsi2"}},
    {"AsWritten", "nejlepsi", 4, {"nejlepsi1", "nejlepsi2"}},
    {"AfterFirstLetterRetry", "Nejlepsi", 0, {"nejlepsi1", "nejlepsi2"}},
    {"AfterFullLowering", "NEJLEPSI", 0, {"nejlepsi1", "nejlepsi2"}},
    {"AsWrittenKeepsCapital", "Nejlepsi", 4, {}},
    {"OnlyWhenNothingElseFound", "nemily", 0, {"nemily0"}},
    {"OtherPrefix", "premily", 0, {"premily3"}},
    {"QueryEqualToPrefix", "ne", 0, {}},
    {"QueryEqualToLongerPrefix", "nej", 0, {}},
    {"QueryEqualToPrefixFolding", "ne", 3, {}},
    {"NoSuchStem", "nexyz", 0, {}},
    {"PrefixNotEmpty", "lepsi", 0, {}},
    {"FoldingShortestFirst", "nejlepsi", 1, {"nejlepsi1", "nejlepsi2"}},
    {"FoldingBoth", "NEJLEPSI", 3, {"nejlepsi1", "nejlepsi2"}},
    {"FoldingCase", "NEJLEPSI", 2, {"nejlepsi1", "nejlepsi2"}},
    {"FoldingAccentsShowStoredLetters", "nejhorsi", 1, {"nejhor\xC5\xA1\xC3\xAD" "4"}},
    {"FoldingBothShowStoredLetters", "NEJHORSI", 3, {"nejhor\xC5\xA1\xC3\xAD" "4"}},
    {"CaseFoldingKeepsAccents", "NEJHORSI", 2, {}},
    {"ExactNeedsTheAccents", "nejhorsi", 0, {}},
    {"ExactWithTheAccents", "nejhor\xC5\xA1\xC3\xAD", 0, {"nejhor\xC5\xA1\xC3\xAD" "4"}},
    {"StemBranchReachedDirectly", "^mily", 0, {"^mily3"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, PrefixRoute, testing::ValuesIn(prefix_cases),
                         [](const testing::TestParamInfo<lookup_case>& i) { return std::string(i.param.name); });

TEST(PrefixRouteText, TwoSplitsSameTextTwoResults) {
  vt::loaded d(vt::trie_file({"!ne:", "!nej:", "^jlepsi:A1", "^lepsi:A2"}, 130));
  EXPECT_EQ(vt::results(*d, "nejlepsi", 0), vt::strs({"nejlepsi", "nejlepsi"}));
  EXPECT_EQ(vt::results(*d, "nejlepsi", 3), vt::strs({"nejlepsi", "nejlepsi"}));
}

// A ':' arc in the prefix branch's first node is an empty prefix: the folding
// route tries it, the exact route starts with one-letter prefixes.
TEST(PrefixRouteText, EmptyPrefixOnlyInFoldingRoute) {
  vt::loaded d(vt::trie_file({"!:", "!ne:", "^lepsi:A2"}, 2));
  EXPECT_EQ(vt::results(*d, "lepsi", 0), vt::strs({}));
  EXPECT_EQ(vt::results(*d, "lepsi", 1), vt::strs({"lepsi2"}));
  EXPECT_EQ(vt::results(*d, "nelepsi", 0), vt::strs({"nelepsi2"}));
}

// A prefix joined to a whole stem entry may need more than 101 letters.
TEST(PrefixRouteText, JoinedPathLongerThanCandidateIsNotFollowed) {
  const bytes p50(50, 'p'), s49(49, 's'), s50(50, 's');
  vt::loaded d(vt::trie_file({"!" + p50 + ":", "^" + s49 + ":A", "^" + s50 + ":A", "^" + s50 + ":AB"}, 130));
  // 50 + 49 letters, ':' and 'A': 101 letters.
  EXPECT_EQ(vt::results(*d, p50 + s49, 0), vt::strs({(p50 + s49).c_str()}));
  EXPECT_EQ(vt::results(*d, p50 + s49, 3), vt::strs({(p50 + s49).c_str()}));
  // 100 letters and ':' leave no room for an annotation.
  EXPECT_EQ(vt::results(*d, p50 + s50, 0), vt::strs({}));
  EXPECT_EQ(vt::results(*d, p50 + s50, 3), vt::strs({}));
}

// ------------------------------------------------------------ other queries
TEST(OtherQueries, ColonSelectsALabel) {
  vt::loaded t3(vt::trie_file({"walks:verb:Bed", "walks:noun:A"}, 3));
  EXPECT_EQ(vt::results(*t3, "walks", 0), vt::strs({"verb:walked", "noun:walks"}));
  EXPECT_EQ(vt::results(*t3, "walks:noun", 0), vt::strs({"walks"}));
  EXPECT_EQ(vt::results(*t3, "walks:verb", 0), vt::strs({"walked"}));
  EXPECT_EQ(vt::results(*t3, "walks:adj", 0), vt::strs({}));
  vt::loaded t131(vt::trie_file({"walks:verb:CreBed", "walks:noun:AA"}, 131));
  EXPECT_EQ(vt::results(*t131, "walks", 0), vt::strs({"verb:rewalked", "noun:walks"}));
  EXPECT_EQ(vt::results(*t131, "walks:verb", 0), vt::strs({"rewalked"}));
}

TEST(OtherQueries, EmptyQuery) {
  vt::loaded with(vt::trie_file({":Axyz", "a:Ab"}, 2));
  for (int flags = 0; flags <= 4; ++flags) EXPECT_EQ(vt::results(*with, "", flags), vt::strs({"xyz"})) << flags;
  vt::loaded without(vt::trie_file({"a:Ab"}, 2));
  for (int flags = 0; flags <= 4; ++flags) EXPECT_EQ(vt::results(*without, "", flags), vt::strs({})) << flags;
}

TEST(OtherQueries, WordWithoutSeparatorArcFindsNothing) {
  // "ab" is stored only as the start of "abc".
  vt::loaded d(vt::trie_file({"abc:Ax", "ab"}, 2));
  EXPECT_EQ(vt::results(*d, "ab", 0), vt::strs({}));
  EXPECT_EQ(vt::results(*d, "abc", 0), vt::strs({"abcx"}));
}

TEST(OtherQueries, EmptyAnnotationNeverReported) {
  vt::loaded d(vt::trie_file({"ab:", "ab:Ax", "cd:"}, 2));
  EXPECT_EQ(vt::results(*d, "ab", 0), vt::strs({"abx"}));
  EXPECT_EQ(vt::results(*d, "cd", 3), vt::strs({}));
}

TEST(OtherQueries, ContinuingEntryComesAfterShorterOne) {
  vt::loaded d(vt::trie_file({"ab:Ax", "ab:Axy", "ab:Az"}, 2));
  EXPECT_EQ(vt::results(*d, "ab", 0), vt::strs({"abx", "abxy", "abz"}));
}

// Results follow the stored arc order; nothing sorts or removes duplicates.
TEST(StoredOrder, NeverSorted) {
  const std::vector<bytes> entries = with_annotation({"\xE8" "aj", "caj", "\xC8" "aj", "Caj"});
  vt::loaded as_given(vt::trie_file(entries, 130, vt::layout(), vt::header(), false));
  vt::loaded by_byte(vt::trie_file(entries, 130, vt::layout(), vt::header(), true));
  EXPECT_EQ(vt::results(*as_given, "caj", 3), vt::strs({C_CARON_S "aj", "caj", C_CARON_C "aj", "Caj"}));
  EXPECT_EQ(vt::results(*by_byte, "caj", 3), vt::strs({"Caj", "caj", C_CARON_C "aj", C_CARON_S "aj"}));
  vt::loaded dup(vt::trie_file({"walks:Bx", "walks:Ax", "walks:Cx"}, 130));
  EXPECT_EQ(vt::results(*dup, "walks", 0), vt::strs({"walks", "walks", "walks"}));
}

// ------------------------------------------------------------ goto lengths
struct width_case {
  int goto_length;
  bool next_node;
  bool start_next_node;
};

class GotoLength : public testing::TestWithParam<width_case> {};

TEST_P(GotoLength, LookupsWork) {
  const width_case& w = GetParam();
  vt::header h;
  vt::loaded d(vt::trie_file({"ab:Ax", "b:Ay"}, 2, vt::layout{w.goto_length, w.next_node, w.start_next_node}, h));
  ASSERT_EQ(d->state, 0) << d.load_err;
  EXPECT_EQ(vt::results(*d, "ab", 0), vt::strs({"abx"}));
  EXPECT_EQ(vt::results(*d, "b", 0), vt::strs({"by"}));
  EXPECT_EQ(vt::results(*d, "AB", 3), vt::strs({"abx"}));
  EXPECT_EQ(vt::results(*d, "a", 0), vt::strs({}));
}

std::vector<width_case> width_cases() {
  std::vector<width_case> out;
  for (int g = 1; g <= 8; ++g)
    for (int nn = 0; nn < 3; ++nn) out.push_back({g, nn >= 1, nn == 2});
  return out;
}
std::string width_name(const testing::TestParamInfo<width_case>& i) {
  const char* kind[] = {"Plain", "NextNode", "NextNodeStart"};
  return "G" + std::to_string(i.param.goto_length) + kind[i.param.next_node + i.param.start_next_node];
}
INSTANTIATE_TEST_SUITE_P(Widths, GotoLength, testing::ValuesIn(width_cases()), width_name);

// Larger widths with targets that need every byte of the goto field.
TEST(GotoLengthWide, TargetsBeyond16Bits) {
  for (int g : {3, 4, 8}) {
    SCOPED_TRACE(g);
    vt::image_writer w(g);
    const size_t far = 70000;
    w.slot();
    w.arc('*', vt::last_arc, static_cast<uint64_t>(2 * (g + 1)));
    w.arc('a', vt::last_arc, far);
    w.fill_to(far, '\0');
    w.arc(':', vt::last_arc, far + static_cast<size_t>(g) + 1);
    w.arc('A', vt::last_arc, far + 2 * (static_cast<size_t>(g) + 1));
    w.arc('x', vt::last_arc | vt::final_arc, 0);
    vt::header h;
    h.goto_byte = static_cast<unsigned>(g);
    vt::loaded d(vt::dictionary(h, w.image()));
    EXPECT_EQ(vt::results(*d, "a", 0), vt::strs({"ax"}));
  }
}

TEST(Silence, LookupsWriteNothingToStderr) {
  vt::loaded d(vt::trie_file(prefix_entries, 2));
  testing::internal::CaptureStderr();
  for (int flags = -2; flags <= 8; ++flags)
    for (const char* q : {"nejlepsi", "", "ab\xE2\x82\xAC", "ab\xC3", "nemily", "x", "NE"}) vt::look(*d, q, flags);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

namespace {

// Every spelling of a four-letter word in six letters that fold to 'a'
// under flags 3: 1296 branches, more than the folding search keeps at once
// (256), so it goes on depth first from where they ran out. The results
// must be every stored spelling in stored order, as a depth-first search
// gives them; the nodes' arcs are not in byte order.
TEST(FoldingSearch, MoreBranchesThanItKeepsAtOnce) {
  const char letters[] = {'a', '\xE1', 'A', '\xE4', '\xC1', '\xC4'};
  const char* utf8[] = {"a", "\xC3\xA1", "A", "\xC3\xA4", "\xC3\x81", "\xC3\x84"};
  std::vector<bytes> entries;
  std::vector<std::string> expected;
  for (int i = 0; i < 1296; ++i) {
    bytes entry;
    std::string shown;
    for (int k = 3; k >= 0; --k) {
      int digit = i / (k == 3 ? 216 : k == 2 ? 36 : k == 1 ? 6 : 1) % 6;
      entry += letters[digit];
      shown += utf8[digit];
    }
    entries.push_back(entry + ":A");
    expected.push_back(shown);
  }
  vt::header h;
  h.max_results_size = 20000;
  vt::loaded d(vt::trie_file(entries, 130, vt::layout{3}, h));
  ASSERT_EQ(d->state, 0) << d.load_err;
  EXPECT_EQ(vt::results(*d, "aaaa", 3), expected);
  EXPECT_EQ(vt::results(*d, "\xC3\x81" "aaA", 3), expected);
  // Flags 1 keep the case: the 3^4 spellings in lower case, as stored.
  std::vector<std::string> lower;
  for (const std::string& s : expected)
    if (s.find('A') == std::string::npos && s.find("\xC3\x81") == std::string::npos &&
        s.find("\xC3\x84") == std::string::npos)
      lower.push_back(s);
  EXPECT_EQ(lower.size(), 81u);
  EXPECT_EQ(vt::results(*d, "aaaa", 1), lower);
}

}  // namespace

namespace {

// The folding search reads the levels near the root from indexes built at
// load (a table of the first three folded letters, records of the nodes
// three letters deep). Whatever they hold, the answers must be those of a
// plain search: every stored entry whose form folds as the query does, in
// stored order. Words of letters with many spellings (a: a á A Á ä Ä) keep
// many branches alive through the indexed levels and below them.
struct spelling {
  char latin2;
  const char* utf8;
  char lower;        // the letter in lower case
  char accents_off;  // flags 1: the letter without accents
  char both_off;     // flags 3: lower case, without accents
};
const spelling spellings[] = {
    {'a', "a", 'a', 'a', 'a'},
    {'\xE1', "\xC3\xA1", '\xE1', 'a', 'a'},
    {'A', "A", 'a', 'A', 'a'},
    {'\xC1', "\xC3\x81", '\xE1', 'A', 'a'},
    {'\xE4', "\xC3\xA4", '\xE4', 'a', 'a'},
    {'\xC4', "\xC3\x84", '\xE4', 'A', 'a'},
    {'c', "c", 'c', 'c', 'c'},
    {'\xE8', "\xC4\x8D", '\xE8', 'c', 'c'},
    {'C', "C", 'c', 'C', 'c'},
    {'\xC8', "\xC4\x8C", '\xE8', 'C', 'c'},
    {'e', "e", 'e', 'e', 'e'},
    {'\xEC', "\xC4\x9B", '\xEC', 'e', 'e'},
    {'E', "E", 'e', 'E', 'e'},
    {'\xCC', "\xC4\x9A", '\xEC', 'E', 'e'},
    {'o', "o", 'o', 'o', 'o'},
};
const int spelling_count = sizeof spellings / sizeof spellings[0];

std::string folded(const std::string& latin2, int flags) {
  std::string out;
  for (char c : latin2)
    for (const spelling& s : spellings)
      if (s.latin2 == c) out += flags == 1 ? s.accents_off : s.both_off;
  return out;
}

std::string utf8_of(const std::string& latin2) {
  std::string out;
  for (char c : latin2)
    for (const spelling& s : spellings)
      if (s.latin2 == c) out += s.utf8;
  return out;
}

// The answers of a plain folding search over the stored forms, in stored
// order: flags 3 is one search of the folded query; flags 1 searches the
// query as given, then with all but its first letter in lower case if any
// of them was upper case, then all in lower case if its first letter was.
std::vector<std::string> expected_answers(const std::vector<std::string>& stored, std::string query,
                                          int flags) {
  std::vector<std::string> out;
  auto search = [&](const std::string& q) {
    for (const std::string& form : stored)
      if (folded(form, flags) == folded(q, flags)) out.push_back(utf8_of(form));
  };
  search(query);
  if (flags == 3) return out;
  auto lower = [](char c) {
    for (const spelling& s : spellings)
      if (s.latin2 == c) return s.lower;
    return c;
  };
  bool upper_inside = false;
  for (size_t i = 1; i < query.size(); ++i) upper_inside |= lower(query[i]) != query[i];
  if (upper_inside) {
    for (size_t i = 1; i < query.size(); ++i) query[i] = lower(query[i]);
    search(query);
  }
  if (lower(query[0]) != query[0]) {
    query[0] = lower(query[0]);
    search(query);
  }
  return out;
}

TEST(FoldingSearch, IndexedLevelsAnswerAsAPlainSearch) {
  unsigned seed = 12345;
  auto next_random = [&]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<std::string> forms;
  for (int i = 0; i < 3000; ++i) {
    std::string form;
    // Few shapes, many spellings of each: folded forms collide often.
    const unsigned shape = next_random() % 40;
    for (unsigned length = 1 + shape % 6, k = 0; k < length; ++k) {
      const int group = int((shape * 7 + k * 3) % 4);  // a, c, e or o
      const int first = group == 0 ? 0 : group == 1 ? 6 : group == 2 ? 10 : 14;
      const int variants = group == 0 ? 6 : group == 3 ? 1 : 4;
      form += spellings[first + int(next_random() % unsigned(variants))].latin2;
    }
    forms.push_back(form);
  }
  std::vector<bytes> entries;
  for (const std::string& form : forms) entries.push_back(bytes(form.begin(), form.end()) + ":A");
  vt::header h;
  h.max_results_size = 60000;
  vt::loaded d(vt::trie_file(entries, 130, vt::layout{3}, h));
  ASSERT_EQ(d->state, 0) << d.load_err;
  // The stored forms in stored order, as the entry walk gives them.
  std::vector<std::string> stored;
  fsa_for_each_entry(&*d,
                     [](void* context, const char* entry, size_t length) {
                       std::string text(entry, length);
                       static_cast<std::vector<std::string>*>(context)->push_back(text.substr(0, text.find(':')));
                       return 0;
                     },
                     &stored);
  ASSERT_FALSE(stored.empty());
  for (int q = 0; q < 400; ++q) {
    std::string query = q < 200 ? forms[next_random() % forms.size()] : std::string();
    if (q >= 200)  // spellings nobody stored, of lengths 1 to 7
      for (unsigned length = 1 + next_random() % 7, k = 0; k < length; ++k)
        query += spellings[next_random() % unsigned(spelling_count)].latin2;
    for (int flags : {1, 3})
      EXPECT_EQ(vt::results(*d, utf8_of(query), flags), expected_answers(stored, query, flags))
          << vt::show(utf8_of(query)) << " flags " << flags;
  }
}

}  // namespace
