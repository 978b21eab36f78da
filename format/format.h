// format.h: the answer formats of `vorla lookup` chosen at run time, written
// into an output buffer by their fast versions (fast.h). Each fast version
// has a plain twin in plain.h that writes the same bytes (tests/format
// checks that they do); a new format or column goes into plain.h first.
#ifndef VORLA_FORMAT_FORMAT_H
#define VORLA_FORMAT_FORMAT_H

#include <string_view>

#include "format/answer.h"
#include "format/buffer.h"

namespace vorla_format {

// Appends the lines (or, in the stream formats, the text) for one word.
// The answer's strings have 16 bytes to spare behind them (buffer.h).
void format_word(text_buffer& out, answer_format how, const word_answer& answer);

// Appends running text between words: apertium passes it through with the
// stream's escapes, cg makes each run of other characters but white space
// a cohort; the other formats drop it. Needs no bytes to spare.
void format_other(text_buffer& out, answer_format how, std::string_view text);

// Appends text as a JSON string (common/json.h: a byte that is not UTF-8
// becomes U+FFFD).
void append_json_string(text_buffer& out, std::string_view text);

}  // namespace vorla_format

#endif
