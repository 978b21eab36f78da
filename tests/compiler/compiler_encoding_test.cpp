// compiler_encoding_test.cpp: dictionaries whose letters are stored as UTF-8
// bytes (--encoding utf-8): the header's kind, the entries as stored (walked
// in the image, independently of the library), annotations split only
// between characters, and the Latin-2 kind left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler_testing.h"
#include "encode.h"
#include "latin2.h"
#include "vorla_compiler.h"
#include "vorla_testing.h"

namespace vb = vorla_build;

namespace {

const int all_types[] = {1, 2, 3, 4, 5, 6, 7, 129, 130, 131, 132, 133, 134, 135};

vb::options utf8_options(int type) {
  vb::options o;
  o.type = type;
  o.encoding = vb::letter_encoding::utf8;
  return o;
}

// Letters of several scripts, none of them all in Latin-2.
const std::string multi_script =
    "Москвы\tМосква\tsg.gen\n"  // Cyrillic
    "бегу\tбежать\tpres.1sg\n"  // г and ж share their first byte, D0
    "λόγου\tλόγος\tsg.gen\n"    // Greek: υ and ς share CF
    "niños\tniño\tpl\n"         // Latin letters outside Latin-2
    "Camões\tCamões\tprop\n"
    "blåbær\tblåbær\tsg\n"
    "किताबें\tकिताब\tpl\n"        // Devanagari: a vowel sign and a nasal mark
    "𐌰𐍄𐍄𐌹𐌽\t𐌰𐍄𐍄𐌰\tgen\n";   // Gothic, outside the BMP: 𐌹 and 𐌰 share F0 90 8C

std::vector<std::string> stored_entries(const std::string& file) {
  std::vector<std::string> entries = ct::image_reader(file).entries();
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Utf8Kind, EntriesCarryTheLettersBytesAndCountBytes) {
  vb::summary sum;
  const std::string file = vb::build_in_memory(multi_script, "", "", utf8_options(2), &sum);
  // The cut counts bytes (C: the two of а; E: the four of гу) and never
  // stops inside a character, though г/ж, υ/ς and 𐌹/𐌰 begin alike.
  EXPECT_EQ(stored_entries(file), sorted({
                                      "Москвы:Cа:sg.gen",
                                      "бегу:Eжать:pres.1sg",
                                      "λόγου:Cς:sg.gen",
                                      "niños:B:pl",
                                      "Camões:A:prop",
                                      "blåbær:A:sg",
                                      "किताबें:G:pl",
                                      "𐌰𐍄𐍄𐌹𐌽:I𐌰:gen",
                                  }));
  EXPECT_EQ(sum.entries, 8u);
}

TEST(Utf8Kind, HeaderNamesTheKindAndTheLibraryReadsIt) {
  const std::string utf8 = vb::build_in_memory(multi_script, "", "", utf8_options(2));
  ASSERT_GT(utf8.size(), 20u);
  EXPECT_EQ(static_cast<unsigned char>(utf8[10]), vorla_kind_utf8);
  EXPECT_EQ(static_cast<unsigned char>(utf8[11]), vorla_mark);
  vt::loaded dict(vt::bytes(utf8.begin(), utf8.end()));
  ASSERT_EQ(dict->state, 0);
  EXPECT_EQ(fsa_encoding(dict.get()), fsa_encoding_utf8);

  // The same list of Latin-2 letters makes the same bytes either way, but
  // for the kind.
  vb::options latin2;
  const std::string words = "kočka\tkočka\tN1\npsy\tpes\tN1p\n";
  vb::options forced = utf8_options(2);
  const std::string a = vb::build_in_memory(words, "", "", latin2);
  EXPECT_EQ(static_cast<unsigned char>(a[10]), vorla_kind_latin2);
  EXPECT_EQ(stored_entries(a), sorted({"ko\xE8ka:A:N1", "psy:Ces:N1p"}));
  EXPECT_EQ(stored_entries(vb::build_in_memory(words, "", "", forced)),
            sorted({"kočka:A:N1", "psy:Ces:N1p"}));
}

// The automatic choice: Latin-2, byte for byte, when every letter fits it
// (raw tags, stored as written, never decide), else UTF-8; a file, line and
// build error of another kind is reported as a Latin-2 build gives it.
TEST(Utf8Kind, AutomaticChoiceTakesLatin2WhenEveryLetterFits) {
  // The builds compared must share their "created" second.
  struct fixed_time {
    fixed_time() { setenv("SOURCE_DATE_EPOCH", "0", 1); }
    ~fixed_time() { unsetenv("SOURCE_DATE_EPOCH"); }
  } same_time;
  vb::options automatic;
  automatic.encoding = vb::letter_encoding::automatic;
  vb::options latin2, utf8 = utf8_options(2);
  struct choice_case {
    const char* name;
    int type;
    std::string words;
    vb::letter_encoding chosen;
  };
  const choice_case cases[] = {
      {"Latin-2 letters", 2, "kočka\tkočka\tN1\npsy\tpes\tN1p\n", vb::letter_encoding::latin2},
      {"one letter outside, last", 2, "kočka\tkočka\tN1\nniños\tniño\tpl\n", vb::letter_encoding::utf8},
      {"in the converted tags", 2, "cena\tcena\tcena€\n", vb::letter_encoding::utf8},
      {"in raw tags only", 1, "cena\tcena\tcena€\n", vb::letter_encoding::latin2},
      {"several scripts", 2, multi_script, vb::letter_encoding::utf8},
  };
  for (const choice_case& c : cases) {
    SCOPED_TRACE(c.name);
    automatic.type = latin2.type = utf8.type = c.type;
    vb::summary sum;
    const std::string chosen = vb::build_in_memory(c.words, "", "", automatic, &sum);
    EXPECT_EQ(sum.encoding, c.chosen);
    EXPECT_EQ(chosen, vb::build_in_memory(c.words, "", "", c.chosen == vb::letter_encoding::utf8 ? utf8 : latin2));
  }
  // Another error ends the build as it is.
  try {
    vb::build_in_memory("kočka\tkočka\nniños\tniño\tpl\n", "", "", automatic);
    ADD_FAILURE() << "built";
  } catch (const vb::build_error& e) {
    EXPECT_EQ(e.line(), 1u);
  }
  // A line is accepted when either encoding stores it.
  EXPECT_TRUE(vb::accepts_word_line(automatic, "niños\tniño\tpl", nullptr));
  EXPECT_FALSE(vb::accepts_word_line(latin2, "niños\tniño\tpl", nullptr));
  EXPECT_FALSE(vb::accepts_word_line(automatic, "ni:ños\tniño\tpl", nullptr));
}

// Every layout splits between characters: each annotation is whole UTF-8
// characters, and decodes to what the line asked for.
TEST(Utf8Kind, EveryTypeSplitsBetweenCharacters) {
  // Front changes too, for the layouts that remove or add at the front.
  const std::string words = multi_script + "побегу\tубежать\tpres.1sg\n";
  for (int type : all_types) {
    SCOPED_TRACE("type " + std::to_string(type));
    const std::string file = vb::build_in_memory(words, "", "", utf8_options(type));
    const std::vector<std::string> entries = stored_entries(file);
    EXPECT_EQ(entries.size(), 9u);
    for (const std::string& entry : entries) {
      const size_t colon = entry.find(':');
      ASSERT_NE(colon, std::string::npos) << entry;
      std::string why;
      EXPECT_TRUE(vb::check_utf8(entry, &why)) << entry << ": " << why;
      std::string decoded;
      EXPECT_TRUE(vb::decode_entry(type, entry, colon, decoded, vb::letter_encoding::utf8))
          << entry;
      EXPECT_TRUE(vb::check_utf8(decoded, &why)) << decoded << ": " << why;
    }
  }
}

TEST(Utf8Kind, PrefixesStemsAndGenerators) {
  const std::string stems = "бегу\tбежать\tpres.1sg\n";
  const std::string file = vb::build_in_memory("", "по\n", stems, utf8_options(2));
  EXPECT_EQ(stored_entries(file), sorted({"!по:", "^бегу:Eжать:pres.1sg"}));

  vb::options generator = utf8_options(2);
  generator.kind = "generator";
  EXPECT_EQ(stored_entries(vb::build_in_memory("Москвы\tМосква\tsg.gen\n", "", "", generator)),
            sorted({"Москва:Cы:sg.gen"}));
}

// The value of one pair of the metadata block, found in the file's bytes
// (the library does not load the kind): key NUL, 4-byte length, value.
std::string metadata_value(const std::string& file, const std::string& key) {
  const size_t at = file.find(key + std::string(1, '\0'));
  if (at == std::string::npos) return "(none)";
  const size_t length = ct::little_endian(file, at + key.size() + 1, 4);
  return file.substr(at + key.size() + 5, length);
}

// Forms that running text does not cut as one word are counted for the
// tokenizer's longest match; a word with marks (Devanagari) is one word.
TEST(Utf8Kind, MultiwordFormsCountedByTheTokenizersWords) {
  const std::string words = multi_script +
                            "New York\tNew York\tprop\n"
                            "Нью-Йорк\tНью-Йорк\tprop\n"
                            "हिन्दी\tहिन्दी\tN\n";
  const std::string file = vb::build_in_memory(words, "", "", utf8_options(2));
  EXPECT_EQ(metadata_value(file, "multiword-forms"), "2");
  EXPECT_EQ(metadata_value(file, "entries"), "11");
}

// Raw entries give their counts in bytes; a count that ends inside a
// character is an error, since lookups would answer with broken UTF-8.
TEST(Utf8Kind, RawCountsMustFallBetweenCharacters) {
  vb::options raw = utf8_options(2);
  raw.raw = true;
  EXPECT_EQ(stored_entries(vb::build_in_memory("бегу:Eжать:pres\n", "", "", raw)),
            sorted({"бегу:Eжать:pres"}));
  try {
    vb::build_in_memory("бегу:Eжать:pres\nбегу:Dжать:pres\n", "", "", raw);
    FAIL() << "no error";
  } catch (const vb::build_error& e) {
    EXPECT_EQ(e.line(), 2u);
    EXPECT_NE(e.message().find("cuts a character of \"бегу\""), std::string::npos) << e.message();
  }
  // Raw tags stay unchecked bytes, as in Latin-2.
  vb::options raw_tags = utf8_options(1);
  raw_tags.raw = true;
  EXPECT_EQ(stored_entries(vb::build_in_memory("бегу:Eжать:\xD0\n", "", "", raw_tags)),
            sorted({"бегу:Eжать:\xD0"}));
}

TEST(Utf8Kind, LinesThatAreNotUtf8AreErrors) {
  try {
    vb::build_in_memory("ok\tok\tA\nba\xD0\tba\tA\n", "", "", utf8_options(2));
    FAIL() << "no error";
  } catch (const vb::build_error& e) {
    EXPECT_EQ(e.line(), 2u);
    EXPECT_NE(e.message().find("invalid UTF-8 (byte 0xD0 at offset 2)"), std::string::npos)
        << e.message();
  }
}

}  // namespace
