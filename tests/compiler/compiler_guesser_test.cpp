// Guessers: built by the compiler from small lists whose right guesses are
// known, read back through fsa_guess.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "automaton.h"
#include "vorla.h"
#include "vorla_compiler.h"
#include "writer.h"

namespace {

struct guess_answer {
  std::string lemma, tags;
  double score;
};

// A guesser built from words (form TAB lemma TAB tags lines) and loaded.
class guesser {
 public:
  explicit guesser(const std::string& words, int longest_ending = 7)
      : guesser(file_bytes{built(words, longest_ending)}) {}

  // A guesser file of these bytes.
  struct file_bytes {
    std::string bytes;
  };
  explicit guesser(const file_bytes& file) {
    const std::string& bytes = file.bytes;
    char name[] = "/tmp/vorla-guesser-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    path_ = name;
    d_.reset(fsa_new(name));
    EXPECT_EQ(fsa_state(d_.get()), 0);
  }
  ~guesser() { std::remove(path_.c_str()); }
  const fsa* get() const { return d_.get(); }

  static std::string built(const std::string& words, int longest_ending) {
    vorla_build::guesser_options opt;
    opt.longest_ending = longest_ending;
    return vorla_build::build_guesser_in_memory(words, opt);
  }

  std::vector<guess_answer> guess(const char* word, int n = 10, int* stopped = nullptr) const {
    std::vector<char> buffer(fsa_guess_buffer_size(n));
    const fsa_record* r = nullptr;
    int count = fsa_guess(d_.get(), word, n, buffer.data(), buffer.size(), &r, stopped);
    std::vector<guess_answer> out;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(r[i].how, fsa_how_guess);
      EXPECT_STREQ(r[i].form, word);
      EXPECT_EQ(r[i].label, nullptr);
      EXPECT_GT(r[i].score, 0);
      EXPECT_LE(r[i].score, 1);
      if (i > 0) {
        EXPECT_LE(r[i].score, r[i - 1].score) << word << " guess " << i;
      }
      out.push_back({r[i].lemma, r[i].tags, r[i].score});
    }
    return out;
  }

 private:
  struct deleter {
    void operator()(fsa* d) const { fsa_delete(d); }
  };
  std::string path_;
  std::unique_ptr<fsa, deleter> d_;
};

const char* const nouns =
    "lasu\tlas\tN:gen\n"
    "lasem\tlas\tN:ins\n"
    "nosu\tnos\tN:gen\n"
    "nosem\tnos\tN:ins\n"
    "kosu\tkos\tN:gen\n"
    "kosem\tkos\tN:ins\n"
    "Adama\tAdam\tNP:gen\n"
    "Tomasza\tTomasz\tNP:gen\n"
    "Jana\tJan\tNP:gen\n"
    "Adamem\tAdam\tNP:ins\n"
    "Romka\tRomek\tNP:gen\n"
    "Kota\tkot\tN:gen\n";

TEST(Guesser, UnseenNounOfARegularParadigm) {
  guesser g(nouns);
  auto gen = g.guess("glosu");
  ASSERT_FALSE(gen.empty());
  EXPECT_EQ(gen[0].lemma, "glos");
  EXPECT_EQ(gen[0].tags, "N:gen");
  EXPECT_DOUBLE_EQ(gen[0].score, 1);
  auto ins = g.guess("glosem");
  ASSERT_FALSE(ins.empty());
  EXPECT_EQ(ins[0].lemma, "glos");
  EXPECT_EQ(ins[0].tags, "N:ins");
}

