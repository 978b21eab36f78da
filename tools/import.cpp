// vorla import: a hunspell dictionary or a compiled lttoolbox analyser into
// a word list that `vorla build` accepts. The importers (importers/) give
// (form, lemma, tags) triples; this file keeps only the lines the compiler
// stores, counts the others by reason, and writes the list atomically.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli.h"
#include "common/latin2.h"
#include "common/utf8.h"
#include "hunspell.h"
#include "lttoolbox.h"
#include "common/atomic_file.h"
#include "vorla_compiler.h"

namespace vorla_cli {
namespace {

// True when text is well-formed UTF-8 of ASCII and the 80 Latin-2 letters
// only, the characters a dictionary stores.
bool is_latin2_text(const std::string& text) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t code_point = 0;
    const size_t length = vorla_common::decode_utf8_char(s + i, text.size() - i, code_point);
    if (length == 0 || vorla_common::latin2_letter_of(code_point) == 0) return false;
    i += length;
  }
  return true;
}

// The output: standard output, or OUT written as the compiler writes a
// dictionary (common/atomic_file.h): nothing is left behind by a failure
// or a kill, and OUT changes only once everything is written.
class list_file {
 public:
  explicit list_file(const std::string& path) {
    if (path.empty()) {
      out_ = std::make_unique<output>(1);
      return;
    }
    try {
      file_ = std::make_unique<vorla_common::atomic_file>(path);
    } catch (const std::runtime_error& e) {
      throw tool_error(e.what());
    }
    out_ = std::make_unique<output>(file_->fd());
  }
  output& out() { return *out_; }
  void commit() {
    out_->flush();
    if (!file_) return;
    try {
      file_->commit();
    } catch (const std::runtime_error& e) {
      throw tool_error(e.what());
    }
  }

 private:
  std::unique_ptr<vorla_common::atomic_file> file_;
  std::unique_ptr<output> out_;
};

// Keeps the entries the compiler stores in a dictionary of the given type
// and letters (-t, default 2, and --encoding, as for `vorla build`: by
// default an entry either encoding stores) and counts the rest by reason.
// Decision: the compiler's own line check decides, so no line is written
// that `vorla build -t TYPE --encoding ENC` would refuse; the cheap reasons
// (letters outside ISO-8859-2 for a Latin-2 target, ':' in the form) are
// told apart first for the counts.
class entry_filter {
 public:
  entry_filter(output& out, const vorla_build::options& target) : out_(out), opt_(target) {}

  void operator()(const vorla_import::word_entry& e) {
    ++seen_;
    // A TAB or a line end would split the line.
    if (e.form.find_first_of("\t\n\r") != std::string::npos ||
        e.lemma.find_first_of("\t\n\r") != std::string::npos ||
        e.tags.find_first_of("\t\n\r") != std::string::npos) {
      ++dropped_separator_;
      return;
    }
    if (opt_.encoding == vorla_build::letter_encoding::latin2 &&
        (!is_latin2_text(e.form) || !is_latin2_text(e.lemma) || !is_latin2_text(e.tags))) {
      ++dropped_latin2_;
      return;
    }
    if (e.form.find(':') != std::string::npos) {
      ++dropped_colon_;
      keep_unstorable(e);
      return;
    }
    line_.assign(e.form).append(1, '\t').append(e.lemma).append(1, '\t').append(e.tags);
    std::string why;
    if (!vorla_build::accepts_word_line(opt_, line_, &why)) {
      if (e.form[0] == '!' || e.form[0] == '^') keep_unstorable(e);
      if (dropped_other_++ == 0)
        first_other_ = "\"" + (e.form.size() > 40 ? e.form.substr(0, 40) + "..." : e.form) + "\": " + why;
      return;
    }
    line_ += '\n';
    out_.write(line_);
    ++written_;
  }

