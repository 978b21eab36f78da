// common.h: what the importers share: the line they produce, the error they
// throw and the progress callback. An importer turns one lexical source into
// (form, lemma, tags) triples in UTF-8 and nothing else; checking that a
// triple can be stored, and writing it, is the caller's business.
#ifndef VORLA_IMPORTERS_COMMON_H
#define VORLA_IMPORTERS_COMMON_H

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace vorla_import {

// One imported word form, UTF-8.
struct word_entry {
  std::string form;
  std::string lemma;
  std::string tags;
};

// Receives each entry; the strings are valid for the call only.
using entry_sink = std::function<void(const word_entry&)>;

// Called now and then with the units done so far (dictionary lines, paths)
// and the expected total (0 when unknown).
using progress_fn = std::function<void(uint64_t done, uint64_t total)>;

// A source that cannot be read or is malformed. what() reads
// "file:line: message", "file: message" or just the message.
class import_error : public std::runtime_error {
 public:
  import_error(const std::string& file, uint64_t line, const std::string& message)
      : std::runtime_error(file.empty() ? message
                           : line == 0  ? file + ": " + message
                                        : file + ":" + std::to_string(line) + ": " + message) {}
};

// The most entries one import produces (the paths of an analyser, the forms
// of a hunspell dictionary, counting those dropped) before it stops with
// entry_bound_reached: a few states or affix rules can stand for more forms
// than any disk holds. 50 million is several times a large language's full
// list of forms; callers may raise it, and 0 removes it.
const uint64_t default_max_entries = 50000000;

// The bound was reached: the import stops, and what it produced so far is
// not a whole list.
class entry_bound_reached : public import_error {
 public:
  entry_bound_reached(const std::string& file, uint64_t bound, const char* what)
      : import_error(file, 0, "more than " + std::to_string(bound) + " " + what +
                                  ": the bound on one import was reached"),
        bound_(bound) {}
  uint64_t bound() const { return bound_; }

 private:
  uint64_t bound_;
};

}  // namespace vorla_import

#endif
