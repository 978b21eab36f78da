/*
 * Takes the digits left to right and stores the number only after the last one passes.
 */
#include "common/number.h"

namespace vorla_common {

bool parse_decimal(std::string_view text, unsigned long long max, unsigned long long& value) {
  if (text.empty()) return false;
  unsigned long long n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // With max 255 and n 25, digit 5 passes (250 / 10 = 25) but 6 fails (249 / 10 = 24).
    const unsigned digit = unsigned(c - '0');
    // n * 10 + digit > max, without overflowing.
    if (digit > max || n > (max - digit) / 10) return false;
    n = n * 10 + digit;
  }
  value = n;
  return true;
}

}  // namespace vorla_common
