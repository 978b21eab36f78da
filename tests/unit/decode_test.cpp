// Result decoding for the fourteen dictionary types, through lookups on one
// tiny dictionary per case.
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "vorla_testing.h"

using vt::bytes;

namespace {

struct decode_case {
  const char* name;
  std::vector<unsigned> types;  // every type that decodes the case alike
  std::vector<bytes> entries;   // Latin-2 entries, in stored order
  std::string query;            // UTF-8
  std::vector<std::string> expected;
};
void PrintTo(const decode_case& c, std::ostream* os) { *os << c.name; }

class Decode : public testing::TestWithParam<decode_case> {};

TEST_P(Decode, OutputStrings) {
  const decode_case& c = GetParam();
  for (unsigned type : c.types) {
    SCOPED_TRACE("type " + std::to_string(type));
    vt::loaded d(vt::trie_file(c.entries, type));
    ASSERT_EQ(d->state, 0) << d.load_err;
    std::vector<std::string> got = vt::results(*d, c.query, 4);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(vt::show(got[i]), vt::show(c.expected[i])) << "result " << i;
  }
}

const std::vector<unsigned> t1_4 = {1, 4};
const std::vector<unsigned> t2_7 = {2, 5, 6, 7};
const std::vector<unsigned> all_types = {1, 2, 3, 4, 5, 6, 7, 129, 130, 131, 132, 133, 134, 135};

const decode_case worked_examples[] = {
    {"CutAndTags", {1, 4, 2, 5, 6, 7}, {"walks:Bed:past"}, "walks", {"walked:past"}},
    {"Label", {3}, {"walks:verb:Bed"}, "walks", {"verb:walked"}},
    {"LabelSelectedByQuery", {3}, {"walks:verb:Bed"}, "walks:verb", {"walked"}},
    {"FrontRemoved", {129, 134}, {"unwalks:CBed:past"}, "unwalks", {"walked:past"}},
    {"WordAlone", {130}, {"walks:Bed:past"}, "walks", {"walks"}},
    {"LabelAndPrefix", {131}, {"walks:verb:CreBed"}, "walks", {"verb:rewalked"}},
    {"PrefixSelectedLabel", {131}, {"walks:verb:CreBed"}, "walks:verb", {"rewalked"}},
    {"PrefixAdded", {132, 133}, {"walks:CreBed:past"}, "walks", {"rewalked:past"}},
    {"PrefixAddedAndRemoved", {135}, {"unwalks:CreCBed:past"}, "unwalks", {"rewalked:past"}},
};
INSTANTIATE_TEST_SUITE_P(WorkedExamples, Decode, testing::ValuesIn(worked_examples),
                         [](const testing::TestParamInfo<decode_case>& i) { return std::string(i.param.name); });

const decode_case edge_cases[] = {
    {"CutAKeepsWord", t1_4, {"walks:A:past"}, "walks", {"walks:past"}},
    {"CutWholeWord", t2_7, {"walks:Fgo"}, "walks", {"go"}},
    {"EmptyTagsKeepColon", t1_4, {"walks:A:"}, "walks", {"walks:"}},
    {"CutWholeWordEmptyTags", t1_4, {"walks:F:"}, "walks", {":"}},
    {"EmptyLabel", {3}, {"walks::Bed"}, "walks", {":walked"}},
    {"EmptyLabelWithPrefix", {131}, {"walks::CreBed"}, "walks", {":rewalked"}},
    {"AllCountsZero", {135}, {"walks:AAA"}, "walks", {"walks"}},
    {"EmptyPrefixOnly", {132, 133}, {"walks:AA"}, "walks", {"walks"}},
    {"EmptyOutputIsCounted", {134}, {"walks:CD", "walks:AAx"}, "walks", {"", "walksx"}},
    {"AnnotationIgnored", {130}, {"walks:Bed:past", "walks:Ced:x", "walks:@@\xFF"}, "walks", {"walks", "walks", "walks"}},
    {"BackToBackInStoredOrder", t2_7, {"walks:Azz", "walks:Aaa", "walks:Bed"}, "walks", {"walkszz", "walksaa", "walked"}},
    {"TwoByteLettersCountAsOne", t1_4, {"\xE8o\xE8ka:Bu:N\xE9"}, "\xC4\x8Do\xC4\x8Dka", {"\xC4\x8Do\xC4\x8Dku:N\xE9"}},
    {"TailWithoutColonKept", {1, 4}, {"walks:Bed", "walks:B\xE9"}, "walks", {"walked", "walk\xC3\xA9"}},
    {"TailWithoutColonKeptFront", {129}, {"unwalks:CBed"}, "unwalks", {"walked"}},
    {"TailWithoutColonKeptPrefix", {132}, {"walks:CreBed"}, "walks", {"rewalked"}},
    // Bytes of 0x80 and more: raw after the tags' ':' in 1, 4, 129, 132 only.
    {"RawTags", {1, 4}, {"walks:Bed:\xE9"}, "walks", {"walked:\xE9"}},
    {"RawTagsFront", {129}, {"unwalks:CBed:\xE9"}, "unwalks", {"walked:\xE9"}},
    {"RawTagsPrefix", {132}, {"walks:CreBed:\xE9"}, "walks", {"rewalked:\xE9"}},
    {"ConvertedTags", t2_7, {"walks:Bed:\xE9"}, "walks", {"walked:\xC3\xA9"}},
    {"ConvertedTagsPrefix", {133}, {"walks:CreBed:\xE9"}, "walks", {"rewalked:\xC3\xA9"}},
    {"ConvertedTagsFront", {134}, {"unwalks:CBed:\xE9"}, "unwalks", {"walked:\xC3\xA9"}},
    {"ConvertedTagsBoth", {135}, {"unwalks:CreCBed:\xE9"}, "unwalks", {"rewalked:\xC3\xA9"}},
    {"ConvertedTagsLabel", {3}, {"walks:verb:Bed:\xE9"}, "walks", {"verb:walked:\xC3\xA9"}},
    {"ConvertedTagsLabelPrefix", {131}, {"walks:verb:CreBed:\xE9"}, "walks", {"verb:rewalked:\xC3\xA9"}},
    {"RawTagsAfterConvertedEnding", t1_4, {"ab:A\xE9:\xE9\xE8"}, "ab", {"ab\xC3\xA9:\xE9\xE8"}},
    {"RawTagsKeepSecondColon", {1}, {"ab:A\xE9:x:\xE9"}, "ab", {"ab\xC3\xA9:x:\xE9"}},
    {"ConvertedPrefixRawTags", {132}, {"walks:B\xE9" "Aing:x\xE9"}, "walks", {"\xC3\xA9walksing:x\xE9"}},
    {"ConvertedLabel", {3}, {"walks:v\xE9rb:Bed"}, "walks", {"v\xC3\xA9rb:walked"}},
    {"ConvertedWordFront", {129}, {"\xE8\xE8walks:CAx:\xE8"}, "\xC4\x8D\xC4\x8Dwalks", {"walksx:\xE8"}},
    {"ConvertedPrefixFrontRemoved", {135}, {"\xE8walks:B\xE8" "BAx"}, "\xC4\x8Dwalks", {"\xC4\x8Dwalksx"}},
    {"ConvertedWord130", {130}, {"\xB9\xE8\xBE:A"}, "\xC5\xA1\xC4\x8D\xC5\xBE", {"\xC5\xA1\xC4\x8D\xC5\xBE"}},
};
INSTANTIATE_TEST_SUITE_P(Edges, Decode, testing::ValuesIn(edge_cases),
                         [](const testing::TestParamInfo<decode_case>& i) { return std::string(i.param.name); });

// Candidates outside the limits of their layout give no string and are not
// counted; the good entry stored after each still comes out.
const decode_case out_of_limits[] = {
    {"CountBelowA", t1_4, {"walks:@x:p", "walks:Bed:past"}, "walks", {"walked:past"}},
    {"CountBelowA2", t2_7, {"walks:\x01x", "walks:Bed"}, "walks", {"walked"}},
    {"CutLongerThanWord", t1_4, {"walks:Gx:p", "walks:Bed:past"}, "walks", {"walked:past"}},
    {"CutHighByte", t2_7, {"walks:\xFFx", "walks:Bed"}, "walks", {"walked"}},
    {"FrontAndCutLongerThanWord", {129, 134}, {"walks:DDx:p", "walks:BAx:p"}, "walks", {"alksx:p"}},
    {"FrontLongerThanWord", {129, 134}, {"walks:GAx:p", "walks:FA:p"}, "walks", {":p"}},
    {"FrontCountBelowA", {129, 134}, {"walks:@Ax:p", "walks:AA:p"}, "walks", {"walks:p"}},
    {"RemoveAndCutLongerThanWord", {135}, {"walks:ADD", "walks:ACD"}, "walks", {""}},
    {"PrefixLongerThanAnnotation", {135}, {"walks:Zab", "walks:AAA"}, "walks", {"walks"}},
    {"PrefixLongerThanAnnotation2", {132, 133}, {"walks:Dre", "walks:CreA:p"}, "walks", {"rewalks:p"}},
    {"PrefixCountBelowA", {132, 133}, {"walks:@A:p", "walks:AA:p"}, "walks", {"walks:p"}},
    {"CutMissingAfterFront", {129, 134}, {"walks:B", "walks:AA"}, "walks", {"walks"}},
    {"CutMissingAfterPrefix", {132, 133}, {"walks:Bx", "walks:BxA"}, "walks", {"xwalks"}},
    {"CutMissingAfterRemove", {135}, {"walks:BrA", "walks:BrAA"}, "walks", {"rwalks"}},
    {"RemoveMissing", {135}, {"walks:A", "walks:AAB"}, "walks", {"walk"}},
    {"LabelNotClosed", {3}, {"walks:verb", "walks:noun:A"}, "walks", {"noun:walks"}},
    {"LabelNotClosedPrefix", {131}, {"walks:verb", "walks:noun:AA"}, "walks", {"noun:walks"}},
    {"CutMissingAfterLabel", {3}, {"walks:verb:", "walks:verb:Ax"}, "walks", {"verb:walksx"}},
    {"LabelCutLongerThanWord", {3}, {"walks:verb:Gx", "walks:verb:Fx"}, "walks", {"verb:x"}},
    {"SelectedLabelCutLongerThanWordPart", {3}, {"walks:verb:Gx", "walks:verb:Fx"}, "walks:verb", {"x"}},
    {"LabelPrefixTooLong", {131}, {"walks:verb:Zre", "walks:verb:BrAx"}, "walks", {"verb:rwalksx"}},
    {"LabelCutMissingAfterPrefix", {131}, {"walks:verb:Cre", "walks:verb:CreA"}, "walks", {"verb:rewalks"}},
    {"LabelCountBelowA", {131}, {"walks:verb:@", "walks:verb:AA"}, "walks", {"verb:walks"}},
    // A ':' in the query of other types runs into stored annotations: the
    // bytes then read as counts are whatever is stored.
    {"ColonQueryIntoTags", {1}, {"walks:Bed:past"}, "walks:Bed", {}},
};
INSTANTIATE_TEST_SUITE_P(OutOfLimits, Decode, testing::ValuesIn(out_of_limits),
                         [](const testing::TestParamInfo<decode_case>& i) { return std::string(i.param.name); });

// Strings lie back to back from the first byte; one more NUL ends the list.
TEST(DecodeLayout, BackToBackBytes) {
  vt::loaded d(vt::trie_file({"walks:Bed:past", "walks:Aing:x"}, 1));
  std::vector<char> buf(d->max_results_size, '\x5A');
  ASSERT_EQ(d->find("walks", buf.data(), 4), 2);
  const bytes want("walked:past\0walksing:x\0\0", 24);
  EXPECT_EQ(vt::show(bytes(buf.data(), want.size())), vt::show(want));
}

TEST(DecodeLayout, EmptyStringInTheMiddleIsCounted) {
  vt::loaded d(vt::trie_file({"walks:AAx", "walks:CD", "walks:BAy"}, 134));
  std::vector<char> buf(d->max_results_size, '\x5A');
  ASSERT_EQ(d->find("walks", buf.data(), 4), 3);
  const bytes want("walksx\0\0alksy\0\0", 15);
  EXPECT_EQ(vt::show(bytes(buf.data(), want.size())), vt::show(want));
}

// ------------------------------------------------------ result-area overflow
// "walks\0" is 6 bytes. With a result area of M bytes, k strings fit while
// 6k + 1 <= M (the closing NUL must fit too).
class ResultArea : public testing::TestWithParam<unsigned> {};

TEST_P(ResultArea, KeepsWhatFitsAndClosesTheList) {
  const unsigned m = GetParam();
  vt::header h;
  h.max_results_size = m;
  vt::loaded d(vt::trie_file({"walks:A1", "walks:A2", "walks:A3"}, 130, vt::layout(), h));
  ASSERT_EQ(d->state, 0);
  ASSERT_EQ(d->max_results_size, m + 204);
  vt::outcome o = vt::look(*d, "walks", 4);
  const int k = static_cast<int>(std::min(3u, (m - 1) / 6));
  EXPECT_EQ(o.count, k);
  EXPECT_EQ(o.strings, std::vector<std::string>(static_cast<size_t>(k), "walks"));
  EXPECT_TRUE(o.closed);
  EXPECT_LE(o.list_bytes, m) << "the list runs past the result area";
  EXPECT_TRUE(o.guard_intact);
}
INSTANTIATE_TEST_SUITE_P(Sizes, ResultArea, testing::Values(1u, 5u, 6u, 7u, 12u, 13u, 18u, 19u, 200u),
                         [](const testing::TestParamInfo<unsigned>& i) { return "M" + std::to_string(i.param); });

TEST(ResultAreaStop, StopsAtTheFirstStringThatDoesNotFit) {
  vt::header h;
  h.max_results_size = 10;
  vt::loaded d(vt::trie_file({"walks:Aloooooong", "walks:Ax"}, 2, vt::layout(), h));
  vt::outcome o = vt::look(*d, "walks", 4);
  EXPECT_EQ(o.count, 0) << "a later, shorter string was added after one that did not fit";
  EXPECT_TRUE(o.closed);
  EXPECT_TRUE(o.guard_intact);
}

TEST(ResultAreaStop, ConvertedBytesCountTwice) {
  // "\xE8\xE8" becomes four bytes: "ab" + 4 + NUL = 7, closing NUL = 8.
  for (unsigned m : {7u, 8u}) {
    vt::header h;
    h.max_results_size = m;
    vt::loaded d(vt::trie_file({"ab:A\xE8\xE8"}, 2, vt::layout(), h));
    vt::outcome o = vt::look(*d, "ab", 4);
    EXPECT_EQ(o.count, m == 8 ? 1 : 0) << "M " << m;
    EXPECT_TRUE(o.closed);
    EXPECT_LE(o.list_bytes, m);
  }
}

}  // namespace
