// The answer formats chosen at run time, and the output buffer.
#include "format/format.h"

#include <algorithm>
#include <utility>

#include "common/json.h"
#include "format/fast.h"

namespace vorla_format {

void text_buffer::grow(size_t n) {
  const size_t capacity = std::max(2 * capacity_, size_ + n);
  std::unique_ptr<char[]> data(new char[capacity]);
  std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

namespace {

const std::pair<const char*, answer_format> format_table[] = {
    {"text", answer_format::text},   {"tsv", answer_format::tsv},           {"json", answer_format::json},
    {"lemma", answer_format::lemma}, {"apertium", answer_format::apertium}, {"cg", answer_format::cg},
};

}  // namespace

bool parse_answer_format(const std::string& name, answer_format& how) {
  for (const auto& entry : format_table)
    if (name == entry.first) {
      how = entry.second;
      return true;
    }
  return false;
}

const char* answer_format_names() { return "text, tsv, json, lemma, apertium, cg"; }

// how_text's views are string literals, so their data is NUL-terminated.
const char* how_name(int how) { return fast::how_text(how).data(); }

void append_json_string(text_buffer& out, std::string_view text) {
  // The room for the worst case is made once; what is left over is given
  // back at the end.
  char* const start = out.room(vorla_common::json_string_room(text.size()));
  out.set_end(vorla_common::put_json_string(start, text));
}

void format_word(text_buffer& out, answer_format how, const word_answer& a) {
  switch (how) {
    case answer_format::text: return fast::put_text(out, a);
    case answer_format::tsv: return fast::put_tsv(out, a);
    case answer_format::lemma: return fast::put_lemma(out, a);
    case answer_format::json: return fast::put_json(out, a);
    case answer_format::apertium: return fast::put_apertium(out, a);
    case answer_format::cg: return fast::put_cg(out, a);
  }
}

void format_other(text_buffer& out, answer_format how, std::string_view text) {
  if (how == answer_format::apertium) {
    fast::append_apertium(out, text, false);
    return;
  }
  if (how != answer_format::cg) return;
  // Decision: for a constraint grammar, punctuation must be cohorts, or no
  // sentence window could end at a full stop: each run of one character
  // repeated, other than white space (ASCII controls and space, no-break
  // space), becomes the cohort "<run>" with the one reading "run" PUNCT.
  // So ")." gives ")" and "." (a window ends at "<.>"), "..." stays whole,
  // and "<++>" gives "<", "++" and ">", since a reading "<++>" would be a
  // word form to vislcg3, which refuses it as a base form.
  size_t i = 0;
  while (i < text.size()) {
    auto space_at = [&text](size_t at) -> size_t {
      const unsigned char b = static_cast<unsigned char>(text[at]);
      if (b <= 0x20 || b == 0x7F) return 1;
      if (b == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xA0) return 2;
      return 0;
    };
    if (size_t width = space_at(i)) {
      i += width;
      continue;
    }
    // The first character (whole, however many bytes its UTF-8 takes),
    // then as long as the same character follows.
    size_t first_end = i + 1;
    while (first_end < text.size() && (static_cast<unsigned char>(text[first_end]) & 0xC0) == 0x80) ++first_end;
    const std::string_view first = text.substr(i, first_end - i);
    size_t end = first_end;
    while (end < text.size() && text.compare(end, first.size(), first) == 0 && !space_at(end)) end += first.size();
    const std::string_view run = text.substr(i, end - i);
    out.append("\"<");
    out.append(run);
    out.append(">\"\n\t\"");
    fast::append_cg_quoted(out, run);
    out.append("\" PUNCT\n");
    i = end;
  }
}

}  // namespace vorla_format