// A capitalised word guesses from the capitalised forms: the capital stays
// in the lemma, or goes where the training list lower-cases it ("Kota").
TEST(Guesser, CapitalisedWords) {
  guesser g(nouns);
  struct {
    const char* word;
    const char* lemma;
    const char* tags;
  } cases[] = {
      {"Romana", "Roman", "NP:gen"},  // like Adama
      {"Lota", "lot", "N:gen"},       // like Kota, lemma lower-cased
      {"Zbyszka", "Zbyszek", "NP:gen"},
  };
  for (const auto& c : cases) {
    auto got = g.guess(c.word);
    ASSERT_FALSE(got.empty()) << c.word;
    EXPECT_EQ(got[0].lemma, c.lemma) << c.word;
    EXPECT_EQ(got[0].tags, c.tags) << c.word;
  }
  // A lower-case word never takes the capitalised forms' rules.
  for (const auto& a : g.guess("zbyszka")) EXPECT_NE(a.tags, "NP:gen");
}

// A capitalised common word (a sentence's first word) is offered the
// lower-case class's guesses with lower-case lemmas, weighed against the
// proper-noun rules by the share of capitalised training forms with its
// ending; only a proper-noun rule keeps the capital.
TEST(Guesser, CapitalisedCommonWordsGetLowerCaseLemmas) {
  guesser g(nouns);
  struct {
    const char* word;
    const char* first_lemma;  // the first guess's lemma
    const char* also;         // another guess's lemma, or ""
  } cases[] = {
      {"Glosem", "glos", "Glos"},  // "-sem": common words only, a name rule behind
      {"GLOSEM", "glos", ""},      // in capitals: no class of its own, all letters lower-cased
      {"Romana", "Roman", ""},     // "-ana": names only
  };
  for (const auto& c : cases) {
    auto got = g.guess(c.word);
    ASSERT_FALSE(got.empty()) << c.word;
    EXPECT_EQ(got[0].lemma, c.first_lemma) << c.word;
    bool also = *c.also == 0;
    for (const auto& a : got) {
      also = also || a.lemma == c.also;
      // A lower-case lemma with a proper-noun tag, or a capital lemma with a
      // common word's tag, would mean a rule went to the wrong spelling.
      if (a.tags == "N:gen" || a.tags == "N:ins") {
        EXPECT_NE(a.lemma[0], 'G') << c.word;
      }
      if (a.tags == "NP:gen" || a.tags == "NP:ins") {
        EXPECT_TRUE(std::isupper(a.lemma[0])) << c.word;
      }
    }
    EXPECT_TRUE(also) << c.word << " lacks " << c.also;
    for (size_t i = 0; i < got.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(got[i].lemma == got[j].lemma && got[i].tags == got[j].tags) << c.word;
  }
}

// A capitalised word whose ending the list knows from one name and, shorter,
// from common words: the common ending's shares decide, and a name that is
// the common lemma with a capital comes second.
TEST(Guesser, CapitalisedWordsEndingLikeOneName) {
  struct {
    const char* lines;
    const char* first_lemma;
    const char* second_lemma;
  } cases[] = {
      // "-asztanami" only from the name; "-anami" mostly common words.
      {"Kasztanami\tKasztany\tNP:ins\n"
       "tulipanami\ttulipan\tN:ins\n"
       "fortepianami\tfortepian\tN:ins\n",
       "basztan", "Basztany"},
      // "-anami" mostly names, but the name's lemma is the common one's.
      {"Kasztanami\tKasztan\tNP:ins\n"
       "Tytanami\tTytan\tNP:ins\n"
       "Satanami\tSatan\tNP:ins\n"
       "tulipanami\ttulipan\tN:ins\n",
       "basztan", "Basztan"},
  };
  for (const auto& c : cases) {
    guesser g(c.lines);
    auto got = g.guess("Basztanami");
    ASSERT_GE(got.size(), 2u) << c.lines;
    EXPECT_EQ(got[0].lemma, c.first_lemma) << c.lines;
    EXPECT_EQ(got[0].tags, "N:ins") << c.lines;
    EXPECT_EQ(got[1].lemma, c.second_lemma) << c.lines;
    EXPECT_EQ(got[1].tags, "NP:ins") << c.lines;
  }
}

// A guesser file written before the capitalised endings held the shares of
// capitalised forms: the class that knows the longer ending of a
// capitalised word leads, the other follows.
TEST(Guesser, OlderFilesWithoutShares) {
  // "0mes" ("-sem") and "0me"/"1me" ("-em"): RANK 'A' (share 1), cut 2.
  const char* const entries[] = {"0:AC:N:ins:=", "0me:AC:N:ins:=", "0mes:AC:N:ins:=",
                                 "1:AC:NP:ins:=", "1me:AC:NP:ins:="};
  vorla_build::automaton_builder builder;
  for (const char* e : entries) builder.add(e);
  vorla_build::automaton a = builder.finish();
  vorla_build::image_stats st;
  const std::string image = vorla_build::image_bytes(a, 0, &st);
  vorla_build::header_fields h;
  h.type = 2;
  h.goto_length = st.goto_length;
  h.max_result = 20;
  h.max_results_size = 256;
  guesser g(guesser::file_bytes{vorla_build::header_bytes(h) + image});
  struct {
    const char* word;
    const char* first_lemma;
    const char* second_lemma;
  } cases[] = {
      {"Glosem", "glos", "Glos"},  // the lower-case class knows "-sem"
      {"Romem", "Rom", "rom"},     // both know "-em": the capitalised class leads
  };
  for (const auto& c : cases) {
    auto got = g.guess(c.word);
    ASSERT_EQ(got.size(), 2u) << c.word;
    EXPECT_EQ(got[0].lemma, c.first_lemma) << c.word;
    EXPECT_EQ(got[1].lemma, c.second_lemma) << c.word;
  }
}

// More guesses than a word has letters: each guess's score once lived in an
// array of 101, which a long list ran past.
TEST(Guesser, ListsLongerThanAWord) {
  std::string words;
  for (int i = 0; i < 1000; ++i) words += "kota\tkot\tT" + std::to_string(i) + "\n";
  guesser g(words);
  auto got = g.guess("lota", 1000);
  EXPECT_EQ(got.size(), 1000u);
  for (const auto& a : got) EXPECT_EQ(a.lemma, "lot");
}

// Endings say nothing about numbers: a token without a letter has no
// guesses, one with a letter has.
TEST(Guesser, TokensWithoutALetterAreNeverGuessed) {
  guesser g(nouns);
  for (const char* token : {"2", "15", "2024", "601-234-567", "3.14", "-", "\xc2\xa7"})
    EXPECT_TRUE(g.guess(token).empty()) << token;
  for (const char* token : {"15psem", "x2", "\xc5\x9b"})  // ś
    EXPECT_FALSE(g.guess(token).empty()) << token;
}

TEST(Guesser, AnEndingWithTwoParadigmsRankedByCount) {
  guesser g(
      "armia\tarmia\tF:nom\n"
      "fobia\tfobia\tF:nom\n"
      "linia\tlinia\tF:nom\n"
      "konia\tkoń\tM:gen\n");
  // "ia" is the longest ending "kuria" shares with the list.
  auto got = g.guess("kuria");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].lemma, "kuria");
  EXPECT_EQ(got[0].tags, "F:nom");
  EXPECT_EQ(got[1].lemma, "kuń");  // "konia" -> "koń" cuts "nia", adds "ń"
  EXPECT_EQ(got[1].tags, "M:gen");
  // Shares 3/4 and 1/4, stored within 5 %.
  EXPECT_NEAR(got[0].score, 0.75, 0.05);
  EXPECT_NEAR(got[1].score, 0.25, 0.05);
  // max_guesses keeps the best.
  auto one = g.guess("kuria", 1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].tags, "F:nom");
}

