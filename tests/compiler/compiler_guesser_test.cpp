// Guessers: built by the compiler from small lists whose right guesses are
// known, read back through fsa_guess.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vorla.h"
#include "vorla_compiler.h"

namespace {

struct guess_answer {
  std::string lemma, tags;
  double score;
};

// A guesser built from words (form TAB lemma TAB tags lines) and loaded.
class guesser {
 public:
  explicit guesser(const std::string& words, int longest_ending = 7) {
    vorla_build::guesser_options opt;
    opt.longest_ending = longest_ending;
    const std::string bytes = vorla_build::build_guesser_in_memory(words, opt);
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
