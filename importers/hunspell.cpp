// hunspell.cpp: the affix file's rules, the dictionary's words, and the
// expansion of each word into the forms hunspell accepts.
//
// Text is decoded once per line from the dictionary's SET encoding to UTF-32,
// so that conditions, strips and flags work on characters; entries go out in
// UTF-8.
#include "hunspell.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "common/latin2.h"
#include "common/number.h"
#include "common/utf8.h"

namespace vorla_import {
namespace {

using text = std::u32string;
using flag_t = uint64_t;
using flag_set = std::vector<flag_t>;  // sorted

bool has(const flag_set& set, flag_t f) { return f && std::binary_search(set.begin(), set.end(), f); }

// ------------------------------------------------------------ UTF-8 / UTF-32
bool decode_utf8(const std::string& in, text& out) {
  out.clear();
  const unsigned char* s = reinterpret_cast<const unsigned char*>(in.data());
  for (size_t i = 0; i < in.size();) {
    uint32_t c = 0;
    const size_t length = vorla_common::decode_utf8_char(s + i, in.size() - i, c);
    if (length == 0) return false;
    out.push_back(c);
    i += length;
  }
  return true;
}

std::string utf8_of(const text& t) {
  std::string s;
  for (char32_t c : t) vorla_common::append_utf8(s, c);
  return s;
}

// One line of the dictionary's encoding to UTF-32.
class decoder {
 public:
  ~decoder() {
    if (cd_ != iconv_t(-1)) iconv_close(cd_);
  }
  // Decision: SET names are those iconv knows, with hunspell's spellings
  // ("ISO8859-2", "microsoft-cp1251") mapped to iconv's; no SET means
  // ISO8859-1, as in hunspell.
  void set(const std::string& name, const std::string& file, uint64_t line) {
    std::string upper;
    for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
    utf8_ = upper == "UTF-8" || upper == "UTF8";
    if (utf8_) return;
    std::string iconv_name = name;
    if (upper.rfind("ISO8859-", 0) == 0) iconv_name = "ISO-8859-" + name.substr(8);
    if (upper == "MICROSOFT-CP1251") iconv_name = "CP1251";
    if (upper == "TIS620-2533") iconv_name = "TIS-620";
    if (cd_ != iconv_t(-1)) iconv_close(cd_);
    cd_ = iconv_open("UTF-8", iconv_name.c_str());
    if (cd_ == iconv_t(-1)) throw import_error(file, line, "unknown encoding \"" + name + "\": iconv cannot read it");
  }
  // False when the bytes are not valid in the encoding.
  bool decode(const std::string& bytes, text& out) {
    if (utf8_) return decode_utf8(bytes, out);
    std::string utf8(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    char* o = &utf8[0];
    size_t out_left = utf8.size();
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &in, &in_left, &o, &out_left) == size_t(-1)) return false;
    utf8.resize(utf8.size() - out_left);
    return decode_utf8(utf8, out);
  }

 private:
  bool utf8_ = false;
  iconv_t cd_ = iconv_t(-1);
};

// Splits raw bytes on spaces and TABs (ASCII in every encoding hunspell
// takes), dropping a comment: the fields from the first one starting with
// '#'. Decision: a '#' field begins a comment to the end of the line (Czech
// rule lines carry such remarks after the condition).
std::vector<std::string> raw_fields(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i == start) continue;
    if (line[start] == '#') break;
    out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Each byte as one character: the flags of FLAG char and long are bytes,
// whatever the SET encoding (hu_HU writes Latin-2 flags in a UTF-8 file).
text bytes_as_text(const std::string& raw) {
  text t;
  for (char c : raw) t.push_back(static_cast<unsigned char>(c));
  return t;
}

// ----------------------------------------------------------------- affixes
struct cond_elem {
  bool any = false;      // '.'
  bool negated = false;  // [^...]
  text chars;            // one letter, or the letters of [...]
  bool matches(char32_t c) const {
    if (any) return true;
    bool in = chars.find(c) != text::npos;
    return negated ? !in : in;
  }
};

struct affix_rule {
  bool prefix = false;
  bool cross = false;
  flag_t flag = 0;
  std::string name;  // flag as written + place in its block: "P15"
  text strip, add;
  std::vector<cond_elem> cond;
  flag_set cont;
  std::string fields;  // morphological fields, UTF-8, "" when none
  bool needaffix = false, circumfix = false, only_in_compound = false;
};

enum class flag_mode { single, long_pairs, numbers, utf8 };

struct affix_data {
  flag_mode mode = flag_mode::single;
  std::vector<flag_set> af;        // AF aliases, from index 1 (0 unused)
  std::vector<std::string> am;     // AM aliases, from index 1
  std::vector<affix_rule> rules;   // stable storage; the maps index it
  std::unordered_map<flag_t, std::vector<size_t>> prefixes, suffixes;
  flag_t needaffix = 0, forbidden = 0, only_in_compound = 0, circumfix = 0;
  bool fullstrip = false;
  std::string encoding = "ISO8859-1";
  std::vector<std::string> left_out;
};

bool all_digits(const text& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char32_t c) { return c >= '0' && c <= '9'; });
}

