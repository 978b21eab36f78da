// The records lookup: each entry's form, lemma, tags, label, prefix and stem
// apart, how it was found, the early-stop flags, and the batch call.
#include <cstring>
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "vorla_testing.h"

using vt::bytes;

namespace {

// A record with its strings copied out, for comparing.
struct rec {
  std::string form, lemma, tags;
  const char* label;  // nullptr: no label expected
  int how;
  std::string prefix = "", stem = "";  // empty when not on the prefix route

  bool operator==(const rec& o) const {
    return form == o.form && lemma == o.lemma && tags == o.tags &&
           ((label == nullptr) == (o.label == nullptr)) &&
           (label == nullptr || std::string(label) == o.label) && how == o.how &&
           prefix == o.prefix && stem == o.stem;
  }
};
void PrintTo(const rec& r, std::ostream* os) {
  *os << "{" << vt::show(r.form) << " | " << vt::show(r.lemma) << " | " << vt::show(r.tags)
      << " | " << (r.label ? vt::show(r.label) : "-") << " | how " << r.how << " | "
      << vt::show(r.prefix) << "+" << vt::show(r.stem) << "}";
}

// Labels live in storage that outlives the fsa_record's buffer.
struct answer {
  std::vector<rec> records;
  std::vector<std::string> labels;
  int count = 0;
  int stopped = 0;
};

answer records_of(const fsa& d, const std::string& word, int flags, size_t size = 0) {
  if (size == 0) size = fsa_records_buffer_size(&d);
  std::vector<char> buf(size);
  const fsa_record* r = nullptr;
  answer a;
  a.count = fsa_find_records(&d, word.c_str(), static_cast<char>(flags), buf.data(), buf.size(), &r,
                             &a.stopped);
  a.labels.reserve(a.count);
  for (int i = 0; i < a.count; ++i) {
    const char* label = nullptr;
    if (r[i].label) {
      a.labels.push_back(r[i].label);
      label = a.labels.back().c_str();
    }
    EXPECT_EQ(r[i].score, 1.0);
    a.records.push_back({r[i].form, r[i].lemma, r[i].tags, label, r[i].how,
                         r[i].prefix ? r[i].prefix : "", r[i].stem ? r[i].stem : ""});
    EXPECT_EQ(r[i].prefix == nullptr, r[i].stem == nullptr);
  }
  return a;
}

const int as_written = fsa_how_as_written;

// ------------------------------------------------------- the fourteen types
struct type_case {
  const char* name;
  std::vector<unsigned> types;
  bytes entry;        // Latin-2
  std::string query;  // UTF-8
  rec expected;
};
void PrintTo(const type_case& c, std::ostream* os) { *os << c.name; }

class Types : public testing::TestWithParam<type_case> {};

// Each layout splits into its parts, and the string result of the same
// entry is still what it was.
TEST_P(Types, SplitsTheEntry) {
  const type_case& c = GetParam();
  for (unsigned type : c.types) {
    SCOPED_TRACE("type " + std::to_string(type));
    vt::loaded d(vt::trie_file({c.entry}, type));
    ASSERT_EQ(d->state, 0) << d.load_err;
    answer a = records_of(*d, c.query, 4);
    ASSERT_EQ(a.count, 1);
    EXPECT_EQ(a.records[0], c.expected);
    EXPECT_EQ(a.stopped, 0);
    EXPECT_EQ(vt::results(*d, c.query, 4).size(), 1u);
  }
}

const type_case type_cases[] = {
    {"Suffix", {1, 2, 4, 5, 6, 7}, "walks:Bed:past", "walks", {"walks", "walked", "past", nullptr, as_written}},
    {"SuffixTagsWithColons", {1, 2}, "walks:Bed:v:pl:3", "walks", {"walks", "walked", "v:pl:3", nullptr, as_written}},
    {"EmptyTags", {1, 2}, "walks:A:", "walks", {"walks", "walks", "", nullptr, as_written}},
    {"NoTags", {2}, "walks:Bed", "walks", {"walks", "walked", "", nullptr, as_written}},
    {"Label", {3}, "walks:verb:Bed", "walks", {"walks", "walked", "", "verb", as_written}},
    {"LabelAndTags", {3}, "walks:verb:Bed:x", "walks", {"walks", "walked", "x", "verb", as_written}},
    {"LabelInQuery", {3}, "walks:verb:Bed", "walks:verb", {"walks", "walked", "", "verb", as_written}},
    {"EmptyLabel", {3}, "walks::Bed", "walks", {"walks", "walked", "", "", as_written}},
    {"FrontRemoved", {129, 134}, "unwalks:CBed:past", "unwalks", {"unwalks", "walked", "past", nullptr, as_written}},
    {"FormOnly", {130}, "walks:Bed:past", "walks", {"walks", "walks", "", nullptr, as_written}},
    {"LabelAndPrefix", {131}, "walks:verb:CreBed", "walks", {"walks", "rewalked", "", "verb", as_written}},
    {"LabelAndPrefixInQuery", {131}, "walks:verb:CreBed", "walks:verb", {"walks", "rewalked", "", "verb", as_written}},
    {"PrefixAdded", {132, 133}, "walks:CreBed:past", "walks", {"walks", "rewalked", "past", nullptr, as_written}},
    {"PrefixAddedAndRemoved", {135}, "unwalks:CreCBed:past", "unwalks", {"unwalks", "rewalked", "past", nullptr, as_written}},
    // Latin-2 letters come out as UTF-8 in form, lemma and converted tags;
    // the raw-tag types hand their tags over byte for byte.
    {"RawTags", {1, 4}, "\xE8o\xE8ka:A:N\xE9", "\xC4\x8Do\xC4\x8Dka",
     {"\xC4\x8Do\xC4\x8Dka", "\xC4\x8Do\xC4\x8Dka", "N\xE9", nullptr, as_written}},
    {"RawTagsFront", {129}, "\xE8o\xE8ka:AA:N\xE9", "\xC4\x8Do\xC4\x8Dka",
     {"\xC4\x8Do\xC4\x8Dka", "\xC4\x8Do\xC4\x8Dka", "N\xE9", nullptr, as_written}},
    {"RawTagsPrefix", {132}, "\xE8o\xE8ka:B\xB9" "A:N\xE9", "\xC4\x8Do\xC4\x8Dka",
     {"\xC4\x8Do\xC4\x8Dka", "\xC5\xA1\xC4\x8Do\xC4\x8Dka", "N\xE9", nullptr, as_written}},
    {"ConvertedTags", {2, 5, 6, 7}, "\xE8o\xE8ka:A:N\xE9", "\xC4\x8Do\xC4\x8Dka",
     {"\xC4\x8Do\xC4\x8Dka", "\xC4\x8Do\xC4\x8Dka", "N\xC3\xA9", nullptr, as_written}},
    {"ConvertedTagsFront", {134}, "\xE8o\xE8ka:AA:N\xE9", "\xC4\x8Do\xC4\x8Dka",
     {"\xC4\x8Do\xC4\x8Dka", "\xC4\x8Do\xC4\x8Dka", "N\xC3\xA9", nullptr, as_written}},
    {"ConvertedTagsBoth", {135}, "\xE8o\xE8ka:AAA:N\xE9", "\xC4\x8Do\xC4\x8Dka",
     {"\xC4\x8Do\xC4\x8Dka", "\xC4\x8Do\xC4\x8Dka", "N\xC3\xA9", nullptr, as_written}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, Types, testing::ValuesIn(type_cases),
                         [](const testing::TestParamInfo<type_case>& i) { return std::string(i.param.name); });

// The string result of every entry is the record's parts joined as before.
TEST(Records, StringResultsUnchanged) {
  const std::vector<bytes> entries = {"ab:A:x", "ab:Bc:y:z", "ab:A:"};
  for (unsigned type : {1u, 2u}) {
    vt::loaded d(vt::trie_file(entries, type));
    answer a = records_of(*d, "ab", 0);
    std::vector<std::string> joined;
    for (const rec& r : a.records) joined.push_back(r.lemma + ":" + r.tags);
    EXPECT_EQ(joined, vt::results(*d, "ab", 0));
  }
}

// A lemma holding ':' stays whole when a sound metadata block says lemmas
// may hold it (the pair colon-in-lemma=1); without the pair, or with it in
// a block that does not check, the lemma ends at the tail's first ':' as
// the format has it (tags may hold ':').
TEST(Records, ColonInLemma) {
  const std::vector<std::pair<bytes, bytes>> says = {{"colon-in-lemma", "1"}};
  vt::loaded flagged(vt::with_block(vt::trie_file({"kota:C:t:subst"}, 2), says));
  ASSERT_EQ(fsa_check_integrity(flagged.get(), nullptr, 0), fsa_integrity_sound);
  answer a = records_of(*flagged, "kota", 4);
  ASSERT_EQ(a.count, 1);
  EXPECT_EQ(a.records[0].lemma, "ko:t");
  EXPECT_EQ(a.records[0].tags, "subst");
  EXPECT_EQ(vt::results(*flagged, "kota", 4), vt::strs({"ko:t:subst"}));

  // A type whose tags are copied raw: the string converts the whole lemma
  // too, up to the same ':' as the record.
  vt::loaded raw_tags(vt::with_block(vt::trie_file({"kota:C:\xE1:subst"}, 1), says));
  a = records_of(*raw_tags, "kota", 4);
  ASSERT_EQ(a.count, 1);
  EXPECT_EQ(a.records[0].lemma, "ko:\xC3\xA1");
  EXPECT_EQ(a.records[0].tags, "subst");
  EXPECT_EQ(vt::results(*raw_tags, "kota", 4), vt::strs({"ko:\xC3\xA1:subst"}));

  // The format's rule: no block, a block without the pair, a block whose
  // own checksum fails.
  bytes broken = vt::with_block(vt::trie_file({"kota:C:\xE1:subst"}, 1), says);
  broken[broken.size() - 12] ^= 1;
  const bytes plain_files[] = {vt::trie_file({"kota:C:\xE1:subst"}, 1),
                               vt::with_block(vt::trie_file({"kota:C:\xE1:subst"}, 1), {{"kind", "analyser"}}),
                               broken};
  for (const bytes& file : plain_files) {
    vt::loaded plain(file);
    a = records_of(*plain, "kota", 4);
    ASSERT_EQ(a.count, 1);
    EXPECT_EQ(a.records[0].lemma, "ko");
    EXPECT_EQ(a.records[0].tags, "\xE1:subst");
    EXPECT_EQ(vt::results(*plain, "kota", 4), vt::strs({"ko:\xE1:subst"}));
  }
}

// ------------------------------------------------- header bytes 5 and 6
// Bytes 5 (filler) and 6 (annotation separator) mean nothing to a reader:
// other builders write '_' and '+' there. Whatever they hold, every type
// decodes, lists and checks as with zeros. The tails hold several ':' and
// Latin-2 bytes, so that a lemma cut at the wrong ':' shows (a converted
// tag byte, or a lemma holding tags).
struct ignored_case {
  unsigned type;
  bytes entry;        // Latin-2
  std::string query;  // UTF-8
  std::string result;
  rec expected;
};
void PrintTo(const ignored_case& c, std::ostream* os) { *os << "type " << c.type; }

#define EA "\xE9" "a:\xBB" "x"                 // stored tags: e-acute, a, ':', t-caron, x
#define EA_UTF8 "\xC3\xA9" "a:\xC5\xA5" "x"    // the same converted
const ignored_case ignored_cases[] = {
    {1, "walks:Bed:" EA, "walks", "walked:" EA, {"walks", "walked", EA, nullptr, as_written}},
    {2, "walks:Bed:" EA, "walks", "walked:" EA_UTF8, {"walks", "walked", EA_UTF8, nullptr, as_written}},
    {3, "walks:verb:Bed:" EA, "walks", "verb:walked:" EA_UTF8, {"walks", "walked", EA_UTF8, "verb", as_written}},
    {4, "walks:Bed:" EA, "walks", "walked:" EA, {"walks", "walked", EA, nullptr, as_written}},
    {5, "walks:Bed:" EA, "walks", "walked:" EA_UTF8, {"walks", "walked", EA_UTF8, nullptr, as_written}},
    {6, "walks:Bed:" EA, "walks", "walked:" EA_UTF8, {"walks", "walked", EA_UTF8, nullptr, as_written}},
    {7, "walks:Bed:" EA, "walks", "walked:" EA_UTF8, {"walks", "walked", EA_UTF8, nullptr, as_written}},
    {129, "unwalks:CBed:" EA, "unwalks", "walked:" EA, {"unwalks", "walked", EA, nullptr, as_written}},
    {130, "walks:Bed:" EA, "walks", "walks", {"walks", "walks", "", nullptr, as_written}},
    {131, "walks:verb:CreBed:" EA, "walks", "verb:rewalked:" EA_UTF8,
     {"walks", "rewalked", EA_UTF8, "verb", as_written}},
    {132, "walks:CreBed:" EA, "walks", "rewalked:" EA, {"walks", "rewalked", EA, nullptr, as_written}},
    {133, "walks:CreBed:" EA, "walks", "rewalked:" EA_UTF8, {"walks", "rewalked", EA_UTF8, nullptr, as_written}},
    {134, "unwalks:CBed:" EA, "unwalks", "walked:" EA_UTF8, {"unwalks", "walked", EA_UTF8, nullptr, as_written}},
    {135, "unwalks:CreCBed:" EA, "unwalks", "rewalked:" EA_UTF8,
     {"unwalks", "rewalked", EA_UTF8, nullptr, as_written}},
};
#undef EA
#undef EA_UTF8

// What the common builders write, zeros, all ones (every bit a flag could
// take), then pairs from a fixed-seed generator.
std::vector<std::pair<unsigned char, unsigned char>> header_byte_pairs() {
  std::vector<std::pair<unsigned char, unsigned char>> pairs = {{'_', '+'}, {0, 0}, {0xFF, 0xFF}};
  uint32_t state = 30;
  for (int i = 0; i < 5; ++i) {
    state = state * 1664525u + 1013904223u;
    pairs.push_back({static_cast<unsigned char>(state >> 24), static_cast<unsigned char>(state >> 16)});
  }
  return pairs;
}

std::string listing_of(fsa& d) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  d.print_all();
  testing::internal::GetCapturedStderr();
  return testing::internal::GetCapturedStdout();
}

class IgnoredHeaderBytes : public testing::TestWithParam<ignored_case> {};

TEST_P(IgnoredHeaderBytes, DecodeListAndCheckAsTheFormatSays) {
  const ignored_case& c = GetParam();
  vt::header zeros;
  zeros.filler = 0;
  zeros.annot_sep = 0;
  vt::loaded plain(vt::trie_file({c.entry}, c.type, vt::layout(), zeros));
  ASSERT_EQ(plain->state, 0) << plain.load_err;
  const std::string plain_listing = listing_of(*plain);
  for (const auto& bytes56 : header_byte_pairs()) {
    vt::header h;
    h.filler = bytes56.first;
    h.annot_sep = bytes56.second;
    SCOPED_TRACE("bytes 5, 6: " + std::to_string(h.filler) + ", " + std::to_string(h.annot_sep));
    // Without a block, and with a sound one (that says nothing of colons).
    const bytes bare = vt::trie_file({c.entry}, c.type, vt::layout(), h);
    const bytes files[] = {bare, vt::with_block(bare, {{"kind", "analyser"}})};
    for (const bytes& file : files) {
      vt::loaded d(file);
      ASSERT_EQ(d->state, 0) << d.load_err;
      EXPECT_EQ(vt::results(*d, c.query, 4), std::vector<std::string>{c.result});
      answer a = records_of(*d, c.query, 4);
      ASSERT_EQ(a.count, 1);
      EXPECT_EQ(a.records[0], c.expected);
      EXPECT_EQ(listing_of(*d), plain_listing);
      EXPECT_EQ(fsa_verify(d.get()), fsa_sound);
      EXPECT_EQ(fsa_check_integrity(d.get(), nullptr, 0),
                &file == &files[0] ? fsa_integrity_absent : fsa_integrity_sound);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, IgnoredHeaderBytes, testing::ValuesIn(ignored_cases),
                         [](const testing::TestParamInfo<ignored_case>& i) {
                           return "type" + std::to_string(i.param.type);
                         });

// ----------------------------------------------------------- how and modes
// Type 130: each record's form shows which stored form a search reached.
const std::vector<bytes> how_words = {"Slask:A", "\xA6l\xB1sk:A", "slask:A", "\xB6l\xB1sk:A", "SLASK:A"};

struct how_case {
  const char* name;
  std::string query;
  int flags;
  std::vector<std::pair<std::string, int>> expected;  // form, how
};
void PrintTo(const how_case& c, std::ostream* os) { *os << c.name; }

class How : public testing::TestWithParam<how_case> {};

TEST_P(How, SaysHowEachWasFound) {
  const how_case& c = GetParam();
  vt::loaded d(vt::trie_file(how_words, 130));
  answer a = records_of(*d, c.query, c.flags);
  std::vector<std::pair<std::string, int>> got;
  for (const rec& r : a.records) got.push_back({r.form, r.how});
  EXPECT_EQ(got, c.expected);
  // The records come in the order of the string results.
  std::vector<std::string> forms;
  for (const rec& r : a.records) forms.push_back(r.form);
  EXPECT_EQ(forms, vt::results(*d, c.query, c.flags));
}

#define S_ACUTE_C "\xC5\x9A"
#define S_ACUTE_S "\xC5\x9B"
#define A_OGONEK "\xC4\x85"
#define SLASK_ACC S_ACUTE_C "l" A_OGONEK "sk"
#define slask_acc S_ACUTE_S "l" A_OGONEK "sk"
const how_case how_cases[] = {
    // Stored order: Slask, SLASK, Śląsk, slask, śląsk (the root's arcs in
    // the order of the first letters, then l before L below S).
    {"ExactAsWritten", "slask", 0, {{"slask", fsa_how_as_written}}},
    {"ExactCaseRetry", "Slask", 0, {{"Slask", fsa_how_as_written}, {"slask", fsa_how_case}}},
    {"AsWrittenOnly", "Slask", 4, {{"Slask", fsa_how_as_written}}},
    {"CaseMode", "SLASK", 2, {{"Slask", fsa_how_case}, {"SLASK", fsa_how_as_written}, {"slask", fsa_how_case}}},
    {"AccentsPlainQuery", "Slask", 1,
     {{"Slask", fsa_how_as_written}, {SLASK_ACC, fsa_how_accents},
      {"slask", fsa_how_case}, {slask_acc, fsa_how_accents}}},
    // Accented queries fold like the stored letters.
    {"AccentsAccentedQuery", SLASK_ACC, 1,
     {{"Slask", fsa_how_accents}, {SLASK_ACC, fsa_how_as_written},
      {"slask", fsa_how_accents}, {slask_acc, fsa_how_case}}},
    {"BothAccentedCapitals", S_ACUTE_C "L" "\xC4\x84" "SK", 3,
     {{"Slask", fsa_how_accents}, {"SLASK", fsa_how_accents}, {SLASK_ACC, fsa_how_case},
      {"slask", fsa_how_accents}, {slask_acc, fsa_how_case}}},
    {"BothPlainLower", "slask", 3,
     {{"Slask", fsa_how_case}, {"SLASK", fsa_how_case}, {SLASK_ACC, fsa_how_accents},
      {"slask", fsa_how_as_written}, {slask_acc, fsa_how_accents}}},
};
INSTANTIATE_TEST_SUITE_P(Modes, How, testing::ValuesIn(how_cases),
                         [](const testing::TestParamInfo<how_case>& i) { return std::string(i.param.name); });

// The prefix route gives the prefix and the stem apart, exact and folding.
TEST(Records, PrefixRoute) {
  vt::loaded d(vt::trie_file({"!ne:", "!nej:", "^jlepsi:Bi:A1", "^lepsi:Bi:A2"}, 2));
  for (int flags : {0, 1, 3}) {
    SCOPED_TRACE(flags);
    answer a = records_of(*d, "nejlepsi", flags);
    ASSERT_EQ(a.count, 2);
    EXPECT_EQ(a.records[0], (rec{"nejlepsi", "nejlepsi", "A1", nullptr, fsa_how_prefix, "ne", "jlepsi"}));
    EXPECT_EQ(a.records[1], (rec{"nejlepsi", "nejlepsi", "A2", nullptr, fsa_how_prefix, "nej", "lepsi"}));
  }
}

// A ':' in the query selects a label in types 3 and 131 and is refused in
// every other type: it would run on into the stored annotations.
TEST(Records, ColonQueriesRefusedOutsideLabelTypes) {
  for (unsigned type : {1u, 2u, 4u, 5u, 6u, 7u, 129u, 130u, 132u, 133u, 134u, 135u}) {
    SCOPED_TRACE(type);
    vt::loaded d(vt::trie_file({"walks:AAA:Bed:past"}, type));
    EXPECT_EQ(records_of(*d, "walks:A", 4).count, 0);
    EXPECT_EQ(vt::results(*d, "walks:A", 4), vt::strs({}));
    EXPECT_EQ(vt::results(*d, ":", 0), vt::strs({}));
  }
  for (unsigned type : {3u, 131u}) {
    vt::loaded d(vt::trie_file({"walks:verb:AAed"}, type));
    EXPECT_EQ(records_of(*d, "walks:verb", 4).count, 1) << type;
  }
}

// ------------------------------------------------------------ early stops
TEST(Records, BufferTooSmallStopsAndSays) {
  vt::loaded d(vt::trie_file({"ab:A:x", "ab:A:y", "ab:A:z"}, 2));
  answer whole = records_of(*d, "ab", 0);
  ASSERT_EQ(whole.count, 3);
  EXPECT_EQ(whole.stopped, 0);
  // Room for one record and its strings, not two.
  answer cut = records_of(*d, "ab", 0, sizeof(fsa_record) * 2 + 24);
  EXPECT_GE(cut.count, 1);
  EXPECT_LT(cut.count, 3);
  EXPECT_EQ(cut.stopped, fsa_stopped_full);
  for (int i = 0; i < cut.count; ++i) EXPECT_EQ(cut.records[i], whole.records[i]);
  // No room at all.
  answer none = records_of(*d, "ab", 0, 1);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.stopped, fsa_stopped_full);
}

// The records stop where the strings stop: an answer that does not fit the
// result area is cut in both alike and flagged in both, whatever room the
// records buffer has (the records used to give every analysis, flagged
// complete, while the strings gave fewer).
TEST(Records, ResultAreaFullIsFlaggedToo) {
  vt::header h;
  h.max_results_size = 8;  // "ab:x" and its NUL fit once
  vt::loaded d(vt::trie_file({"ab:A:x", "ab:A:y"}, 2, vt::layout(), h));
  answer a = records_of(*d, "ab", 0, 4096);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.stopped, fsa_stopped_full);
  EXPECT_EQ(vt::results(*d, "ab", 0).size(), 1u);
  // Each area size from none to room for all: the same count both ways,
  // and the records flagged exactly when they are fewer than all. Types
  // with a label and raw tags count those bytes the same way.
  const struct {
    unsigned type;
    std::vector<vt::bytes> entries;
    const char* query;
  } kinds[] = {{2, {"ab:A:x", "ab:A:y", "ab:Bc:\xe8"}, "ab"},
               {3, {"ab:lab:A:x", "ab:\xe8l:Bc:y"}, "ab"},
               {1, {"ab:A:\xe8", "ab:Ac:t"}, "ab"},
               {131, {"ab:l:AA:x", "ab:m:AB:y"}, "ab"}};
  for (const auto& k : kinds) {
    for (uint32_t area = 1; area < 40; ++area) {
      SCOPED_TRACE("type " + std::to_string(k.type) + ", area " + std::to_string(area));
      h.max_results_size = area;
      vt::loaded e(vt::trie_file(k.entries, k.type, vt::layout(), h));
      ASSERT_EQ(e->state, 0);
      const answer got = records_of(*e, k.query, 0, 4096);
      EXPECT_EQ(size_t(got.count), vt::results(*e, k.query, 0).size());
      EXPECT_EQ(got.stopped == fsa_stopped_full, size_t(got.count) < k.entries.size());
      // fsa_find_flagged says the same of the strings.
      std::vector<char> strings(fsa_buffer_size(e.get()));
      int stopped = -1;
      EXPECT_EQ(fsa_find_flagged(e.get(), k.query, strings.data(), 0, &stopped), got.count);
      EXPECT_EQ(stopped, got.stopped);
    }
  }
}

// Below "w:" one final arc, then a chain of shared two-arc nodes whose 2^30
// paths end nowhere: the walk spends its arc allowance and says so, keeping
// the result found before.
TEST(Records, ArcAllowanceSpentIsFlagged) {
  vt::graph g;
  int root = g.add_node();
  int word = g.add_node();
  int first = g.add_node();
  g.add_arc(root, 'w', false, word);
  g.add_arc(word, ':', false, first);
  g.add_arc(first, 'A', true, -1);
  int node = first;
  for (int level = 0; level < 30; ++level) {
    int next = level + 1 < 30 ? g.add_node() : -1;
    g.add_arc(node, '0', false, next);
    g.add_arc(node, '1', false, next);
    node = next;
  }
  vt::loaded d(vt::dictionary([] {
    vt::header h;
    h.type = 130;
    return h;
  }(), vt::lay_out(g, vt::layout())));
  ASSERT_EQ(d->state, 0) << d.load_err;
  answer a = records_of(*d, "w", 4);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.stopped, fsa_stopped_arcs);
}