// Shorter endings, down to three letters below the longest, fill the list
// with what the longest one has not seen; their scores stay below those
// before them.
TEST(Guesser, ShorterEndingsFillTheList) {
  guesser g(
      "kotem\tkot\tN:ins\n"
      "kotem\tkot\tN:ins\n"
      "lotem\tlot\tN:ins\n"
      "domem\tdom\tN:ins\n"
      "ziemem\tziemo\tX:ins\n");
  // "otem" gives "grot"; "m" (which ranks as "em" and "tem") adds "groto".
  auto got = g.guess("grotem");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].lemma, "grot");
  EXPECT_EQ(got[1].lemma, "groto");
  EXPECT_LT(got[1].score, got[0].score);
}

TEST(Guesser, WordsShorterThanTheRules) {
  guesser g(
      "kotami\tkot\tN:ins:pl\n"
      "lotami\tlot\tN:ins:pl\n"
      "mi\tja\tPRON:dat\n");
  // The rule of "-ami" cuts 3 letters: it does not fit "mi" or "i".
  auto mi = g.guess("mi");
  ASSERT_EQ(mi.size(), 1u);
  EXPECT_EQ(mi[0].lemma, "ja");
  auto i = g.guess("i");
  for (const auto& a : i) EXPECT_NE(a.tags, "N:ins:pl");
  auto ami = g.guess("xami");
  ASSERT_FALSE(ami.empty());
  EXPECT_EQ(ami[0].lemma, "x");
}