  uint64_t seen_ = 0, written_ = 0;
  uint64_t dropped_separator_ = 0, dropped_latin2_ = 0, dropped_colon_ = 0, dropped_other_ = 0;
  // With --unstorable: the lines of entries whose form an automaton cannot
  // hold (':' inside, '!' or '^' first: ":" and "!" of an analyser's
  // punctuation), for the metadata block; at most max_unstorable of them.
  std::string* unstorable_ = nullptr;
  uint64_t unstorable_count_ = 0;
  static const uint64_t max_unstorable = 1000;
  std::string first_other_;

 private:
  void keep_unstorable(const vorla_import::word_entry& e) {
    if (!unstorable_ || unstorable_count_ >= max_unstorable) return;
    ++unstorable_count_;
    unstorable_->append(e.form).append(1, '\t').append(e.lemma).append(1, '\t').append(e.tags).append(1, '\n');
  }

  output& out_;
  vorla_build::options opt_;
  std::string line_;
};

// "1,234,567".
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string drop_report(const entry_filter& f) {
  std::string r = grouped(f.written_) + " lines written, " + grouped(f.seen_ - f.written_) + " dropped";
  std::string parts;
  auto add = [&](uint64_t n, const char* what) {
    if (!n) return;
    parts += (parts.empty() ? "" : ", ") + grouped(n) + " " + what;
  };
  add(f.dropped_latin2_, "with characters outside ISO-8859-2");
  add(f.dropped_colon_, "with ':' in the form");
  add(f.dropped_separator_, "with a TAB or line end");
  add(f.dropped_other_, "refused by the compiler");
  if (!parts.empty()) r += " (" + parts + ")";
  if (f.dropped_latin2_) r += "; without --encoding latin2, here and for vorla build, they are kept";
  if (f.dropped_other_) r += "; first refusal: " + f.first_other_;
  return r;
}

// Progress on a terminal: "expanding 12000/261168".
class progress_line {
 public:
  explicit progress_line(const char* what) : what_(what), shown_(isatty(2) != 0) {}
  ~progress_line() { clear(); }
  vorla_import::progress_fn callback() {
    if (!shown_) return {};
    return [this](uint64_t done, uint64_t total) {
      auto now = std::chrono::steady_clock::now();
      if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
      last_ = now;
      drawn_ = true;
      if (total)
        std::fprintf(stderr, "\r\033[K%s %llu/%llu", what_, (unsigned long long)done, (unsigned long long)total);
      else
        std::fprintf(stderr, "\r\033[K%s %llu", what_, (unsigned long long)done);
      std::fflush(stderr);
    };
  }
  void clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
  }

 private:
  const char* what_;
  bool shown_, drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

// Decision: the summary goes to standard error even with -o, so that it
// reads the same whether the list goes to a file or down a pipe.
void report(const std::string& text) {
  std::fputs(("vorla import: " + text + "\n").c_str(), stderr);
}

int import_hunspell(const parsed_args& parsed, const std::string& output_path,
                    const vorla_build::options& target, vorla_import::hunspell_tags tags,
                    uint64_t max_entries) {
  if (parsed.operands.size() != 3) throw usage_error("import hunspell wants AFF and DIC");
  list_file file(output_path);
  entry_filter filter(file.out(), target);
  progress_line progress("expanding");
  vorla_import::hunspell_summary sum = vorla_import::import_hunspell(
      parsed.operands[1], parsed.operands[2], tags, std::ref(filter), progress.callback(), max_entries);
  file.commit();
  progress.clear();
  // Decision: a count line that disagrees with the words is only a warning
  // (hunspell itself reads it as a hint), but it is often a file cut short.
  if (sum.has_count && sum.declared_words != sum.words)
    report("warning: " + parsed.operands[2] + " says it holds " + grouped(sum.declared_words) +
           " words on its first line, but holds " + grouped(sum.words) + " (cut short?)");
  std::string text = (output_path.empty() ? std::string("standard output") : output_path) + ": " +
                     grouped(sum.words) + " words (" + sum.encoding + "), " + grouped(sum.entries) +
                     " forms, tags: " + (sum.tags_are_fields ? "morphological fields" : "rule names") + "; " +
                     drop_report(filter);
  if (sum.forbidden_words || sum.forbidden_dropped)
    text += "; " + grouped(sum.forbidden_words) + " FORBIDDENWORD words, " + grouped(sum.forbidden_dropped) +
            " forms they forbid";
  if (sum.compound_only) text += "; " + grouped(sum.compound_only) + " ONLYINCOMPOUND words skipped";
  if (!sum.left_out.empty()) {
    text += "; not expanded:";
    for (const std::string& d : sum.left_out) text += " " + d;
  }
  report(text);
  return exit_ok;
}