// -------------------------------------------------------------- batch call
TEST(Records, ManyAnswersAsOneByOne) {
  vt::loaded d(vt::trie_file({"!ne:", "^ab:A:p", "ab:A:x", "ab:A:y", "Ab:A:z", "cd:Bx:q"}, 2));
  const std::vector<std::string> words = {"ab", "", "Ab", "zz", "nezz", "neab", "cd", "AB", "ab:x"};
  std::string joined;
  for (const std::string& w : words) joined += w + '\0';
  for (size_t size : {size_t(1) << 16, size_t(400), size_t(260)}) {
    SCOPED_TRACE(size);
    std::vector<char> buf(size);
    std::vector<fsa_word_answer> answers(words.size());
    size_t done = 0;
    const char* next = joined.data();
    while (done < words.size()) {
      const fsa_record* r = nullptr;
      size_t n = fsa_find_records_many(d.get(), next, words.size() - done, 0, buf.data(), buf.size(),
                                       &r, answers.data());
      ASSERT_GE(n, 1u);
      for (size_t i = 0; i < n; ++i, ++done) {
        answer one = records_of(*d, words[done], 0);
        ASSERT_EQ(answers[i].count, one.count) << words[done];
        EXPECT_EQ(answers[i].stopped, 0);
        for (int k = 0; k < one.count; ++k) {
          const fsa_record& got = r[answers[i].first + k];
          EXPECT_EQ(std::string(got.lemma), one.records[k].lemma) << words[done];
          EXPECT_EQ(std::string(got.tags), one.records[k].tags) << words[done];
          EXPECT_EQ(got.how, one.records[k].how) << words[done];
        }
        next += words[done].size() + 1;
      }
    }
  }
}

