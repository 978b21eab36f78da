// Fuzz target: the input is a query. Its first byte is the flag byte, the
// rest (up to a NUL) the query: arbitrary bytes, so invalid UTF-8, lone lead
// bytes, long words, ':' inside and digits all come up.
//
// At start-up it loads valid dictionaries of every type: the hand-laid
// samples (sample_dicts.h) in two layouts, one of them with a result area
// small enough to overflow, and, when the compiler is built, a
// compiler-made one per type with prefix and stem branches. Every input is
// looked up in all of them; fuzz_check.h says what each lookup must keep,
// and each answer is compared with the plain search's (the folding index
// turned off).
// A compiler-made dictionary must also answer exactly as the same image
// behind a larger result area (see add_compiled).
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
  fz::probe* probe;
  std::string name;
  // Compiler-made only: the same image behind a far larger result area.
  fz::probe* wide;
  // The same file with its folding index turned off.
  fz::plain_twin* plain;
};

// Held for the life of the process (never destroyed, so still reachable for
// the leak check at exit).
std::vector<loaded>& dictionaries() {
  static std::vector<loaded>* all = new std::vector<loaded>;
  return *all;
}

fsa* load(const char* path, const std::string& name) {
  fsa* dict = fsa_new(path);
  if (fsa_state(dict) != 0 || fsa_verify(dict) != fsa_sound) {
    std::fprintf(stderr, "fuzz_query: the dictionary %s does not load sound\n", name.c_str());
    std::abort();
  }
  return dict;
}

void add(const std::string& bytes, const std::string& name) {
  fz::temp_file file(bytes);  // the objects keep the image; the file can go
  fsa* dict = load(file.path(), name);
  dictionaries().push_back(loaded{dict, new fz::probe(dict, name), name, nullptr,
                                  new fz::plain_twin(dict, file.path(), name)});
}

#ifdef VORLA_FUZZ_WITH_COMPILER
// A compiler-made dictionary and a copy whose header asks for 64 KiB more
// result area: the compiler sizes the area for the largest list any lookup
// with flags 0..4 of a query without ':' can make, so both must answer alike.
void add_compiled(const std::string& bytes, const std::string& name) {
  add(bytes, name);
  std::string roomy = bytes;
  uint32_t area = 0;
  for (int i = 3; i >= 0; --i) area = (area << 8) | uint8_t(roomy[16 + size_t(i)]);
  area += 65536;
  for (int i = 0; i < 4; ++i) roomy[16 + size_t(i)] = char(area >> (8 * i));
  fz::temp_file file(roomy);
  fsa* wide = load(file.path(), name + " (wide area)");
  dictionaries().back().wide = new fz::probe(wide, name + " (wide area)");
}
#endif

#ifdef VORLA_FUZZ_WITH_COMPILER
// A word list in UTF-8: form, lemma, tags (the label for types 3 and 131).
const char* const compiler_words =
    "ko\xC4\x8Dky\tko\xC4\x8Dka\tsubst:pl\n"
    "ko\xC4\x8Dka\tko\xC4\x8Dka\tsubst:sg\n"
    "Ko\xC4\x8Dka\tKo\xC4\x8Dka\tpropn\n"
    "KO\xC4\x8CKA\tko\xC4\x8Dka\tabbr\n"
    "\xC4\x8D" "aj\t\xC4\x8D" "aj\tp\xC3\xA1" "d\n"
    "walks\twalk\tverb\n"
    "unwalks\twalk\tverb\n"
    "rewalks\tunwalk\tverb\n"
    "go\twent\tverb\n"
    "12a\t12a\tnum\n"
    "a\ta\tx\n"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\tx\tx\n";
