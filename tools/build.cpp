// vorla build: word lists into a dictionary file, through the compiler's
// library (compiler/include/vorla_compiler.h).
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli.h"
#include "vorla_compiler.h"

namespace vorla_cli {
namespace {

// The text of --word-characters FILE (or --unstorable FILE), without a
// final line end.
std::string word_characters_from(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw tool_error("cannot open " + path + ": " + std::strerror(errno));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw tool_error("cannot read " + path);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

const char* phase_name(vorla_build::phase p) {
  switch (p) {
    case vorla_build::phase::reading: return "reading";
    case vorla_build::phase::sorting: return "sorting";
    case vorla_build::phase::building: return "building";
    case vorla_build::phase::writing: return "writing";
    case vorla_build::phase::verifying: return "verifying";
  }
  return "working";
}

// The progress line on standard error: only on a terminal, redrawn at most
// ten times a second, and erased before anything else is printed.
class progress_display {
 public:
  progress_display() : shown_(isatty(2) != 0) {}
  ~progress_display() { clear(); }

  vorla_build::progress_fn callback() {
    if (!shown_) return {};
    return [this](vorla_build::phase p, uint64_t count) {
      auto now = std::chrono::steady_clock::now();
      if (p == last_phase_ && drawn_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
      last_phase_ = p;
      last_draw_ = now;
      drawn_ = true;
      std::fprintf(stderr, "\r\033[K%s %llu", phase_name(p), static_cast<unsigned long long>(count));
      std::fflush(stderr);
    };
  }
  void clear() {
    if (drawn_) {
      std::fputs("\r\033[K", stderr);
      std::fflush(stderr);
      drawn_ = false;
    }
  }

 private:
  bool shown_;
  bool drawn_ = false;
  vorla_build::phase last_phase_ = vorla_build::phase::reading;
  std::chrono::steady_clock::time_point last_draw_;
};

// A decimal number from lo to hi; -1 otherwise.
long parse_number(const std::string& value, long lo, long hi) {
  unsigned long long n = 0;
  return parse_decimal(value, static_cast<unsigned long long>(hi), n) && n >= static_cast<unsigned long long>(lo)
             ? long(n)
             : -1;
}

// Exit status when the dictionary was written but its verification failed.
const int exit_verify_failed = 3;

// vorla build --guesser: the ending statistics of the word lists.
int build_guesser(const std::vector<std::string>& inputs, const vorla_build::guesser_options& g,
                  const std::string& output_path) {
  vorla_build::guesser_summary sum = vorla_build::build_guesser_file(inputs, g, output_path);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", sum.seconds);
  output out(1);
  out.write(output_path + ": guesser, " + count_of(sum.lines, "line", "lines") + " (" +
            std::to_string(sum.skipped) + " skipped), endings up to " +
            std::to_string(g.longest_ending) + " letters, " +
            count_of(sum.endings - sum.pruned, "ending", "endings") + " stored (" +
            std::to_string(sum.pruned) + " pruned), " + count_of(sum.entries, "entry", "entries") +
            ", " + count_of(sum.file_bytes, "byte", "bytes") +
            (sum.encoding == vorla_build::letter_encoding::utf8 ? ", UTF-8 letters" : "") + ", " + seconds +
            " s\n");
  out.flush();
  return exit_ok;
}

}  // namespace

int run_build(const std::vector<std::string>& args) {
  parsed_args parsed = parse_args(args, command_named("build"));
  vorla_build::options opt;  // Decision: type 2 (lemma:tags) unless -t says otherwise
  // Latin-2 when every letter of the lists fits it, else UTF-8, unless
  // --encoding forces one.
  opt.encoding = vorla_build::letter_encoding::automatic;
  bool verify = false, guesser = false;
  int longest_ending = -1;
  bool case_classes = true;
  int min_count = -1;
  std::string prefixes, stems, output_path;
  for (const parsed_option& option : parsed.options) {
    if (option.name == "type") {
      opt.type = int(parse_number(option.value, 1, 255));
      if (!is_known_type(opt.type))
        throw usage_error("-t wants a dictionary type, 1 to 7 or 129 to 135, not '" +
                          option.value + "'");
    } else if (option.name == "goto") {
      long width = parse_number(option.value, 1, 8);
      if (width < 0) throw usage_error("--goto wants a goto_length from 1 to 8, not '" + option.value + "'");
      opt.goto_length = int(width);
    } else if (option.name == "encoding") {
      if (option.value == "latin2")
        opt.encoding = vorla_build::letter_encoding::latin2;
      else if (option.value == "utf-8")
        opt.encoding = vorla_build::letter_encoding::utf8;
      else
        throw usage_error("--encoding wants latin2 or utf-8, not '" + option.value + "'");
    } else if (option.name == "jobs") {
      long jobs = parse_number(option.value, 1, 1024);
      if (jobs < 0) throw usage_error("-j wants a number of threads from 1 to 1024, not '" + option.value + "'");
      opt.threads = unsigned(jobs);
    } else if (option.name == "tmpdir") {
      if (option.value.empty()) throw usage_error("--tmpdir wants a folder");
      opt.temp_dir = option.value;
    } else if (option.name == "raw") {
      opt.raw = true;
    } else if (option.name == "generator") {
      opt.kind = "generator";
    } else if (option.name == "prefixes") {
      prefixes = option.value;
    } else if (option.name == "stems") {
      stems = option.value;
    } else if (option.name == "verify") {
      verify = true;
    } else if (option.name == "output") {
      output_path = option.value;
    } else if (option.name == "meta") {
      std::string key, value;
      try {
        vorla_build::parse_metadata_pair(option.value, key, value);
      } catch (const vorla_build::build_error& e) {
        throw usage_error("--meta: " + e.message());
      }
      opt.metadata.emplace_back(key, value);
    } else if (option.name == "meta-file") {
      // In command-line order with the --meta pairs.
      for (auto& pair : vorla_build::read_metadata_file(option.value)) opt.metadata.push_back(pair);
    } else if (option.name == "word-characters") {
      opt.word_characters = word_characters_from(option.value);
    } else if (option.name == "patterns") {
      opt.patterns = word_characters_from(option.value) + "\n";
      if (opt.patterns == "\n") opt.patterns.clear();
    } else if (option.name == "unstorable") {
      opt.unstorable_entries = word_characters_from(option.value) + "\n";
      if (opt.unstorable_entries == "\n") opt.unstorable_entries.clear();
    } else if (option.name == "keep-order") {
      opt.keep_order = true;
    } else if (option.name == "min-count") {
      min_count = int(parse_number(option.value, 1, 99999));
      if (min_count < 0)
        throw usage_error("--min-count wants a number from 1 to 99999, not '" + option.value + "'");
    } else if (option.name == "no-case-classes") {
      case_classes = false;
    } else if (option.name == "guesser") {
      guesser = true;
    } else if (option.name == "ending") {
      longest_ending = int(parse_number(option.value, 0, 30));
      if (longest_ending < 0)
        throw usage_error("--ending wants a number of letters from 0 to 30, not '" + option.value + "'");
    }
  }
  if (output_path.empty()) throw usage_error("build wants an output file (-o OUT)");
  if (parsed.operands.empty()) throw usage_error("build wants at least one input file");
  if (opt.kind == "generator") {
    // The compiler refuses these too; here they are wrong usage.
    if (opt.raw) throw usage_error("--generator builds from word lists; --raw does not apply");
    if (!prefixes.empty() || !stems.empty())
      throw usage_error("--generator takes no --prefixes or --stems");
    if (opt.type == 3 || opt.type == 130 || opt.type == 131)
      throw usage_error("--generator needs a type whose entries carry tags (1, 2, 4 to 7, 129, 132 to 135), not " +
                        std::to_string(opt.type));
  }
  if (guesser) {
    if (verify || opt.raw || !prefixes.empty() || !stems.empty() || opt.type != 2 ||
        opt.kind != "analyser")
      throw usage_error(
          "--guesser takes word lists only (no -t, --raw, --prefixes, --stems, --verify, --generator)");
    // A guesser ranks its candidates by count; the lines' order has no say.
    if (opt.keep_order) throw usage_error("--keep-order does not apply to --guesser");
    vorla_build::guesser_options g;
    g.longest_ending = longest_ending >= 0 ? longest_ending : g.longest_ending;
    g.min_count = min_count >= 0 ? min_count : g.min_count;
    g.case_classes = case_classes;
    g.goto_length = opt.goto_length;
    g.metadata = opt.metadata;
    g.encoding = opt.encoding;
    return build_guesser(parsed.operands, g, output_path);
  }
  if (longest_ending >= 0 || min_count >= 0 || !case_classes)
    throw usage_error("--ending, --min-count and --no-case-classes go with --guesser");

  progress_display progress;
  vorla_build::summary sum = vorla_build::build_file(parsed.operands, prefixes, stems, opt,
                                                     output_path, progress.callback());
  for (const std::string& warning : sum.warnings) {
    progress.clear();
    std::fputs(("vorla: warning: " + warning + "\n").c_str(), stderr);
  }
  std::string report;
  opt.encoding = sum.encoding;  // what the build chose
  if (verify) {
    vorla_build::verify_report checked = vorla_build::verify_file(
        output_path, parsed.operands, prefixes, stems, opt, progress.callback());
    progress.clear();
    if (!checked.ok()) {
      std::string message = "vorla: " + output_path + " is written but its verification failed: " +
                            std::to_string(checked.failures) + " of " +
                            std::to_string(checked.checked) + " lookups\n";
      for (const std::string& line : checked.messages) message += "  " + line + "\n";
      std::fputs(message.c_str(), stderr);
      return exit_verify_failed;
    }
    report = ", verified (" + std::to_string(checked.checked) + " lookups)";
  }
  progress.clear();
  if (sum.heaviest_form_arcs > vorla_max_arcs_per_lookup)
    std::fprintf(stderr,
                 "vorla build: warning: a lookup of \"%s\" walks about %llu arcs through its "
                 "analyses, more than a lookup may (%u): its answers will be cut short\n",
                 sum.heaviest_form.c_str(), static_cast<unsigned long long>(sum.heaviest_form_arcs),
                 vorla_max_arcs_per_lookup);
  if (sum.colon_in_lemma_and_tags)
    std::fputs("vorla build: warning: some lemmas and some tags hold ':'; string results are "
               "exact, but records end such lemmas at their first ':'\n",
               stderr);

  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", sum.seconds);
  output out(1);
  out.write(output_path + ": " + count_of(sum.entries, "entry", "entries") + ", " +
            count_of(sum.duplicates, "duplicate", "duplicates") + " merged, " +
            count_of(sum.nodes, "state", "states") + ", " + count_of(sum.arcs, "arc", "arcs") +
            ", " + count_of(sum.file_bytes, "byte", "bytes") + ", goto_length " +
            std::to_string(sum.goto_length) +
            (sum.encoding == vorla_build::letter_encoding::utf8 ? ", UTF-8 letters" : "") + ", " +
            seconds + " s" + report + "\n");
  out.flush();
  return exit_ok;
}

}  // namespace vorla_cli