TEST(Records, ManyAnswersALoneWordInPart) {
  vt::loaded d(vt::trie_file({"ab:A:x", "ab:A:y", "ab:A:z"}, 2));
  std::vector<char> buf(sizeof(fsa_record) * 2 + 24);
  fsa_word_answer answers[2];
  const fsa_record* r = nullptr;
  size_t n = fsa_find_records_many(d.get(), "ab\0ab\0", 2, 0, buf.data(), buf.size(), &r, answers);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(answers[0].stopped, fsa_stopped_full);
  EXPECT_GE(answers[0].count, 1);
}

// The strings lie back to back from the buffer's first byte in record order
// (form, lemma, tags, label, prefix, stem): the Python binding decodes a
// call's strings in one pass on that promise.
TEST(Records, StringsBackToBackInRecordOrder) {
  struct layout_case {
    std::vector<std::string> entries;
    unsigned type;
    std::string words;  // NUL-terminated, back to back
    size_t count;
  };
  const layout_case cases[] = {
      {{"!ne:", "^ab:A:p", "ab:A:x", "ab:A:y", "cd:Bx:"}, 2, std::string("ab\0neab\0cd\0zz\0", 15), 4},
      {{"ab:lab:Ax", "ab:mal:B"}, 3, std::string("ab\0ab\0", 6), 2},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.type);
    vt::loaded d(vt::trie_file(c.entries, c.type));
    std::vector<char> buf(1 << 16);
    std::vector<fsa_word_answer> answers(c.count);
    const fsa_record* r = nullptr;
    ASSERT_EQ(fsa_find_records_many(d.get(), c.words.data(), c.count, 0, buf.data(), buf.size(), &r,
                                    answers.data()),
              c.count);
    const int total = answers[c.count - 1].first + answers[c.count - 1].count;
    ASSERT_GT(total, 0);
    const char* at = buf.data();
    for (int i = 0; i < total; ++i) {
      for (const char* s : {r[i].form, r[i].lemma, r[i].tags, r[i].label, r[i].prefix, r[i].stem}) {
        if (!s) continue;
        ASSERT_EQ(s, at) << "record " << i;
        at += std::strlen(s) + 1;
      }
    }
    EXPECT_LE(at, reinterpret_cast<const char*>(r));
  }
}

