// common/: the UTF-8 decoder, the Latin-2 table, the JSON string writer and
// the number parser the tool, the importers and the compiler share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "common/latin2.h"
#include "common/letter_case.h"
#include "common/number.h"
#include "common/utf8.h"
#include "latin2.h"  // the compiler's own table
#include "vorla_testing.h"

namespace {

using vorla_common::decode_utf8_char;

// Views the string's own bytes as unsigned without copying them, so the pointer is good only while
// s lives. A temporary, as in u("x"), lasts just to the end of the expression that made it.
const unsigned char* u(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct utf8_case {
  const char* what;
  std::string text;
  size_t length;  // of the first character; 0 when it is not well-formed
  // Compared only when length is not 0; the rows to be refused carry a filler 0 here.
  uint32_t code_point;
};

TEST(Utf8, DecodesOneCharacterOrRefusesIt) {
  const utf8_case cases[] = {
      {"ASCII", "a", 1, 'a'},
      {"NUL", std::string(1, '\0'), 1, 0},
      {"two bytes", "\xC5\xBE", 2, 0x17E},
      {"three bytes", "\xE2\x82\xAC", 3, 0x20AC},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
      {"last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"lead F5", "\xF5\x80\x80\x80", 0, 0},
      {"overlong two bytes", "\xC1\xBF", 0, 0},
      {"overlong three bytes", "\xE0\x9F\xBF", 0, 0},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0},
      {"stray continuation", "\x80", 0, 0},
      {"cut short", "\xE2\x82", 0, 0},
      {"second byte not a continuation", "\xC5\x41", 0, 0},
  };
  for (const utf8_case& c : cases) {
    // A marker in the surrogate range, which no well-formed character decodes to. If it is still
    // there after a refusal, the decoder left its output alone.
    uint32_t code_point = 0xDEAD;
    EXPECT_EQ(decode_utf8_char(u(c.text), c.text.size(), code_point), c.length) << c.what;
    EXPECT_EQ(code_point, c.length ? c.code_point : 0xDEAD) << c.what;
    // Each row holds at most one whole character, so the text is valid exactly when that
    // character's length is the whole size. A refused row has length 0 and at least one byte, so
    // the two differ.
    EXPECT_EQ(vorla_common::is_utf8(c.text), c.length == c.text.size()) << c.what;
  }
  uint32_t ignored;
  EXPECT_EQ(decode_utf8_char(u("x"), 0, ignored), 0u) << "nothing to read";
  EXPECT_TRUE(vorla_common::is_utf8(""));
}

TEST(Utf8, EncodingAndDecodingRoundTrip) {
  // The values sit on both sides of each change of width (0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
  // and 0x10000) and of the surrogate gap (0xD7FF and 0xE000), where an off-by-one bound would
  // show.
  for (uint32_t c : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string s;
    vorla_common::append_utf8(s, c);
    uint32_t back = 0;
    EXPECT_EQ(decode_utf8_char(u(s), s.size(), back), s.size()) << c;
    EXPECT_EQ(back, c);
  }
}

TEST(Utf8, ValidTextKeepsWellFormedCharactersAndReplacesEachStrayByte) {
  std::string out;
  // The pair C5 BE is kept. FF is one stray byte, and E2 82, cut short by the z, counts as two
  // more, so three EF BF BD follow; the z itself must not be swallowed.
  vorla_common::append_valid_utf8(out, "a\xC5\xBE\xFF\xE2\x82z");
  EXPECT_EQ(out, "a\xC5\xBE\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
}

// The three Latin-2 tables agree on the 80 letters: which bytes they are,
// and the UTF-8 form of each. The library's is seen through lookups: each
// letter's UTF-8 form (ours) must find the stored one-letter word and give
// it back in the same form.
// The stream's inline step over a character answers as the plain one for
// every lead byte followed by every second byte, whole or cut by the end of
// the text, and for longer characters and stray bytes.
TEST(Utf8, FastCharacterStepAgreesWithThePlainOne) {
  std::vector<std::string> texts;
  for (int lead = 0; lead < 256; ++lead) {
    texts.push_back(std::string(1, char(lead)));
    // The closing 'x' is no continuation byte, so leads of three and four bytes fail here however
    // next falls; whole characters of those widths come from the list below.
    for (int next = 0; next < 256; ++next) texts.push_back({char(lead), char(next), 'x'});
  }
  for (const char* t : {"\xE2\x82\xAC", "\xE2\x82", "\xF0\x9F\x98\x80", "\xF0\x9F\x98", "\xC0\x80", "\xED\xA0\x80"})
    texts.push_back(t);
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    uint32_t fast = 0, plain = 0;
    EXPECT_EQ(vorla_common::char_or_byte_at_fast(text, 0, fast), vorla_common::char_or_byte_at(text, 0, plain));
    EXPECT_EQ(fast, plain);
  }
}

TEST(Latin2, AgreesWithTheLibraryAndTheCompiler) {
  std::vector<std::string> entries;
  // Entries are Latin-2 bytes, not UTF-8. Nothing follows the A, so the result is the word itself,
  // which is what the lookup below expects back.
  for (unsigned b = 0xA0; b < 0x100; ++b)
    if (vorla_common::is_latin2_letter(static_cast<unsigned char>(b)))
      entries.push_back(std::string(1, char(b)) + ":A");
  ASSERT_EQ(entries.size(), 80u);
  vt::loaded d(vt::trie_file(entries, 130));
  ASSERT_EQ(d->state, 0);
  // Starts below 0xA0 so that the two tables must also agree on the bytes 0x80 to 0x9F, none of
  // which was put in the dictionary.
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
    const bool letter = vorla_common::is_latin2_letter(byte);
    EXPECT_EQ(vorla_build::is_known_latin2(byte), letter);
    if (!letter) continue;
    std::string ours;
    vorla_common::append_utf8_of_latin2(ours, byte);
    std::string compiler;
    vorla_build::append_utf8(compiler, byte);
    EXPECT_EQ(compiler, ours);
    EXPECT_EQ(vt::results(*d, ours, 4), std::vector<std::string>{ours});
    // Fatal, because the next check indexes both bytes.
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(vorla_common::latin2_of_utf8(static_cast<unsigned char>(ours[0]), static_cast<unsigned char>(ours[1])),
              byte);
    EXPECT_EQ(vorla_common::latin2_letter_of(vorla_common::latin2_code_point(byte)), byte);
    std::string back;
    EXPECT_TRUE(vorla_build::utf8_to_latin2(ours, back, nullptr));
    EXPECT_EQ(back, std::string(1, char(byte)));
  }
}

TEST(Latin2, SignsAndControlsHaveTheirCodePoints) {
  // Only 0xA2 and 0xFF move to another code point in these rows. None may count as a letter, not
  // even 0x41, an ASCII 'A'.
  struct { unsigned char byte; uint32_t code_point; } cases[] = {
      {0x00, 0x00}, {0x41, 0x41}, {0x9F, 0x9F}, {0xA0, 0xA0}, {0xA2, 0x2D8}, {0xDF, 0xDF}, {0xF7, 0xF7}, {0xFF, 0x2D9}};
  for (const auto& c : cases) {
    EXPECT_EQ(vorla_common::latin2_code_point(c.byte), c.code_point) << int(c.byte);
    EXPECT_FALSE(vorla_common::is_latin2_letter(c.byte)) << int(c.byte);
  }
  EXPECT_EQ(vorla_common::latin2_letter_of(0xDF), 0) << "sharp s is not one of the letters";
  EXPECT_EQ(vorla_common::latin2_letter_of(0x2D9), 0) << "nor is a sign";
  EXPECT_EQ(vorla_common::latin2_letter_of(0x110000), 0);
  // C2 A0 is a well-formed character, U+00A0, but no letter, so the answer is 0 as for the others.
  EXPECT_EQ(vorla_common::latin2_of_utf8(0xC2, 0xA0), 0);
}

TEST(Json, EscapesWhatJsonRequiresAndReplacesBytesThatAreNotUtf8) {
  const struct { const char* what; std::string text, json; } cases[] = {
      {"plain", "abc", "\"abc\""},
      {"empty", "", "\"\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"named controls", "\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {"other controls", std::string("\x01\x1F\0", 3), "\"\\u0001\\u001f\\u0000\""},
      {"DEL stays", "\x7F", "\"\x7F\""},
      {"letters stay", "\xC5\xBE" "\xE2\x82\xAC" "\xF0\x9F\x98\x80", "\"\xC5\xBE\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"stray bytes", "a\xFF\xC5", "\"a\\ufffd\\ufffd\""},
      {"surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
  };
  for (const auto& c : cases) {
    // Text already in out must survive: the writer appends and does not overwrite.
    std::string out = "x";
    vorla_common::append_json_string(out, c.text);
    EXPECT_EQ(out, "x" + c.json) << c.what;
  }
  // The room it asks for is enough for the worst case.
  const std::string worst(40, '\x01');
  std::string out;
  vorla_common::append_json_string(out, worst);
  EXPECT_EQ(out.size(), vorla_common::json_string_room(worst.size()));
}

TEST(Number, ReadsDigitsUpToTheLimitAndNothingElse) {
  // The limit is inclusive: 10 passes under 10 and 11 does not. The last two rows exceed 64 bits
  // and must be refused, since 18446744073709551616 would wrap to 0 and slip under the limit.
  const struct { const char* text; unsigned long long max; bool ok; unsigned long long value; } cases[] = {
      {"0", 10, true, 0},
      {"7", 10, true, 7},
      {"10", 10, true, 10},
      {"11", 10, false, 0},
      {"7", 5, false, 0},
      {"007", 10, true, 7},
      {"", 10, false, 0},
      {"-1", 10, false, 0},
      {"+1", 10, false, 0},
      {" 1", 10, false, 0},
      {"1 ", 10, false, 0},
      {"1x", 10, false, 0},
      {"18446744073709551615", ~0ULL, true, ~0ULL},
      {"18446744073709551616", ~0ULL, false, 0},
      {"99999999999999999999999", ~0ULL, false, 0},
  };
  for (const auto& c : cases) {
    // No accepted row has this value, so finding it afterwards shows that a refusal wrote nothing,
    // not even the digits read before the fault in "1x".
    unsigned long long value = 12345;
    EXPECT_EQ(vorla_common::parse_decimal(c.text, c.max, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 12345) << '"' << c.text << '"';
  }
}

}  // namespace
