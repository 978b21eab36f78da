// vorla list, info and verify: reading a dictionary whole, entry by entry
// through the library's entry cursor, so that a listing stops as soon as its
// reader goes away and a check stops where its limit says.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "cli.h"

namespace vorla_cli {

// -------------------------------------------------------------------- list
namespace {

// Ends the run quietly (closed_pipe) when the reader of fd has gone away,
// also while nothing is being written: the entry cursor pauses now and then
// on a file whose paths are many and whose entries are few.
void stop_if_reader_gone(int fd) {
  struct pollfd p = {fd, 0, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & POLLERR)) throw closed_pipe();
}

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

// Arcs the cursor examines between two looks at the reader.
const unsigned long long arcs_between_looks = 1 << 20;

}  // namespace

int run_list(const std::vector<std::string>& args) {
  parsed_args parsed =
      parse_args(args, {{0, "raw", false}, {0, "force", false}, {'f', "format", true}});
  bool raw = false, force = false, tsv = false;
  for (const parsed_option& o : parsed.options) {
    if (o.name == "raw") raw = true;
    if (o.name == "force") force = true;
    if (o.name == "format") {
      if (o.value == "tsv")
        tsv = true;
      else if (o.value != "entries")
        throw usage_error("unknown format '" + o.value + "' (entries or tsv)");
    }
  }
  if (raw && tsv) throw usage_error("--raw lists the stored entries; it does not go with -f tsv");
  if (parsed.operands.size() != 1) throw usage_error("list wants one dictionary file");
  const std::string& path = parsed.operands[0];
  dictionary dict(path);

  // Decision: a dictionary that fails the structural check is not listed
  // unless asked for: its listing (bounded as it is) can run on for billions
  // of lines. --raw needs the header figures as well and -f tsv the type,
  // which come with the check. (fsa_verify alone is the faster.)
  fsa_figures figures;
  int fault = raw || tsv ? fsa_inspect(dict.handle, &figures)
                         : force ? fsa_sound : fsa_verify(dict.handle);
  if (fault != fsa_sound && !force)
    throw tool_error(path + ": the structural check fails: " + describe_fault(fault) + " (fault " +
                     std::to_string(fault) + "); --force lists it anyway");
  bool labels = false;
  if (tsv) {
    if (!is_known_type(figures.type))
      throw tool_error(path + ": type " + std::to_string(figures.type) +
                       " is not a dictionary type; no entry can be decoded");
    labels = figures.type == 3 || figures.type == 131;
  }

  output out(1);
  if (raw) {
    // The header lines of the library's listing, as it writes them.
    std::string header = "first line:\n" + std::to_string(figures.version_minor) + ' ' +
                         std::to_string(figures.max_result) + ' ' +
                         std::to_string(figures.max_results_count) + ' ' +
                         std::to_string(figures.max_results_size) + '\n';
    write_all(2, header.data(), header.size());
  }
  // Decision: without --raw the listing is for reading: every byte of the
  // entries is converted from ISO-8859-2 to UTF-8 (signs and controls too,
  // not only the letters). With --raw standard output carries the entries
  // as stored and standard error the library listing's header lines.
  //
  // Decision: -f tsv writes FORM, LEMMA, TAGS (and LABEL in types 3 and 131)
  // per entry, as the lookups decode it. An entry of the '^' stem branch shows
  // its form marked "^stem", decoded as a stem behind an empty prefix; one of
  // the '!' prefix branch shows "!prefix" and empty fields, so that every
  // entry of the listing has its line. An entry that does not decode (one a
  // lookup drops) is left out and counted: the run then ends with a note and
  // exit status 1.
  entry_cursor cursor(dict.handle, arcs_between_looks);
  std::string line;
  unsigned long long undecoded = 0;
  const char* entry;
  size_t length;
  const fsa_record* record;
  for (;;) {
    int got = fsa_entries_next(cursor.it, &entry, &length, tsv ? &record : nullptr);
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
  dictionary dict(path);
  fsa_figures figures;
  int fault = fsa_inspect(dict.handle, &figures);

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
    // Decision: info reports what it could read and exits 0 once the file
    // loads; judging a dictionary is the job of `vorla verify`.
    field("structure", "fault " + std::to_string(fault) + ": " + describe_fault(fault) +
                           " (no counts)");
  }
  output out(1);
  out.write(text);
  out.flush();
  return exit_ok;
}

