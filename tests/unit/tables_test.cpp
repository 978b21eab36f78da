// The character tables, seen through lookups: UTF-8 to Latin-2 for queries,
// Latin-2 to UTF-8 for results, lower-casing and the three folding rows.
#include <algorithm>
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "vorla_testing.h"

using vt::bytes;

namespace {

struct letter {
  unsigned char latin2;
  const char* utf8;
  char base;  // the letter without its accent, same case
};

// The 80 letters with diacritics, capital then small.
const letter letters[] = {
    {0xA1, "\xC4\x84", 'A'},  // Ą
    {0xB1, "\xC4\x85", 'a'},  // ą
    {0xA3, "\xC5\x81", 'L'},  // Ł
    {0xB3, "\xC5\x82", 'l'},  // ł
    {0xA5, "\xC4\xBD", 'L'},  // Ľ
    {0xB5, "\xC4\xBE", 'l'},  // ľ
    {0xA6, "\xC5\x9A", 'S'},  // Ś
    {0xB6, "\xC5\x9B", 's'},  // ś
    {0xA9, "\xC5\xA0", 'S'},  // Š
    {0xB9, "\xC5\xA1", 's'},  // š
    {0xAA, "\xC5\x9E", 'S'},  // Ş
    {0xBA, "\xC5\x9F", 's'},  // ş
    {0xAB, "\xC5\xA4", 'T'},  // Ť
    {0xBB, "\xC5\xA5", 't'},  // ť
    {0xAC, "\xC5\xB9", 'Z'},  // Ź
    {0xBC, "\xC5\xBA", 'z'},  // ź
    {0xAE, "\xC5\xBD", 'Z'},  // Ž
    {0xBE, "\xC5\xBE", 'z'},  // ž
    {0xAF, "\xC5\xBB", 'Z'},  // Ż
    {0xBF, "\xC5\xBC", 'z'},  // ż
    {0xC0, "\xC5\x94", 'R'},  // Ŕ
    {0xE0, "\xC5\x95", 'r'},  // ŕ
    {0xC1, "\xC3\x81", 'A'},  // Á
    {0xE1, "\xC3\xA1", 'a'},  // á
    {0xC2, "\xC3\x82", 'A'},  // Â
    {0xE2, "\xC3\xA2", 'a'},  // â
    {0xC3, "\xC4\x82", 'A'},  // Ă
    {0xE3, "\xC4\x83", 'a'},  // ă
    {0xC4, "\xC3\x84", 'A'},  // Ä
    {0xE4, "\xC3\xA4", 'a'},  // ä
    {0xC5, "\xC4\xB9", 'L'},  // Ĺ
    {0xE5, "\xC4\xBA", 'l'},  // ĺ
    {0xC6, "\xC4\x86", 'C'},  // Ć
    {0xE6, "\xC4\x87", 'c'},  // ć
    {0xC7, "\xC3\x87", 'C'},  // Ç
    {0xE7, "\xC3\xA7", 'c'},  // ç
    {0xC8, "\xC4\x8C", 'C'},  // Č
    {0xE8, "\xC4\x8D", 'c'},  // č
    {0xC9, "\xC3\x89", 'E'},  // É
    {0xE9, "\xC3\xA9", 'e'},  // é
    {0xCA, "\xC4\x98", 'E'},  // Ę
    {0xEA, "\xC4\x99", 'e'},  // ę
    {0xCB, "\xC3\x8B", 'E'},  // Ë
    {0xEB, "\xC3\xAB", 'e'},  // ë
    {0xCC, "\xC4\x9A", 'E'},  // Ě
    {0xEC, "\xC4\x9B", 'e'},  // ě
    {0xCD, "\xC3\x8D", 'I'},  // Í
    {0xED, "\xC3\xAD", 'i'},  // í
    {0xCE, "\xC3\x8E", 'I'},  // Î
    {0xEE, "\xC3\xAE", 'i'},  // î
    {0xCF, "\xC4\x8E", 'D'},  // Ď
    {0xEF, "\xC4\x8F", 'd'},  // ď
    {0xD0, "\xC4\x90", 'D'},  // Đ
    {0xF0, "\xC4\x91", 'd'},  // đ
    {0xD1, "\xC5\x83", 'N'},  // Ń
    {0xF1, "\xC5\x84", 'n'},  // ń
    {0xD2, "\xC5\x87", 'N'},  // Ň
    {0xF2, "\xC5\x88", 'n'},  // ň
    {0xD3, "\xC3\x93", 'O'},  // Ó
    {0xF3, "\xC3\xB3", 'o'},  // ó
    {0xD4, "\xC3\x94", 'O'},  // Ô
    {0xF4, "\xC3\xB4", 'o'},  // ô
    {0xD5, "\xC5\x90", 'O'},  // Ő
    {0xF5, "\xC5\x91", 'o'},  // ő
    {0xD6, "\xC3\x96", 'O'},  // Ö
    {0xF6, "\xC3\xB6", 'o'},  // ö
    {0xD8, "\xC5\x98", 'R'},  // Ř
    {0xF8, "\xC5\x99", 'r'},  // ř
    {0xD9, "\xC5\xAE", 'U'},  // Ů
    {0xF9, "\xC5\xAF", 'u'},  // ů
    {0xDA, "\xC3\x9A", 'U'},  // Ú
    {0xFA, "\xC3\xBA", 'u'},  // ú
    {0xDB, "\xC5\xB0", 'U'},  // Ű
    {0xFB, "\xC5\xB1", 'u'},  // ű
    {0xDC, "\xC3\x9C", 'U'},  // Ü
    {0xFC, "\xC3\xBC", 'u'},  // ü
    {0xDD, "\xC3\x9D", 'Y'},  // Ý
    {0xFD, "\xC3\xBD", 'y'},  // ý
    {0xDE, "\xC5\xA2", 'T'},  // Ţ
    {0xFE, "\xC5\xA3", 't'},  // ţ
};

bool is_capital(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 0xA1 && b <= 0xAF) || (b >= 0xC0 && b <= 0xDE);
}
unsigned char lower(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 0x20);
  if (b >= 0xA1 && b <= 0xAF) return static_cast<unsigned char>(b + 0x10);
  if (b >= 0xC0 && b <= 0xDE) return static_cast<unsigned char>(b + 0x20);
  return b;
}