// The records size follows the header's result area up to a cap: the widest
// area the loader takes asked for nearly 8 GB. A lookup into a buffer of the
// capped size still answers, and a buffer too small flags the cut.
TEST(Records, BufferSizeIsCapped) {
  vt::header narrow;
  narrow.max_results_size = 1000;
  vt::loaded small(vt::trie_file({"ab:Acd"}, 2, vt::layout(), narrow));
  ASSERT_EQ(small->state, 0);
  EXPECT_GT(fsa_records_buffer_size(small.get()), 1000u);
  EXPECT_LT(fsa_records_buffer_size(small.get()), vorla_max_records_buffer_size);
  vt::header wide;
  wide.max_results_size = vorla_max_results_size_cap;
  vt::loaded big(vt::trie_file({"ab:Acd"}, 2, vt::layout(), wide));
  ASSERT_EQ(big->state, 0);
  EXPECT_EQ(fsa_records_buffer_size(big.get()), vorla_max_records_buffer_size);
  answer a = records_of(*big, "ab", 0);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.stopped, 0);
  a = records_of(*big, "ab", 0, sizeof(fsa_record) + 4);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.stopped, fsa_stopped_full);
}

TEST(Records, FailedObjectsAnswerNothing) {
  fsa* missing = fsa_new("/nonexistent/vorla.dict");
  char buf[512];
  const fsa_record* r = reinterpret_cast<const fsa_record*>(buf);
  int stopped = 7;
  EXPECT_EQ(fsa_find_records(missing, "ab", 0, buf, sizeof buf, &r, &stopped), 0);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(fsa_find_records(nullptr, "ab", 0, buf, sizeof buf, &r, nullptr), 0);
  fsa_word_answer a;
  EXPECT_EQ(fsa_find_records_many(missing, "ab\0", 1, 0, buf, sizeof buf, &r, &a), 0u);
  EXPECT_EQ(fsa_records_buffer_size(missing), 0u);
  fsa_delete(missing);
}

}  // namespace