// The same for dictionaries of UTF-8 letters: capitals and small letters of
// several scripts, one beyond the BMP, a mark script, a small letter longer
// than its capital (U+2C65 of U+023A), and a node below "k" wide enough for
// the folding index to hold (ASCII letters and lead bytes that fold alike).
const char* const utf8_words =
    "ka\tka\tx\nkA\tkA\tx\nkb\tkb\tx\nkc\tkc\tx\nke\tke\tx\nkf\tkf\tx\nkn\tkn\tx\nko\tko\tx\n"
    "k\xC3\xA1\tk\xC3\xA1\tx\nk\xC4\x8D\tk\xC4\x8D\tx\nk\xC4\x8C\tk\xC4\x8C\tx\nk\xC4\x9B\tk\xC4\x9B\tx\n"
    "k\xCE\xB1\tk\xCE\xB1\tx\nk\xD1\x91\tk\xD1\x91\tx\nk\xD0\xB5\tk\xD0\xB5\tx\n"
    "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD1\x8B\t\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\tsg\n"
    "\xD0\xB1\xD0\xB5\xD0\xB3\xD1\x83\t\xD0\xB1\xD0\xB5\xD0\xB6\xD0\xB0\xD1\x82\xD1\x8C\tpres\n"
    "\xF0\x90\x90\xA8\xF0\x90\x90\xAF\t\xF0\x90\x90\xA8\tx\n"
    "\xE0\xA4\x95\xE0\xA4\xBF\t\xE0\xA4\x95\tx\n"
    "\xE2\xB1\xA5" "b\t\xE2\xB1\xA5\tlen\n"
    "ni\xC3\xB1os\tni\xC3\xB1o\tpl\n"
    "NI\xC3\x91OS\tni\xC3\xB1o\tabbr\n";
const char* const utf8_prefixes = "\xD0\xBF\xD0\xBE\n";
const char* const compiler_prefixes = "nej\nne\n";
const char* const compiler_stems = "lep\xC5\xA1\xC3\xAD\tdobr\xC3\xBD\tadj\nlep\xC5\xA1\xC3\xAD\tlep\xC5\xA1\xC3\xAD\tadj\n";
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (unsigned type : fz::all_types) {
    add(fz::sample_dictionary(type), "sample type " + std::to_string(type));
    add(fz::sample_dictionary(type, 2, true, 40), "sample type " + std::to_string(type) + " width 2, area 40");
#ifdef VORLA_FUZZ_WITH_COMPILER
    vorla_build::options opt;
    opt.type = int(type);
    std::string words = compiler_words;
    if (type == 3 || type == 131)  // a label cannot hold ':'
      for (char& c : words)
        if (c == ':') c = '.';
    add_compiled(vorla_build::build_in_memory(words, compiler_prefixes, compiler_stems, opt),
                 "compiled type " + std::to_string(type));
#endif
  }
#ifdef VORLA_FUZZ_WITH_COMPILER
  for (int type : {2, 131, 135}) {
    vorla_build::options opt;
    opt.type = type;
    opt.encoding = vorla_build::letter_encoding::utf8;
    add_compiled(vorla_build::build_in_memory(utf8_words, utf8_prefixes, utf8_words, opt),
                 "compiled UTF-8 type " + std::to_string(type));
  }
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned char flags = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string query = bytes.c_str();  // up to its first NUL
  // The compiler's result area covers every lookup of flags 0..4 of a query
  // without ':'; the numbers-only shortcut of type 1 is no lookup (it copies
  // the digits whatever their number, when they fit in the buffer).
  const bool bounded = flags <= 4 && query.find(':') == std::string::npos && !fz::all_digits(query.c_str());
  for (loaded& d : dictionaries()) {
    const std::vector<std::string> list = d.probe->lookup(query.c_str(), flags);
    d.plain->check(query.c_str(), flags);
    if ((flags == 0 || flags == 4) && fz::no_capitals(query.c_str()))
      FZ_CHECK(d.probe->lookup(query.c_str(), flags ^ 4, false) == list,
               "flags 0 and 4 differ, query=" + fz::hex(query) + " " + d.name);
    if (d.wide && bounded)
      FZ_CHECK(d.wide->lookup(query.c_str(), flags, false) == list,
               "the result area is too small, query=" + fz::hex(query) + " flags=" + std::to_string(flags) + " " +
                   d.name);
  }
  return 0;
}
