// stream_patterns.h: the pattern table of an imported lttoolbox analyser
// (metadata pair "patterns", written by `vorla import lttoolbox --patterns`;
// its format is in importers/lttoolbox.h): the parts of the analyser no
// finite word list holds (number patterns, which loop) and its sections
// other than standard ones, matched by the apertium stream's tokenizer as
// lt-proc matches them.
//
//   table "inconditional / 0 1 1 1 / 1 1 1 1 / 1 2 <empty> <num> / 2"
//   matches("11a", 0) -> end 1 "1<num>", end 2 "11<num>" (an inconditional
//   match counts before a letter too; a standard one only before a
//   character that is no word character, which the caller checks)
#ifndef VORLA_TOOLS_STREAM_PATTERNS_H
#define VORLA_TOOLS_STREAM_PATTERNS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorla_cli {

// Where lt-proc accepts a match of a section's path.
enum class section_kind {
  standard,       // before a character that is no word character, or the end
  inconditional,  // anywhere
  postblank,      // before a blank
  preblank        // after a blank (or at the start), before no word character
};

struct pattern_match {
  size_t end;            // the match is text[at, end)
  section_kind kind;
  bool folded;           // a capital of the text matched a small letter
  std::string analysis;  // the path's output: "25<num><qnt>"
};

class stream_patterns {
 public:
  // An empty table matches nothing. Throws std::runtime_error naming the
  // line of a table that is not one.
  explicit stream_patterns(std::string_view table);

  bool empty() const { return sections_.empty(); }
  // False when no path starts with a character whose first byte is b, so
  // that match() would find nothing.
  bool may_start_with(unsigned char b) const { return start_bytes_[b]; }

  // Every path of every section that text spells from at, each end and
  // analysis once, in no particular order, into matches (cleared first).
  void match(std::string_view text, size_t at, std::vector<pattern_match>& matches) const;

 private:
  struct arc {
    uint32_t target;
    uint32_t in;  // a code point; 0 reads nothing
    std::string out;
  };
  struct section {
    section_kind kind;
    std::vector<std::vector<arc>> arcs;  // by state; state 0 is the start
    std::vector<char> final;
    std::vector<uint32_t> first;  // the characters a match can start with, sorted
    bool first_ascii[128] = {};   // the same, for ASCII
    bool matches_empty = false;   // the start reaches a final state reading nothing
  };
  struct path {
    uint32_t state;
    bool folded;
    std::string out;
  };
  void close_over_empty_arcs(const section& s, std::vector<path>& paths) const;
  static bool may_start(const section& s, uint32_t c);
  std::vector<section> sections_;
  bool start_bytes_[256] = {};
};

}  // namespace vorla_cli

#endif