namespace {

// A query "word:label" names its label: its letters count in the room a
// record needs, so a buffer that fills up is never overrun.
TEST(Records, QueryLabelCountsInTheRoom) {
  std::vector<bytes> entries;
  const bytes label(40, 'l');
  for (char c = 'a'; c <= 'z'; ++c) entries.push_back("ab:" + label + ":A" + c);
  vt::loaded d(vt::trie_file(entries, 3));
  for (size_t size : {size_t(100), size_t(700), size_t(1500)}) {
    std::vector<char> buf(size + 64, '\x5A');
    const fsa_record* r = nullptr;
    int stopped = 0;
    int n = fsa_find_records(d.get(), ("ab:" + label).c_str(), 0, buf.data(), size, &r, &stopped);
    for (size_t i = size; i < buf.size(); ++i) ASSERT_EQ(buf[i], '\x5A') << size;
    for (int i = 0; i < n; ++i) {
      for (const char* p : {r[i].form, r[i].lemma, r[i].tags, r[i].label}) {
        ASSERT_GE(p, buf.data());
        ASSERT_LT(p, buf.data() + size);
      }
      EXPECT_EQ(std::string(r[i].label), label);
      EXPECT_STREQ(r[i].form, "ab");
    }
    EXPECT_EQ(stopped != 0, n < 26) << size;
  }
}

// A stored byte that is no letter (0x93) comes out as two spaces, so
// wanted tags with two spaces are spelt both by it and by two stored
// spaces: the generation's walk along the tags must take both paths, and
// give what the records filtered by tags give.
TEST(GenerateMany, ASpaceIsSpeltByAByteThatIsNoLetterToo) {
  vt::loaded d(vt::trie_file({"kot:Aa:A\x93" "B", "kot:Ay:A  B", "kot:Au:A B", "kot:Ae:A\x93"}, 2));
  const size_t size = fsa_records_buffer_size(d.get());
  std::vector<char> buffer(size);
  const fsa_record* r = nullptr;
  const int all = fsa_find_records(d.get(), "kot", 4, buffer.data(), size, &r, nullptr);
  ASSERT_EQ(all, 4);
  std::vector<std::pair<std::string, std::string>> records;
  for (int i = 0; i < all; ++i) records.emplace_back(r[i].lemma, r[i].tags);
  struct row {
    const char* query;
    int rule;
    bool (*keep)(const std::string& tags);
  };
  const row rows[] = {
      {"kot\tA  B", fsa_tags_equal, [](const std::string& t) { return t == "A  B"; }},
      {"kot\tA  ", fsa_tags_equal, [](const std::string& t) { return t == "A  "; }},
      {"kot\tA ", fsa_tags_prefix, [](const std::string& t) { return t.compare(0, 2, "A ") == 0; }},
      {"kot\tA  ", fsa_tags_prefix, [](const std::string& t) { return t.compare(0, 3, "A  ") == 0; }},
      {"kot\tA ?B", fsa_tags_glob, [](const std::string& t) { return t == "A  B"; }},
      {"kot\tA *", fsa_tags_glob, [](const std::string& t) { return t.compare(0, 2, "A ") == 0; }},
  };
  for (const row& q : rows) {
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [form, t] : records)
      if (q.keep(t)) expected.emplace_back(form, t);
    fsa_word_answer answer;
    ASSERT_EQ(fsa_generate_many(d.get(), q.query, 1, 4, q.rule, buffer.data(), size, &r, &answer), 1u);
    std::vector<std::pair<std::string, std::string>> got;
    for (int i = 0; i < answer.count; ++i) got.emplace_back(r[answer.first + i].lemma, r[answer.first + i].tags);
    EXPECT_EQ(got, expected) << vt::show(q.query);
  }
}

