// apertium_stream.cpp: the units of the apertium stream and lt-proc's rules
// for the capitals of a lemma.
#include "apertium_stream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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

namespace {

// The parts of a unit, split at the characters the stream does not escape
// (a '/' between analyses, a '+' between joined parts), escapes read.
void split_unescaped(std::string_view text, char at, std::vector<std::string>& parts) {
  parts.assign(1, std::string());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      parts.back() += '\\';
      parts.back() += text[++i];
    } else if (text[i] == at) {
      parts.emplace_back();
    } else {
      parts.back() += text[i];
    }
  }
}

void append_unescaped(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
}

// One part of an analysis as a reading's line: "lemma" tag tag, the tags
// from the first '<' on, each "<x>" a tag x; text after the tags (a
// multiword's "# out") goes to the lemma.
void append_reading(std::string& out, std::string_view part, int depth) {
  out.append(size_t(depth), '\t');
  out += '"';
  size_t tags = std::string_view::npos;
  for (size_t i = 0; i < part.size() && tags == std::string_view::npos; ++i) {
    if (part[i] == '\\') ++i;
    else if (part[i] == '<') tags = i;
  }
  if (tags == std::string_view::npos) tags = part.size();
  append_unescaped(out, part.substr(0, tags));
  // The tags, and what follows them.
  std::string after;
  size_t i = tags;
  while (i < part.size() && part[i] == '<') {
    const size_t close = part.find('>', i);
    if (close == std::string_view::npos) break;
    i = close + 1;
  }
  append_unescaped(after, part.substr(i));
  out += after;
  out += '"';
  for (size_t t = tags; t < i;) {
    const size_t close = part.find('>', t);
    out += ' ';
    append_unescaped(out, part.substr(t + 1, close - t - 1));
    t = close + 1;
  }
  out += '\n';
}

}  // namespace

void cg_from_stream::feed(std::string_view stream, std::string& out) {
  for (const char c : stream) {
    if (in_unit_) {
      if (!escaped_ && c == '$') {
        write_unit(out);
        in_unit_ = false;
        continue;
      }
      escaped_ = !escaped_ && c == '\\';
      unit_ += c;
      continue;
    }
    if (!escaped_ && c == '^') {
      write_blank(out);
      // Decision: as cg-conv, which reads the stream in windows of at most
      // 499 cohorts and ends each with a line end.
      if (window_cohorts_ == cohorts_per_window) {
        out += '\n';
        window_cohorts_ = 0;
      }
      ++window_cohorts_;
      in_unit_ = true;
      unit_.clear();
      continue;
    }
    escaped_ = !escaped_ && c == '\\';
    blank_ += c;
  }
}

void cg_from_stream::finish(std::string& out) {
  write_blank(out);
  out += '\n';
}

void cg_from_stream::write_blank(std::string& out) {
  if (blank_.find_first_not_of(' ') != std::string::npos) {
    out += blank_;
    if (blank_.back() != '\n') out += '\n';
  }
  blank_.clear();
}

void cg_from_stream::write_unit(std::string& out) {
  std::vector<std::string> analyses, parts;
  split_unescaped(unit_, '/', analyses);
  out += "\"<";
  append_unescaped(out, analyses[0]);
  out += ">\"\n";
  for (size_t k = 1; k < analyses.size(); ++k) {
    split_unescaped(analyses[k], '+', parts);
    // The last part on top, each earlier one a level below it.
    for (size_t p = parts.size(); p-- > 0;) append_reading(out, parts[p], int(parts.size() - p));
  }
}

std::vector<unstorable_entry> unstorable_entries(const fsa* dictionary) {
  std::vector<unstorable_entry> entries;
  const char* pair = fsa_metadata_value(dictionary, "unstorable-entries");
  if (!pair) return entries;
  std::string_view lines(pair);
  while (!lines.empty()) {
    const size_t end = std::min(lines.find('\n'), lines.size());
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(std::min(end + 1, lines.size()));
    const size_t tab1 = line.find('\t'), tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || tab1 == 0) continue;  // not a line of three fields
    entries.push_back({std::string(line.substr(0, tab1)), std::string(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                       std::string(line.substr(tab2 + 1))});
  }
  return entries;
}

}  // namespace vorla_format
