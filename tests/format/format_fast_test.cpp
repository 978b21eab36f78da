// The answer formats' fast paths: the check that lets a JSON string be
// copied as it is (a byte left out or let through would break the output),
// wherever the string lies and whatever follows it, and the copies that
// read and write past the end of what they copy; the formats' copies of a
// packed answer's strings at once, against the same answer read string by
// string.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "format/fast.h"

namespace {

using vorla_format::fast::json_plain;
using vorla_format::fast::json_plain_bytes;

// s placed at offset in a buffer whose bytes behind it are filler.
bool plain_at(const std::string& s, size_t offset, char filler) {
  std::vector<char> buffer(offset + s.size() + 32, filler);
  std::copy(s.begin(), s.end(), buffer.begin() + long(offset));
  const char* p = buffer.data() + offset;
  return json_plain(p, p + s.size());
}

TEST(JsonPlain, Cases) {
  struct row {
    std::string text;
    bool plain;
  };
  const row rows[] = {
      {"", true},
      {"zeny", true},
      {"\xc5\xbe" "eny", true},               // ženy
      {std::string(15, 'a') + "\xc5\xbe", true},  // a letter across the block's end
      {std::string(16, 'a') + "\xc5\xbe", true},
      {std::string(15, 'a') + "\xc5", false},      // a lead at the end
      {std::string(16, 'a') + "\xc5", false},
      {"\xbe", false},                             // a continuation alone
      {"a\"b", false},
      {"a\\b", false},
      {"a\tb", false},
      {std::string("a\0b", 3), false},
      {"\x7f", true},
      {"\xc0\x80", false},  // overlong
      {"\xc1\xbf", false},
      {"\xc2\x80", true},   // U+0080
      {"\xdf\xbf", true},
      {"\xe2\x82\xac", false},  // three bytes: left to the slow path
      {"\xc5\xc5\xbe", false},
      {std::string(40, 'x') + "\xc4\x8d" + std::string(20, 'y'), true},
  };
  for (const row& r : rows) {
    EXPECT_EQ(json_plain_bytes(r.text.data(), r.text.data() + r.text.size()), r.plain) << r.text;
    for (size_t offset = 0; offset < 16; ++offset)
      for (char filler : {'\0', '"', '\xc5', 'a'})
        EXPECT_EQ(plain_at(r.text, offset, filler), r.plain) << r.text << " at " << offset;
  }
}

// The check of a block at once against the one a byte at a time, on random
// strings of the bytes that matter, with random bytes behind them.
TEST(JsonPlain, AgreesWithTheByteCheck) {
  std::mt19937 random(24);
  const unsigned char alphabet[] = {'a', 'Z', ' ', '"', '\\', 0x1F, 0x00, 0x7F, 0x80, 0xBF, 0xC0,
                                    0xC1, 0xC2, 0xC5, 0xDF, 0xE0, 0xF4, 0xFF, 0xA1, 0x8D};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    const size_t length = random() % 20;
    while (s.size() < length) {
      const unsigned pick = random() % 10;
      if (pick < 5)
        s += char('a' + random() % 26);
      else if (pick < 8)
        s += "\xc5\xbe";
      else
        s += char(alphabet[random() % sizeof alphabet]);
    }
    const bool expected = json_plain_bytes(s.data(), s.data() + s.size());
    ASSERT_EQ(plain_at(s, random() % 16, char(alphabet[random() % sizeof alphabet])), expected) << s;
  }
}

// The stream formats' escapes, sixteen bytes at once, against the byte loop,
// for each table (apertium words and text between them, cg quotes).
TEST(Escapes, AgreeWithTheByteLoop) {
  using vorla_format::fast::escapes;
  std::mt19937 random(7);
  const char alphabet[] = "ab^$/<>@\\[]{}*\"\xc5\xbe .";
  const unsigned char* const tables[] = {escapes.apertium[0], escapes.apertium[1], escapes.cg_quoted};
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    const size_t length = random() % 20;
    for (size_t i = 0; i < length; ++i) s += random() % 3 ? 'x' : alphabet[random() % (sizeof alphabet - 1)];
    std::string spared = s + std::string(16, '^');  // bytes behind it that would need an escape
    for (const unsigned char* table : tables) {
      char fast[64], slow[64];
      const char* fast_end = vorla_format::fast::put_escaped_spare(fast, std::string_view(spared.data(), s.size()), table);
      const char* slow_end = vorla_format::fast::put_escaped(slow, s, table);
      ASSERT_EQ(std::string(fast, size_t(fast_end - fast)), std::string(slow, size_t(slow_end - slow))) << s;
    }
  }
}

