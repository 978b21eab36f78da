// generator.cpp: a word-list line turned round, so that the lemma is the key
// and the annotation rebuilds the form.
//
//   "ženou<TAB>žena<TAB>NNFS7", type 2 -> "žena:Bou:NNFS7"
//   (cut one letter of "žena", add "ou": the lookup of "žena" decodes to
//   "ženou:NNFS7")
#include "generator.h"

#include <vector>

#include "encode.h"

namespace vorla_build {

void check_generator_options(const options& opt, bool has_prefixes, bool has_stems) {
  // Decision: a generator's result must carry the tags apart from the form,
  // so the label types (3, 131: label ":" lemma, no tags) and type 130 (the
  // key alone) cannot hold one; they are refused rather than built into a
  // file that generates without tags.
  if (has_label(opt.type) || (is_known_type(opt.type) && layout_of(opt.type) == layout::form_only))
    throw build_error("", 0, "a generator needs a type whose entries carry tags (1, 2, 4 to 7, 129 or 132 to 135), not " +
                                 std::to_string(opt.type));
  if (opt.raw)
    throw build_error("", 0, "a generator is built from form, lemma and tags lines, not from raw entries");
  // Decision: the prefix route splits a query into a stored prefix and a
  // stored stem; for lemmas that has no meaning, so prefix and stem files are
  // refused instead of being stored where no generation would use them well.
  if (has_prefixes || has_stems)
    throw build_error("", 0, "a generator takes no prefixes or stems");
}

parsed_line parse_generator_line(const options& opt, std::string_view line, const line_source& src) {
  std::vector<std::string_view> cols = split_columns(line);
  if (cols.size() != 3)
    src.fail("expected 3 TAB-separated columns (form, lemma, tags), found " + std::to_string(cols.size()));

  parsed_line p;
  std::string form = to_letters(opt, cols[0], "the form", src);
  std::string lemma = to_letters(opt, cols[1], "the lemma", src);
  // The lemma is the key: what a form must be in an analyser.
  check_form(opt, cols[1], lemma, entry_kind::word, src, "lemma");
  // The form stands where an analyser's lemma stands, in front of the tags.
  // Decision: a form must not be empty and must not hold ':' here either (an
  // analyser refuses both): a reader ends the form at its first ':', so
  // "a:b" with tags "t" would read as the form "a" with tags "b:t".
  if (form.empty()) src.fail("the form is empty");
  if (form.find(':') != std::string::npos)
    src.fail("the form " + quoted(cols[0]) + " holds ':', which would run into the tags of a generator's result");
  std::string tags =
      has_raw_tags(opt.type) ? std::string(cols[2]) : to_letters(opt, cols[2], "the tags", src);

  std::string annotation;
  try {
    annotation = encode_annotation(opt.type, lemma, form, tags, opt.encoding);
  } catch (const encode_error& e) {
    src.fail(e.what());
  }
  p.word_length = lemma.size();
  p.tags_colon = cols[2].find(':') != std::string_view::npos;
  p.entry = lemma + ":" + annotation;
  check_length(p.entry, src);
  p.query.assign(cols[1]);
  p.expected = std::string(cols[0]) + ":" + std::string(cols[2]);

  std::string decoded;
  if (!decode_entry(opt.type, p.entry, lemma.size(), decoded, opt.encoding) ||
      decoded != p.expected)
    src.fail("the line cannot be encoded in " + type_name(opt.type) + ": a lookup would give " +
             quoted(decoded) + " instead of " + quoted(p.expected));
  return p;
}

}  // namespace vorla_build
