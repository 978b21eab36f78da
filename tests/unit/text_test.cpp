// The running-text tokenizer: a table of texts and the tokens they give,
// without a dictionary and with one whose forms hold spaces, apostrophes,
// hyphens and periods.
#include <string>
#include <vector>

#include "vorla_compiler.h"
#include "vorla_testing.h"

namespace {

// A token as "w:TEXT" (a word; "w!" with bytes that are not UTF-8, "w?"
// with a character the dictionary cannot hold, "w#" too long, "w+" taken
// beyond its letter run) or "o:TEXT" (other text).
std::vector<std::string> tokens(const fsa* d, const std::string& text) {
  std::vector<std::string> out;
  fsa_token t;
  size_t offset = 0;
  while (int kind = fsa_next_token(d, text.data(), text.size(), offset, &t)) {
    EXPECT_EQ(t.start, offset);
    EXPECT_GT(t.end, t.start);
    std::string code = kind == fsa_token_word ? "w" : "o";
    if (t.flags & fsa_token_not_utf8) code += "!";
    if (t.flags & fsa_token_foreign) code += "?";
    if (t.flags & fsa_token_too_long) code += "#";
    if (t.flags & fsa_token_extended) code += "+";
    out.push_back(code + ":" + text.substr(t.start, t.end - t.start));
    offset = t.end;
  }
  EXPECT_EQ(offset, text.size());
  EXPECT_EQ(t.start, text.size());
  return out;
}

struct text_case {
  const char* what;
  std::string text;
  std::vector<std::string> expected;
};

const std::vector<text_case> plain_cases = {
    {"Latin-2 letters", "Žluťoučký kůň", {"w:Žluťoučký", "o: ", "w:kůň"}},
    {"other scripts are words the dictionary cannot hold",
     "Москва Ørsted 東京", {"w?:Москва", "o: ", "w?:Ørsted", "o: ", "w?:東京"}},
    {"sharp s and the caron sign (a modifier letter) stay inside the word",
     "Straße aˇb", {"w?:Straße", "o: ", "w?:aˇb"}},
    {"a combining mark belongs to the word it follows, and one that composes into a Latin-2 letter is that letter",
     "c\u030cerv C\u030c", {"w:c\u030cerv", "o: ", "w:C\u030c"}},
    {"a mark that composes into no Latin-2 letter is foreign: a + tilde, x + caron, l-stroke + acute, two marks",
     "a\u0303 x\u030c \u0142\u0301 e\u0301\u0301",
     {"w?:a\u0303", "o: ", "w?:x\u030c", "o: ", "w?:\u0142\u0301", "o: ", "w?:e\u0301\u0301"}},
    {"a mark after no letter is other text", " \u0301a", {"o: \u0301", "w:a"}},
    {"digits are word characters", "3x 1984 r2d2 10,5",
     {"w:3x", "o: ", "w:1984", "o: ", "w:r2d2", "o: ", "w:10", "o:,", "w:5"}},
    {"digits of other scripts too", "٣٤", {"w?:٣٤"}},
    {"apostrophes, hyphens and periods separate", "don't Polsko-české m.in.",
     {"w:don", "o:'", "w:t", "o: ", "w:Polsko", "o:-", "w:české", "o: ", "w:m", "o:.", "w:in",
      "o:."}},
    {"punctuation and space runs are one token", "a, „b“ — c!", {"w:a", "o:, „", "w:b", "o:“ — ", "w:c", "o:!"}},
    {"CR LF is other text", "ženy\r\nhrad", {"w:ženy", "o:\r\n", "w:hrad"}},
    {"a NUL byte is other text", std::string("a\0b", 3), {"w:a", std::string("o:\0", 3), "w:b"}},
    {"Latin-2 bytes stay one word, never the 'w' they end in", "\xAF\xF3\xB3w \xB1",
     {"w!:\xAF\xF3\xB3w", "o: ", "w!:\xB1"}},
    {"an invalid byte alone is a word", "a \xFF b", {"w:a", "o: ", "w!:\xFF", "o: ", "w:b"}},
    {"a lead byte before ASCII does not swallow it", "a\xC3" "A", {"w!:a\xC3" "A"}},
    {"a lone lead byte at the end", "ab\xC5", {"w!:ab\xC5"}},
    {"an overlong form and a surrogate are not UTF-8", "\xC0\xAF \xED\xA0\x80",
     {"w!:\xC0\xAF", "o: ", "w!:\xED\xA0\x80"}},
    {"a four-byte letter", "𝔸b", {"w?:𝔸b"}},
    {"100 bytes are a query", std::string(100, 'a'), {"w:" + std::string(100, 'a')}},
    {"a character starting at byte 100 is too much", std::string(101, 'a'),
     {"w#:" + std::string(101, 'a')}},
    {"a two-byte letter starting at byte 99 still counts", std::string(99, 'a') + "č",
     {"w:" + std::string(99, 'a') + "č"}},
    {"empty text", "", {}},
};

TEST(Tokenizer, PlainRunsWithoutADictionary) {
  for (const text_case& c : plain_cases) EXPECT_EQ(tokens(nullptr, c.text), c.expected) << c.what;
}

TEST(Tokenizer, OffsetAtOrPastTheEnd) {
  fsa_token t;
  EXPECT_EQ(fsa_next_token(nullptr, "ab", 2, 2, &t), fsa_token_end);
  EXPECT_EQ(fsa_next_token(nullptr, "ab", 2, 7, &t), fsa_token_end);
  EXPECT_EQ(t.start, 7u);
  EXPECT_EQ(t.end, 7u);
  // The length bounds the text: no NUL needed, none read.
  EXPECT_EQ(fsa_next_token(nullptr, "abc d", 2, 0, &t), fsa_token_word);
  EXPECT_EQ(t.end, 2u);
}

struct dictionary_fixture : testing::Test {
  static void SetUpTestSuite() {
    vorla_build::options opt;
    opt.type = 2;
    const std::string words =
        "Dąbrowie Górniczej\tDąbrowa Górnicza\tsubst:sg:loc\n"
        "Dąbrowie\tDąbrowa\tsubst:sg:loc\n"
        "AIM'em\tAIM\tsubst:sg:inst\n"
        "AIM\tAIM\tsubst:sg:nom\n"
        "m.in.\tmiędzy innymi\tbrev\n"
        "m\tm\tbrev\n"
        "Nowy Jork\tNowy Jork\tsubst\n"
        "w\tw\tprep\n"
        "Polsko-Czechy\tPolsko-Czechy\tsubst\n"
        "mm\tmm\tbrev\n";
    dict = new vt::loaded(vorla_build::build_in_memory(words, "", "", opt));
    ASSERT_EQ(dict->d->state, 0) << dict->load_err;
  }
  static void TearDownTestSuite() {
    delete dict;
    dict = nullptr;
  }
  static vt::loaded* dict;
};
vt::loaded* dictionary_fixture::dict = nullptr;

TEST_F(dictionary_fixture, LongestStoredFormWins) {
  const std::vector<text_case> cases = {
      {"a form with a space", "w Dąbrowie Górniczej.",
       {"w:w", "o: ", "w+:Dąbrowie Górniczej", "o:."}},
      {"not when it would end inside a word", "Dąbrowie Górniczejski",
       {"w:Dąbrowie", "o: ", "w:Górniczejski"}},
      {"the spelling must be exact", "Dąbrowie  Górniczej",
       {"w:Dąbrowie", "o:  ", "w:Górniczej"}},
      {"never across a line end", "Dąbrowie\nGórniczej", {"w:Dąbrowie", "o:\n", "w:Górniczej"}},
      {"an apostrophe", "AIM'em, AIM'emu", {"w+:AIM'em", "o:, ", "w:AIM", "o:'", "w:emu"}},
      {"periods, the last one ending the form", "m.in. Kraków", {"w+:m.in.", "o: ", "w:Kraków"}},
      {"a period may end a form before a letter", "m.in.x", {"w+:m.in.", "w:x"}},
      {"a sentence's first word lower-cased", "M.in. tak", {"w+:M.in.", "o: ", "w:tak"}},
      {"the run itself need not be stored", "Nowy Jork", {"w+:Nowy Jork"}},
      {"a hyphen", "Polsko-Czechy", {"w+:Polsko-Czechy"}},
      {"a shorter stored form never cuts a run", "mm mmm", {"w:mm", "o: ", "w:mmm"}},
      {"words the dictionary cannot hold are not extended", "\xAF\xF3\xB3w Dąbrowie",
       {"w!:\xAF\xF3\xB3w", "o: ", "w:Dąbrowie"}},
  };
  for (const text_case& c : cases) EXPECT_EQ(tokens(dict->get(), c.text), c.expected) << c.what;
  // The same texts without a dictionary give plain runs only.
  EXPECT_EQ(tokens(nullptr, "m.in. x"), (std::vector<std::string>{"w:m", "o:.", "w:in", "o:. ", "w:x"}));
}

TEST_F(dictionary_fixture, ExtendedWordsAreFoundWhole) {
  std::vector<char> buffer(fsa_buffer_size(dict->get()));
  const std::string text = "w Dąbrowie Górniczej";
  fsa_token t;
  fsa_next_token(dict->get(), text.data(), text.size(), 2, &t);
  const std::string word = text.substr(t.start, t.end - t.start);
  ASSERT_EQ(fsa_find(dict->get(), word.c_str(), buffer.data(), 0), 1);
  EXPECT_STREQ(buffer.data(), "Dąbrowa Górnicza:subst:sg:loc");
}

TEST_F(dictionary_fixture, DecomposedTextIsFoundAsComposed) {
  // "Dąbrowie Górniczej" decomposed: a + U+0328, o + U+0301. Each word is
  // one token and found; the stored form with a space is not taken in (the
  // longest-match walk follows stored letters, composed ones).
  const std::string text = "w Da\u0328browie Go\u0301rniczej";
  EXPECT_EQ(tokens(dict->get(), text),
            (std::vector<std::string>{"w:w", "o: ", "w:Da\u0328browie", "o: ", "w:Go\u0301rniczej"}));
  std::vector<char> buffer(fsa_buffer_size(dict->get()));
  ASSERT_EQ(fsa_find(dict->get(), "Da\u0328browie", buffer.data(), 0), 1);
  EXPECT_STREQ(buffer.data(), "Dąbrowa:subst:sg:loc");
  size_t words = 0, found = 0;
  ASSERT_EQ(fsa_count_found(dict->get(), text.data(), text.size(), 0, buffer.data(), buffer.size(), &words,
                            &found),
            0);
  EXPECT_EQ(words, 3u);
  EXPECT_EQ(found, 2u);
}

TEST_F(dictionary_fixture, ManyAtOnceAsOneByOne) {
  const std::string text = "w Dąbrowie Górniczej, m.in. \xFF Москва 3x\r\n";
  for (const fsa* d : {static_cast<const fsa*>(nullptr), static_cast<const fsa*>(dict->get())}) {
    std::vector<fsa_token> one;
    fsa_token t;
    for (size_t at = 0; fsa_next_token(d, text.data(), text.size(), at, &t); at = t.end) one.push_back(t);
    // In batches of 3: every batch full but the last, which ends the text.
    std::vector<fsa_token> many;
    fsa_token batch[3];
    size_t at = 0;
    for (size_t got; (got = fsa_next_tokens(d, text.data(), text.size(), at, batch, 3)) > 0;) {
      many.insert(many.end(), batch, batch + got);
      at = batch[got - 1].end;
      if (got < 3) {
        EXPECT_EQ(at, text.size());
      }
    }
    ASSERT_EQ(many.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
      EXPECT_EQ(many[i].start, one[i].start);
      EXPECT_EQ(many[i].end, one[i].end);
      EXPECT_EQ(many[i].kind, one[i].kind);
      EXPECT_EQ(many[i].flags, one[i].flags);
    }
  }
  fsa_token none[1];
  EXPECT_EQ(fsa_next_tokens(nullptr, "ab", 2, 2, none, 1), 0u);
  EXPECT_EQ(fsa_next_tokens(nullptr, "ab", 2, 0, none, 0), 0u);
}

TEST_F(dictionary_fixture, WordsCopiedOutAsTheTokensOneByOne) {
  // Words of every kind, NUL between two of them (other text), and a word
  // longer than the smaller buffers, so that a call stops before it.
  const std::string text = std::string("w Dąbrowie Górniczej, m.in. \xFF Москва 3x\r\n") +
                           std::string(" a\0b ", 5) + std::string(40, 'z') + " end";
  for (const fsa* d : {static_cast<const fsa*>(nullptr), static_cast<const fsa*>(dict->get())}) {
    std::string one;
    size_t words = 0;
    fsa_token t;
    for (size_t at = 0; fsa_next_token(d, text.data(), text.size(), at, &t); at = t.end)
      if (t.kind == fsa_token_word) one += text.substr(t.start, t.end - t.start) + '\0', ++words;
    for (size_t size : {text.size() + 1, size_t(16), size_t(41)}) {
      std::string many;
      size_t count = 0, at = 0, next = 0, written = 0;
      std::vector<char> out(size);
      while (at < text.size()) {
        const size_t got = fsa_next_words(d, text.data(), text.size(), at, out.data(), size, &next, &written);
        ASSERT_LE(written, size);
        many.append(out.data(), written);
        count += got;
        if (got == 0) break;
        at = next;
      }
      if (size < 41) {  // the 40 letters of z and a NUL do not fit
        // Stopped before the first word longer than the buffer holds.
        EXPECT_LT(count, words) << size;
        EXPECT_EQ(many, one.substr(0, many.size())) << size;
        ASSERT_EQ(fsa_next_token(d, text.data(), text.size(), next, &t), fsa_token_word) << size;
        EXPECT_GT(t.end - t.start + 1, size);
      } else {
        EXPECT_EQ(count, words) << size;
        EXPECT_EQ(many, one) << size;
        EXPECT_EQ(next, text.size()) << size;
      }
    }
  }
  size_t next = 7;
  char none[1];
  EXPECT_EQ(fsa_next_words(nullptr, "ab", 2, 2, none, 1, &next, nullptr), 0u);
  EXPECT_EQ(next, 2u);
  EXPECT_EQ(fsa_next_words(nullptr, "ab", 2, 0, none, 0, &next, nullptr), 0u);
  EXPECT_EQ(next, 0u);
}

TEST_F(dictionary_fixture, CountFoundIsTheTokensLookedUpOneByOne) {
  // Stored forms with spaces whole, words not stored, words no lookup can
  // take (not UTF-8, outside the letters, longer than a query), in modes
  // that find more or fewer.
  const std::string long_word(150, 'w');
  const std::string text = "w Dąbrowie Górniczej, m.in. W DĄBROWIE \xFF aim Москва " + long_word +
                           " mm AIM'em\nNowy Jork";
  std::vector<char> buffer(fsa_buffer_size(dict->get()));
  for (char flags : {0, 2, 3, 4}) {
    size_t words = 0, found = 0;
    fsa_token t;
    for (size_t at = 0; fsa_next_token(dict->get(), text.data(), text.size(), at, &t); at = t.end) {
      if (t.kind != fsa_token_word) continue;
      ++words;
      const std::string word = text.substr(t.start, t.end - t.start);
      if (!(t.flags & fsa_token_unsearchable) && fsa_find(dict->get(), word.c_str(), buffer.data(), flags) > 0)
        ++found;
    }
    size_t counted_words = 99, counted_found = 99;
    ASSERT_EQ(fsa_count_found(dict->get(), text.data(), text.size(), flags, buffer.data(), buffer.size(),
                              &counted_words, &counted_found),
              0);
    EXPECT_EQ(counted_words, words) << int(flags);
    EXPECT_EQ(counted_found, found) << int(flags);
    EXPECT_GT(found, 3u);
    EXPECT_LT(found, words);
  }
  // A word longer than a query is a word, and not found.
  size_t words = 0, found = 0;
  EXPECT_EQ(fsa_count_found(dict->get(), long_word.data(), long_word.size(), 0, buffer.data(),
                            buffer.size(), &words, &found),
            0);
  EXPECT_EQ(words, 1u);
  EXPECT_EQ(found, 0u);
  // Refused: a buffer too small, NULL.
  EXPECT_EQ(fsa_count_found(dict->get(), "w", 1, 0, buffer.data(), buffer.size() - 1, &words, &found), -1);
  EXPECT_EQ(words + found, 0u);
  EXPECT_EQ(fsa_count_found(nullptr, "w", 1, 0, buffer.data(), buffer.size(), &words, &found), -1);
}

TEST(Tokenizer, AFailedObjectCountsAsNone) {
  testing::internal::CaptureStderr();
  fsa* failed = fsa_new("/nonexistent/vorla.dict");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(tokens(failed, "m.in."), tokens(nullptr, "m.in."));
  fsa_delete(failed);
}

}  // namespace
