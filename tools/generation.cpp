// What vorla generate and vorla lexeme share (generation.h).
#include "generation.h"

namespace vorla_cli {

// Turns a format name and a file's "kind" metadata into a value or an exception: usage_error for a
// bad argument, tool_error for an unsuitable file.
forms_format parse_forms_format(const std::string& value) {
  if (value == "text") return forms_format::text;
  if (value == "tsv") return forms_format::tsv;
  if (value == "json") return forms_format::json;
  throw usage_error("unknown format '" + value + "' (text, tsv, json)");
}

std::string kind_of(fsa* d) {
  const char* kind = fsa_metadata_value(d, "kind");
  // A missing key gives null, from which a std::string must not be built.
  return kind ? kind : "";
}

namespace {
// Only the exact word "analyser" gets "an"; another kind starting with a vowel needs adding here.
const char* article(const std::string& kind) { return kind == "analyser" ? "an " : "a "; }
}  // namespace

void require_generator(fsa* d, const std::string& path, const char* role) {
  const std::string kind = kind_of(d);
  if (!kind.empty() && kind != "generator")
    throw tool_error(path + " is " + article(kind) + kind + ", not a generator (" + role +
                     "; build one with 'vorla build --generator')");
}

}  // namespace vorla_cli