class parser_context {
 public:
  parser_context(const std::string& file) : file_(file) {}
  [[noreturn]] void fail(const std::string& message) const { throw import_error(file_, line_, message); }
  void at(uint64_t line) { line_ = line; }

 private:
  std::string file_;
  uint64_t line_ = 0;
};

// The number a field of digits (all_digits) spells. Decision: one too large
// for a count is refused with the line, rather than wrapped or left to the
// standard library's exception.
size_t number_of(const std::string& digits, const parser_context& ctx) {
  unsigned long long n = 0;
  if (!vorla_common::parse_decimal(digits, SIZE_MAX, n)) ctx.fail("the number \"" + digits + "\" is too large");
  return size_t(n);
}
size_t number_of(const text& digits, const parser_context& ctx) { return number_of(utf8_of(digits), ctx); }

// Parses a flag field ("AB", "AaBb", "1,2", or an AF alias number).
flag_set parse_flags(const affix_data& a, const text& field, const parser_context& ctx, bool allow_alias) {
  flag_set out;
  if (allow_alias && !a.af.empty() && all_digits(field)) {
    size_t n = number_of(field, ctx);
    if (n == 0 || n >= a.af.size())
      ctx.fail("flag alias " + std::to_string(n) + " is not defined (AF has " +
               std::to_string(a.af.size() - 1) + ")");
    return a.af[n];
  }
  switch (a.mode) {
    case flag_mode::single:
    case flag_mode::utf8:
      for (char32_t c : field) out.push_back(c);
      break;
    case flag_mode::long_pairs:
      if (field.size() % 2) ctx.fail("FLAG long wants two characters a flag: \"" + utf8_of(field) + "\"");
      for (size_t i = 0; i < field.size(); i += 2) out.push_back((flag_t(field[i]) << 21) | field[i + 1]);
      break;
    case flag_mode::numbers: {
      flag_t n = 0;
      bool digits = false;
      for (size_t i = 0; i <= field.size(); ++i) {
        if (i == field.size() || field[i] == ',') {
          if (!digits) ctx.fail("FLAG num wants numbers separated by ',': \"" + utf8_of(field) + "\"");
          out.push_back(n);
          n = 0;
          digits = false;
        } else if (field[i] >= '0' && field[i] <= '9') {
          n = n * 10 + (field[i] - '0');
          digits = true;
          if (n > 0xFFFFFF) ctx.fail("flag number too large: \"" + utf8_of(field) + "\"");
        } else {
          ctx.fail("FLAG num wants numbers separated by ',': \"" + utf8_of(field) + "\"");
        }
      }
      break;
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The flags of a raw field: bytes for FLAG char and long, characters for
// FLAG UTF-8, digits for FLAG num.
text flag_text(const affix_data& a, const std::string& raw, const parser_context& ctx) {
  if (a.mode != flag_mode::utf8) return bytes_as_text(raw);
  text t;
  if (!decode_utf8(raw, t)) ctx.fail("the flags \"" + raw + "\" are not valid UTF-8 (FLAG UTF-8)");
  return t;
}

// Decision: where one flag is expected, the first one counts, as in
// hunspell (a two-byte letter as a FLAG char flag names its first byte).
flag_t parse_one_flag(const affix_data& a, const std::string& raw, const parser_context& ctx) {
  text field = flag_text(a, raw, ctx);
  if (a.mode == flag_mode::single && !field.empty()) field.resize(1);
  if (a.mode == flag_mode::long_pairs && field.size() > 2) field.resize(2);
  flag_set f = parse_flags(a, field, ctx, false);
  if (f.empty()) ctx.fail("expected a flag");
  return f[0];
}

std::vector<cond_elem> parse_condition(const text& cond, const parser_context& ctx) {
  std::vector<cond_elem> out;
  if (cond == U".") return out;  // matches anything, of any length
  for (size_t i = 0; i < cond.size(); ++i) {
    cond_elem e;
    if (cond[i] == '.') {
      e.any = true;
    } else if (cond[i] == '[') {
      size_t close = cond.find(']', i);
      if (close == text::npos) ctx.fail("the condition \"" + utf8_of(cond) + "\" has '[' without ']'");
      size_t from = i + 1;
      if (from < close && cond[from] == '^') e.negated = true, ++from;
      e.chars = cond.substr(from, close - from);
      if (e.chars.empty() && !e.negated) ctx.fail("the condition \"" + utf8_of(cond) + "\" has an empty []");
      i = close;
    } else if (cond[i] == ']') {
      ctx.fail("the condition \"" + utf8_of(cond) + "\" has ']' without '['");
    } else {
      e.chars = text(1, cond[i]);
    }
    out.push_back(e);
  }
  return out;
}

// Morphological fields as written, or the AM alias they name.
std::string parse_fields(const affix_data& a, const std::vector<text>& f, size_t from, const parser_context& ctx) {
  std::string out;
  if (from >= f.size()) return out;
  if (!a.am.empty() && f.size() == from + 1 && all_digits(f[from])) {
    size_t n = number_of(f[from], ctx);
    if (n == 0 || n >= a.am.size())
      ctx.fail("morphological alias " + std::to_string(n) + " is not defined (AM has " +
               std::to_string(a.am.size() - 1) + ")");
    return a.am[n];
  }
  for (size_t i = from; i < f.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += utf8_of(f[i]);
  }
  return out;
}

// Drops st: and ph: from a field list: they are the lemma and a spelling
// hint, not tags.
std::string tag_fields(const std::string& fields) {
  std::string out;
  std::istringstream in(fields);
  std::string f;
  while (in >> f) {
    if (f.rfind("st:", 0) == 0 || f.rfind("ph:", 0) == 0) continue;
    if (!out.empty()) out += ' ';
    out += f;
  }
  return out;
}

std::string st_field(const std::string& fields) {
  std::istringstream in(fields);
  std::string f;
  while (in >> f)
    if (f.rfind("st:", 0) == 0) return f.substr(3);
  return "";
}

// Reads lines of raw bytes; strips a UTF-8 byte-order mark from the first.
bool read_line(std::istream& in, std::string& line, uint64_t& number, const std::string& name) {
  if (!std::getline(in, line)) {
    if (in.bad()) throw import_error(name, 0, "cannot read the file");
    return false;
  }
  if (number == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  ++number;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

const char* const compound_directives[] = {
    "COMPOUNDFLAG",     "COMPOUNDBEGIN",     "COMPOUNDMIDDLE",   "COMPOUNDLAST",
    "COMPOUNDRULE",     "COMPOUNDMIN",       "COMPOUNDPERMITFLAG", "COMPOUNDFORBIDFLAG",
    "COMPOUNDROOT",     "COMPOUNDWORDMAX",   "CHECKCOMPOUNDDUP", "CHECKCOMPOUNDREP",
    "CHECKCOMPOUNDCASE", "CHECKCOMPOUNDTRIPLE", "CHECKCOMPOUNDPATTERN", "SIMPLIFIEDTRIPLE",
    "COMPOUNDSYLLABLE", "SYLLABLENUM",       "COMPOUNDMORESUFFIXES", "FORCEUCASE",
    "COMPLEXPREFIXES",  "IGNORE",            "ICONV",            "OCONV"};

// Decision: a rule is named by its flag as written when that is ASCII or
// Latin-2 letters, so that the names are storable tags; any other flag (a
// byte outside the encoding, a Cyrillic letter) by its number in brackets.
std::string rule_flag_name(const text& written, bool undecoded, flag_t flag) {
  bool storable = !undecoded && !written.empty();
  for (char32_t c : written)
    if (c >= 0x80 && vorla_common::latin2_letter_of(c) == 0) storable = false;
  return storable ? utf8_of(written) : "[" + std::to_string(flag) + "]";
}

// The directives the expansion reads; every other line is left undecoded.
const std::string read_directives[] = {"FLAG", "AF", "AM", "NEEDAFFIX", "PSEUDOROOT", "FORBIDDENWORD",
                                       "ONLYINCOMPOUND", "CIRCUMFIX", "FULLSTRIP", "PFX", "SFX"};

affix_data parse_affixes(std::istream& in, const std::string& name) {
  affix_data a;
  parser_context ctx(name);
  std::vector<std::pair<uint64_t, std::string>> lines;
  {
    std::string line;
    uint64_t number = 0;
    while (read_line(in, line, number, name)) lines.emplace_back(number, line);
  }
  // SET first: every other line is read in that encoding.
  decoder dec;
  uint64_t set_line = 0;
  for (const auto& [number, line] : lines) {
    std::istringstream words(line);
    std::string key, value;
    words >> key >> value;
    if (key == "SET") {
      ctx.at(number);
      if (value.empty()) ctx.fail("SET wants an encoding");
      a.encoding = value;
      set_line = number;
      break;
    }
  }
  dec.set(a.encoding, name, set_line);

  struct block {
    size_t expected = 0, seen = 0, numbered = 0;
    bool prefix = false, cross = false;
    std::string flag_name;
  };
  std::map<std::pair<bool, flag_t>, block> blocks;
  size_t af_expected = 0, am_expected = 0;
  text t;
  std::vector<std::string> found_left_out;
  for (const auto& [number, line] : lines) {
    ctx.at(number);
    // Decision: only the lines the expansion reads are decoded. Affix files
    // keep comments and names in another encoding than their own (hu_HU's
    // Latin-2 header and NAME line in a UTF-8 file), which hunspell never
    // decodes either; an undecodable comment after a rule is cut off.
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::string raw_key = line.substr(first, line.find_first_of(" \t", first) - first);
    if (std::find(std::begin(read_directives), std::end(read_directives), raw_key) == std::end(read_directives)) {
      for (const char* d : compound_directives)
        if (raw_key == d && std::find(found_left_out.begin(), found_left_out.end(), raw_key) == found_left_out.end())
          found_left_out.push_back(raw_key);
      continue;
    }
    std::vector<std::string> rf = raw_fields(line);
    if (rf.empty()) continue;
    // Text fields are decoded; a field that is not valid in the encoding
    // (flags in another one) is kept byte for byte and may only be flags.
    std::vector<text> f(rf.size());
    std::vector<char> undecoded(rf.size(), 0);
    for (size_t i = 0; i < rf.size(); ++i)
      if (!dec.decode(rf[i], f[i])) undecoded[i] = 1, f[i] = bytes_as_text(rf[i]);
    auto text_fields = [&](size_t from) {
      for (size_t i = from; i < rf.size(); ++i)
        if (undecoded[i]) ctx.fail("the line is not valid " + a.encoding);
    };
    std::string key = utf8_of(f[0]);
    if (key == "FLAG") {
      std::string v = f.size() > 1 ? utf8_of(f[1]) : "";
      if (v == "long") a.mode = flag_mode::long_pairs;
      else if (v == "num") a.mode = flag_mode::numbers;
      else if (v == "UTF-8") a.mode = flag_mode::utf8;
      else ctx.fail("FLAG wants long, num or UTF-8, not \"" + v + "\"");
    } else if (key == "AF" || key == "AM") {
      bool is_af = key == "AF";
      size_t& expected = is_af ? af_expected : am_expected;
      size_t have = is_af ? a.af.size() : a.am.size();
      if (have == 0) {
        if (f.size() < 2 || !all_digits(f[1])) ctx.fail(key + " wants the number of aliases first");
        expected = number_of(f[1], ctx);
        if (is_af) a.af.emplace_back();
        else a.am.emplace_back();
      } else {
        if (have > expected) ctx.fail("more " + key + " lines than the " + std::to_string(expected) + " announced");
        if (is_af) {
          a.af.push_back(f.size() > 1 ? parse_flags(a, flag_text(a, rf[1], ctx), ctx, false) : flag_set{});
        } else {
          text_fields(1);
          a.am.push_back(parse_fields(affix_data{}, f, 1, ctx));
        }
      }
    } else if (key == "NEEDAFFIX" || key == "PSEUDOROOT" || key == "FORBIDDENWORD" ||
               key == "ONLYINCOMPOUND" || key == "CIRCUMFIX") {
      if (f.size() < 2) ctx.fail(key + " wants a flag");
      flag_t fl = parse_one_flag(a, rf[1], ctx);
      if (key == "NEEDAFFIX" || key == "PSEUDOROOT") a.needaffix = fl;
      if (key == "FORBIDDENWORD") a.forbidden = fl;
      if (key == "ONLYINCOMPOUND") a.only_in_compound = fl;
      if (key == "CIRCUMFIX") a.circumfix = fl;
    } else if (key == "FULLSTRIP") {
      a.fullstrip = true;
    } else if (key == "PFX" || key == "SFX") {
      bool prefix = key == "PFX";
      if (f.size() < 4) ctx.fail(key + " line wants at least 4 fields, found " + std::to_string(f.size()));
      flag_t fl = parse_one_flag(a, rf[1], ctx);
      block& b = blocks[{prefix, fl}];
      bool header_shaped = (f[2] == U"Y" || f[2] == U"N") && all_digits(f[3]) && f.size() == 4;
      if (b.flag_name.empty() || (b.seen == b.expected && header_shaped)) {
        // The header: PFX flag Y|N count. Decision: a second header for the
        // same flag adds its rules to the block, numbered on.
        // A rule is named by its own header's flag as written: two FLAG
        // char flags that share their first byte (Czech 'é' and 'í' in
        // UTF-8) are one flag to hunspell, but keep their names.
        if (!header_shaped) ctx.fail(key + " header wants: " + key + " flag Y|N count");
        b.cross = f[2] == U"Y";
        b.expected += number_of(f[3], ctx);
        std::string written = rule_flag_name(f[1], undecoded[1], fl);
        if (written != b.flag_name) b.numbered = 0;
        b.flag_name = written;
        b.prefix = prefix;
        continue;
      }
      if (b.seen == b.expected)
        ctx.fail("more " + key + " " + b.flag_name + " rules than the " + std::to_string(b.expected) +
                 " its header announces");
      if (undecoded[2]) ctx.fail("the line is not valid " + a.encoding);
      text_fields(4);
      if (f.size() < 4) ctx.fail(key + " rule wants: " + key + " flag strip add condition");
      affix_rule r;
      r.prefix = prefix;
      r.cross = b.cross;
      r.flag = fl;
      ++b.seen;
      r.name = b.flag_name + std::to_string(++b.numbered);
      if (f[2] != U"0") r.strip = f[2];
      // add[/continuation flags]: the flags are read from the raw bytes.
      size_t slash = rf[3].find('/');
      text add;
      if (!dec.decode(rf[3].substr(0, slash), add)) ctx.fail("the line is not valid " + a.encoding);
      if (slash != std::string::npos) r.cont = parse_flags(a, flag_text(a, rf[3].substr(slash + 1), ctx), ctx, true);
      if (add != U"0") r.add = add;
      // Decision: a rule without a condition applies everywhere, as '.'.
      r.cond = parse_condition(f.size() > 4 ? f[4] : text(U"."), ctx);
      r.fields = parse_fields(a, f, 5, ctx);
      a.rules.push_back(std::move(r));
    }
  }
  for (const auto& [key, b] : blocks)
    if (b.seen != b.expected)
      throw import_error(name, 0, std::string(b.prefix ? "PFX " : "SFX ") + b.flag_name + " announces " +
                                      std::to_string(b.expected) + " rules but has " + std::to_string(b.seen));
  if (!a.af.empty() && a.af.size() - 1 != af_expected)
    throw import_error(name, 0, "AF announces " + std::to_string(af_expected) + " aliases but has " +
                                    std::to_string(a.af.size() - 1));
  if (!a.am.empty() && a.am.size() - 1 != am_expected)
    throw import_error(name, 0, "AM announces " + std::to_string(am_expected) + " aliases but has " +
                                    std::to_string(a.am.size() - 1));
  for (size_t i = 0; i < a.rules.size(); ++i) {
    affix_rule& r = a.rules[i];
    r.needaffix = has(r.cont, a.needaffix);
    r.circumfix = has(r.cont, a.circumfix);
    r.only_in_compound = has(r.cont, a.only_in_compound);
    (r.prefix ? a.prefixes : a.suffixes)[r.flag].push_back(i);
  }
  a.left_out = found_left_out;
  return a;
}

// ------------------------------------------------------------- expansion
// A rule applies to a word when the word starts (prefix) or ends (suffix)
// with its strip and its condition, and something of the word is left once
// the strip is taken off (all of it may go only with FULLSTRIP).
bool applies(const affix_rule& r, const text& word, bool fullstrip) {
  if (word.size() < r.cond.size() || word.size() < r.strip.size()) return false;
  if (word.size() == r.strip.size() && !fullstrip) return false;
  if (r.prefix) {
    if (word.compare(0, r.strip.size(), r.strip) != 0) return false;
    for (size_t i = 0; i < r.cond.size(); ++i)
      if (!r.cond[i].matches(word[i])) return false;
  } else {
    if (word.compare(word.size() - r.strip.size(), r.strip.size(), r.strip) != 0) return false;
    size_t base = word.size() - r.cond.size();
    for (size_t i = 0; i < r.cond.size(); ++i)
      if (!r.cond[i].matches(word[base + i])) return false;
  }
  return true;
}

text apply_rule(const affix_rule& r, const text& word) {
  if (r.prefix) return r.add + word.substr(r.strip.size());
  return word.substr(0, word.size() - r.strip.size()) + r.add;
}

struct dictionary_word {
  text word;
  flag_set flags;
  std::string fields;  // as written (AM resolved)
};

class expander {
 public:
  expander(const affix_data& a, bool fields) : a_(a), fields_(fields) {}

  // Calls out(form, parts) for every form of w; parts are the rules applied,
  // prefix first. Forms may repeat (different rules).
  template <class Out>
  void expand(const dictionary_word& w, Out&& out) {
    const flag_set& F = w.flags;
    std::vector<const affix_rule*> parts;
    if (!has(F, a_.needaffix)) out(w.word, parts);
    // Prefixes alone.
    for_rules(a_.prefixes, F, [&](const affix_rule& p) {
      if (p.needaffix || p.circumfix || p.only_in_compound || !applies(p, w.word, a_.fullstrip)) return;
      out(apply_rule(p, w.word), parts_of(parts, {&p}));
    });
    // Suffixes, with what may follow or precede them.
    for_rules(a_.suffixes, F, [&](const affix_rule& s) {
      if (s.only_in_compound || !applies(s, w.word, a_.fullstrip)) return;
      text t = apply_rule(s, w.word);
      if (!s.needaffix && !s.circumfix) out(t, parts_of(parts, {&s}));
      // A second suffix named by the first one's continuation classes.
      for_rules(a_.suffixes, s.cont, [&](const affix_rule& s2) {
        if (s2.only_in_compound || s2.needaffix || s2.circumfix || s.circumfix ||
            !applies(s2, t, a_.fullstrip))
          return;
        text t2 = apply_rule(s2, t);
        out(t2, parts_of(parts, {&s, &s2}));
        if (!s.cross || !s2.cross) return;
        for_prefixes_of(F, s.cont, [&](const affix_rule& p) {
          if (p.only_in_compound || p.circumfix || !p.cross || !applies(p, t2, a_.fullstrip)) return;
          out(apply_rule(p, t2), parts_of(parts, {&p, &s, &s2}));
        });
      });
      // A prefix in front (cross product), enabled by the word's flags or
      // by the suffix's continuation classes.
      if (!s.cross) return;
      for_prefixes_of(F, s.cont, [&](const affix_rule& p) {
        if (!p.cross || p.only_in_compound || p.circumfix != s.circumfix || !applies(p, t, a_.fullstrip))
          return;
        out(apply_rule(p, t), parts_of(parts, {&p, &s}));
      });
    });
    // Suffixes that only a prefix's continuation classes enable.
    for_rules(a_.prefixes, F, [&](const affix_rule& p) {
      if (!p.cross || p.only_in_compound || p.cont.empty()) return;
      for (flag_t g : p.cont) {
        if (has(F, g)) continue;  // done above
        auto it = a_.suffixes.find(g);
        if (it == a_.suffixes.end()) continue;
        for (size_t i : it->second) {
          const affix_rule& s = a_.rules[i];
          if (!s.cross || s.only_in_compound || s.circumfix != p.circumfix || !applies(s, w.word, a_.fullstrip))
            continue;
          text t = apply_rule(s, w.word);
          if (applies(p, t, a_.fullstrip)) out(apply_rule(p, t), parts_of(parts, {&p, &s}));
        }
      }
    });
  }

  // The tags of a form made by parts from w.
  std::string tags_of(const dictionary_word& w, const std::vector<const affix_rule*>& parts) const {
    std::string tags;
    if (fields_) {
      // Decision: a field given twice (po:adjective by the word and by the
      // suffix) is written once, and the values of one key are joined by
      // ',' in the order they come ("is:comparative,plural"): the entries
      // stay short enough for a lookup's 100-letter path.
      std::vector<std::pair<std::string, std::string>> keyed;
      auto take = [&](const std::string& fields) {
        std::istringstream in(tag_fields(fields));
        std::string f;
        while (in >> f) {
          size_t colon = f.find(':');
          std::string key = f.substr(0, colon == std::string::npos ? 0 : colon + 1);
          std::string value = f.substr(key.size());
          auto it = std::find_if(keyed.begin(), keyed.end(), [&](const auto& k) { return k.first == key; });
          if (it == keyed.end()) {
            keyed.emplace_back(key, value);
            continue;
          }
          std::string listed = "," + it->second + ",";
          if (listed.find("," + value + ",") == std::string::npos) it->second += "," + value;
        }
      };
      take(w.fields);
      for (const affix_rule* r : parts) take(r->fields);
      for (const auto& [key, value] : keyed) {
        if (!tags.empty()) tags += ' ';
        tags += key + value;
      }
      return tags;
    }
    if (parts.empty()) return "-";
    for (const affix_rule* r : parts) {
      if (!tags.empty()) tags += '+';
      tags += r->name;
    }
    return tags;
  }

 private:
  template <class Fn>
  void for_rules(const std::unordered_map<flag_t, std::vector<size_t>>& table, const flag_set& flags, Fn&& fn) {
    for (flag_t f : flags) {
      auto it = table.find(f);
      if (it == table.end()) continue;
      for (size_t i : it->second) fn(a_.rules[i]);
    }
  }
  // Prefixes named by the word's flags, then those named only by cont.
  template <class Fn>
  void for_prefixes_of(const flag_set& flags, const flag_set& cont, Fn&& fn) {
    for_rules(a_.prefixes, flags, fn);
    for (flag_t g : cont) {
      if (has(flags, g)) continue;
      auto it = a_.prefixes.find(g);
      if (it == a_.prefixes.end()) continue;
      for (size_t i : it->second) fn(a_.rules[i]);
    }
  }
  static const std::vector<const affix_rule*>& parts_of(std::vector<const affix_rule*>& scratch,
                                                        std::initializer_list<const affix_rule*> list) {
    scratch.assign(list);
    return scratch;
  }

  const affix_data& a_;
  bool fields_;
};

// Splits a dictionary line into word, flags and fields the way hunspell
// does: the fields start at the first TAB, or at the blank in front of the
// first "xx:" field; the flags follow the first '/' not escaped as "\/".
// The split is made on the raw bytes (its marks are ASCII in every
// encoding); the word and the fields are decoded, the flags are not.
bool parse_dic_line(const affix_data& a, decoder& dec, const std::string& line, dictionary_word& w,
                    const parser_context& ctx) {
  size_t end = std::string::npos;
  for (size_t i = 3; i < line.size(); ++i)
    if (line[i] == ':' && (line[i - 3] == ' ' || line[i - 3] == '\t')) {
      size_t k = i - 3;
      while (k > 0 && (line[k - 1] == ' ' || line[k - 1] == '\t')) --k;
      if (k > 0) end = k;
      break;
    }
  size_t tab = line.find('\t');
  if (tab != std::string::npos && tab < end) end = tab;
  std::string head = line.substr(0, end);
  while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
  size_t slash = std::string::npos;
  for (size_t i = 1; i < head.size(); ++i)
    if (head[i] == '/' && head[i - 1] != '\\') {
      slash = i;
      break;
    }
  w.flags.clear();
  if (slash != std::string::npos) {
    w.flags = parse_flags(a, flag_text(a, head.substr(slash + 1), ctx), ctx, true);
    head.resize(slash);
  }
  std::string word;
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\\' && i + 1 < head.size() && head[i + 1] == '/') continue;
    word += head[i];
  }
  if (!dec.decode(word, w.word)) ctx.fail("the line is not valid " + a.encoding);
  std::vector<text> rest;
  if (end != std::string::npos)
    for (const std::string& field : raw_fields(line.substr(end))) {
      rest.emplace_back();
      if (!dec.decode(field, rest.back())) ctx.fail("the line is not valid " + a.encoding);
    }
  w.fields = parse_fields(a, rest, 0, ctx);
  return !w.word.empty();
}

}  // namespace

hunspell_summary import_hunspell(std::istream& aff, const std::string& aff_name, std::istream& dic,
                                 const std::string& dic_name, hunspell_tags tags, const entry_sink& sink,
                                 const progress_fn& progress, uint64_t max_entries) {
  affix_data a = parse_affixes(aff, aff_name);
  hunspell_summary sum;
  sum.encoding = a.encoding;
  sum.left_out = a.left_out;
  decoder dec;
  dec.set(a.encoding, aff_name, 0);
  parser_context ctx(dic_name);

  // Pass 1: the expected count, whether the words carry fields, and the
  // forms of the forbidden words. Decision: a form that a FORBIDDENWORD
  // word gives is dropped whichever word gives it (hunspell forbids the
  // form, "affixed forms are also forbidden"); the word and its affixed
  // forms are not entries themselves.
  std::string line;
  text t;
  dictionary_word w;
  uint64_t number = 0, total = 0;
  bool words_have_fields = false;
  std::unordered_set<std::string> forbidden_forms;
  std::vector<dictionary_word> forbidden_words;
  auto next_word = [&](bool& is_word) {
    if (!read_line(dic, line, number, dic_name)) return false;
    ctx.at(number);
    is_word = false;
    if (number == 1) {
      // The first line gives the number of words.
      size_t b = line.find_first_not_of(" \t");
      if (b != std::string::npos && std::isdigit(static_cast<unsigned char>(line[b]))) {
        total = number_of(line.substr(b, line.find_first_not_of("0123456789", b) - b), ctx);
        sum.has_count = true;
        sum.declared_words = total;
        return true;
      }
    }
    if (line.find_first_not_of(" \t") == std::string::npos) return true;
    is_word = parse_dic_line(a, dec, line, w, ctx);
    return true;
  };
  bool is_word;
  while (next_word(is_word)) {
    if (!is_word) continue;
    if (!tag_fields(w.fields).empty()) words_have_fields = true;
    if (has(w.flags, a.forbidden)) forbidden_words.push_back(w);
  }
  // Decision: automatic tags are the fields only when the words carry them;
  // fields on a few affixes alone (negation, superlative) would leave most
  // forms with no tags, so the rule names are kept then.
  sum.tags_are_fields = tags == hunspell_tags::fields || (tags == hunspell_tags::automatic && words_have_fields);
  expander ex(a, sum.tags_are_fields);
  for (dictionary_word& f : forbidden_words) {
    ex.expand(f, [&](const text& form, const std::vector<const affix_rule*>&) {
      forbidden_forms.insert(utf8_of(form));
    });
  }

  // Pass 2: every other word.
  dic.clear();
  dic.seekg(0);
  if (!dic) throw import_error(dic_name, 0, "cannot read the file a second time");
  number = 0;
  word_entry e;
  uint64_t forms = 0;  // made, kept or dropped
  while (next_word(is_word)) {
    if (!is_word) continue;
    ++sum.words;
    if (progress && (sum.words & 0x3FFF) == 0) progress(sum.words, total);
    if (has(w.flags, a.forbidden)) {
      ++sum.forbidden_words;
      continue;
    }
    if (has(w.flags, a.only_in_compound)) {
      ++sum.compound_only;
      continue;
    }
    std::string st = st_field(w.fields);
    e.lemma = st.empty() ? utf8_of(w.word) : st;
    ex.expand(w, [&](const text& form, const std::vector<const affix_rule*>& parts) {
      if (form.empty()) return;
      if (max_entries && forms == max_entries) throw entry_bound_reached(dic_name, max_entries, "forms");
      ++forms;
      e.form = utf8_of(form);
      if (!forbidden_forms.empty() && forbidden_forms.count(e.form)) {
        ++sum.forbidden_dropped;
        return;
      }
      e.tags = ex.tags_of(w, parts);
      ++sum.entries;
      sink(e);
    });
  }
  if (progress) progress(sum.words, total);
  return sum;
}

hunspell_summary import_hunspell(const std::string& aff_path, const std::string& dic_path, hunspell_tags tags,
                                 const entry_sink& sink, const progress_fn& progress, uint64_t max_entries) {
  std::ifstream aff(aff_path, std::ios::binary);
  if (!aff) throw import_error(aff_path, 0, std::string("cannot open: ") + std::strerror(errno));
  std::ifstream dic(dic_path, std::ios::binary);
  if (!dic) throw import_error(dic_path, 0, std::string("cannot open: ") + std::strerror(errno));
  return import_hunspell(aff, aff_path, dic, dic_path, tags, sink, progress, max_entries);
}

}  // namespace vorla_import
