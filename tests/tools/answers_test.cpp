// The answer formats' fast paths: the check that lets a JSON string be
// copied as it is (a byte left out or let through would break the output),
// wherever the string lies and whatever follows it, and the copies that
// read and write past the end of what they copy.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "answers.h"

namespace {

using vorla_cli::answers::json_plain;
using vorla_cli::answers::json_plain_bytes;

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
  using vorla_cli::answers::escapes;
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
      const char* fast_end = vorla_cli::answers::put_escaped_spare(fast, std::string_view(spared.data(), s.size()), table);
      const char* slow_end = vorla_cli::answers::put_escaped(slow, s, table);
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
    char* end = vorla_cli::put_string(out.data(), s);
    EXPECT_EQ(size_t(end - out.data()), n);
    EXPECT_EQ(std::string(out.data(), n), std::string(n, 'q'));
    EXPECT_EQ(s, source.data() + n + 1);
    const std::string spared = std::string(n, 'p') + std::string(16, 'z');
    end = vorla_cli::put_spare(out.data(), spared.data(), n);
    EXPECT_EQ(size_t(end - out.data()), n);
    EXPECT_EQ(std::string(out.data(), n), std::string(n, 'p'));
    char small[8];
    for (size_t k = 0; k <= sizeof small && k <= n; ++k) {
      std::fill(small, small + sizeof small, '-');
      EXPECT_EQ(vorla_cli::put_bytes(small, source.data(), k), small + k);
      EXPECT_EQ(std::string(small, sizeof small), std::string(k, 'q') + std::string(sizeof small - k, '-'));
    }
  }
}

}  // namespace
