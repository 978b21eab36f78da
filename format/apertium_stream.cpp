// apertium_stream.cpp: the units of the apertium stream and lt-proc's rules
// for the capitals of a lemma.
#include "apertium_stream.h"

#include <cstdint>

#include "common/letter_case.h"
#include "common/utf8.h"

namespace vorla_format {
namespace {

using vorla_common::is_upper;
using vorla_common::upper_of;

size_t char_at(std::string_view text, size_t at, uint32_t& c) {
  return vorla_common::char_or_byte_at(text, at, c);
}

// Appends text upper-cased: wholly (all), or only its first character.
void append_upper(std::string& out, std::string_view text, bool all) {
  for (size_t at = 0; at < text.size();) {
    uint32_t c;
    const size_t n = char_at(text, at, c);
    const uint32_t u = upper_of(c);
    if (u == c || (n == 1 && c >= 0x80)) out.append(text.data() + at, n);  // unchanged, or not UTF-8
    else vorla_common::append_utf8(out, u);
    at += n;
    if (!all) {
      out.append(text.data() + at, text.size() - at);
      return;
    }
  }
}

// Appends the analysis text, capitals as caps says: tags ("<...>") never
// change; with all, every other character is upper-cased (the lemmas after
// '+' and the invariable part too), with first only the analysis's first.
void append_cased(std::string& out, std::string_view text, surface_capitals caps) {
  if (caps == surface_capitals::none || text.empty()) {
    out.append(text);
    return;
  }
  if (caps == surface_capitals::first) {
    if (text[0] == '<') out.append(text);
    else append_upper(out, text, false);
    return;
  }
  bool in_tag = false;
  size_t run = 0;  // start of the text not yet written
  for (size_t at = 0; at <= text.size(); ++at) {
    const bool boundary = at == text.size() || (!in_tag && text[at] == '<') || (in_tag && text[at] == '>');
    if (!boundary) continue;
    if (at == text.size()) {
      if (in_tag) out.append(text.substr(run));
      else append_upper(out, text.substr(run), true);
      break;
    }
    if (!in_tag) {
      append_upper(out, text.substr(run, at - run), true);
      run = at;
      in_tag = true;
    } else {
      out.append(text.substr(run, at + 1 - run));
      run = at + 1;
      in_tag = false;
    }
  }
}

}  // namespace

// Decision: as lt-proc reads a surface: a capital first letter is a
// capitalised word, and a capital last letter with it an all-capital one
// ("KOty" is capitalised, "KotY" all-capital); a single capital is a
// capitalised word.
surface_capitals capitals_of(std::string_view surface) {
  if (surface.empty()) return surface_capitals::none;
  uint32_t first, last = 0;
  const size_t n = char_at(surface, 0, first);
  if (!is_upper(first)) return surface_capitals::none;
  if (n >= surface.size()) return surface_capitals::first;
  size_t at = surface.size() - 1;
  while (at > n && (static_cast<unsigned char>(surface[at]) & 0xC0) == 0x80) --at;
  char_at(surface, at, last);
  return is_upper(last) ? surface_capitals::all : surface_capitals::first;
}

void append_analysis(std::string& out, std::string_view lemma, std::string_view tags, surface_capitals caps) {
  // The invariable part of a multiword: from the '#' of the first analysis
  // (before any '+') to the '+' or the end; the importer also put it at the
  // lemma's end, where it is dropped so that it is written once.
  const size_t plus = tags.find('+');
  const size_t hash = tags.substr(0, plus).find('#');
  if (hash != std::string_view::npos) {
    const size_t part_end = plus == std::string_view::npos ? tags.size() : plus;
    const std::string_view part = tags.substr(hash + 1, part_end - hash - 1);
    if (lemma.size() >= part.size() && lemma.substr(lemma.size() - part.size()) == part)
      lemma.remove_suffix(part.size());
  }
  if (caps == surface_capitals::none) {
    out.append(lemma).append(tags);
    return;
  }
  std::string joined;
  joined.reserve(lemma.size() + tags.size());
  joined.append(lemma).append(tags);
  append_cased(out, joined, caps);
}

void append_unknown_unit(std::string& out, std::string_view surface) {
  out += '^';
  out.append(surface);
  out += "/*";
  out.append(surface);
  out += '$';
}

}  // namespace vorla_format
