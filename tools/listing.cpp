// vorla list, info and verify: reading a dictionary whole.
//
// Both walk the entries with the library's entry cursor, which hands over
// one entry (and on request its record) per step and pauses within an
// allowance of arcs: a listing whose reader has gone away, or a check that
// has reached its limit, ends there, also on a file of many paths and few
// entries.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "cli.h"

namespace vorla_cli {

namespace {

// The cursor, closed when it goes out of scope.
struct entry_cursor {
  entry_cursor(fsa* d, unsigned long long arcs_per_call) : it(fsa_entries_open(d, arcs_per_call)) {
    if (!it) throw std::bad_alloc();
  }
  ~entry_cursor() { fsa_entries_close(it); }
  entry_cursor(const entry_cursor&) = delete;
  entry_cursor& operator=(const entry_cursor&) = delete;
  fsa_entries* it;
};

// Ends the run quietly (closed_pipe) when the reader of fd has gone away,
// also while nothing is being written: a pipe whose reader is gone polls
// as an error.
void stop_if_reader_gone(int fd) {
  struct pollfd p = {fd, 0, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & POLLERR)) throw closed_pipe();
}

}  // namespace

// -------------------------------------------------------------------- list
int run_list(const std::vector<std::string>& args) {
  parsed_args parsed =
      parse_args(args, {{0, "raw", false}, {0, "no-check", false}, {0, "force", false},
                        {'f', "format", true}});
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
  // Decision: without --raw the listing is for reading: every byte of the
  // entries is converted from ISO-8859-2 to UTF-8 (signs and controls too,
  // not only the letters), and the library listing's two header lines on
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
      for (size_t i = 0; i < length; ++i) append_utf8_of_latin2(line, static_cast<unsigned char>(entry[i]));
    } else if (entry[0] == '!') {
      for (size_t i = 0; i < length && entry[i] != ':'; ++i)
        append_utf8_of_latin2(line, static_cast<unsigned char>(entry[i]));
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

// -------------------------------------------------------------------- info
int run_info(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, {});
  if (parsed.operands.size() != 1) throw usage_error("info wants one dictionary file");
  const std::string& path = parsed.operands[0];
  dictionary dict(path, unchecked);
  fsa_figures figures;
  int fault = fsa_inspect(dict.handle, &figures);
  integrity block = check_integrity(dict.handle);

  std::string text;
  auto field = [&](const char* name, const std::string& value) {
    text += name;
    text.append(20 - std::strlen(name), ' ');
    text += value;
    text += '\n';
  };
  auto yes_no = [](int flag) { return std::string(flag ? "yes" : "no"); };
  field("file", path);
  field("status", "0 (loaded)");
  field("type", describe_type(figures.type));
  // A loaded dictionary has format version 1 and automaton version 5.
  field("format version", "1." + std::to_string(figures.version_minor));
  field("automaton version", "5");
  field("goto_length", std::to_string(figures.goto_length));
  field("max_result", std::to_string(figures.max_result));
  field("max_results_count", std::to_string(figures.max_results_count));
  field("max_results_size", std::to_string(figures.max_results_size));
  field("image bytes", std::to_string(figures.image_bytes));
  field("prefix branch", yes_no(figures.has_prefix_branch));
  field("stem branch", yes_no(figures.has_stem_branch));
  if (fault == fsa_sound) {
    field("structure", "sound");
    field("entries", std::to_string(figures.entries));
    field("states", std::to_string(figures.nodes));
    field("arcs", std::to_string(figures.arcs));
    field("longest path", std::to_string(figures.longest_path) + " letters");
  } else {
    field("structure", "fault " + std::to_string(fault) + ": " + describe_fault(fault) +
                           " (no counts)");
  }
  if (block.status == fsa_integrity_absent) {
    field("integrity", block.what);
  } else {
    field("integrity", std::string(integrity_name(block.status)) + ": " + block.what);
  }
  // Decision: values are shown one a line, a tab, a line end and a
  // backslash written as \t, \n and \\ (the metadata file's escapes).
  const size_t pairs = fsa_metadata_count(dict.handle);
  if (pairs > 0) field("metadata", count_of(pairs, "pair", "pairs"));
  for (size_t i = 0; i < pairs; ++i) {
    const char *key, *value;
    fsa_metadata_pair(dict.handle, i, &key, &value);
    std::string shown;
    for (const char* c = value; *c; ++c) {
      if (*c == '\t') shown += "\\t";
      else if (*c == '\n') shown += "\\n";
      else if (*c == '\\') shown += "\\\\";
      else shown += *c;
    }
    std::string name = std::string("  ") + key;
    text += name;
    text.append(name.size() < 20 ? 20 - name.size() : 1, ' ');
    text += shown;
    text += '\n';
  }
  output out(1);
  out.write(text);
  out.flush();
  // Decision: info shows all it could read, then exits 1 when the structure
  // or the metadata block holds a fault, so that scripts can rely on it.
  const bool faulty = fault != fsa_sound || block.status == fsa_integrity_damaged ||
                      block.status == fsa_integrity_truncated;
  return faulty ? exit_failure : exit_ok;
}

