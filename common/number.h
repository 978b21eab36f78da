// number.h: the one parser of the decimal numbers that options and input
// files give (counts, types, limits).
#ifndef VORLA_COMMON_NUMBER_H
#define VORLA_COMMON_NUMBER_H

#include <string_view>

namespace vorla_common {

// Reads text as a decimal number from 0 to max into value. True when and
// only when text is one or more ASCII digits (no sign, no space) whose value
// is at most max; a longer run of digits than any unsigned long long holds
// is refused, never wrapped. value is left as it was on false.
bool parse_decimal(std::string_view text, unsigned long long max, unsigned long long& value);

}  // namespace vorla_common

#endif