TEST(Copies, StopAtTheEndOfWhatTheyCopy) {
  // put_string: the string up to its NUL, the source pointer past the NUL;
  // put_spare: n bytes; both return the end of the copy.
  for (size_t n = 0; n < 40; ++n) {
    std::string source(n, 'q');
    source += '\0';
    source += "next";
    source.append(16, 'z');  // the bytes to spare
    std::vector<char> out(n + 32, '-');
    const char* s = source.data();
    char* end = vorla_format::put_string(out.data(), s);
    EXPECT_EQ(size_t(end - out.data()), n);
    EXPECT_EQ(std::string(out.data(), n), std::string(n, 'q'));
    EXPECT_EQ(s, source.data() + n + 1);
    const std::string spared = std::string(n, 'p') + std::string(16, 'z');
    end = vorla_format::put_spare(out.data(), spared.data(), n);
    EXPECT_EQ(size_t(end - out.data()), n);
    EXPECT_EQ(std::string(out.data(), n), std::string(n, 'p'));
    char small[8];
    for (size_t k = 0; k <= sizeof small && k <= n; ++k) {
      std::fill(small, small + sizeof small, '-');
      EXPECT_EQ(vorla_format::put_bytes(small, source.data(), k), small + k);
      EXPECT_EQ(std::string(small, sizeof small), std::string(k, 'q') + std::string(sizeof small - k, '-'));
    }
  }
}

// A records answer laid out as fsa_find_records lays it out: the strings
// back to back (form, lemma, tags, then label, then prefix and stem), the
// records beside them, and bytes to spare behind the strings that a copy
// must not let through.
struct record_case {
  std::string form, lemma, tags;
  const char* label;  // nullptr when none
  const char* prefix;
  const char* stem;
  int how;
};

struct packed_answer {
  std::string bytes;
  std::vector<fsa_record> records;
  std::string word;
  vorla_format::word_answer answer;
};

void pack(const std::string& word, const std::vector<record_case>& cases, char filler, packed_answer& p) {
  std::vector<size_t> at;
  for (const record_case& r : cases) {
    for (const char* s : {r.form.c_str(), r.lemma.c_str(), r.tags.c_str(), r.label, r.prefix, r.stem}) {
      at.push_back(s ? p.bytes.size() : std::string::npos);
      if (s) p.bytes.append(s).push_back('\0');
    }
  }
  p.bytes.append(16, filler);
  const auto string_at = [&](size_t k) { return at[k] == std::string::npos ? nullptr : p.bytes.data() + at[k]; };
  for (size_t i = 0; i < cases.size(); ++i)
    p.records.push_back({string_at(6 * i), string_at(6 * i + 1), string_at(6 * i + 2), string_at(6 * i + 3),
                         string_at(6 * i + 4), string_at(6 * i + 5), cases[i].how, 1.0});
  p.word = word + std::string(16, filler);
  p.answer.word = std::string_view(p.word.data(), word.size());
  p.answer.records = p.records.data();
  p.answer.record_count = int(p.records.size());
  p.answer.records_packed = true;
}

TEST(PackedRecords, WrittenAsStringByString) {
  const std::string long_lemma(14, 'l');
  const std::vector<std::vector<record_case>> answers = {
      {{"\xc5\xbe" "eny", "\xc5\xbe" "ena", "Z7", nullptr, nullptr, nullptr, 0}},
      {{"zeny", "zena", "k1gFnPc1", nullptr, nullptr, nullptr, 1},
       {"zeny", "zena", "k1gFnPc4", nullptr, nullptr, nullptr, 2},
       {"zeny", "zena", "k1gFnPc5", nullptr, nullptr, nullptr, 0}},
      {{"a", "", "x", nullptr, nullptr, nullptr, 0}},           // no lemma: the form stands there
      {{"a", "b", "", nullptr, nullptr, nullptr, 0}},           // no tags
      {{"a", "b", "<n><sg>", nullptr, nullptr, nullptr, 0}},    // tags in brackets
      {{"a", "b/c", "x^y", nullptr, nullptr, nullptr, 3}},      // escapes
      {{"a", "b", "\"q\"\\", nullptr, nullptr, nullptr, 0}},
      {{"a", long_lemma, "tt", nullptr, nullptr, nullptr, 0},   // lemma and tags of 16 bytes
       {"a", long_lemma, "ttt", nullptr, nullptr, nullptr, 0},  // 17
       {"a", long_lemma + long_lemma, "t", nullptr, nullptr, nullptr, 0},
       {"a", long_lemma, "x/y", nullptr, nullptr, nullptr, 0}},  // an escape at byte 17
      {{"a", "b", "", "LBL", nullptr, nullptr, 0}, {"a", "c", "d", nullptr, nullptr, nullptr, 0}},
      {{"a", "b", "c", nullptr, nullptr, nullptr, 0},
       {"pre" "a", "a", "c", nullptr, "pre", "a", 3},  // the prefix route
       {"a", "d", "e", nullptr, nullptr, nullptr, 0}},
  };
  using vorla_format::answer_format;
  for (char filler : {'\0', '<', '\t', 'z'})
    for (const std::vector<record_case>& cases : answers) {
      packed_answer p;
      pack("w^rd", cases, filler, p);
      for (answer_format how : {answer_format::tsv, answer_format::json, answer_format::lemma,
                                answer_format::apertium, answer_format::cg}) {
        vorla_format::text_buffer packed, each;
        vorla_format::format_word(packed, how, p.answer);
        vorla_format::word_answer unpacked = p.answer;
        unpacked.records_packed = false;
        vorla_format::format_word(each, how, unpacked);
        ASSERT_EQ(std::string(packed.data(), packed.size()), std::string(each.data(), each.size()))
            << cases[0].lemma << ":" << cases[0].tags << " format " << int(how);
      }
    }
}

}  // namespace