// Wanted bytes of a prefix that end inside a letter are spelt by every
// letter whose UTF-8 form starts with them: ą (Latin-2 B1), Ă (C3) and
// č (E8) all start with C4.
TEST(GenerateMany, APrefixEndingInsideALetterTakesEveryLetterItStarts) {
  vt::loaded d(vt::trie_file({"kot:Aa:<n\xB1>", "kot:Ay:<n\xC3>", "kot:Au:<n\xE8>", "kot:Ae:<n\xA9>"}, 2));
  const size_t size = fsa_records_buffer_size(d.get());
  std::vector<char> buffer(size);
  const fsa_record* r = nullptr;
  struct row {
    const char* query;
    std::vector<std::string> forms;
  };
  const row rows[] = {
      {"kot\t<n\xC4", {"kota", "koty", "kotu"}},
      {"kot\t<n\xC4\x82", {"koty"}},
      {"kot\t<n\xC5", {"kote"}},  // Š (A9) is C5 A0
      {"kot\t<n", {"kota", "koty", "kotu", "kote"}},
  };
  for (const row& q : rows) {
    fsa_word_answer answer;
    ASSERT_EQ(fsa_generate_many(d.get(), q.query, 1, 4, fsa_tags_prefix, buffer.data(), size, &r, &answer), 1u);
    std::vector<std::string> got;
    for (int i = 0; i < answer.count; ++i) got.push_back(r[answer.first + i].lemma);
    EXPECT_EQ(got, q.forms) << vt::show(q.query);
  }
}

}  // namespace
