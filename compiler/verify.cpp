// verify.cpp: load a built dictionary with the library and look every input
// line up again through its public C interface.
//
// The expected strings come from the input columns themselves (lemma ":"
// tags and so on), not from the encoder, so a fault in the encoding or in the
// automaton shows as a missing result. Only stems and prefixes, whose results
// depend on the layout, are compared with the compiler's own decoding.
#include <vorla.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "encode.h"
#include "vorla_compiler.h"
#include "wordlist.h"

namespace vorla_build {
namespace {

constexpr size_t max_messages = 20;

struct fsa_closer {
  void operator()(fsa* d) const { fsa_delete(d); }
};

std::string shown(const std::string& s) { return "\"" + s + "\""; }

// A lookup reads the characters that start within its first 100 bytes.
bool fits_query(const std::string& utf8) {
  size_t last_start = 0;
  for (size_t i = 0; i < utf8.size(); ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) last_start = i;
  return last_start < max_query_bytes;
}

class verifier {
 public:
  verifier(const std::string& path, const options& opt, const progress_fn& progress)
      : opt_(opt), progress_(progress), dict_(fsa_new(path.c_str())) {
    if (fsa_state(dict_.get()) != 0) {
      fail("the library cannot load " + path + " (status " + std::to_string(fsa_state(dict_.get())) + ")");
      return;
    }
    int fault = fsa_verify(dict_.get());
    if (fault != fsa_sound) {
      fail("the library's structural check of " + path + " fails with fault " + std::to_string(fault));
      return;
    }
    char what[256];
    if (fsa_check_integrity(dict_.get(), what, sizeof what) != fsa_integrity_sound) {
      fail("the metadata block of " + path + " does not check: " + what);
      return;
    }
    buffer_.resize(fsa_buffer_size(dict_.get()));
    loaded_ = true;
  }

  bool loaded() const { return loaded_; }
  verify_report& report() { return report_; }

  // Prefixes and the first stem give one prefix-route query per prefix; a
  // query that is also a stored form never reaches the prefix route.
  void note_prefix(const parsed_line& p) {
    if (p.kind == entry_kind::prefix) prefixes_.push_back(p);
  }
  void note_stem(const parsed_line& p) {
    if (p.kind == entry_kind::stem && !have_stem_) first_stem_ = p, have_stem_ = true;
  }
  void plan_prefix_queries() {
    if (!have_stem_) return;
    for (const parsed_line& p : prefixes_) {
      std::string word = p.entry.substr(1, p.word_length) + first_stem_.entry.substr(1, first_stem_.word_length);
      prefix_words_.insert(word);
    }
  }

  void check_line(const parsed_line& p) {
    if (p.kind == entry_kind::prefix) return;
    if (p.kind == entry_kind::word) {
      std::string form = p.entry.substr(0, p.word_length);
      if (prefix_words_.count(form)) stored_words_.insert(form);
    }
    if (!fits_query(p.query)) {
      ++report_.skipped;
      return;
    }
    expect(p.query, p.expected);
  }

  // Decision: each prefix is checked once, in front of the first stem, and
  // skipped when that word is also a stored form (the route never runs then)
  // or does not fit in a query.
  void check_prefixes() {
    if (!have_stem_) return;
    std::string stem_entry = first_stem_.entry.substr(1);
    for (const parsed_line& p : prefixes_) {
      std::string prefix = p.entry.substr(1, p.word_length);
      std::string word = prefix + first_stem_.entry.substr(1, first_stem_.word_length);
      std::string query = p.query + first_stem_.query.substr(1);
      std::string expected;
      if (stored_words_.count(word) || !fits_query(query) ||
          !decode_entry(opt_.type, prefix + stem_entry, word.size(), expected, opt_.encoding)) {
        ++report_.skipped;
        continue;
      }
      expect(query, expected);
    }
  }

 private:
  void fail(const std::string& message) {
    ++report_.failures;
    if (report_.messages.size() < max_messages) report_.messages.push_back(message);
  }

  // Decision: the results of a query with many of them (one form with
  // thousands of analyses) are kept as a set, so that checking each of its
  // lines costs one set lookup instead of a walk of every result: the check
  // stays linear in the input.
  static constexpr int kept_from = 16;

  void expect(const std::string& query, const std::string& expected) {
    ++report_.checked;
    if (progress_ && report_.checked % 65536 == 0) progress_(phase::verifying, report_.checked);
    auto kept = many_results_.find(query);
    if (kept != many_results_.end()) {
      if (!kept->second.count(expected)) report_missing(query, expected);
      return;
    }
    int count = fsa_find(dict_.get(), query.c_str(), buffer_.data(), 4);
    // Walk by the count: a result may itself be empty.
    const char* r = buffer_.data();
    if (count >= kept_from) {
      std::unordered_set<std::string>& set = many_results_[query];
      for (int i = 0; i < count; ++i, r += std::strlen(r) + 1) set.insert(r);
      if (!set.count(expected)) report_missing(query, expected);
      return;
    }
    for (int i = 0; i < count; ++i, r += std::strlen(r) + 1)
      if (expected == r) return;
    report_missing(query, expected);
  }