// ------------------------------------------------------------------ verify
namespace {

// Checks the entries of a listing as they come: the entries of one word form
// stand together in the listing (they are the paths below "form:"), and an
// exact lookup of the form must give one result for each.
class entry_checker {
 public:
  entry_checker(fsa* d, const fsa_figures& figures)
      : d_(d), figures_(figures), buffer_(fsa_buffer_size(d)) {}

  // One entry of the walk; false once a fault is found.
  bool take(const char* entry, size_t length) {
    line_.assign(entry, length);
    ++entries_;
    take_entry();
    return fault_.empty();
  }
  // After the walk: the last group. When the walk was stopped early the last
  // group may be incomplete and is not checked.
  void finish(bool whole) {
    if (!whole) {
      entries_ -= group_size_;
      group_size_ = 0;
    }
    if (fault_.empty()) check_group();
  }
  const std::string& fault() const { return fault_; }
  // Entries checked one by one (those of prefix and stem branches counted).
  unsigned long long entries() const { return entries_; }

 private:
  static std::string readable(std::string_view latin2) {
    std::string text;
    for (unsigned char b : latin2) append_utf8_of_latin2(text, b);
    return text;
  }
  void take_entry() {
    std::string_view entry(line_);
    // Paths of the prefix and stem branches are not entries of a word.
    if ((figures_.has_prefix_branch && !entry.empty() && entry[0] == '!') ||
        (figures_.has_stem_branch && !entry.empty() && entry[0] == '^'))
      return;
    size_t colon = entry.find(':');
    if (colon == std::string_view::npos) {
      fail_at(entries_, entry, "no ':' between word form and annotation; no lookup reaches it");
      return;
    }
    std::string_view form = entry.substr(0, colon);
    if (group_size_ > 0 && form == group_form_) {
      ++group_size_;
      return;
    }
    check_group();
    if (!fault_.empty()) return;
    group_form_.assign(form);
    group_first_ = entries_;
    group_entry_ = std::string(entry);
    group_size_ = 1;
  }
  void check_group() {
    if (group_size_ == 0) return;
    // The numbers-only rule of type 1 answers an all-digit word without the
    // automaton, so its entries are not reached by a lookup at all.
    if (figures_.type == 1 && !group_form_.empty() &&
        group_form_.find_first_not_of("0123456789") == std::string::npos)
      return;
    std::string query;
    for (unsigned char b : group_form_) {
      if (b >= 0x80 && !is_latin2_letter(b)) {
        fail_at(group_first_, group_entry_,
                "the word form holds a byte that no query can express");
        return;
      }
      append_utf8_of_latin2(query, b);
    }
    if (!is_queryable(query)) {
      fail_at(group_first_, group_entry_, "the word form is longer than a query may be (100 bytes of UTF-8); no lookup reaches it");
      return;
    }
    int found = fsa_find(d_, query.c_str(), buffer_.data(), 4);
    if (found != int(group_size_))
      fail_at(group_first_, group_entry_,
              "the word form has " + count_of(group_size_, "entry", "entries") +
                  ", its lookup gives " + count_of(found, "result", "results") +
                  " (an annotation that does not decode, or results larger than "
                  "max_results_size)");
  }
  void fail_at(unsigned long long number, std::string_view entry, const std::string& why) {
    fault_ = "entry " + std::to_string(number) + " \"" + readable(entry) + "\": " + why;
  }

