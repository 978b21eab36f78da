// lttoolbox.cpp: the AT&T text of an analyser into a graph per section, and
// a depth-first walk of every path.
#include "lttoolbox.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "common/utf8.h"
#include "sort.h"

namespace vorla_import {

// Decision: the lemma is the first analysis's letters, with the invariable
// part of a multiword ('#') put back at its end, as the dictionary writes
// the lemma ("take out"); the tags keep everything after the lemma's
// letters as lt-proc prints it, the '#' part and a joined analysis ('+')
// included, so that the apertium stream can write the analysis back where
// its '#' stands.
void split_analysis(const std::string& analysis, std::string& lemma, std::string& tags) {
  size_t first_tag = analysis.find('<');
  size_t hash = analysis.find('#');
  size_t lemma_end = std::min({first_tag, hash, analysis.size()});
  lemma = analysis.substr(0, lemma_end);
  tags.clear();
  size_t j = lemma_end;
  // The tags of the first analysis.
  while (j < analysis.size() && analysis[j] == '<') {
    size_t close = analysis.find('>', j);
    if (close == std::string::npos) break;
    tags.append(analysis, j, close + 1 - j);
    j = close + 1;
  }
  // The invariable part of a multiword, also at the lemma's end.
  if (j < analysis.size() && analysis[j] == '#') {
    size_t end = analysis.find('+', j + 1);
    if (end == std::string::npos) end = analysis.size();
    lemma.append(analysis, j + 1, end - j - 1);
  }
  // A joined analysis, or anything else: kept in the tags as it stands.
  tags.append(analysis, j, std::string::npos);
}

namespace {

// One symbol of the AT&T text: a character, a tag "<n>", or nothing (@0@).
struct symbol {
  std::string text;
  bool tag = false;
};

symbol parse_symbol(const std::string& s) {
  if (s == "@0@" || s == "@_EPSILON_SYMBOL_@" || s == "ε") return {"", false};
  if (s == "@_SPACE_@") return {" ", false};
  if (s == "@_TAB_@") return {"\t", false};
  if (s.size() > 2 && s.front() == '<' && s.back() == '>') return {s, true};
  return {s, false};
}

struct arc {
  uint32_t target;
  uint32_t in;   // index into the symbol table
  uint32_t out;
  double weight;
};

// One path of the analyser, until every path of its form is known.
struct found_path {
  std::string form, analysis;
  // Its place among the form's paths in lt-proc's list (below), as bytes
  // that compare as the place does.
  std::string key;
  double weight = 0;
  bool surface_tags = false;
};

// A path as a sort record: form, NUL, key, weight, the surface-tag flag,
// analysis, and the key's length last. Forms hold no NUL, so records sort
// by form and then by key (no key of a form begins another: the first
// numbers fix how many follow).
std::string path_record(const found_path& p) {
  std::string r = p.form;
  r += '\0';
  r += p.key;
  char weight[sizeof(double)];
  std::memcpy(weight, &p.weight, sizeof weight);
  r.append(weight, sizeof weight);
  r += p.surface_tags ? '\1' : '\0';
  r += p.analysis;
  const uint32_t key_length = uint32_t(p.key.size());
  r.append(reinterpret_cast<const char*>(&key_length), sizeof key_length);
  return r;
}

void read_path_record(std::string_view r, found_path& p) {
  uint32_t key_length;
  std::memcpy(&key_length, r.data() + r.size() - sizeof key_length, sizeof key_length);
  const size_t nul = r.find('\0');
  p.form.assign(r.substr(0, nul));
  size_t at = nul + 1;
  p.key.assign(r.substr(at, key_length));
  at += key_length;
  std::memcpy(&p.weight, r.data() + at, sizeof p.weight);
  at += sizeof p.weight;
  p.surface_tags = r[at++] != 0;
  p.analysis.assign(r.substr(at, r.size() - sizeof key_length - at));
}

// Decision: a form's analyses come in the order lt-proc 3.7 prints them,
// found by experiment on small analysers. lt-proc keeps one entry per
// path in a list: reading a character replaces each entry, in list order,
// by its arcs on that character in the analyser's arc order (lt-print's);
// then the arcs without input are followed breadth first, each new entry
// appended behind the list, from the start of the list (the start state
// is the list of the sections' first states, in lt-print's section order).
// At the end the final entries are sorted by weight with std::sort, which
// does not keep the order of equal weights past 16 entries, and a repeated
// analysis is printed once, where it first stands. So an entry's place
// after n characters is, in this order of importance: how many arcs
// without input follow its n-th character (d_n), then its place after n - 1
// characters, then its arc on the n-th character and the arcs without input
// behind it. Written out: d_n, d_n-1, ..., d_0, then the section and the
// arcs of the path, each by its place among its state's arcs. An arc with
// nothing on either side into a final state, as lt-comp ends most paths,
// is not counted: lt-proc takes its start as final.
//
// The numbers are written so that bytes compare as the numbers do, in as
// few bytes as they need (most are below 128): 0xxxxxxx up to 127,
// 10xxxxxx xxxxxxxx up to 16383, else 11000000 and four bytes.
void put_number(std::string& key, uint32_t v) {
  if (v < 0x80) {
    key += static_cast<char>(v);
  } else if (v < 0x4000) {
    key += static_cast<char>(0x80 | (v >> 8));
    key += static_cast<char>(v & 0xFF);
  } else {
    key += static_cast<char>(0xC0);
    for (int i = 3; i >= 0; --i) key += static_cast<char>(v >> (8 * i));
  }
}


// True when the UTF-8 text holds a letter: an ASCII letter, or a character
// of the Latin, Greek or Cyrillic letter blocks. Only counted: a path
// without one (punctuation, a digit) is an ordinary entry, so that a
// lookup answers "," with ",<cm>" as the analyser does.
// The blocks of punctuation, symbols, arrows, emoji and private use past
// U+052F (general punctuation to misc symbols, CJK punctuation, the small
// and fullwidth forms' signs, the symbol planes).
bool in_sign_block(uint32_t c) {
  return (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xE000 && c <= 0xF8FF) ||
         (c >= 0xFE30 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
         (c >= 0xFF5B && c <= 0xFF65) || (c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0x1F000 && c <= 0x1FBFF);
}

bool has_letter(const std::string& s) {
  const unsigned char* text = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    uint32_t c = 0;
    const size_t length = vorla_common::decode_utf8_char(text + i, s.size() - i, c);
    if (length == 0) {  // not UTF-8: no letter
      ++i;
      continue;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (c >= 0xC0 && c <= 0x52F && c != 0xD7 && c != 0xF7) return true;
    // Decision: past those blocks, every character outside the sign blocks
    // counts as a letter, so that the words of the other scripts (Armenian,
    // Hebrew, Arabic, Devanagari, CJK...) are words too, for a UTF-8
    // dictionary; their own digits count as letters as well.
    if (c > 0x52F && !in_sign_block(c)) return true;
    i += length;
  }
  return false;
}

class section_walker {
 public:
  section_walker(lttoolbox_summary& sum, const progress_fn& progress, const std::string& name,
                 uint64_t max_paths, const std::string& type, lttoolbox_side side)
      : sum_(sum), progress_(progress), name_(name), max_paths_(max_paths), type_(type), side_(side) {}

  void add_arc(uint32_t from, uint32_t to, uint32_t in, uint32_t out, double weight) {
    grow(std::max(from, to));
    if (!have_start_) start_ = from, have_start_ = true;
    arcs_[from].push_back({to, in, out, weight});
    ++sum_.arcs;
  }
  void add_final(uint32_t state, double weight) {
    grow(state);
    if (!have_start_) start_ = state, have_start_ = true;
    final_[state] = true;
    final_weight_[state] = weight;
  }
  bool empty() const { return !have_start_; }

  // Every path from the start, depth first. Decision: no arc inside a
  // cycle is followed (the loops of number and punctuation patterns); only
  // skipping the arc that closes the current path would still walk every
  // simple path through a cycle's states, which for a number pattern is
  // billions.
  void walk(const std::vector<symbol>& symbols, uint32_t section, vorla_build::record_sorter& found) {
    if (!have_start_) return;
    sum_.sections++;
    sum_.states += arcs_.size();
    const std::vector<uint32_t> component = components();
    add_patterns(component, symbols);
    drop_cyclic_arcs(component);
    // The pattern table holds the section as the analyser has it; these
    // two only shorten the walk for the entries.
    drop_number_patterns(symbols);
    drop_dead_ends();
    struct frame {
      uint32_t state;
      size_t next_arc;
      size_t surface_len, analysis_len;
      uint32_t surface_tags;
    };
    std::vector<frame> stack;
    std::string surface, analysis;
    uint32_t surface_tags = 0;
    auto enter = [&](uint32_t state) {
      stack.push_back({state, 0, surface.size(), analysis.size(), surface_tags});
      if (!final_[state]) return;
      if (max_paths_ && sum_.paths == max_paths_) throw entry_bound_reached(name_, max_paths_, "paths");
      ++sum_.paths;
      if (progress_ && (sum_.paths & 0xFFFF) == 0) progress_(sum_.paths, 0);
      found_path p{surface, analysis, std::string(), final_weight_[state], surface_tags != 0};
      // The path's arcs, runs of arcs without input between its characters.
      std::vector<uint32_t> run_lengths(1, 1);  // d_0 counts the step into the section
      std::string arcs;
      put_number(arcs, section);
      for (size_t i = 0; i + 1 < stack.size(); ++i) {
        const arc& a = arcs_[stack[i].state][stack[i].next_arc - 1];
        p.weight += a.weight;
        const symbol& in = symbols[a.in];
        const symbol& out = symbols[a.out];
        // An arc with nothing on either side that ends the path at a final
        // state costs lt-proc no step: its start counts as final.
        if (i + 2 == stack.size() && in.text.empty() && !in.tag && out.text.empty() && !out.tag) break;
        if (!in.text.empty() || in.tag) run_lengths.push_back(0);
        else ++run_lengths.back();
        put_number(arcs, uint32_t(stack[i].next_arc - 1));
      }
      for (size_t i = run_lengths.size(); i-- > 0;) put_number(p.key, run_lengths[i]);
      p.key += arcs;
      found.add(path_record(p));
    };
    enter(start_);
    while (!stack.empty()) {
      frame& f = stack.back();
      if (f.next_arc == arcs_[f.state].size()) {
        stack.pop_back();
        if (!stack.empty()) {
          const frame& up = stack.back();
          surface.resize(up.surface_len);
          analysis.resize(up.analysis_len);
          surface_tags = up.surface_tags;
        }
        continue;
      }
      const arc& a = arcs_[f.state][f.next_arc++];
      surface.resize(f.surface_len);
      analysis.resize(f.analysis_len);
      surface_tags = f.surface_tags;
      // surface is what lt-proc reads, analysis what it writes; the tags
      // counted are those of the side that becomes the form.
      surface += symbols[a.in].text;
      analysis += symbols[a.out].text;
      if (symbols[side_ == lttoolbox_side::generator ? a.out : a.in].tag) ++surface_tags;
      enter(a.target);
    }
  }

 private:
  // The strongly connected component of each state (Tarjan's algorithm,
  // iterative): an arc lies on a cycle when both its ends share one.
  std::vector<uint32_t> components() const {
    const uint32_t n = uint32_t(arcs_.size()), none = UINT32_MAX;
    std::vector<uint32_t> index(n, none), low(n, 0), component(n, none);
    std::vector<uint32_t> stack, call;
    std::vector<size_t> next(n, 0);
    std::vector<char> on_stack(n, 0);
    uint32_t counter = 0, components = 0;
    for (uint32_t root = 0; root < n; ++root) {
      if (index[root] != none) continue;
      call.push_back(root);
      while (!call.empty()) {
        uint32_t v = call.back();
        if (next[v] == 0 && index[v] == none) {
          index[v] = low[v] = counter++;
          stack.push_back(v);
          on_stack[v] = 1;
        }
        if (next[v] < arcs_[v].size()) {
          uint32_t w = arcs_[v][next[v]++].target;
          if (index[w] == none) call.push_back(w);
          else if (on_stack[w]) low[v] = std::min(low[v], index[w]);
          continue;
        }
        call.pop_back();
        if (!call.empty()) low[call.back()] = std::min(low[call.back()], low[v]);
        if (low[v] == index[v]) {
          uint32_t w;
          do {
            w = stack.back();
            stack.pop_back();
            on_stack[w] = 0;
            component[w] = components;
          } while (w != v);
          ++components;
        }
      }
    }
    return component;
  }

  // Removes every arc on a cycle; self-loops included.
  void drop_cyclic_arcs(const std::vector<uint32_t>& component) {
    for (uint32_t v = 0; v < arcs_.size(); ++v) {
      std::vector<arc>& out = arcs_[v];
      size_t kept = 0;
      for (const arc& a : out) {
        if (component[a.target] == component[v]) ++sum_.loops;
        else out[kept++] = a;
      }
      out.resize(kept);
    }
  }

  // Decision: an arc reading a digit behind which lie more than
  // number_pattern_paths paths is not followed. Analysers spell number
  // patterns out digit by digit without a cycle (a date, "\d{1,9}" with
  // separators: 18 billion paths in the Spanish one), and a dictionary of
  // such fragments answers "1,0-0,1%" but not "1984"; the words that hold a
  // digit ("A4", "Rafdal 2") have a few paths behind theirs and are kept.
  // Runs after drop_cyclic_arcs, on what is then a graph without cycles.
  void drop_number_patterns(const std::vector<symbol>& symbols) {
    const std::vector<uint64_t> paths_below = count_paths_below();
    for (std::vector<arc>& out : arcs_) {
      size_t kept = 0;
      for (const arc& a : out) {
        const std::string& in = symbols[a.in].text;
        const bool digit = in.size() == 1 && in[0] >= '0' && in[0] <= '9';
        if (digit && paths_below[a.target] > number_pattern_paths) ++sum_.number_arcs;
        else out[kept++] = a;
      }
      out.resize(kept);
    }
  }

  // Removes the arcs into states from which no final state is reached. A
  // pattern whose only way to its end was a loop (Icelandic names in
  // "-son": any letters, then s, o, n) leaves, once the loop is gone, a
  // fan of states that end nowhere, which the walk would otherwise visit
  // path by path (8 billion prefixes, for 5 million entries).
  void drop_dead_ends() {
    const std::vector<uint64_t> paths_below = count_paths_below();
    for (std::vector<arc>& out : arcs_) {
      size_t kept = 0;
      for (const arc& a : out)
        if (paths_below[a.target] != 0) out[kept++] = a;
      out.resize(kept);
    }
  }

  // The number of paths from each state to a final state (saturating), in
  // a graph without cycles, each state's after those of its targets.
  std::vector<uint64_t> count_paths_below() const {
    const uint32_t n = uint32_t(arcs_.size()), unknown = UINT32_MAX;
    const uint64_t many = UINT64_MAX / 2;  // counts saturate here
    std::vector<uint64_t> paths_below(n, 0);
    std::vector<uint32_t> next(n, unknown);  // unknown: not yet entered
    std::vector<uint32_t> call;
    for (uint32_t root = 0; root < n; ++root) {
      if (next[root] != unknown) continue;
      call.push_back(root);
      next[root] = 0;
      while (!call.empty()) {
        const uint32_t v = call.back();
        if (next[v] < arcs_[v].size()) {
          const uint32_t w = arcs_[v][next[v]++].target;
          if (next[w] == unknown) {
            next[w] = 0;
            call.push_back(w);
          }
          continue;
        }
        call.pop_back();
        uint64_t total = final_[v] ? 1 : 0;
        for (const arc& a : arcs_[v]) total = std::min(many, total + paths_below[a.target]);
        paths_below[v] = total;
      }
    }
    return paths_below;
  }

  // Appends this section to the pattern table when it has a cycle (for a
  // standard section, the states that reach a cycle or are reached from
  // one: every path through a cycle, and a few that pass beside it) or is
  // not a standard section (all of it). Arcs that read a tag can never match text and are left out.
  void add_patterns(const std::vector<uint32_t>& component, const std::vector<symbol>& symbols) {
    const uint32_t n = uint32_t(arcs_.size());
    std::vector<char> on_cycle(n, 0);
    bool any_cycle = false;
    for (uint32_t v = 0; v < n; ++v)
      for (const arc& a : arcs_[v])
        if (component[a.target] == component[v]) {
          on_cycle[v] = on_cycle[a.target] = 1;
          any_cycle = true;
          // A loop whose every arc reads nothing gives outputs without end.
          if (symbols[a.in].text.empty() && reads_nothing_back(a.target, v, component, symbols))
            throw import_error(name_, 0,
                               "a section of type " + type_ +
                                   " has a loop that reads no character: its analyses would have no end");
        }
    const bool standard = type_ == "standard";
    if (!any_cycle && standard) return;
    // Decision: a standard section keeps only what lies around its cycles
    // (the rest are entries, matched the same way); a section of another
    // kind is kept whole, since its kind also decides where its finite
    // paths match ("2" of "2kot" in an inconditional one).
    std::vector<char> keep(n, standard ? 0 : 1);
    if (standard) {
      // Forward from the cycles, then backward to them.
      std::vector<uint32_t> todo;
      for (uint32_t v = 0; v < n; ++v)
        if (on_cycle[v]) keep[v] = 1, todo.push_back(v);
      while (!todo.empty()) {
        const uint32_t v = todo.back();
        todo.pop_back();
        for (const arc& a : arcs_[v])
          if (!keep[a.target]) keep[a.target] = 1, todo.push_back(a.target);
      }
      std::vector<char> reaches(on_cycle);
      for (bool grew = true; grew;) {
        grew = false;
        for (uint32_t v = 0; v < n; ++v) {
          if (reaches[v]) continue;
          for (const arc& a : arcs_[v])
            if (reaches[a.target]) {
              reaches[v] = 1;
              grew = true;
              break;
            }
        }
      }
      for (uint32_t v = 0; v < n; ++v) keep[v] = keep[v] || reaches[v];
    }
    std::string& table = sum_.patterns;
    table += type_;
    table += '\n';
    // The start first: the reader takes the first arc's state as the start.
    std::vector<uint32_t> order;
    order.push_back(start_);
    for (uint32_t v = 0; v < n; ++v)
      if (v != start_) order.push_back(v);
    for (uint32_t v : order) {
      if (!keep[v]) continue;
      for (const arc& a : arcs_[v]) {
        if (!keep[a.target] || symbols[a.in].tag) continue;
        const std::string& in = symbols[a.in].text;
        const std::string& out = symbols[a.out].text;
        if (in.find_first_of("\t\n") != std::string::npos || out.find_first_of("\t\n") != std::string::npos) continue;
        table += std::to_string(v) + '\t' + std::to_string(a.target) + '\t' + in + '\t' + out + '\n';
      }
      if (final_[v]) table += std::to_string(v) + '\n';
    }
    ++sum_.pattern_sections;
    if (table.size() > max_pattern_bytes)
      throw import_error(name_, 0,
                         "the pattern table (the sections with loops, and those of other types than standard) "
                         "needs " + std::to_string(table.size()) + " bytes, more than the " +
                             std::to_string(max_pattern_bytes) + " a dictionary carries");
  }

  // Whether the cycle closed by an arc from->to that reads nothing can come
  // back from to to from reading nothing, inside the same component.
  bool reads_nothing_back(uint32_t to, uint32_t from, const std::vector<uint32_t>& component,
                          const std::vector<symbol>& symbols) const {
    std::vector<uint32_t> todo{to};
    std::vector<char> seen(arcs_.size(), 0);
    seen[to] = 1;
    while (!todo.empty()) {
      const uint32_t v = todo.back();
      todo.pop_back();
      if (v == from) return true;
      for (const arc& a : arcs_[v])
        if (symbols[a.in].text.empty() && component[a.target] == component[v] && !seen[a.target])
          seen[a.target] = 1, todo.push_back(a.target);
    }
    return false;
  }

  void grow(uint32_t state) {
    if (state >= arcs_.size()) {
      arcs_.resize(size_t(state) + 1);
      final_.resize(size_t(state) + 1, false);
      final_weight_.resize(size_t(state) + 1, 0);
    }
  }

  lttoolbox_summary& sum_;
  const progress_fn& progress_;
  const std::string& name_;
  const uint64_t max_paths_;
  const std::string type_;
  const lttoolbox_side side_;
  std::vector<std::vector<arc>> arcs_;
  std::vector<bool> final_;
  std::vector<double> final_weight_;
  uint32_t start_ = 0;
  bool have_start_ = false;
};

// Hands the paths to the sink form by form (forms in byte order), each
// form's analyses in lt-proc's order, each analysis once. A generator's
// paths come analysis by analysis (lt-proc -g reads the analysis), each
// analysis's forms in that order, each form once.
void hand_over(vorla_build::record_sorter& found, lttoolbox_summary& sum, const entry_sink& sink,
               lttoolbox_side side) {
  const bool generator = side == lttoolbox_side::generator;
  std::vector<found_path> paths;  // one form's, in lt-proc's list order
  size_t used = 0;
  word_entry entry;
  std::vector<found_path*> form_paths;
  std::vector<const std::string*> printed;
  auto hand_form = [&]() {
    form_paths.clear();
    for (size_t i = 0; i < used; ++i) form_paths.push_back(&paths[i]);
    used = 0;
    // As lt-proc sorts them: the same algorithm on the same sequence.
    std::sort(form_paths.begin(), form_paths.end(),
              [](const found_path* a, const found_path* b) { return a->weight < b->weight; });
    printed.clear();
    for (const found_path* p : form_paths) {
      if (p->surface_tags) {
        ++sum.surface_symbol;
        continue;
      }
      // A generator reads the analysis and writes the form.
      const std::string& form = generator ? p->analysis : p->form;
      const std::string& analysis = generator ? p->form : p->analysis;
      if (form.empty()) {
        ++sum.empty_form;
        continue;
      }
      if (analysis.empty()) {
        ++sum.no_analysis;
        continue;
      }
      bool again = false;
      for (const std::string* seen : printed) again = again || *seen == p->analysis;
      if (again) {
        ++sum.repeated;
        continue;
      }
      printed.push_back(&p->analysis);
      if (!has_letter(form)) ++sum.no_letter;
      entry.form = form;
      split_analysis(analysis, entry.lemma, entry.tags);
      ++sum.entries;
      sink(entry);
    }
  };
  found.drain([&](std::string_view record) {
    const std::string_view form = record.substr(0, record.find('\0'));
    if (used > 0 && form != paths[0].form) hand_form();
    if (used == paths.size()) paths.emplace_back();
    read_path_record(record, paths[used++]);
  });
  if (used > 0) hand_form();
}

bool parse_state(const std::string& s, uint32_t& out) {
  if (s.empty() || s.size() > 9) return false;
  uint32_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint32_t(c - '0');
  }
  out = n;
  return true;
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    size_t tab = line.find('\t', at);
    out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  // lt-print ends its lines with a TAB.
  while (out.size() > 1 && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

lttoolbox_summary import_att(std::istream& in, const std::string& name, const entry_sink& sink,
                             const progress_fn& progress, uint64_t max_entries,
                             const std::vector<std::string>& section_types, lttoolbox_side side) {
  lttoolbox_summary sum;
  std::vector<symbol> symbols;
  std::unordered_map<std::string, uint32_t> symbol_ids;
  auto symbol_id = [&](const std::string& s) {
    auto it = symbol_ids.find(s);
    if (it != symbol_ids.end()) return it->second;
    uint32_t id = uint32_t(symbols.size());
    symbols.push_back(parse_symbol(s));
    symbol_ids.emplace(s, id);
    return id;
  };
  uint32_t section = 0;
  auto type_of = [&](size_t k) { return k < section_types.size() ? section_types[k] : std::string("standard"); };
  auto walker = std::make_unique<section_walker>(sum, progress, name, max_entries, type_of(section), side);
  // Decision: a form's paths may lie anywhere in the analyser, so every
  // path is sorted by form first, in bounded memory (spilled to unnamed
  // temporary files past the budget); nothing is handed over until the
  // whole analyser is walked.
  vorla_build::record_sorter found(size_t(64) << 20);
  std::string line;
  uint64_t number = 0;
  auto weight_of = [&](const std::vector<std::string>& f, size_t column) {
    return f.size() > column ? std::strtod(f[column].c_str(), nullptr) : 0.0;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "--") {
      walker->walk(symbols, section++, found);
      walker = std::make_unique<section_walker>(sum, progress, name, max_entries, type_of(section), side);
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string> f = split_tabs(line);
    uint32_t from, to;
    if (!parse_state(f[0], from))
      throw import_error(name, number, "expected a state number at the start of the line");
    if (f.size() <= 2) {
      walker->add_final(from, weight_of(f, 1));  // "state" or "state TAB weight"
    } else if (f.size() == 4 || f.size() == 5) {
      if (!parse_state(f[1], to)) throw import_error(name, number, "expected the target state in the second column");
      walker->add_arc(from, to, symbol_id(f[2]), symbol_id(f[3]), weight_of(f, 4));
    } else {
      throw import_error(name, number,
                         "expected \"state\", \"state TAB weight\" or \"from TAB to TAB input TAB output [TAB weight]\"");
    }
  }
  if (in.bad()) throw import_error(name, 0, "cannot read the text");
  walker->walk(symbols, section, found);
  hand_over(found, sum, sink, side);
  if (progress) progress(sum.paths, 0);
  return sum;
}

namespace {

std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// The "--" lines of AT&T text: one fewer than its sections.
size_t count_separators(const std::string& text) {
  size_t n = 0;
  if (text.compare(0, 3, "--\n") == 0) ++n;
  for (size_t at = text.find("\n--\n"); at != std::string::npos; at = text.find("\n--\n", at + 1)) ++n;
  return n;
}

// True when the file starts like AT&T text: digits and a TAB or a line end.
bool looks_like_att(const std::string& head) {
  size_t i = 0;
  while (i < head.size() && head[i] >= '0' && head[i] <= '9') ++i;
  return i > 0 && (i == head.size() || head[i] == '\t' || head[i] == '\n');
}

// The standard output of `PROGRAM OPTION PATH`, whole. lt-print writes a
// line per section on standard error; it is kept aside and shown only when
// the run fails.
std::string run_lt_print(const std::string& program, const char* option, const std::string& path) {
  char messages_path[] = "/tmp/vorla-lt-print.XXXXXX";
  int messages_fd = mkstemp(messages_path);
  if (messages_fd < 0) throw import_error(path, 0, std::string("cannot create a temporary file: ") + std::strerror(errno));
  close(messages_fd);
  std::string command =
      shell_quoted(program) + " " + option + " " + shell_quoted(path) + " 2>" + shell_quoted(messages_path);
  auto first_message = [&] {
    std::ifstream m(messages_path);
    std::string line;
    std::getline(m, line);
    unlink(messages_path);
    return line;
  };
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    unlink(messages_path);
    throw import_error(path, 0, std::string("cannot run lt-print: ") + std::strerror(errno));
  }
  // The whole text first: a failed run must not produce entries.
  std::string text;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = pclose(pipe);
  std::string message = first_message();
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
      throw import_error(path, 0,
                         "cannot run " + program +
                             ": it is not installed (Debian: apt-get install lttoolbox-dev) or not on PATH");
    throw import_error(path, 0, program + " failed: " + message);
  }
  return text;
}

}  // namespace

namespace {

// lttoolbox's compressed number: 1 to 4 bytes, the two high bits of the
// first one telling how many follow. Returns the bytes read, 0 past end.
size_t read_compressed(const std::string& bytes, size_t at, uint32_t& value) {
  if (at >= bytes.size()) return 0;
  const unsigned char first = static_cast<unsigned char>(bytes[at]);
  const size_t length = first < 0x40 ? 1 : first < 0x80 ? 2 : first < 0xC0 ? 3 : 4;
  if (at + length > bytes.size()) return 0;
  value = length == 1 ? first : first & 0x3F;
  for (size_t k = 1; k < length; ++k) value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
  return length;
}

void append_compressed(std::string& out, uint32_t value) {
  if (value < 0x40) {
    out += char(value);
  } else if (value < 0x4000) {
    out += char(0x40 | (value >> 8));
    out += char(value & 0xFF);
  } else {
    out += char(0x80 | (value >> 16));
    out += char((value >> 8) & 0xFF);
    out += char(value & 0xFF);
  }
}

// The section name written at at (its length, then its characters), when
// one ends exactly at end.
bool name_at(const std::string& bytes, size_t at, size_t end, std::string& name) {
  uint32_t length = 0;
  size_t n = read_compressed(bytes, at, length);
  if (n == 0 || length == 0 || length > 200) return false;
  name.clear();
  for (at += n; length > 0; --length) {
    uint32_t c = 0;
    n = read_compressed(bytes, at, c);
    if (n == 0 || c < 0x20 || c == 0x7F || at + n > end) return false;
    vorla_common::append_utf8(name, c);
    at += n;
  }
  return at == end;
}

}  // namespace

// Decision: lt-print does not say which kind each section is, and the kind
// decides where lt-proc accepts a match; a compiled file writes each
// section's name ("main@standard") in lttoolbox's compressed numbers
// before the section, in the order lt-print walks them, so the names are
// looked for in the bytes: each "@kind" found, and the nearest start before
// it that reads as a whole name ending there.
std::vector<std::string> section_types_of(const std::string& compiled) {
  std::vector<std::pair<size_t, std::string>> found;
  for (const char* type : {"standard", "inconditional", "postblank", "preblank"}) {
    std::string suffix;
    for (const char* c = "@"; *c; ++c) append_compressed(suffix, uint32_t(*c));
    for (const char* c = type; *c; ++c) append_compressed(suffix, uint32_t(*c));
    for (size_t at = compiled.find(suffix); at != std::string::npos; at = compiled.find(suffix, at + 1)) {
      const size_t end = at + suffix.size();
      std::string name;
      for (size_t start = at; start-- > 0 && at - start <= 400;) {
        if (name_at(compiled, start, end, name)) {
          found.push_back({start, type});
          break;
        }
      }
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> types;
  for (const auto& f : found) types.push_back(f.second);
  return types;
}

std::string alphabet_characters(const std::string& lt_print_alphabet) {
  std::string out;
  std::istringstream lines(lt_print_alphabet);
  std::string line;
  while (std::getline(lines, line)) {
    uint32_t c = 0;
    const size_t length = vorla_common::decode_utf8_char(reinterpret_cast<const unsigned char*>(line.data()),
                                                         line.size(), c);
    // A control character could not be stored in the metadata block, and
    // lt-proc never reads one as a part of a word.
    if (length == 0 || length != line.size() || c < 0x20 || c == 0x7F) continue;
    out += line;
  }
  return out;
}

lttoolbox_summary import_lttoolbox(const std::string& path, const entry_sink& sink, const progress_fn& progress,
                                   uint64_t max_entries, lttoolbox_side side) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw import_error(path, 0, std::string("cannot open: ") + std::strerror(errno));
  char head[64];
  file.read(head, sizeof head);
  std::string start(head, size_t(file.gcount()));
  if (looks_like_att(start)) {
    file.clear();
    file.seekg(0);
    return import_att(file, path, sink, progress, max_entries, {}, side);
  }
  file.close();

  const char* lt_print = std::getenv("VORLA_LT_PRINT");
  std::string program = lt_print && *lt_print ? lt_print : "lt-print";
  std::string text = run_lt_print(program, "-H", path);
  // Decision: lt-print reads a file that is no transducer as an empty one
  // and succeeds; an analyser without a single arc is refused instead.
  if (text.empty()) throw import_error(path, 0, "not a compiled lttoolbox transducer (lt-print finds no arc in it)");
  const std::string alphabet = alphabet_characters(run_lt_print(program, "-a", path));
  std::ifstream compiled_file(path, std::ios::binary);
  const std::string compiled((std::istreambuf_iterator<char>(compiled_file)), std::istreambuf_iterator<char>());
  std::vector<std::string> types = section_types_of(compiled);
  // Decision: when the names found are not one a section, the kinds are not
  // trusted and every section is read as a standard one; the summary says so.
  const size_t sections = size_t(std::count(text.begin(), text.end(), '\n') > 0 ? 1 : 0) +
                          count_separators(text);
  const bool known = types.size() == sections;
  if (!known) types.clear();
  std::istringstream in(text);
  lttoolbox_summary sum =
      import_att(in, path + " (through " + program + ")", sink, progress, max_entries, types, side);
  sum.word_characters = alphabet;
  sum.section_types_known = known;
  return sum;
}

}  // namespace vorla_import
