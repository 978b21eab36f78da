// glob.h: shell-style patterns over a whole string, for tag patterns.
//
//   *        any run of characters, the empty one too
//   ?        one character
//   [...]    one character of the set: letters and ranges a-z; [!...] or
//            [^...] for one not in it; a ']' first in the set is a member,
//            a '-' first or last too
//   \c       the character c itself (also inside a set)
//
// Characters are UTF-8 code points; a byte that starts no well-formed
// character counts as one character of its own, which only '?', '*' and a
// negated set match.
#ifndef VORLA_TOOLS_GLOB_H
#define VORLA_TOOLS_GLOB_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorla_cli {

class glob {
 public:
  // Reads pattern; returns false and says why in error (one phrase, without
  // the pattern) when it is not a valid pattern: a '[' without its ']', a
  // range that runs backwards, a '\' at the end.
  bool compile(std::string_view pattern, std::string& error);
  // True when the whole of text matches; a compiled pattern only.
  bool matches(std::string_view text) const;
  // True when pattern holds none of * ? [ \ (nor a NUL, which no tags
  // hold): it matches the tags equal to it and no others.
  static bool is_literal(std::string_view pattern);

 private:
  enum class kind : unsigned char { letter, any_one, any_run, set };
  struct piece {
    kind what;
    bool negated = false;
    uint32_t letter = 0;          // kind::letter
    size_t first = 0, count = 0;  // kind::set: its ranges in ranges_
  };
  bool matches_one(const piece& p, uint32_t c) const;
  std::vector<piece> pieces_;
  std::vector<std::pair<uint32_t, uint32_t>> ranges_;
};

}  // namespace vorla_cli

#endif