// Letters removed at the front (superlatives) apply only to words that start
// with them, and there they count against the forms that start so: two
// superlatives outrank three comparatives for a word starting with "naj".
TEST(Guesser, FrontLettersMustMatch) {
  guesser g(
      "najnowszego\tnowy\tADJ:sup\n"
      "najzdrowszego\tzdrowy\tADJ:sup\n"
      "starszego\tstary\tADJ:comp\n"
      "nowszego\tnowy\tADJ:comp\n"
      "zdrowszego\tzdrowy\tADJ:comp\n");
  auto sup = g.guess("najtańszego");
  ASSERT_FALSE(sup.empty());
  EXPECT_EQ(sup[0].tags, "ADJ:sup");
  EXPECT_EQ(sup[0].lemma, "tańy");  // "naj" off, "szego" cut, "y" added
  for (const auto& a : g.guess("tańszego")) EXPECT_NE(a.tags, "ADJ:sup");
}

TEST(Guesser, RefusalsAndSmallBuffers) {
  guesser g(nouns);
  const fsa_record* r = reinterpret_cast<const fsa_record*>(1);
  char buffer[8192];
  int stopped = -1;
  EXPECT_EQ(fsa_guess(nullptr, "lasu", 10, buffer, sizeof buffer, &r, &stopped), 0);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(stopped, 0);
  for (const char* word : {"", "las:u", "\xC3", "\xE2\x82\xAC"}) {
    EXPECT_EQ(fsa_guess(g.get(), word, 10, buffer, sizeof buffer, &r, nullptr), 0) << word;
    EXPECT_EQ(r, nullptr);
  }
  EXPECT_EQ(fsa_guess(g.get(), "glosu", 0, buffer, sizeof buffer, &r, nullptr), 0);
  // A buffer too small for one guess: nothing, flagged.
  EXPECT_EQ(fsa_guess(g.get(), "glosu", 10, buffer, 16, &r, &stopped), 0);
  EXPECT_EQ(stopped, fsa_stopped_full);
  // Room for fewer than asked: the best ones, flagged; at an odd address.
  ASSERT_GT(g.guess("glosu").size(), 1u);
  int n = fsa_guess(g.get(), "glosu", 10, buffer + 1, fsa_guess_buffer_size(1), &r, &stopped);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % alignof(fsa_record), 0u);
  EXPECT_STREQ(r[0].lemma, "glos");
  EXPECT_EQ(stopped & fsa_stopped_full, fsa_stopped_full);
  EXPECT_EQ(fsa_guess_buffer_size(0), 0u);
}