  fsa* d_;
  const fsa_figures& figures_;
  std::vector<char> buffer_;
  std::string line_;
  unsigned long long entries_ = 0;
  std::string group_form_;
  std::string group_entry_;
  unsigned long long group_first_ = 0;
  size_t group_size_ = 0;
  std::string fault_;
};

}  // namespace

int run_verify(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, {{0, "limit", true}});
  // Decision: entries are checked one by one up to 10 million (twice the
  // largest real dictionary at hand); a crafted file of a few hundred bytes
  // can spell 2^60 entries, which no check can visit.
  unsigned long long limit = 10000000;
  for (const parsed_option& option : parsed.options) {
    const std::string& v = option.value;
    if (!parse_decimal(v, ~0ULL, limit)) throw usage_error("--limit wants a number of entries, not '" + v + "'");
  }
  if (parsed.operands.size() != 1) throw usage_error("verify wants one dictionary file");
  const std::string& path = parsed.operands[0];
  dictionary dict(path, unchecked);
  output out(1);

  // 1. The metadata block: a damaged or truncated file is a fault.
  integrity block = check_integrity(dict.handle);
  if (block.status == fsa_integrity_damaged || block.status == fsa_integrity_truncated) {
    out.write(path + ": fault: metadata block: " + integrity_name(block.status) + ": " +
              block.what + "\n");
    out.flush();
    return exit_failure;
  }

  // 2. The structural check.
  fsa_figures figures;
  int fault = fsa_inspect(dict.handle, &figures);
  if (fault != fsa_sound) {
    out.write(path + ": fault: structural check: " + describe_fault(fault) + " (fault " +
              std::to_string(fault) + ")\n");
    out.flush();
    return exit_failure;
  }
  const std::string counts = count_of(figures.entries, "entry", "entries") + ", " +
                             count_of(figures.nodes, "state", "states") + ", " +
                             count_of(figures.arcs, "arc", "arcs");
  // 3. Every entry, in listing order, decoded through a lookup, up to the
  //    limit; the count is told first when the limit will cut the check.
  const bool bounded = figures.entries > limit;
  if (bounded) {
    out.write(path + ": " + counts + ": more than the " + std::to_string(limit) +
              " checked one by one (--limit N)\n");
    out.flush();
  }
  entry_checker checker(dict.handle, figures);
  // Decision: the walk is bounded as well, at 100 arcs an entry allowed (a
  // file can hold many paths and few entries): the cursor pauses every 1000
  // arcs, and limit / 10 pauses end the check.
  entry_cursor cursor(dict.handle, 1000);
  unsigned long long walked = 0, pauses = 0;
  bool arcs_spent = false;
  const char* entry;
  size_t length;
  for (;;) {
    const int got = fsa_entries_next(cursor.it, &entry, &length, nullptr);
    if (got == fsa_entries_end) break;
    if (got == fsa_entries_more) {
      if (++pauses > limit / 10) {
        arcs_spent = true;
        break;
      }
      continue;
    }
    if (!(++walked <= limit && checker.take(entry, length))) break;
  }
  if (arcs_spent && !bounded) {
    out.write(path + ": " + counts + ": the walk stops after " + std::to_string(pauses * 1000) +
              " arcs (--limit N allows 100 an entry)\n");
    out.flush();
  }
  checker.finish(walked <= limit && !arcs_spent);
  if (!checker.fault().empty()) {
    out.write(path + ": fault: " + checker.fault() + "\n");
    out.flush();
    return exit_failure;
  }
  if (bounded || arcs_spent)
    out.write(path + ": sound: the structure of every state, and the first " +
              std::to_string(checker.entries()) + " entries one by one\n");
  else
    out.write(path + ": sound: " + counts + "\n");
  out.flush();
  return exit_ok;
}

}  // namespace vorla_cli
