// What vorla generate and vorla lexeme share: the three formats of their
// answers and the check that a file is a generator.
#ifndef VORLA_TOOLS_GENERATION_H
#define VORLA_TOOLS_GENERATION_H

#include <string>

#include "cli.h"

namespace vorla_cli {

enum class forms_format { text, tsv, json };

// "text", "tsv" or "json"; anything else is a usage error.
forms_format parse_forms_format(const std::string& value);

// What the metadata block says a file is; "" when it says nothing.
std::string kind_of(fsa* d);

// Refuses a file whose metadata says it is no generator. Without metadata
// (an older file) nothing tells, and the file is taken as it is.
void require_generator(fsa* d, const std::string& path, const char* role);

}  // namespace vorla_cli

#endif