// ------------------------------------------------------------------ verify
namespace {

// Entries verify looks up one by one before it relies on the structure
// alone, and the arcs its cursor walks between two pauses.
const unsigned long long default_verify_limit = 10000000;
const unsigned long long arcs_per_pause = 1000;

// Checks the entries of a listing as they come: the entries of one word form
// stand together in the listing (they are the paths below "form:"), and an
// exact lookup of the form must give one result for each.
class entry_checker {
 public:
  entry_checker(fsa* d, const fsa_figures& figures)
      : d_(d), figures_(figures), buffer_(fsa_buffer_size(d)) {}

  void take(std::string_view entry) {
    ++entries_;
    take_entry(entry);
  }
  // After the last entry taken: the last group.
  void finish() { check_group(); }
  // True when entry belongs to the word form whose entries are being taken.
  bool continues_group(std::string_view entry) const {
    return group_size_ > 0 && entry.substr(0, entry.find(':')) == group_form_;
  }
  const std::string& fault() const { return fault_; }
  unsigned long long entries() const { return entries_; }

 private:
  static std::string readable(std::string_view latin2) {
    std::string text;
    for (unsigned char b : latin2) append_utf8_of_latin2(text, b);
    return text;
  }
  void take_entry(std::string_view entry) {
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
  unsigned long long limit = default_verify_limit;
  for (const parsed_option& o : parsed.options) {
    char* end = nullptr;
    errno = 0;
    limit = std::strtoull(o.value.c_str(), &end, 10);
    if (o.value.empty() || *end || errno || o.value[0] == '-' || limit == 0)
      throw usage_error("--limit wants a number of entries above 0, not '" + o.value + "'");
  }
  if (parsed.operands.size() != 1) throw usage_error("verify wants one dictionary file");
  const std::string& path = parsed.operands[0];
  dictionary dict(path);
  output out(1);

  // 1. The structural check, node by node: with it the entry count.
  fsa_figures figures;
  int fault = fsa_inspect(dict.handle, &figures);
  if (fault != fsa_sound) {
    out.write(path + ": fault: structural check: " + describe_fault(fault) + " (fault " +
              std::to_string(fault) + ")\n");
    out.flush();
    return exit_failure;
  }
  out.write(path + ": structure sound: " + count_of(figures.entries, "entry", "entries") + ", " +
            count_of(figures.nodes, "state", "states") + ", " +
            count_of(figures.arcs, "arc", "arcs") + "\n");
  out.flush();
  // 2. The type: the library's decoder knows only the dictionary types, so
  //    it is tested before any lookup.
  if (!is_known_type(figures.type)) {
    out.write(path + ": fault: type " + std::to_string(figures.type) +
              " is not a dictionary type; no entry can be decoded\n");
    out.flush();
    return exit_failure;
  }
  // 3. The entries, in listing order, each form looked up, up to the limit.
  //    Decision: the walk is bounded too, by arcs (a file can hold many
  //    paths and few entries): at most `limit` pauses of the cursor.
  entry_checker checker(dict.handle, figures);
  entry_cursor cursor(dict.handle, arcs_per_pause);
  bool stopped = false;
  unsigned long long pauses = 0;
  const char* entry;
  size_t length;
  for (;;) {
    int got = fsa_entries_next(cursor.it, &entry, &length, nullptr);
    if (got == fsa_entries_end) break;
    if (got == fsa_entries_more) {
      if (++pauses > limit / 10 + 1) {
        stopped = true;
        break;
      }
      continue;
    }
    std::string_view e(entry, length);
    // The limit ends the check between two word forms, never inside one.
    if (checker.entries() >= limit && !checker.continues_group(e)) {
      stopped = true;
      break;
    }
    checker.take(e);
    if (!checker.fault().empty()) break;
  }
  if (checker.fault().empty()) checker.finish();
  if (!checker.fault().empty()) {
    out.write(path + ": fault: " + checker.fault() + "\n");
    out.flush();
    return exit_failure;
  }
  if (stopped)
    out.write(path + ": sound as far as checked: the first " +
              count_of(checker.entries(), "entry", "entries") + " checked (--limit " +
              std::to_string(limit) + "); beyond them only the structure, node by node\n");
  else
    out.write(path + ": sound: " + (checker.entries() == 1 ? "the entry" : "all " + count_of(checker.entries(), "entry", "entries")) + " checked\n");
  out.flush();
  return exit_ok;
}

}  // namespace vorla_cli
