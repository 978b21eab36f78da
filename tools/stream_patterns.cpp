// stream_patterns.cpp: reading the pattern table and running its sections
// over text, all paths at once (the table is small: a few hundred arcs).
#include "stream_patterns.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "common/letter_case.h"
#include "common/utf8.h"

namespace vorla_cli {
namespace {

// Bounds that keep a hostile table cheap: the paths followed at once, the
// matches of one position, and the characters one match reads. Decision:
// past them the rest is not followed (an analyser's number patterns follow
// a handful of paths and give a few matches).
const size_t max_paths = 256;
const size_t max_matches = 256;
const size_t max_match_bytes = 400;

bool kind_named(std::string_view name, section_kind& kind) {
  if (name == "standard") kind = section_kind::standard;
  else if (name == "inconditional") kind = section_kind::inconditional;
  else if (name == "postblank") kind = section_kind::postblank;
  else if (name == "preblank") kind = section_kind::preblank;
  else return false;
  return true;
}

bool number_of(std::string_view field, uint32_t& n) {
  if (field.empty() || field.size() > 9) return false;
  n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint32_t(c - '0');
  }
  return true;
}

}  // namespace

stream_patterns::stream_patterns(std::string_view table) {
  std::unordered_map<uint32_t, uint32_t> state_index;  // the table's numbers, per section
  auto index_of = [&](uint32_t number) {
    section& s = sections_.back();
    auto it = state_index.find(number);
    if (it != state_index.end()) return it->second;
    const uint32_t index = uint32_t(s.arcs.size());
    state_index.emplace(number, index);
    s.arcs.emplace_back();
    s.final.push_back(0);
    return index;
  };
  size_t line_number = 0;
  while (!table.empty()) {
    const size_t end = std::min(table.find('\n'), table.size());
    const std::string_view line = table.substr(0, end);
    table.remove_prefix(std::min(end + 1, table.size()));
    ++line_number;
    if (line.empty()) continue;
    auto fail = [&] {
      throw std::runtime_error("the pattern table's line " + std::to_string(line_number) + " is not one");
    };
    section_kind kind;
    if (kind_named(line, kind)) {
      sections_.emplace_back();
      sections_.back().kind = kind;
      state_index.clear();
      continue;
    }
    if (sections_.empty()) fail();
    std::string_view fields[4];
    size_t count = 0;
    for (std::string_view rest = line;; ++count) {
      const size_t tab = rest.find('\t');
      if (count == 4) fail();
      fields[count] = rest.substr(0, tab);
      if (tab == std::string_view::npos) {
        ++count;
        break;
      }
      rest.remove_prefix(tab + 1);
    }
    uint32_t from, to;
    if (!number_of(fields[0], from)) fail();
    if (count == 1) {
      sections_.back().final[index_of(from)] = 1;
      continue;
    }
    if (count != 4 || !number_of(fields[1], to)) fail();
    uint32_t in = 0;
    if (!fields[2].empty()) {
      const size_t n = vorla_common::char_or_byte_at(fields[2], 0, in);
      if (n != fields[2].size() || in == 0) fail();
    }
    const uint32_t a = index_of(from), b = index_of(to);
    sections_.back().arcs[a].push_back({b, in, std::string(fields[3])});
  }
  // A section without a state matches nothing.
  sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                 [](const section& s) { return s.arcs.empty(); }),
                  sections_.end());
  // Most positions of a text start no pattern (a number section starts
  // with digits): the first characters let match() pass them at once.
  for (section& s : sections_) {
    std::vector<path> start(1, path{0, false, std::string()});
    close_over_empty_arcs(s, start);
    for (const path& p : start) {
      s.matches_empty = s.matches_empty || s.final[p.state];
      for (const arc& a : s.arcs[p.state])
        if (a.in != 0) s.first.push_back(a.in);
    }
    std::sort(s.first.begin(), s.first.end());
    for (uint32_t c : s.first)
      if (c < 0x80) s.first_ascii[c] = true;
    // The first bytes, of either case for ASCII; any byte beyond ASCII when
    // a character beyond it (whose capital may differ) starts a path.
    for (int b = 0; b < 256; ++b) {
      const bool ascii = b < 0x80;
      const int small = b >= 'A' && b <= 'Z' ? b + 32 : b;
      bool starts = s.matches_empty || (ascii && (s.first_ascii[b] || s.first_ascii[small]));
      if (!ascii) starts = starts || std::any_of(s.first.begin(), s.first.end(), [](uint32_t c) { return c >= 0x80; });
      start_bytes_[b] = start_bytes_[b] || starts;
    }
    s.first.erase(std::unique(s.first.begin(), s.first.end()), s.first.end());
  }
}

bool stream_patterns::may_start(const section& s, uint32_t c) {
  if (s.matches_empty) return true;
  if (c < 0x80) {
    const uint32_t small = c >= 'A' && c <= 'Z' ? c + 32 : c;
    return s.first_ascii[c] || s.first_ascii[small];
  }
  return std::binary_search(s.first.begin(), s.first.end(), c) ||
         std::binary_search(s.first.begin(), s.first.end(), vorla_common::lower_of(c));
}

// Adds the paths the arcs that read nothing lead to; a path reaching a
// state with the same output again is not added twice (which also ends a
// loop that reads nothing).
void stream_patterns::close_over_empty_arcs(const section& s, std::vector<path>& paths) const {
  for (size_t k = 0; k < paths.size() && paths.size() < max_paths; ++k) {
    for (const arc& a : s.arcs[paths[k].state]) {
      if (a.in != 0) continue;
      path next{a.target, paths[k].folded, paths[k].out + a.out};
      const bool known = std::any_of(paths.begin(), paths.end(), [&](const path& p) {
        return p.state == next.state && p.out == next.out;
      });
      if (!known) paths.push_back(std::move(next));
    }
  }
}

void stream_patterns::match(std::string_view text, size_t at, std::vector<pattern_match>& matches) const {
  matches.clear();
  std::vector<path> paths, next;
  if (at >= text.size()) return;
  uint32_t first;
  vorla_common::char_or_byte_at(text, at, first);
  for (const section& s : sections_) {
    if (!may_start(s, first)) continue;
    paths.assign(1, path{0, false, std::string()});
    close_over_empty_arcs(s, paths);
    for (size_t e = at;;) {
      const size_t from = matches.size();  // this section's matches ending at e
      for (const path& p : paths) {
        if (!s.final[p.state] || matches.size() >= max_matches) continue;
        const bool known = std::any_of(matches.begin() + long(from), matches.end(),
                                       [&](const pattern_match& m) { return m.analysis == p.out; });
        if (!known) matches.push_back({e, s.kind, p.folded, p.out});
      }
      if (e >= text.size() || e - at >= max_match_bytes) break;
      uint32_t c;
      const size_t n = vorla_common::char_or_byte_at(text, e, c);
      // As lt-proc: a capital also matches the small letter.
      const uint32_t small = vorla_common::lower_of(c);
      next.clear();
      for (const path& p : paths) {
        for (const arc& a : s.arcs[p.state]) {
          if (a.in == 0 || (a.in != c && a.in != small) || next.size() >= max_paths) continue;
          next.push_back({a.target, p.folded || a.in != c, p.out + a.out});
        }
      }
      if (next.empty()) break;
      paths.swap(next);
      close_over_empty_arcs(s, paths);
      e += n;
    }
  }
}

}  // namespace vorla_cli
