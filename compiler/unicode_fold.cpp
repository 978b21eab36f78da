// The reader's Unicode tables, looked up by halving as the reader does.
#include "unicode_fold.h"

#include <cstddef>

namespace vorla_build {
namespace {

struct case_run {
  unsigned first, last, stride;
  int delta;
};
struct base_pair {
  unsigned code, base;
};
struct composition {
  unsigned base, mark, composed;
};

#include "../src/unicode_case.inc"

unsigned lower_of(unsigned code) {
  size_t low = 0, high = sizeof lower_runs / sizeof lower_runs[0];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (lower_runs[middle].first <= code)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == 0) return code;
  const case_run& run = lower_runs[low - 1];
  if (code > run.last || (code - run.first) % run.stride != 0) return code;
  return static_cast<unsigned>(static_cast<int>(code) + run.delta);
}

unsigned base_of(unsigned code) {
  size_t low = 0, high = sizeof base_pairs / sizeof base_pairs[0];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (base_pairs[middle].code < code)
      low = middle + 1;
    else
      high = middle;
  }
  return low < sizeof base_pairs / sizeof base_pairs[0] && base_pairs[low].code == code ? base_pairs[low].base
                                                                                        : code;
}

void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string fold_fully_utf8(std::string_view form) {
  std::string out;
  out.reserve(form.size());
  for (size_t i = 0; i < form.size();) {
    const unsigned char lead = static_cast<unsigned char>(form[i]);
    const size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    bool whole = width > 0 && i + width <= form.size();
    unsigned code = width == 1 ? lead : lead & (0x7F >> width);
    for (size_t k = 1; whole && k < width; ++k) {
      const unsigned char next = static_cast<unsigned char>(form[i + k]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!whole) {
      out += form[i++];
      continue;
    }
    append_utf8(out, lower_of(base_of(code)));
    i += width;
  }
  return out;
}

unsigned lower_code_point(unsigned code) { return lower_of(code); }

void append_code_point(std::string& out, unsigned code) { append_utf8(out, code); }

}  // namespace vorla_build
