// wordlist.cpp: one line in, one stored entry out, or a build_error naming
// the file and the line.
#include "wordlist.h"

#include <algorithm>
#include <vector>

#include "encode.h"
#include "generator.h"
#include "latin2.h"
#include "unicode.h"

namespace vorla_build {

build_error::build_error(std::string file, uint64_t line, const std::string& message)
    : std::runtime_error(file.empty() ? message
                         : line == 0  ? file + ": " + message
                                      : file + ":" + std::to_string(line) + ": " + message),
      file_(std::move(file)),
      line_(line),
      message_(message) {}

bool clean_line(std::string_view& line, const line_source& src) {
  // Decision: CRLF files are read as if they had plain line ends.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Decision: a UTF-8 byte-order mark, which some editors write, is not
  // part of the first form.
  if (src.number() == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  if (line.find('\0') != std::string_view::npos) src.fail("the line holds a NUL byte");
  // Decision: blank lines (nothing, or only a CR) are skipped in every kind
  // of input; they still count in the line numbers of errors.
  return !line.empty();
}

bool line_source::next(std::string& line) {
  for (;;) {
    if (!in_ || !std::getline(*in_, line)) {
      if (in_ && in_->bad()) throw std::runtime_error("cannot read " + name_);
      return false;
    }
    ++number_;
    std::string_view view(line);
    if (!clean_line(view, *this)) continue;
    if (view.size() != line.size()) line = std::string(view);
    return true;
  }
}

bool block_reader::next(line_block& block) {
  block.text.swap(carry_);
  carry_.clear();
  block.first_line = line_;
  // Read until the block holds block_bytes_ and a '\n', or the input ends;
  // the part behind the last '\n' waits for the next block.
  for (;;) {
    size_t have = block.text.size();
    if (have >= block_bytes_) {
      size_t nl = block.text.rfind('\n');
      if (nl != std::string::npos) {
        carry_.assign(block.text, nl + 1, std::string::npos);
        block.text.resize(nl + 1);
        break;
      }
    }
    size_t want = std::max(block_bytes_, size_t(1) << 16);
    block.text.resize(have + want);
    in_.read(&block.text[have], static_cast<std::streamsize>(want));
    block.text.resize(have + static_cast<size_t>(in_.gcount()));
    if (in_.bad()) throw std::runtime_error("cannot read the input");
    if (static_cast<size_t>(in_.gcount()) < want) break;  // the end
  }
  line_ += static_cast<uint64_t>(std::count(block.text.begin(), block.text.end(), '\n'));
  return !block.text.empty();
}

void line_source::fail(const std::string& message) const { throw build_error(name_, number_, message); }

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string to_letters(const options& opt, std::string_view utf8, const char* what,
                       const line_source& src) {
  std::string out, why;
  if (opt.encoding == letter_encoding::utf8) {
    if (!check_utf8(utf8, &why)) src.fail(std::string(what) + " " + quoted(utf8) + ": " + why);
    // Decision: stored letters are composed ("c" + U+030C is kept as
    // "č"), as the lookups compose every query: a decomposed form
    // would otherwise never be found.
    std::string composed(utf8);
    if (!composed.empty())
      composed.resize(utf8_compose(reinterpret_cast<unsigned char*>(&composed[0]), composed.size()));
    return composed;
  }
  if (!utf8_to_latin2(utf8, out, &why)) {
    const std::string message = std::string(what) + " " + quoted(utf8) + ": " + why;
    // Well-formed UTF-8 with a letter that Latin-2 lacks: an automatic
    // build goes on in UTF-8.
    if (check_utf8(utf8, nullptr)) throw not_latin2_error(src.name(), src.number(), message);
    src.fail(message);
  }
  return out;
}

void check_form(const options& opt, std::string_view form_utf8, const std::string& form,
                entry_kind kind, const line_source& src, const char* noun) {
  const std::string the = std::string("the ") + noun;
  // Decision: a stem may be empty ("^:" annotation): the prefix route finds it
  // for a query that is a whole prefix. A main form may not.
  if (form.empty() && kind == entry_kind::word) src.fail(the + " is empty");
  if (form.find(':') != std::string::npos)
    src.fail(the + " " + quoted(form_utf8) + " holds ':', which ends the " + noun + " in a lookup");
  // Decision: a form starting with '!' or '^' would land in the prefix or
  // stem branch and change what those branches mean; such forms are refused.
  if (kind == entry_kind::word && (form[0] == '!' || form[0] == '^'))
    src.fail(the + " " + quoted(form_utf8) +
             " starts with '!' or '^', the marks of the prefix and stem branches");
  // A lookup reads the characters that start within the first 100 bytes of
  // its UTF-8 query, so a longer form could never be found.
  if (kind == entry_kind::word) {
    size_t last_start = 0;
    for (size_t i = 0; i < form_utf8.size(); ++i)
      if ((static_cast<unsigned char>(form_utf8[i]) & 0xC0) != 0x80) last_start = i;
    if (last_start >= max_query_bytes)
      src.fail(the + " is " + std::to_string(form_utf8.size()) +
               " bytes of UTF-8; a lookup reads only the characters that start within its first " +
               std::to_string(max_query_bytes));
  }
  // Decision: in type 1 a query of digits alone is answered by the digit
  // rule without the automaton, so such a form could never be found.
  if (opt.type == 1 && kind == entry_kind::word &&
      form.find_first_not_of("0123456789") == std::string::npos)
    src.fail(the + " " + quoted(form_utf8) +
             " is all digits, which a type 1 dictionary answers without looking it up");
}

const char* path_unit(const options& opt) {
  return opt.encoding == letter_encoding::utf8 ? "bytes" : "letters";
}

void check_length(const options& opt, const std::string& entry, const line_source& src) {
  // A path's letters are its arcs: bytes, for UTF-8 letters.
  if (entry.size() > max_path_letters)
    src.fail("the entry is " + std::to_string(entry.size()) + " " + path_unit(opt) +
             " long (form, ':' and annotation); lookups follow at most " +
             std::to_string(max_path_letters));
}

std::string type_name(int type) { return "type " + std::to_string(type); }

std::vector<std::string_view> split_columns(std::string_view line) {
  std::vector<std::string_view> cols;
  for (size_t at = 0;;) {
    size_t tab = line.find('\t', at);
    cols.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  return cols;
}

parsed_line parse_main_line(const options& opt, std::string_view line, const line_source& src) {
  if (is_generator(opt)) return parse_generator_line(opt, line, src);
  return opt.raw ? parse_raw_line(opt, line, src) : parse_word_line(opt, line, entry_kind::word, src);
}

bool accepts_word_line(const options& opt, std::string_view line, std::string* why) {
  if (opt.encoding == letter_encoding::automatic) {
    options either = opt;
    either.encoding = letter_encoding::latin2;
    if (accepts_word_line(either, line, nullptr)) return true;
    either.encoding = letter_encoding::utf8;
    return accepts_word_line(either, line, why);
  }
  try {
    parse_word_line(opt, line, entry_kind::word, line_source("", 0));
    return true;
  } catch (const build_error& error) {
    if (why) *why = error.message();
    return false;
  }
}

parsed_line parse_word_line(const options& opt, std::string_view line, entry_kind kind,
                            const line_source& src) {
  std::vector<std::string_view> cols = split_columns(line);
  // Decision: every type takes exactly three columns, type 130 too; a blank
  // line is one empty column and so an error, like any other short line.
  const char* third_name = has_label(opt.type) ? "label" : "tags";
  if (cols.size() != 3)
    src.fail("expected 3 TAB-separated columns (form, lemma, " + std::string(third_name) +
             "), found " + std::to_string(cols.size()));

  parsed_line p;
  p.kind = kind;
  p.query.assign(cols[0]);
  std::string form = to_letters(opt, cols[0], "the form", src);
  check_form(opt, cols[0], form, kind, src);
  std::string lemma = to_letters(opt, cols[1], "the lemma", src);
  // The raw-tag types keep the tags as written; the others convert them.
  // Decision: raw tags are not checked to be UTF-8: the lookup hands them
  // back byte for byte, whatever they hold.
  const char* third_what = has_label(opt.type) ? "the label" : "the tags";
  std::string third = has_raw_tags(opt.type) ? std::string(cols[2])
                                             : to_letters(opt, cols[2], third_what, src);

  std::string annotation;
  try {
    annotation = encode_annotation(opt.type, form, lemma, third, opt.encoding);
  } catch (const encode_error& e) {
    src.fail(e.what());
  }
  p.word_length = form.size();
  p.lemma_colon = lemma.find(':') != std::string::npos;
  p.tags_colon = !has_label(opt.type) && cols[2].find(':') != std::string_view::npos;
  if (kind == entry_kind::stem) p.entry += '^';
  p.entry += form;
  p.entry += ':';
  p.entry += annotation;
  check_length(opt, p.entry, src);

  if (layout_of(opt.type) == layout::form_only)
    p.expected.assign(cols[0]);
  else if (has_label(opt.type))
    p.expected = std::string(cols[2]) + ":" + std::string(cols[1]);
  else
    p.expected = std::string(cols[1]) + ":" + std::string(cols[2]);

  // The encoding must decode to exactly what the line asks for. It does not
  // when a lemma holds ':' in a raw-tag type: the reader would copy the rest
  // of that lemma raw, so letters past that ':' would not be UTF-8.
  std::string decoded;
  size_t mark = kind == entry_kind::stem ? 1 : 0;
  if (!decode_entry(opt.type, std::string_view(p.entry).substr(mark), form.size(), decoded,
                    opt.encoding) ||
      decoded != p.expected)
    src.fail("the line cannot be encoded in " + type_name(opt.type) + ": a lookup would give " +
             quoted(decoded) + " instead of " + quoted(p.expected));
  if (kind == entry_kind::stem) {
    // Decision: stems are verified through their own path '^' stem from the
    // root, which no stored form can hide, with the decoding of that path.
    p.query = "^" + p.query;
    decode_entry(opt.type, p.entry, form.size() + 1, p.expected, opt.encoding);
  }
  return p;
}

parsed_line parse_prefix_line(const options& opt, std::string_view line, const line_source& src) {
  parsed_line p;
  p.kind = entry_kind::prefix;
  p.query.assign(line);
  // Decision: an empty prefix is refused: the exact route never tries it and
  // the folding route would then look every query up in the stem branch.
  if (line.empty()) src.fail("the prefix is empty");
  if (line.find('\t') != std::string_view::npos) src.fail("a prefix line holds one prefix and no TAB");
  std::string prefix = to_letters(opt, line, "the prefix", src);
  if (prefix.find(':') != std::string::npos)
    src.fail("the prefix " + quoted(line) + " holds ':', which marks the end of a prefix");
  p.word_length = prefix.size();
  // The ':' arc that ends a complete prefix is final with nothing below.
  p.entry = "!" + prefix + ":";
  if (p.entry.size() > max_path_letters)
    src.fail("the prefix is " + std::to_string(prefix.size()) + " " + path_unit(opt) +
             " long; at most " + std::to_string(max_path_letters - 2) +
             " fit in a lookup's path");
  return p;
}

parsed_line parse_raw_line(const options& opt, std::string_view line, const line_source& src) {
  parsed_line p;
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) src.fail("no ':' between the word and the annotation");
  size_t mark = 0;
  if (line[0] == '!') p.kind = entry_kind::prefix, mark = 1;
  if (line[0] == '^') p.kind = entry_kind::stem, mark = 1;
  std::string_view word_utf8 = line.substr(mark, colon - mark);
  std::string_view annotation_utf8 = line.substr(colon + 1);
  if (p.kind == entry_kind::prefix) {
    // Decision: a raw prefix entry is what the prefix file stores, '!' prefix
    // ':' and nothing more. The empty prefix is refused as in the prefix file.
    // An annotation would make "!prefix" a word that an ordinary lookup finds
    // from the root, answering with the annotation instead of the prefix
    // route.
    if (word_utf8.empty()) src.fail("the prefix is empty");
    if (!annotation_utf8.empty())
      src.fail("the prefix entry has " + quoted(annotation_utf8) +
               " after its ':'; a prefix entry is '!', the prefix and ':', nothing more");
  }
  p.query.assign(word_utf8);
  std::string word =
      to_letters(opt, word_utf8, p.kind == entry_kind::prefix ? "the prefix" : "the word", src);
  if (p.kind == entry_kind::word) check_form(opt, word_utf8, word, p.kind, src);

  // The raw-tag types keep the bytes after the annotation's first ':'.
  std::string annotation;
  size_t keep = has_raw_tags(opt.type) ? annotation_utf8.find(':') : std::string_view::npos;
  annotation = to_letters(opt, annotation_utf8.substr(0, keep), "the annotation", src);
  if (keep != std::string_view::npos) annotation.append(annotation_utf8.substr(keep));

  p.word_length = word.size();
  p.entry.assign(line.substr(0, mark));
  p.entry += word;
  p.entry += ':';
  p.entry += annotation;
  check_length(opt, p.entry, src);
  if (p.kind == entry_kind::prefix) return p;

  // An entry whose ':' ends the path is never reported by a lookup.
  if (annotation.empty()) src.fail("the annotation is empty: a lookup would never report the entry");
  if (!decode_entry(opt.type, std::string_view(p.entry).substr(mark), word.size(), p.expected,
                    opt.encoding))
    src.fail("the annotation " + quoted(annotation_utf8) + " does not fit " + type_name(opt.type) +
             " (a count beyond the word, a missing ':' or too few letters)");
  // Decision: in UTF-8 the counts count bytes, and a raw entry's counts must
  // fall between characters: one inside a character would make lookups
  // answer with bytes that are not UTF-8. (Raw tags, from the tail's first
  // ':' on in types 1, 4, 129 and 132, are not checked, as in Latin-2.)
  std::string why;
  if (opt.encoding == letter_encoding::utf8 &&
      !check_utf8(has_raw_tags(opt.type) ? p.expected.substr(0, p.expected.find(':')) : p.expected,
                  &why))
    src.fail("the annotation " + quoted(annotation_utf8) + " cuts a character of " +
             quoted(word_utf8) + ": its counts count bytes, and a lookup would give " + why);
  if (p.kind == entry_kind::stem) {
    // Stems are checked through their own path '^' stem from the root.
    p.query = "^" + p.query;
    decode_entry(opt.type, p.entry, word.size() + 1, p.expected, opt.encoding);
  }
  return p;
}

}  // namespace vorla_build