// More guesses than a word has letters: one ending with 150 rules gives all
// of them, scores not rising (their scores once lived in an array of 101).
TEST(Guesser, MoreGuessesThanLetters) {
  std::string words;
  for (int i = 0; i < 150; ++i) words += "xosu\txos" + std::to_string(i) + "\tN\n";
  guesser g(words);
  int stopped = -1;
  const std::vector<guess_answer> got = g.guess("glosu", 200, &stopped);
  EXPECT_EQ(got.size(), 150u);
  EXPECT_EQ(stopped, 0);
}

// A guesser is an ordinary dictionary: it loads, checks sound, and a
// dictionary that is no guesser guesses nothing.
TEST(Guesser, AnOrdinaryDictionaryFile) {
  guesser g(nouns);
  EXPECT_EQ(fsa_verify(g.get()), fsa_sound);
  vorla_build::options opt;
  const std::string bytes = vorla_build::build_in_memory("lasu\tlas\tN:gen\n", "", "", opt);
  char name[] = "/tmp/vorla-plain-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
  fsa* plain = fsa_new(name);
  ASSERT_EQ(fsa_state(plain), 0);
  char buffer[8192];
  const fsa_record* r;
  EXPECT_EQ(fsa_guess(plain, "lasu", 10, buffer, sizeof buffer, &r, nullptr), 0);
  fsa_delete(plain);
  std::remove(name);
}

TEST(Guesser, BadInputIsRefusedWithItsLine) {
  vorla_build::guesser_options opt;
  try {
    vorla_build::build_guesser_in_memory("lasu\tlas\tN\nnosu\tnos\n", opt);
    FAIL() << "no error";
  } catch (const vorla_build::build_error& e) {
    EXPECT_EQ(e.line(), 2u);
  }
  EXPECT_THROW(vorla_build::build_guesser_in_memory("\tlas\tN\n", opt), vorla_build::build_error);
  vorla_build::guesser_summary sum;
  vorla_build::build_guesser_in_memory("lasu\tl:as\tN\nnosu\tnos\tN\n", opt, &sum);
  EXPECT_EQ(sum.lines, 2u);
  EXPECT_EQ(sum.skipped, 1u);
}

}  // namespace

