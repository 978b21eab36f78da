// What the throughput driver and the Google Benchmark file share: reading the
// token stream and the word list, the hash-map floor, and the two UTF-8
// helpers (lower-casing, accent stripping) that derive query sets from the
// tokens. Header-only: both executables are single files plus this.
#ifndef VORLA_BENCH_WORKLOAD_H
#define VORLA_BENCH_WORKLOAD_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace bench {

// One string per non-empty line, CR stripped. Exits with a message when the
// file cannot be read: a benchmark without its input has nothing to say.
inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The floor: every form of the word list with the strings a type-2 lookup
// decodes for it ("lemma:tags"), in list order.
using floor_map = std::unordered_map<std::string, std::vector<std::string>>;

// Streams the TSV word list into map with one reused line buffer, so the
// memory the map ends up holding is the map's own.
inline void build_floor(const std::string& wordlist, floor_map& map) {
  std::ifstream in(wordlist);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", wordlist.c_str());
    std::exit(2);
  }
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab1 = line.find('\t');
    if (tab1 == std::string::npos) continue;
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    std::string result = line.substr(tab1 + 1, tab2 - tab1 - 1);
    result += ':';
    result.append(line, tab2 + 1, std::string::npos);
    map[line.substr(0, tab1)].push_back(std::move(result));
  }
}

// The code point of the two-byte UTF-8 sequence at s[i] (lead 0xC2..0xDF),
// or -1 when s[i] does not start one.
inline int two_byte_code(const std::string& s, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  if (lead < 0xC2 || lead > 0xDF || i + 1 >= s.size()) return -1;
  return ((lead & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
}

// Lower case of the Latin letters ISO-8859-2 holds (ASCII, U+00C0..U+00DE,
// the case pairs of U+0100..U+017E); anything else unchanged.
inline int lower_code(int c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  return c;
}

inline void put_code(std::string& out, int c) {
  if (c < 0x80) {
    out += char(c);
  } else {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  }
}

// The character at s[i] as a code point and its byte length; a byte that
// starts no character we know reads as -1, which has no case.
inline int first_code(const std::string& s, size_t i, size_t& length) {
  const unsigned char byte = static_cast<unsigned char>(s[i]);
  const int c = two_byte_code(s, i);
  length = c < 0 ? 1 : 2;
  if (c >= 0) return c;
  return byte < 0x80 ? byte : -1;
}

// s with the characters from byte `from` on lower-cased, into out (which
// keeps its capacity, so a warm scratch string does not allocate).
inline void lower_from(const std::string& s, size_t from, std::string& out) {
  out.assign(s, 0, from);
  for (size_t i = from; i < s.size();) {
    size_t length;
    const int c = first_code(s, i, length);
    if (c < 0)
      out += s[i];  // kept as it is
    else
      put_code(out, lower_code(c));
    i += length;
  }
}

inline bool is_upper_at(const std::string& s, size_t i, size_t& length) {
  const int c = first_code(s, i, length);
  return lower_code(c) != c;
}

// Results of the floor for token as written; touches every result byte, as
// a caller that reads the list would.
inline size_t floor_exact(const floor_map& map, const std::string& token, size_t& bytes) {
  const auto it = map.find(token);
  if (it == map.end()) return 0;
  for (const std::string& r : it->second) bytes += r.size();
  return it->second.size();
}

// The floor with the case retries of lookup mode 0: as written, then the rest
// lower-cased when capitals follow the first letter, then the first letter
// lower-cased too; all results together.
inline size_t floor_retry(const floor_map& map, const std::string& token, std::string& scratch,
                          size_t& bytes) {
  size_t found = floor_exact(map, token, bytes);
  if (token.empty()) return found;
  size_t first_length;
  const bool first_upper = is_upper_at(token, 0, first_length);
  bool later_upper = false;
  for (size_t i = first_length, length; i < token.size(); i += length)
    if (is_upper_at(token, i, length)) later_upper = true;
  if (later_upper) {
    lower_from(token, first_length, scratch);
    found += floor_exact(map, scratch, bytes);
  }
  if (first_upper) {
    lower_from(token, 0, scratch);
    found += floor_exact(map, scratch, bytes);
  }
  return found;
}

// token with the accents of the Czech, Slovak and Polish letters removed
// (č -> c, Ř -> R, ů -> u); other characters unchanged.
inline std::string strip_accents(const std::string& token) {
  // Decision: a small explicit list rather than Unicode decomposition: the
  // queries only need the letters the word list uses.
  static const char* const pairs[] = {
      "áa", "äa", "ąa", "ćc", "čc", "ďd", "ée", "ěe", "ęe", "íi", "ĺl", "ľl", "ńn", "ňn", "óo",
      "ôo", "öo", "ŕr", "řr", "śs", "šs", "ťt", "úu", "ůu", "üu", "ýy", "źz", "żz", "žz", "ÁA",
      "ÄA", "ĄA", "ĆC", "ČC", "ĎD", "ÉE", "ĚE", "ĘE", "ÍI", "ĹL", "ĽL", "ŃN", "ŇN", "ÓO", "ÔO",
      "ÖO", "ŔR", "ŘR", "ŚS", "ŠS", "ŤT", "ÚU", "ŮU", "ÜU", "ÝY", "ŹZ", "ŻZ", "ŽZ"};
  std::string out;
  for (size_t i = 0; i < token.size();) {
    bool replaced = false;
    if (static_cast<unsigned char>(token[i]) >= 0x80 && i + 1 < token.size()) {
      for (const char* pair : pairs) {
        if (token[i] == pair[0] && token[i + 1] == pair[1]) {
          out += pair[2];
          i += 2;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += token[i++];
  }
  return out;
}

}  // namespace bench

#endif
