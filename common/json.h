// json.h: the one writer of JSON strings for the tool's answers and
// listings.
#ifndef VORLA_COMMON_JSON_H
#define VORLA_COMMON_JSON_H

#include <cstddef>
#include <string>
#include <string_view>

namespace vorla_common {

// The most bytes put_json_string writes for text of n bytes: six a byte
// (\u0001, \ufffd) and the two quotes.
constexpr size_t json_string_room(size_t n) { return 6 * n + 2; }

// Writes text as a JSON string, quotes included, at d, which has room for
// json_string_room(text.size()) bytes; returns the end. '"', '\\' and the
// controls are escaped (\n \r \t \b \f by name, the rest as \u00XX).
// Decision: a byte that is not part of a well-formed UTF-8 character (raw
// tags may hold any) becomes \ufffd, as JSON text is UTF-8.
char* put_json_string(char* d, std::string_view text);

// The same, appended to out.
void append_json_string(std::string& out, std::string_view text);

}  // namespace vorla_common

#endif