// Every letter of the dictionary: ASCII and the 80, in byte order.
struct alphabet_entry {
  unsigned char latin2;
  std::string utf8;
  unsigned char base;  // row 0
};

std::vector<alphabet_entry> alphabet() {
  std::vector<alphabet_entry> all;
  for (int c = 'A'; c <= 'Z'; ++c) all.push_back({static_cast<unsigned char>(c), std::string(1, static_cast<char>(c)), static_cast<unsigned char>(c)});
  for (int c = 'a'; c <= 'z'; ++c) all.push_back({static_cast<unsigned char>(c), std::string(1, static_cast<char>(c)), static_cast<unsigned char>(c)});
  for (const letter& l : letters) all.push_back({l.latin2, l.utf8, static_cast<unsigned char>(l.base)});
  std::sort(all.begin(), all.end(), [](const alphabet_entry& a, const alphabet_entry& b) { return a.latin2 < b.latin2; });
  return all;
}

// A type 130 dictionary of one-letter words, in byte order: a lookup's
// results show which stored letters answered to the query.
class Tables : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<bytes> entries;
    for (const alphabet_entry& a : alphabet()) entries.push_back(bytes(1, static_cast<char>(a.latin2)) + ":A");
    dict_ = new vt::loaded(vt::trie_file(entries, 130));
  }
  static void TearDownTestSuite() {
    delete dict_;
    dict_ = nullptr;
  }
  static const fsa& d() { return **dict_; }

  // The stored letters (as UTF-8) satisfying pred, in stored (byte) order.
  template <class Pred>
  static std::vector<std::string> stored(Pred pred) {
    std::vector<std::string> out;
    for (const alphabet_entry& a : alphabet())
      if (pred(a)) out.push_back(a.utf8);
    return out;
  }
  static std::string utf8_of(unsigned char b) {
    for (const alphabet_entry& a : alphabet())
      if (a.latin2 == b) return a.utf8;
    return "?";
  }

  static vt::loaded* dict_;
};
vt::loaded* Tables::dict_ = nullptr;

TEST_F(Tables, EightyLetters) {
  EXPECT_EQ(sizeof letters / sizeof letters[0], 80u);
  ASSERT_EQ(d().state, 0);
}

// UTF-8 query -> Latin-2 -> stored letter -> UTF-8 result.
TEST_F(Tables, EveryLetterRoundTrips) {
  for (const letter& l : letters) {
    SCOPED_TRACE(vt::show(l.utf8));
    EXPECT_EQ(vt::results(d(), l.utf8, 4), std::vector<std::string>{l.utf8});
  }
}

