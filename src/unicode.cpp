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

}  // namespace

const unsigned unicode_low_limit = low_limit;
const unsigned short* const unicode_lower_low = lower_low;
const unsigned short* const unicode_base_low = base_low;

namespace {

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
  if (code < low_limit) return lower_low[code];
  return map_case(lower_runs, sizeof lower_runs / sizeof lower_runs[0], code);
}

unsigned unicode_upper(unsigned code) {
  return map_case(upper_runs, sizeof upper_runs / sizeof upper_runs[0], code);
}

unsigned unicode_base(unsigned code) {
  if (code < low_limit) return base_low[code];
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

unsigned long long unicode_ascii_fold_leads(unsigned row, unsigned ascii) {
  return row < 3 && ascii < 0x80 ? ascii_fold_leads[row][ascii] : 0;
}

const char* unicode_tables_version() { return unicode_case_version; }

size_t utf8_compose(unsigned char* text, size_t length) {
  // Every mark that composes is U+0300 or above, so lead byte 0xCC or
  // above: most text has none, and is done at once.
  size_t first = 0;
  while (first < length && text[first] < 0xCC) ++first;
  if (first == length) return length;
  size_t out = 0;          // where the next character goes
  size_t last_start = 0;   // where the character before it starts
  unsigned last = 0;       // that character, 0 before the first
  for (size_t pos = 0; pos < length;) {
    unsigned code;
    const size_t width = utf8_decode(text + pos, &code);
    if (width == 0) return out;  // not well-formed: the caller's fault, cut there
    pos += width;
    const unsigned composed = last ? unicode_compose(last, code) : 0;
    unsigned char bytes[4];
    // A composition is never wider than its parts; the test keeps the
    // writes behind the reads whatever the tables hold.
    if (composed != 0 && last_start + utf8_encode(composed, bytes) <= pos) {
      out = last_start + utf8_encode(composed, text + last_start);
      last = composed;
      continue;
    }
    last_start = out;
    last = code;
    out += utf8_encode(code, text + out);
  }
  return out;
}
