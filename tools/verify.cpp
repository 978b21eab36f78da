// vorla verify: the whole dictionary checked, its block, its structure and
// every entry.
#include <cstdio>
#include <cstring>

#include "cli.h"
#include "entries.h"

namespace vorla_cli {

namespace {

// Checks the entries of a listing as they come: the entries of one word form
// stand together in the listing (they are the paths below "form:"), and an
// exact lookup of the form must give one result for each.
class entry_checker {
 public:
  entry_checker(fsa* d, const fsa_figures& figures)
      : d_(d), figures_(figures), utf8_(fsa_encoding(d) == fsa_encoding_utf8), buffer_(fsa_buffer_size(d)) {}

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
  // An entry as text: a UTF-8 dictionary's bytes as they are.
  std::string readable(std::string_view letters) const {
    if (utf8_) return std::string(letters);
    std::string text;
    for (unsigned char b : letters) append_utf8_of_latin2(text, b);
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
    if (utf8_) {
      // A UTF-8 dictionary's form is its own query.
      if (!is_utf8(group_form_)) {
        fail_at(group_first_, group_entry_, "the word form is not UTF-8, which no query can express");
        return;
      }
      query = group_form_;
    } else {
      for (unsigned char b : group_form_) {
        if (b >= 0x80 && !is_latin2_letter(b)) {
          fail_at(group_first_, group_entry_,
                  "the word form holds a byte that no query can express");
          return;
        }
        append_utf8_of_latin2(query, b);
      }
    }
    if (utf8_ ? query.size() > max_query_bytes : !is_queryable(query)) {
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
  bool utf8_;  // the dictionary's letters are UTF-8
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
  parsed_args parsed = parse_args(args, command_named("verify"));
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
