// compiler_encode_test.cpp: the Latin-2 conversion, the encodings the
// compiler chooses, and its reading of the annotation layouts.
#include <gtest/gtest.h>

#include <string>

#include "encode.h"
#include "latin2.h"

namespace vb = vorla_build;

namespace {

// --- Latin-2 <-> UTF-8 ------------------------------------------------------

TEST(Latin2, EveryKnownLetterRoundTripsThroughUtf8) {
  int letters = 0;
  for (int b = 0x80; b < 256; ++b) {
    if (!vb::is_known_latin2(static_cast<unsigned char>(b))) continue;
    ++letters;
    std::string utf8 = vb::latin2_to_utf8(std::string(1, static_cast<char>(b)));
    ASSERT_EQ(utf8.size(), 2u) << b;
    std::string back;
    ASSERT_TRUE(vb::utf8_to_latin2(utf8, back, nullptr)) << b;
    EXPECT_EQ(back, std::string(1, static_cast<char>(b)));
  }
  EXPECT_EQ(letters, 80);  // every letter above 0x7F except sharp s
}

struct conversion_row {
  const char* name;
  std::string utf8;
  std::string latin2;  // empty: refused
};

void PrintTo(const conversion_row& row, std::ostream* os) { *os << row.name; }

class Utf8ToLatin2 : public testing::TestWithParam<conversion_row> {};

TEST_P(Utf8ToLatin2, ConvertsOrRefuses) {
  const conversion_row& row = GetParam();
  std::string out, why;
  bool ok = vb::utf8_to_latin2(row.utf8, out, &why);
  if (row.latin2.empty()) {
    EXPECT_FALSE(ok);
    EXPECT_FALSE(why.empty());
  } else {
    ASSERT_TRUE(ok) << why;
    EXPECT_EQ(out, row.latin2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToLatin2,
    testing::Values(conversion_row{"ascii_unchanged", "walk-1:x", "walk-1:x"},
                    conversion_row{"c_caron_small", "\xC4\x8D", "\xE8"},
                    conversion_row{"d_stroke_capital_and_small", "\xC4\x90\xC4\x91", "\xD0\xF0"},
                    conversion_row{"czech_word", "ko\xC4\x8Dka", "ko\xE8ka"},
                    conversion_row{"sharp_s_is_not_a_letter_here", "\xC3\x9F", ""},
                    conversion_row{"a_macron_not_latin2", "\xC4\x80", ""},
                    conversion_row{"section_sign_refused", "\xC2\xA7", ""},
                    conversion_row{"three_byte_euro_refused", "\xE2\x82\xAC", ""},
                    conversion_row{"lone_lead_byte", "a\xC3", ""},
                    conversion_row{"lead_without_continuation", "\xC3\x41", ""},
                    conversion_row{"overlong_nul", "\xC0\x80", ""},
                    conversion_row{"overlong_three_bytes", "\xE0\x81\x81", ""},
                    conversion_row{"stray_continuation", "\x8D", ""}),
    [](const testing::TestParamInfo<conversion_row>& i) { return std::string(i.param.name); });

TEST(Latin2, FoldingMatchesTheLookupRows) {
  EXPECT_EQ(vb::strip_accent(0xC8), 'C');  // C caron keeps its case
  EXPECT_EQ(vb::strip_accent(0xE8), 'c');
  EXPECT_EQ(vb::strip_accent(0xA3), 'L');  // L stroke
  EXPECT_EQ(vb::strip_accent(0xDF), 0xDF);
  EXPECT_EQ(vb::lower_latin2(0xC8), 0xE8);
  EXPECT_EQ(vb::lower_latin2(0xA3), 0xB3);
  EXPECT_EQ(vb::lower_latin2('Z'), 'z');
  EXPECT_EQ(vb::lower_latin2(0xE8), 0xE8);
  EXPECT_EQ(vb::fold_fully(0xC8), 'c');
  EXPECT_EQ(vb::fold_fully(0xA9), 's');  // S caron
  EXPECT_EQ(vb::fold_fully(':'), ':');
}

// --- Encoding choices ---------------------------------------------------------

struct encode_row {
  const char* name;
  int type;
  std::string form, lemma, third;  // Latin-2; third raw for types 1, 4, 129, 132
  std::string annotation;
};

void PrintTo(const encode_row& row, std::ostream* os) { *os << row.name; }

class Encode : public testing::TestWithParam<encode_row> {};

TEST_P(Encode, ChoosesTheShortestEncodingThatDecodes) {
  const encode_row& row = GetParam();
  std::string a = vb::encode_annotation(row.type, row.form, row.lemma, row.third);
  EXPECT_EQ(a, row.annotation);
  // And it decodes to what the line asks for.
  std::string out;
  ASSERT_TRUE(vb::decode_entry(row.type, row.form + ":" + a, row.form.size(), out));
  std::string expected = vb::layout_of(row.type) == vb::layout::form_only ? row.form
                         : vb::has_label(row.type) ? row.third + ":" + row.lemma
                                                   : row.lemma + ":" + row.third;
  EXPECT_EQ(out, vb::has_raw_tags(row.type) ? vb::latin2_to_utf8(row.lemma) + ":" + row.third
                                            : vb::latin2_to_utf8(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Encode,
    testing::Values(
        encode_row{"suffix_cut_and_ending", 2, "walks", "walked", "past", "Bed:past"},
        encode_row{"suffix_same_change_same_code", 2, "talks", "talked", "past", "Bed:past"},
        encode_row{"suffix_nothing_shared_cuts_all", 2, "went", "go", "past", "Ego:past"},
        encode_row{"suffix_lemma_equals_form", 7, "walk", "walk", "", "A:"},
        encode_row{"suffix_empty_lemma", 5, "walk", "", "x", "E:x"},
        encode_row{"raw_tags_kept_as_utf8", 1, "ko\xE8ky", "ko\xE8ka", "p\xC3\xA1""d", "Ba:p\xC3\xA1""d"},
        encode_row{"converted_tags_in_latin2", 2, "ko\xE8ky", "ko\xE8ka", "p\xE1""d", "Ba:p\xE1""d"},
        encode_row{"label_ahead_of_cut", 3, "walks", "walk", "verb", "verb:B"},
        encode_row{"label_may_be_empty", 3, "walks", "walk", "", ":B"},
        encode_row{"front_removal", 129, "unwalks", "walked", "past", "CBed:past"},
        encode_row{"front_removal_converted_tail", 134, "unwalks", "walked", "past", "CBed:past"},
        encode_row{"front_removal_ties_take_least", 129, "abab", "ab", "t", "AC:t"},
        encode_row{"front_removal_nothing_shared", 134, "xyz", "abc", "t", "ADabc:t"},
        encode_row{"front_removal_not_needed", 129, "walks", "walk", "v", "AB:v"},
        encode_row{"form_only", 130, "walks", "walk", "verb", "A"},
        encode_row{"front_addition", 132, "walks", "rewalked", "past", "CreBed:past"},
        encode_row{"front_addition_converted", 133, "walks", "rewalked", "past", "CreBed:past"},
        encode_row{"front_addition_not_needed", 133, "walks", "walk", "v", "AB:v"},
        encode_row{"front_addition_nothing_shared", 132, "xyz", "abc", "t", "ADabc:t"},
        encode_row{"label_and_front_addition", 131, "walks", "rewalked", "verb", "verb:CreBed"},
        encode_row{"front_both", 135, "unwalks", "rewalked", "past", "CreCBed:past"},
        encode_row{"front_both_only_removal", 135, "unwalks", "walked", "past", "ACBed:past"},
        encode_row{"front_both_only_addition", 135, "walks", "rewalked", "past", "CreABed:past"},
        encode_row{"front_both_neither", 135, "walks", "walked", "past", "AABed:past"},
        encode_row{"front_both_keeps_longest_run", 135, "nejvy\xB9\xB9\xED", "vysok\xFD", "A",
                   "ADDsok\xFD:A"}),
    [](const testing::TestParamInfo<encode_row>& i) { return std::string(i.param.name); });

TEST(Encode, RefusesWhatNoAnnotationCanSay) {
  EXPECT_THROW(vb::encode_annotation(3, "walks", "walk", "ve:rb"), vb::encode_error);
  std::string long_form(vb::max_count + 1, 'x');
  EXPECT_THROW(vb::encode_annotation(2, long_form, "y", ""), vb::encode_error);
  EXPECT_NO_THROW(vb::encode_annotation(2, long_form.substr(1), "y", ""));
}

// --- Decoding, as the lookups read the layouts --------------------------------

struct decode_row {
  const char* name;
  int type;
  std::string candidate;
  size_t word_length;
  bool valid;
  std::string output;
};

void PrintTo(const decode_row& row, std::ostream* os) { *os << row.name; }

class Decode : public testing::TestWithParam<decode_row> {};

TEST_P(Decode, ReadsTheLayout) {
  const decode_row& row = GetParam();
  std::string out;
  ASSERT_EQ(vb::decode_entry(row.type, row.candidate, row.word_length, out), row.valid);
  if (row.valid) {
    EXPECT_EQ(out, row.output);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    testing::Values(
        decode_row{"type1", 1, "walks:Bed:past", 5, true, "walked:past"},
        decode_row{"type2", 2, "walks:Bed:past", 5, true, "walked:past"},
        decode_row{"type3", 3, "walks:verb:Bed", 5, true, "verb:walked"},
        decode_row{"type129", 129, "unwalks:CBed:past", 7, true, "walked:past"},
        decode_row{"type130", 130, "walks:Bed:past", 5, true, "walks"},
        decode_row{"type131", 131, "walks:verb:CreBed", 5, true, "verb:rewalked"},
        decode_row{"type132", 132, "walks:CreBed:past", 5, true, "rewalked:past"},
        decode_row{"type134", 134, "unwalks:CBed:past", 7, true, "walked:past"},
        decode_row{"type135", 135, "unwalks:CreCBed:past", 7, true, "rewalked:past"},
        decode_row{"cut_nothing", 1, "walks:A:past", 5, true, "walks:past"},
        decode_row{"cut_whole_word", 2, "walks:Fgo", 5, true, "go"},
        decode_row{"empty_label", 3, "walks::Bed", 5, true, ":walked"},
        decode_row{"all_counts_zero", 135, "walks:AAA", 5, true, "walks"},
        decode_row{"empty_output", 134, "walks:CD", 5, true, ""},
        decode_row{"raw_tags_byte_for_byte", 1, "walks:Bed:\xE9", 5, true, "walked:\xE9"},
        decode_row{"converted_tags", 2, "walks:Bed:\xE9", 5, true, "walked:\xC3\xA9"},
        decode_row{"ending_converted_in_raw_type", 4, "ko\xE8ky:Ba:x", 5, true, "ko\xC4\x8D""ka:x"},
        decode_row{"cut_past_the_word", 2, "walks:G", 5, false, ""},
        decode_row{"raw_tail_without_colon", 1, "walks:Bed", 5, false, ""},
        decode_row{"label_not_closed", 3, "walks:verb", 5, false, ""},
        decode_row{"annotation_too_short", 135, "walks:AA", 5, false, ""},
        decode_row{"count_below_A", 2, "walks:0", 5, false, ""},
        decode_row{"removal_and_cut_past_the_word", 129, "walks:DD:x", 5, false, ""},
        decode_row{"unknown_type", 8, "walks:A:x", 5, false, ""}),
    [](const testing::TestParamInfo<decode_row>& i) { return std::string(i.param.name); });

}  // namespace