int import_lttoolbox(const parsed_args& parsed, const std::string& output_path,
                     const vorla_build::options& target, const std::string& characters_path,
                     const std::string& unstorable_path, const std::string& patterns_path, uint64_t max_entries,
                     vorla_import::lttoolbox_side side) {
  if (parsed.operands.size() != 2) throw usage_error("import lttoolbox wants one ANALYSER file");
  if (!characters_path.empty() && characters_path == output_path)
    throw usage_error("--word-characters and -o name the same file");
  list_file file(output_path);
  std::unique_ptr<list_file> characters;
  if (!characters_path.empty()) characters = std::make_unique<list_file>(characters_path);
  if (!unstorable_path.empty() && (unstorable_path == output_path || unstorable_path == characters_path))
    throw usage_error("--unstorable names the same file as -o or --word-characters");
  std::unique_ptr<list_file> unstorable;
  if (!unstorable_path.empty()) unstorable = std::make_unique<list_file>(unstorable_path);
  if (!patterns_path.empty() &&
      (patterns_path == output_path || patterns_path == characters_path || patterns_path == unstorable_path))
    throw usage_error("--patterns names the same file as -o, --word-characters or --unstorable");
  std::unique_ptr<list_file> patterns;
  if (!patterns_path.empty()) patterns = std::make_unique<list_file>(patterns_path);
  std::string unstorable_lines;
  entry_filter filter(file.out(), target);
  if (unstorable) filter.unstorable_ = &unstorable_lines;
  progress_line progress("paths");
  vorla_import::lttoolbox_summary sum =
      vorla_import::import_lttoolbox(parsed.operands[1], std::ref(filter), progress.callback(), max_entries, side);
  if (characters) {
    // Decision: AT&T text does not hold the alphabet; the file is then
    // empty and the summary says so, so that a recipe still runs.
    characters->out().write(sum.word_characters + "\n");
    characters->commit();
  }
  if (unstorable) {
    unstorable->out().write(unstorable_lines);
    unstorable->commit();
  }
  if (patterns) {
    patterns->out().write(sum.patterns);
    patterns->commit();
  }
  file.commit();
  progress.clear();
  std::string text = (output_path.empty() ? std::string("standard output") : output_path) + ": " +
                     count_of(sum.sections, "section", "sections") + ", " + grouped(sum.states) + " states, " +
                     grouped(sum.arcs) + " arcs, " + grouped(sum.paths) + " paths (" + grouped(sum.entries) +
                     " entries, " + grouped(sum.no_letter) + " of them without a letter; dropped " +
                     grouped(sum.empty_form) + " with an empty form, " + grouped(sum.surface_symbol) +
                     " with a tag in the surface, " + grouped(sum.no_analysis) + " without analysis, " +
                     grouped(sum.repeated) + " repeating an analysis of their form), " +
                     grouped(sum.loops) + " loop arcs not followed" +
                     (sum.number_arcs ? ", " + grouped(sum.number_arcs) + " arcs into number patterns not followed" : "") +
                     "; " + drop_report(filter);
  if (!characters_path.empty())
    text += sum.word_characters.empty() ? "; no alphabet (AT&T text does not hold one)"
                                        : "; alphabet to " + characters_path;
  if (!unstorable_path.empty())
    text += "; " + grouped(filter.unstorable_count_) + " entries an automaton cannot hold to " + unstorable_path;
  if (!patterns_path.empty())
    text += "; " + count_of(sum.pattern_sections, "section", "sections") + " of patterns to " + patterns_path +
            (sum.section_types_known ? "" : " (the kinds of sections unknown: all read as standard)");
  report(text);
  return exit_ok;
}

}  // namespace