// Flags 0: a capital is searched as written, then lower-cased.
TEST_F(Tables, CapitalsRetryInLowerCase) {
  for (const alphabet_entry& a : alphabet()) {
    SCOPED_TRACE(vt::show(a.utf8));
    std::vector<std::string> expected{a.utf8};
    if (is_capital(a.latin2)) expected.push_back(utf8_of(lower(a.latin2)));
    EXPECT_EQ(vt::results(d(), a.utf8, 0), expected);
  }
}

// Flags 1, row 0: a plain letter also finds its accented forms of the same
// case; a capital query then retries in lower case. An accented query letter
// folds like a stored one: it finds its plain letter and every accented form.
TEST_F(Tables, RowZeroFoldsAccentsKeepsCase) {
  for (const alphabet_entry& q : alphabet()) {
    SCOPED_TRACE(vt::show(q.utf8));
    auto group = [](unsigned char c, unsigned char base) {
      return stored([c, base](const alphabet_entry& a) { return a.latin2 == c || a.base == base; });
    };
    std::vector<std::string> expected = group(q.latin2, q.base);
    if (is_capital(q.latin2)) {
      std::vector<std::string> more = group(lower(q.latin2), lower(q.base));
      expected.insert(expected.end(), more.begin(), more.end());
    }
    EXPECT_EQ(vt::results(d(), q.utf8, 1), expected);
  }
}

// Flags 2, row 1: the query is lower-cased; a stored letter matches when it
// is that letter or its capital. Accents must agree.
TEST_F(Tables, RowOneFoldsCase) {
  for (const alphabet_entry& q : alphabet()) {
    SCOPED_TRACE(vt::show(q.utf8));
    unsigned char ql = lower(q.latin2);
    std::vector<std::string> expected =
        stored([ql](const alphabet_entry& a) { return a.latin2 == ql || lower(a.latin2) == ql; });
    EXPECT_EQ(vt::results(d(), q.utf8, 2), expected);
  }
}

// Flags 3, row 2: the query is lower-cased; a stored letter matches when it
// is that letter or folds as the query does with case and accent removed.
TEST_F(Tables, RowTwoFoldsCaseAndAccents) {
  for (const alphabet_entry& q : alphabet()) {
    SCOPED_TRACE(vt::show(q.utf8));
    unsigned char ql = lower(q.latin2);
    unsigned char qb = lower(q.base);
    std::vector<std::string> expected = stored([ql, qb](const alphabet_entry& a) {
      return a.latin2 == ql || lower(a.base) == qb;
    });
    EXPECT_EQ(vt::results(d(), q.utf8, 3), expected);
  }
}

// A two-byte sequence that is no letter of the table reads as a space.
TEST(QueryConversion, UnknownPairsBecomeSpaces) {
  vt::loaded d(vt::trie_file({" :A", "A:A", "ss:A", "a b:A", "\xDF:A", "a:A", " A:A"}, 130));
  ASSERT_EQ(d->state, 0);
  struct row { const char* name; std::string query; std::vector<std::string> expected; };
  const row rows[] = {
      {"SharpS", "\xC3\x9F", {" "}},
      {"AMacronNotInLatin2", "\xC4\x80", {" "}},
      {"SecondByteNotContinuation", "\xC3\x41", {" "}},
      {"InsideAWord", "a\xC3\x9F" "b", {"a b"}},
      {"C5Unmapped", "\xC5\x80", {" "}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    for (int flags = 0; flags <= 4; ++flags) EXPECT_EQ(vt::results(*d, r.query, flags), r.expected) << flags;
  }
}

// A stored byte of 0x80 or more outside the letter table comes out as two
// spaces wherever the decoder converts.
TEST(ResultConversion, NonLettersBecomeTwoSpaces) {
  for (unsigned char b : {0x80, 0x9F, 0xA0, 0xA4, 0xA7, 0xB7, 0xD7, 0xDF, 0xF7, 0xFF}) {
    SCOPED_TRACE(static_cast<int>(b));
    const bytes x(1, static_cast<char>(b));
    vt::loaded tail(vt::trie_file({"w:A" + x}, 2));
    EXPECT_EQ(vt::results(*tail, "w", 4), vt::strs({"w  "}));
    vt::loaded label(vt::trie_file({"w:" + x + ":A"}, 3));
    EXPECT_EQ(vt::results(*label, "w", 4), vt::strs({"  :w"}));
    vt::loaded prefix(vt::trie_file({"w:B" + x + "A"}, 133));
    EXPECT_EQ(vt::results(*prefix, "w", 4), vt::strs({"  w"}));
  }
}

}  // namespace
