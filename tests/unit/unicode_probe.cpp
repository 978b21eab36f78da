// Prints what the library's Unicode tables say, for unicode_check.py to
// compare with Python's unicodedata:
//   unicode_probe version   the tables' Unicode version
//   unicode_probe maps      "code lower upper base" (hex) for every code
//                           point that one of the three mappings changes
//   unicode_probe compose   reads "base mark" pairs (hex), one a line, and
//                           prints "base mark composed" (0 when none)
#include <cstdio>
#include <cstring>

#include "unicode.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "version") == 0) {
    std::printf("%s\n", unicode_tables_version());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "maps") == 0) {
    for (unsigned code = 0; code <= 0x10FFFF; ++code) {
      const unsigned lower = unicode_lower(code), upper = unicode_upper(code);
      const unsigned base = unicode_base(code);
      if (lower != code || upper != code || base != code)
        std::printf("%X %X %X %X\n", code, lower, upper, base);
    }
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "compose") == 0) {
    unsigned base, mark;
    while (std::scanf("%x %x", &base, &mark) == 2)
      std::printf("%X %X %X\n", base, mark, unicode_compose(base, mark));
    return 0;
  }
  std::fprintf(stderr, "usage: unicode_probe version|maps|compose\n");
  return 2;
}
