// Lookups in the generated tables: sorted arrays searched by halving, so
// the tables stay as plain as the generator writes them.
#include "unicode.h"

#include <cstddef>

namespace {

// Every stride-th code point from first to last maps to itself + delta.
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

#include "unicode_case.inc"

unsigned map_case(const case_run* runs, size_t count, unsigned code) {
  // The last run that starts at or before code.
  size_t low = 0, high = count;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (runs[middle].first <= code)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == 0) return code;
  const case_run& run = runs[low - 1];
  if (code > run.last || (code - run.first) % run.stride != 0) return code;
  return static_cast<unsigned>(static_cast<int>(code) + run.delta);
}

}  // namespace

unsigned unicode_lower(unsigned code) {
  return map_case(lower_runs, sizeof lower_runs / sizeof lower_runs[0], code);
}

unsigned unicode_upper(unsigned code) {
  return map_case(upper_runs, sizeof upper_runs / sizeof upper_runs[0], code);
}

unsigned unicode_base(unsigned code) {
  size_t low = 0, high = sizeof base_pairs / sizeof base_pairs[0];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (base_pairs[middle].code < code)
      low = middle + 1;
    else
      high = middle;
  }
  const size_t count = sizeof base_pairs / sizeof base_pairs[0];
  return low < count && base_pairs[low].code == code ? base_pairs[low].base : code;
}

unsigned unicode_compose(unsigned base, unsigned mark) {
  size_t low = 0, high = sizeof compositions / sizeof compositions[0];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const composition& entry = compositions[middle];
    if (entry.base < base || (entry.base == base && entry.mark < mark))
      low = middle + 1;
    else
      high = middle;
  }
  const size_t count = sizeof compositions / sizeof compositions[0];
  if (low < count && compositions[low].base == base && compositions[low].mark == mark)
    return compositions[low].composed;
  return 0;
}

size_t utf8_decode(const unsigned char* s, unsigned* code) {
  const unsigned char lead = s[0];
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  size_t width;
  unsigned value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    width = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    width = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    width = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  for (size_t i = 1; i < width; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[i] & 0x3F);
  }
  if ((width == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (width == 4 && (value < 0x10000 || value > 0x10FFFF)))
    return 0;
  *code = value;
  return width;
}

size_t utf8_encode(unsigned code, unsigned char* out) {
  if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  return 4;
}

const char* unicode_tables_version() { return unicode_case_version; }
