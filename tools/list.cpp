// vorla list: every entry of a dictionary, as stored or decoded.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli.h"
#include "entries.h"

namespace vorla_cli {

namespace {

// Ends the run quietly (closed_pipe) when the reader of fd has gone away,
// also while nothing is being written: a pipe whose reader is gone polls
// as an error.
void stop_if_reader_gone(int fd) {
  struct pollfd p = {fd, 0, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & POLLERR)) throw closed_pipe();
}

// Appends the letters of a stored entry for reading, as UTF-8: a Latin-2
// dictionary's bytes converted one by one, a UTF-8 dictionary's as they
// are (a byte of a damaged file that is no character as U+FFFD).
void append_letters(std::string& line, const char* letters, size_t length, bool utf8) {
  if (utf8) return append_valid_utf8(line, std::string_view(letters, length));
  for (size_t i = 0; i < length; ++i) append_utf8_of_latin2(line, static_cast<unsigned char>(letters[i]));
}

}  // namespace

int run_list(const std::vector<std::string>& args) {
  parsed_args parsed =
      parse_args(args, command_named("list"));
  bool raw = false, force = false, tsv = false;
  block_check check = checked;
  for (const parsed_option& option : parsed.options) {
    if (option.name == "raw") raw = true;
    if (option.name == "no-check") check = unchecked;
    if (option.name == "force") force = true;
    if (option.name == "format") {
      if (option.value == "tsv")
        tsv = true;
      else if (option.value != "entries")
        throw usage_error("unknown format '" + option.value + "' (entries or tsv)");
    }
  }
  if (raw && tsv) throw usage_error("--raw lists the stored entries; it does not go with -f tsv");
  if (parsed.operands.size() != 1) throw usage_error("list wants one dictionary file");
  const std::string& path = parsed.operands[0];
  dictionary dict(path, check);
  // Decision: the listing of a damaged structure can run on for billions of
  // lines, so it is refused unless --force; the check costs a pass over the
  // image, a fraction of any listing's own cost.
  // The figures only for --raw's header lines and the type of -f tsv
  // (fsa_inspect costs more).
  fsa_figures figures = fsa_figures();
  int fault = fsa_sound;
  if (raw || tsv)
    fault = fsa_inspect(dict.handle, &figures);
  else if (!force)
    fault = fsa_verify(dict.handle);
  if (fault != fsa_sound && !force)
    throw tool_error(path + ": structural check: " + describe_fault(fault) + " (fault " +
                     std::to_string(fault) + "); --force lists it anyway");
  // Decision: without --raw the listing is for reading: every byte of a
  // Latin-2 dictionary's entries is converted from ISO-8859-2 to UTF-8
  // (signs and controls too, not only the letters), and the library listing's two header lines on
  // standard error are left out (`vorla info` shows those fields). With
  // --raw both streams carry exactly what print_all writes.
  if (raw) {
    output err(2);
    err.write("first line:\n" + std::to_string(figures.version_minor) + " " +
              std::to_string(figures.max_result) + " " + std::to_string(figures.max_results_count) +
              " " + std::to_string(figures.max_results_size) + "\n");
    err.flush();
  }
  // Decision: -f tsv writes FORM, LEMMA, TAGS (and LABEL in types 3 and
  // 131) per entry, as the lookups decode it. An entry of the '^' stem
  // branch shows its form marked "^stem", decoded as a stem behind an empty
  // prefix; one of the '!' prefix branch shows "!prefix" and empty fields, so
  // that every entry of the listing has its line. An entry that does not
  // decode (one a lookup drops) is left out and counted: the run then ends
  // with a note and exit status 1.
  const bool labels = figures.type == 3 || figures.type == 131;
  const bool utf8 = fsa_encoding(dict.handle) == fsa_encoding_utf8;
  output out(1);
  entry_cursor cursor(dict.handle, 1 << 20);
  std::string line;
  unsigned long long undecoded = 0;
  const char* entry;
  size_t length;
  const fsa_record* record;
  for (;;) {
    const int got = fsa_entries_next(cursor.it, &entry, &length, tsv ? &record : nullptr);
    if (got == fsa_entries_end) break;
    if (got == fsa_entries_more) {
      out.flush();
      stop_if_reader_gone(1);
      continue;
    }
    if (raw) {
      out.write(entry, length);
      out.put('\n');
      continue;
    }
    line.clear();
    if (!tsv) {
      append_letters(line, entry, length, utf8);
    } else if (entry[0] == '!') {
      append_letters(line, entry, size_t(std::find(entry, entry + length, ':') - entry), utf8);
      line += labels ? "\t\t\t" : "\t\t";
    } else if (!record) {
      ++undecoded;
      continue;
    } else {
      if (entry[0] == '^') line += '^';
      line += record->form;
      line += '\t';
      line += record->lemma;
      line += '\t';
      line += record->tags;
      if (labels) {
        line += '\t';
        line += record->label;
      }
    }
    line += '\n';
    out.write(line);
  }
  out.flush();
  if (undecoded > 0)
    throw tool_error(path + ": " + count_of(undecoded, "entry does", "entries do") +
                     " not decode and " + (undecoded == 1 ? "is" : "are") +
                     " left out (`vorla list` shows every entry as stored)");
  return exit_ok;
}

}  // namespace vorla_cli