int run_import(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, command_named("import"));
  uint64_t max_entries = vorla_import::default_max_entries;
  std::string output_path;
  vorla_build::options target;  // the type and letters of the dictionary the list is for
  // Decision: as vorla build chooses the letters from the list, the list
  // keeps the entries of every script unless --encoding latin2 asks for a
  // Latin-2 dictionary.
  target.encoding = vorla_build::letter_encoding::automatic;
  std::string characters_path, unstorable_path, patterns_path;
  vorla_import::lttoolbox_side side = vorla_import::lttoolbox_side::analyser;
  vorla_import::hunspell_tags tags = vorla_import::hunspell_tags::automatic;
  for (const parsed_option& option : parsed.options) {
    if (option.name == "output") output_path = option.value;
    if (option.name == "word-characters") characters_path = option.value;
    if (option.name == "unstorable") unstorable_path = option.value;
    if (option.name == "generator") side = vorla_import::lttoolbox_side::generator;
    if (option.name == "patterns") patterns_path = option.value;
    if (option.name == "type") {
      unsigned long long number = 0;
      target.type = parse_decimal(option.value, 255, number) ? int(number) : 0;
      if (!is_known_type(target.type))
        throw usage_error("-t wants a dictionary type, 1 to 7 or 129 to 135, not '" + option.value + "'");
    }
    if (option.name == "encoding") {
      if (option.value == "latin2") target.encoding = vorla_build::letter_encoding::latin2;
      else if (option.value == "utf-8") target.encoding = vorla_build::letter_encoding::utf8;
      else throw usage_error("--encoding wants latin2 or utf-8, not '" + option.value + "'");
    }
    if (option.name == "max-entries") {
      unsigned long long number = 0;
      if (!parse_decimal(option.value, UINT64_MAX, number))
        throw usage_error("--max-entries wants a number (0: no bound), not '" + option.value + "'");
      max_entries = number;
    }
    if (option.name == "tags") {
      if (option.value == "auto") tags = vorla_import::hunspell_tags::automatic;
      else if (option.value == "rules") tags = vorla_import::hunspell_tags::rules;
      else if (option.value == "fields") tags = vorla_import::hunspell_tags::fields;
      else throw usage_error("--tags wants auto, rules or fields, not '" + option.value + "'");
    }
  }
  if (parsed.operands.empty()) throw usage_error("import wants a source kind: hunspell or lttoolbox");
  const std::string& kind = parsed.operands[0];
  try {
    if (kind == "hunspell") {
      if (!characters_path.empty() || !unstorable_path.empty() || !patterns_path.empty() ||
          side == vorla_import::lttoolbox_side::generator)
        throw usage_error("--word-characters, --unstorable, --patterns and --generator are for lttoolbox transducers");
      return import_hunspell(parsed, output_path, target, tags, max_entries);
    }
    if (kind == "lttoolbox") {
      if (!patterns_path.empty() && side == vorla_import::lttoolbox_side::generator)
        throw usage_error("--patterns is for analysers, not with --generator");
      return import_lttoolbox(parsed, output_path, target, characters_path, unstorable_path, patterns_path,
                              max_entries, side);
    }
  } catch (const vorla_import::entry_bound_reached& e) {
    throw tool_error(std::string(e.what()) +
                     (output_path.empty() ? "; the list on standard output is incomplete"
                                          : "; " + output_path + " was not written") +
                     " (--max-entries N raises the bound, 0 removes it)");
  } catch (const vorla_import::import_error& e) {
    throw tool_error(e.what());
  }
  throw usage_error("unknown source kind '" + kind + "' (hunspell or lttoolbox)");
}

}  // namespace vorla_cli