  void report_missing(const std::string& query, const std::string& expected) {
    int count = fsa_find(dict_.get(), query.c_str(), buffer_.data(), 4);
    const char* r = buffer_.data();
    std::string got;
    for (int i = 0; i < count && got.size() < 200; ++i, r += std::strlen(r) + 1)
      got += (got.empty() ? "" : ", ") + shown(r);
    fail("lookup of " + shown(query) + " gives " + (count ? got : std::string("nothing")) +
         ", not " + shown(expected));
  }

  options opt_;
  progress_fn progress_;
  std::unique_ptr<fsa, fsa_closer> dict_;
  std::vector<char> buffer_;
  bool loaded_ = false;
  verify_report report_;
  std::vector<parsed_line> prefixes_;
  parsed_line first_stem_;
  bool have_stem_ = false;
  std::unordered_set<std::string> prefix_words_, stored_words_;
  std::unordered_map<std::string, std::unordered_set<std::string>> many_results_;
};

// One named input, opened when it is read.
struct input {
  std::string name;
  std::function<std::unique_ptr<std::istream>()> open;
};

void for_each_line(const input& in, const std::function<parsed_line(std::string_view, const line_source&)>& parse,
                   const std::function<void(const parsed_line&)>& each) {
  std::unique_ptr<std::istream> stream = in.open();
  line_source src(in.name, *stream);
  std::string line;
  while (src.next(line)) each(parse(line, src));
}

verify_report run(const std::string& dictionary_path, const std::vector<input>& mains,
                  const input* prefixes, const input* stems, const options& given,
                  const progress_fn& progress) {
  options opt = given;
  if (opt.encoding == letter_encoding::automatic) {
    // The encoding the build chose is the one the header names.
    std::unique_ptr<fsa, fsa_closer> header(fsa_new_quiet(dictionary_path.c_str(), nullptr, 0));
    opt.encoding = fsa_encoding(header.get()) == fsa_encoding_utf8 ? letter_encoding::utf8 : letter_encoding::latin2;
  }
  verifier v(dictionary_path, opt, progress);
  if (!v.loaded()) return v.report();
  auto parse_main = [&opt](std::string_view line, const line_source& src) {
    return parse_main_line(opt, line, src);
  };
  auto parse_stem = [&opt](std::string_view line, const line_source& src) {
    return parse_word_line(opt, line, entry_kind::stem, src);
  };
  // Pass 1: the prefixes and the first stem (raw input holds them inline).
  auto parse_prefix = [&opt](std::string_view line, const line_source& src) {
    return parse_prefix_line(opt, line, src);
  };
  if (prefixes)
    for_each_line(*prefixes, parse_prefix, [&](const parsed_line& p) { v.note_prefix(p); });
  if (stems) for_each_line(*stems, parse_stem, [&](const parsed_line& p) { v.note_stem(p); });
  if (opt.raw)
    for (const input& in : mains)
      for_each_line(in, parse_main, [&](const parsed_line& p) {
        v.note_prefix(p);
        v.note_stem(p);
      });
  v.plan_prefix_queries();
  // Pass 2: every stem and every main line; then the prefixes.
  if (stems) for_each_line(*stems, parse_stem, [&](const parsed_line& p) { v.check_line(p); });
  for (const input& in : mains) for_each_line(in, parse_main, [&](const parsed_line& p) { v.check_line(p); });
  v.check_prefixes();
  return v.report();
}

input file_input(const std::string& name) {
  return {name, [name]() -> std::unique_ptr<std::istream> {
            auto in = std::make_unique<std::ifstream>(name, std::ios::binary);
            if (!*in) throw build_error(name, 0, "cannot open the file");
            return in;
          }};
}

input text_input(const std::string& name, const std::string& text) {
  return {name, [&text]() -> std::unique_ptr<std::istream> { return std::make_unique<std::istringstream>(text); }};
}

}  // namespace

verify_report verify_file(const std::string& dictionary_path, const std::vector<std::string>& inputs,
                          const std::string& prefixes_file, const std::string& stems_file,
                          const options& opt, const progress_fn& progress) {
  std::vector<input> mains;
  for (const std::string& name : inputs) mains.push_back(file_input(name));
  input prefixes = file_input(prefixes_file), stems = file_input(stems_file);
  return run(dictionary_path, mains, prefixes_file.empty() ? nullptr : &prefixes,
             stems_file.empty() ? nullptr : &stems, opt, progress);
}

verify_report verify_in_memory(const std::string& dictionary_path, const std::string& words,
                               const std::string& prefixes, const std::string& stems,
                               const options& opt) {
  std::vector<input> mains{text_input("<words>", words)};
  input prefix_in = text_input("<prefixes>", prefixes), stem_in = text_input("<stems>", stems);
  return run(dictionary_path, mains, &prefix_in, &stem_in, opt, {});
}

}  // namespace vorla_build
