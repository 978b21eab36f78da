// vorla list, info and verify: reading a dictionary whole.
//
// The library lists a dictionary only through print_all, which writes the
// raw entries to standard output. The tool captures that output at the file
// descriptor level: standard output is pointed at a pipe for the duration of
// the call, and a reader thread takes the bytes from the pipe as they come,
// so that a listing of any size passes in constant memory.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <thread>

#include "cli.h"

namespace vorla_cli {

namespace {

// Restores a redirected file descriptor when it goes out of scope.
class redirect {
 public:
  // Points target at replacement (which stays the caller's to close).
  redirect(int target, int replacement) : target_(target), saved_(dup(target)) {
    if (saved_ < 0 || dup2(replacement, target) < 0)
      throw tool_error(std::string("cannot redirect output: ") + std::strerror(errno));
  }
  ~redirect() {
    dup2(saved_, target_);
    close(saved_);
  }
  redirect(const redirect&) = delete;
  redirect& operator=(const redirect&) = delete;
  int saved() const { return saved_; }

 private:
  int target_;
  int saved_;
};

}  // namespace

void capture_listing(fsa* d, bool silence_header,
                     const std::function<void(const char* data, size_t size)>& on_chunk) {
  // Whatever is still buffered for the real standard output goes there first.
  std::cout.flush();
  std::fflush(stdout);

  int pipe_ends[2];
  if (pipe(pipe_ends) != 0)
    throw tool_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  std::exception_ptr failure;
  std::thread reader([&] {
    char chunk[1 << 16];
    for (;;) {
      ssize_t got = read(pipe_ends[0], chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (failure) continue;  // drain, so that print_all can finish
      try {
        on_chunk(chunk, size_t(got));
      } catch (...) {
        failure = std::current_exception();
      }
    }
  });
  std::exception_ptr listing_failure;
  int null_fd = silence_header ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  try {
    redirect to_pipe(1, pipe_ends[1]);
    close(pipe_ends[1]);  // the redirected descriptor 1 is now the only write end
    pipe_ends[1] = -1;
    std::unique_ptr<redirect> quiet;
    if (null_fd >= 0) quiet.reset(new redirect(2, null_fd));
    d->print_all();
    std::cout.flush();
    std::fflush(stdout);
  } catch (...) {
    listing_failure = std::current_exception();
  }
  // Descriptor 1 is restored: the pipe's last write end is closed, so the
  // reader sees the end of the listing.
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  if (null_fd >= 0) close(null_fd);
  reader.join();
  close(pipe_ends[0]);
  if (listing_failure) std::rethrow_exception(listing_failure);
  if (failure) std::rethrow_exception(failure);
}

// -------------------------------------------------------------------- list
int run_list(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, {{0, "raw", false}, {0, "no-check", false}});
  bool raw = false;
  block_check check = checked;
  for (const parsed_option& option : parsed.options) {
    if (option.name == "raw") raw = true;
    if (option.name == "no-check") check = unchecked;
  }
  if (parsed.operands.size() != 1) throw usage_error("list wants one dictionary file");
  dictionary dict(parsed.operands[0], check);

  // The listing writes to a duplicate of standard output, since descriptor 1
  // itself points at the capturing pipe while print_all runs.
  int real_stdout = dup(1);
  if (real_stdout < 0) throw tool_error(std::string("cannot use standard output: ") + std::strerror(errno));
  struct closer {
    int fd;
    ~closer() { close(fd); }
  } close_at_end{real_stdout};
  output out(real_stdout);
  // Decision: without --raw the listing is for reading: every byte of the
  // entries is converted from ISO-8859-2 to UTF-8 (signs and controls too,
  // not only the letters), and print_all's two header lines on standard
  // error are left out (`vorla info` shows those fields). With --raw both
  // streams carry exactly what print_all writes.
  std::string converted;
  capture_listing(dict.handle, !raw, [&](const char* data, size_t size) {
    if (raw) {
      out.write(data, size);
      return;
    }
    converted.clear();
    for (size_t i = 0; i < size; ++i) append_utf8_of_latin2(converted, static_cast<unsigned char>(data[i]));
    out.write(converted);
  });
  out.flush();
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

  void take(const char* data, size_t size) {
    if (!fault_.empty()) return;
    for (size_t i = 0; i < size; ++i) {
      if (data[i] != '\n') {
        line_.push_back(data[i]);
        continue;
      }
      ++entries_;
      take_entry();
      line_.clear();
      if (!fault_.empty()) return;
    }
  }
  // After the listing: the last group, and a line without its line end.
  void finish() {
    if (fault_.empty() && !line_.empty()) {
      ++entries_;
      take_entry();
    }
    if (fault_.empty()) check_group();
  }
  const std::string& fault() const { return fault_; }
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
  parsed_args parsed = parse_args(args, {});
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
  // 3. Every entry, in listing order, decoded through a lookup.
  entry_checker checker(dict.handle, figures);
  capture_listing(dict.handle, true, [&](const char* data, size_t size) { checker.take(data, size); });
  checker.finish();
  if (!checker.fault().empty()) {
    out.write(path + ": fault: " + checker.fault() + "\n");
    out.flush();
    return exit_failure;
  }
  out.write(path + ": sound: " + count_of(checker.entries(), "entry", "entries") + ", " +
            count_of(figures.nodes, "state", "states") + ", " +
            count_of(figures.arcs, "arc", "arcs") + "\n");
  out.flush();
  return exit_ok;
}

}  // namespace vorla_cli