// Guessers of UTF-8 letters: the lists' letters are characters of any
// script, and endings, the letters a rule cuts and its front letters count
// characters, so a rule learnt on one script's words applies to another
// word whatever its letters' widths.
namespace utf8 {

vorla_build::guesser_options options(vorla_build::letter_encoding encoding, int longest_ending = 7) {
  vorla_build::guesser_options opt;
  opt.longest_ending = longest_ending;
  opt.encoding = encoding;
  return opt;
}

const char* const words =
    "кошка\tкошка\tN:nom\n"
    "кошки\tкошка\tN:gen\n"
    "книга\tкнига\tN:nom\n"
    "книги\tкнига\tN:gen\n"
    "мама\tмама\tN:nom\n"
    "мамы\tмама\tN:gen\n"
    "Москва\tМосква\tNP:nom\n"
    "Москвы\tМосква\tNP:gen\n"
    "Вологда\tВологда\tNP:nom\n"
    "Вологды\tВологда\tNP:gen\n"
    "наибольшего\tбольшой\tADJ:sup\n"
    "наименьшего\tменьшой\tADJ:sup\n"
    "большего\tбольшой\tADJ:comp\n"
    "λόγου\tλόγος\tN:gen\n"
    "φόνου\tφόνος\tN:gen\n"
    "niños\tniño\tN:pl\n";

TEST(Utf8Guesser, GuessesCountCharacters) {
  guesser g(guesser::file_bytes{vorla_build::build_guesser_in_memory(
      words, options(vorla_build::letter_encoding::utf8))});
  EXPECT_EQ(fsa_encoding(g.get()), fsa_encoding_utf8);
  struct {
    const char* word;
    const char* lemma;
    const char* tags;
  } cases[] = {
      {"лампы", "лампа", "N:gen"},      // cut 1 letter (2 bytes), add "а"
      {"наивысшего", "высшой", "ADJ:sup"},  // a front of three letters (6 bytes) off
      {"φόβου", "φόβος", "N:gen"},      // Greek: "υ" off, "ς" on
      {"señores", "señore", "N:pl"},   // a Latin rule on a word with ñ
  };
  for (const auto& c : cases) {
    auto got = g.guess(c.word);
    ASSERT_FALSE(got.empty()) << c.word;
    EXPECT_EQ(got[0].lemma, c.lemma) << c.word;
    EXPECT_EQ(got[0].tags, c.tags) << c.word;
  }
  // A capitalised word also gets the capitalised class's rule, which keeps
  // the capital.
  bool name = false;
  for (const auto& a : g.guess("Тулы")) name = name || (a.lemma == "Тула" && a.tags == "NP:gen");
  EXPECT_TRUE(name);
  // The front rule fits only words that start with its letters.
  for (const auto& a : g.guess("высшего")) EXPECT_NE(a.tags, "ADJ:sup");
  // A word in capitals gets the lower-case rules on its lower-case spelling.
  auto capitals = g.guess("ЛАМПЫ");
  ASSERT_FALSE(capitals.empty());
  EXPECT_EQ(capitals[0].lemma, "лампа");
  // Refused: not UTF-8, a ':', no letter, a last letter past byte 100.
  char buffer[8192];
  const fsa_record* r;
  for (std::string word : {std::string("\xD0"), std::string("ла:мпы"), std::string("2024"),
                           std::string(99, 'a') + "ы"})
    EXPECT_EQ(fsa_guess(g.get(), word.c_str(), 10, buffer, sizeof buffer, &r, nullptr), 0) << word;
  // A word of 100 bytes is guessed.
  EXPECT_FALSE(g.guess((std::string(98, 'a') + "ы").c_str()).empty());
}

// --ending counts letters: with endings of at most 2, no key holds more
// than the class and two letters, whatever their bytes.
TEST(Utf8Guesser, TheLongestEndingCountsLetters) {
  const std::string bytes =
      vorla_build::build_guesser_in_memory(words, options(vorla_build::letter_encoding::utf8, 2));
  guesser g(guesser::file_bytes{bytes});
  fsa_entries* it = fsa_entries_open(g.get(), 0);
  const char* entry;
  size_t length;
  size_t longest_key = 0;
  while (fsa_entries_next(it, &entry, &length, nullptr) == fsa_entries_entry) {
    const std::string key(entry, std::string(entry, length).find(':'));
    size_t letters = 0;
    for (unsigned char c : key) letters += (c & 0xC0) != 0x80;
    longest_key = std::max(longest_key, letters);
  }
  fsa_entries_close(it);
  EXPECT_EQ(longest_key, 3u);  // the class and two letters
  auto got = g.guess("лампы");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].lemma, "лампа");
}

// The automatic choice: a list of Latin-2 letters gives the Latin-2 guesser
// byte for byte, another gives a UTF-8 one; forcing Latin-2 on it keeps the
// message of a letter outside Latin-2.
TEST(Utf8Guesser, TheEncodingIsChosenAsForDictionaries) {
  using vorla_build::letter_encoding;
  EXPECT_EQ(vorla_build::build_guesser_in_memory(nouns, options(letter_encoding::automatic)),
            vorla_build::build_guesser_in_memory(nouns, options(letter_encoding::latin2)));
  EXPECT_EQ(vorla_build::build_guesser_in_memory(words, options(letter_encoding::automatic)),
            vorla_build::build_guesser_in_memory(words, options(letter_encoding::utf8)));
  try {
    vorla_build::build_guesser_in_memory(words, options(letter_encoding::latin2));
    ADD_FAILURE() << "a Cyrillic list built as Latin-2";
  } catch (const vorla_build::build_error& e) {
    EXPECT_EQ(e.line(), 1u);
    EXPECT_NE(std::string(e.what()).find("the form \"кошка\""), std::string::npos) << e.what();
  }
}

}  // namespace utf8
