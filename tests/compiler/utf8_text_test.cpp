// utf8_text_test.cpp: the running-text tokenizer with a dictionary of UTF-8
// letters (built by the compiler): no character is foreign to it, a word is
// too long once its last character ends past byte 100, and the longest
// stored form is found across spaces in any script, as written or with its
// first letter lower-cased.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorla_compiler.h"
#include "vorla_testing.h"

namespace vb = vorla_build;

namespace {

struct token_case {
  const char* what;
  std::string text;
  // The tokens as "text:flags", flags of words only ("-" for other text).
  std::vector<std::string> tokens;
};

std::vector<std::string> tokens_of(const fsa* d, const std::string& text) {
  std::vector<std::string> out;
  fsa_token t;
  for (size_t at = 0; fsa_next_token(d, text.data(), text.size(), at, &t) != fsa_token_end; at = t.end)
    out.push_back(text.substr(t.start, t.end - t.start) + ":" +
                  (t.kind == fsa_token_word ? std::to_string(t.flags) : "-"));
  return out;
}

TEST(Utf8Text, TokensWithADictionaryOfUtf8Letters) {
  vb::options o;
  o.encoding = vb::letter_encoding::utf8;
  vt::loaded d(vb::build_in_memory("нижнем новгороде\tнижний новгород\tпр\n"
                                   "Нижнем\tнижний\tприл\n"
                                   "São Paulo\tSão Paulo\tnp\n",
                                   "", "", o));
  ASSERT_EQ(d->state, 0) << d.load_err;
  const std::string long50(100, 'a');  // 100 bytes: a query
  std::string cyrillic50;
  for (int i = 0; i < 50; ++i) cyrillic50 += "ж";  // 100 bytes
  const token_case cases[] = {
      {"letters of any script are not foreign", "niño λόγος",
       {"niño:0", " :-", "λόγος:0"}},
      {"a stored form across a space", "в нижнем новгороде.",
       {"в:0", " :-", "нижнем новгороде:8", ".:-"}},
      {"and with its first letter lower-cased", "Нижнем новгороде",
       {"Нижнем новгороде:8"}},
      {"a letter outside Latin-2 in the form", "São Paulo!", {"São Paulo:8", "!:-"}},
      {"100 bytes are a query", cyrillic50 + " " + long50,
       {cyrillic50 + ":0", " :-", long50 + ":0"}},
      {"a last letter ending past byte 100 is not", long50.substr(1) + "ж",
       {long50.substr(1) + "ж:4"}},
  };
  for (const token_case& c : cases) EXPECT_EQ(tokens_of(d.get(), c.text), c.tokens) << c.what;
  // Without a dictionary such letters stay foreign to the Latin-2 letters.
  EXPECT_EQ(tokens_of(nullptr, "niño"), std::vector<std::string>{"niño:2"});
}

}  // namespace
