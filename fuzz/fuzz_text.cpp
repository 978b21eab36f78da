// Fuzz target: the input is running text, arbitrary bytes (invalid UTF-8,
// NULs, marks, scripts, long words all come up). It is cut by the tokenizer
// without a dictionary and with dictionaries whose forms hold spaces,
// periods, hyphens and apostrophes (hand-laid samples of every type and,
// when the compiler is built, a compiled one), and every cut must keep:
//   - the tokens cover the text exactly, in order, none empty, each
//     starting where the last ended; other text is never followed by other
//     text (its runs are maximal);
//   - a word without fsa_token_extended is the same token without a
//     dictionary, and no token of the plain cut is longer than the run;
//   - an extended word is a stored form: looking it up (flags 0) finds it;
//     it is searchable and at most 100 bytes plus one two-byte letter;
//   - a searchable word is well-formed UTF-8 of ASCII and the 80 letters,
//     with combining marks of U+0300..U+036F after its first character (a
//     lookup composes them into the letter before).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "sample_dicts.h"
#include "vorla.h"
#ifdef VORLA_FUZZ_WITH_COMPILER
#include "vorla_compiler.h"
#endif

namespace {

struct loaded {
  fsa* dict;
  std::string name;
  std::vector<char> buffer;
};

std::vector<loaded>& dictionaries() {
  static std::vector<loaded>* all = new std::vector<loaded>;
  return *all;
}

void add(const std::string& bytes, const std::string& name) {
  fsa* dict;
  {
    fz::temp_file file(bytes);
    dict = fsa_new(file.path());
  }
  if (fsa_state(dict) != 0) {
    std::fprintf(stderr, "fuzz_text: the dictionary %s does not load\n", name.c_str());
    std::abort();
  }
  dictionaries().push_back(loaded{dict, name, std::vector<char>(fsa_buffer_size(dict))});
}

std::vector<fsa_token> cut(const fsa* dict, const std::string& text) {
  std::vector<fsa_token> out;
  fsa_token t;
  size_t at = 0;
  while (fsa_next_token(dict, text.data(), text.size(), at, &t) != fsa_token_end) {
    FZ_CHECK(t.start == at && t.end > t.start && t.end <= text.size(),
             "a token that does not follow the last, text=" + fz::hex(text));
    FZ_CHECK(t.kind == fsa_token_word || t.kind == fsa_token_other, "an unknown kind");
    FZ_CHECK(out.empty() || t.kind == fsa_token_word || out.back().kind == fsa_token_word,
             "two runs of other text in a row, text=" + fz::hex(text));
    out.push_back(t);
    at = t.end;
  }
  FZ_CHECK(at == text.size(), "the tokens stop short of the end, text=" + fz::hex(text));
  return out;
}

// ASCII but NUL, and the two-byte forms of the 80 letters; with marks, the
// combining marks U+0300..U+036F too, after the first character.
bool searchable_bytes(const std::string& word, bool marks = false) {
  for (size_t i = 0; i < word.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(word[i]);
    if (b == 0) return false;
    if (b < 0x80) continue;
    if (i + 1 == word.size()) return false;
    const unsigned char second = static_cast<unsigned char>(word[++i]);
    const bool is_mark = (b == 0xCC || (b == 0xCD && second <= 0xAF)) && i > 1;
    if ((b < 0xC3 || b > 0xC5) && !(marks && is_mark)) return false;
    if (second < 0x80 || second > 0xBF) return false;
  }
  return true;
}

#ifdef VORLA_FUZZ_WITH_COMPILER
const char* const compiler_words =
    "D\xC4\x85" "browie G\xC3\xB3rniczej\tD\xC4\x85" "browa\tloc\n"
    "D\xC4\x85" "browie\tD\xC4\x85" "browa\tloc\n"
    "m.in.\tm.in.\tabbr\n"
    "m\tm\tabbr\n"
    "AIM'em\tAIM\tinst\n"
    "Polsko-Czechy\tP\tx\n"
    "a b c\tabc\tx\n"
    "a b\tab\tx\n"
    "a\ta\tx\n"
    "b\tb\tx\n";
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (unsigned type : fz::all_types)
    add(fz::sample_dictionary(type), "sample type " + std::to_string(type));
#ifdef VORLA_FUZZ_WITH_COMPILER
  vorla_build::options opt;
  add(vorla_build::build_in_memory(compiler_words, "", "", opt), "compiled");
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<fsa_token> plain = cut(nullptr, text);
  for (const fsa_token& t : plain) {
    FZ_CHECK(!(t.flags & fsa_token_extended), "an extended word without a dictionary");
    const std::string word = text.substr(t.start, t.end - t.start);
    if (t.kind == fsa_token_word && !(t.flags & fsa_token_unsearchable))
      FZ_CHECK(searchable_bytes(word, true), "a searchable word the library cannot read: " + fz::hex(word));
  }
  for (loaded& d : dictionaries()) {
    size_t next_plain = 0;  // the first plain token that may start here
    for (const fsa_token& t : cut(d.dict, text)) {
      while (next_plain < plain.size() && plain[next_plain].start < t.start) ++next_plain;
      const std::string word = text.substr(t.start, t.end - t.start);
      if (t.flags & fsa_token_extended) {
        FZ_CHECK(t.kind == fsa_token_word && !(t.flags & fsa_token_unsearchable) &&
                     word.size() <= 101 && searchable_bytes(word),
                 "an extended word that cannot be a query: " + fz::hex(word) + " " + d.name);
        FZ_CHECK(fsa_find(d.dict, word.c_str(), d.buffer.data(), 0) > 0,
                 "an extended word that is not stored: " + fz::hex(word) + " " + d.name);
        continue;
      }
      // Unextended tokens are the plain ones, where the plain cut starts one.
      if (next_plain < plain.size() && plain[next_plain].start == t.start)
        FZ_CHECK(plain[next_plain].end == t.end || t.kind == fsa_token_other,
                 "a word cut otherwise than without a dictionary: " + fz::hex(word) + " " + d.name);
    }
  }
  return 0;
}
