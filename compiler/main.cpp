// main.cpp: vorla-build, a small command-line driver of the compiler.
//
//   vorla-build -t TYPE [--raw | --generator | --guesser] [--prefixes FILE] [--stems FILE]
//               [--goto N] [-j N] [--tmpdir DIR] [--meta KEY=VALUE]...
//               [--verify]
//               -o OUT INPUT...
//
// Exit status: 0 built (and verified), 1 bad input or I/O error, 2 usage,
// 3 built but the verify step failed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vorla_compiler.h"

namespace {

const char usage[] =
    "usage: vorla-build -t TYPE [--raw | --generator | --guesser] [--prefixes FILE] [--stems FILE]\n"
    "                   [--goto N] [-j N] [--tmpdir DIR]\n"
    "                   [--meta KEY=VALUE]... [--verify]\n"
    "                   -o OUT INPUT...\n"
    "  -t TYPE          dictionary type: 1..7, 129..135 (default 2)\n"
    "  --raw            input lines are word:annotation already\n"
    "  --generator      key the entries by the lemma: a lookup gives form:tags\n"
    "  --guesser        build a guesser (default options) from word lists\n"
    "  --prefixes FILE  one prefix a line\n"
    "  --stems FILE     word list of stems that may follow a prefix\n"
    "  --goto N         goto_length 1..8 (default: the smallest that fits)\n"
    "  -j N             threads that parse and sort (default: one per core)\n"
    "  --tmpdir DIR     folder for the sort's temporary files (default $TMPDIR, /tmp)\n"
    "  --meta KEY=VALUE a pair for the metadata block (repeatable)\n"
    "  --verify         look every line up in the new dictionary\n"
    "  -o OUT           the dictionary file to write\n";

bool to_int(const char* s, long lo, long hi, long& out) {
  char* end = nullptr;
  out = std::strtol(s, &end, 10);
  return *s && *end == '\0' && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  vorla_build::options opt;
  std::string output, prefixes, stems;
  std::vector<std::string> inputs;
  bool verify = false, guesser = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vorla-build: %s needs a value\n%s", name, usage);
        std::exit(2);
      }
      return argv[++i];
    };
    long n = 0;
    if (arg == "-t") {
      if (!to_int(value("-t"), 0, 255, n)) return std::fprintf(stderr, "vorla-build: bad type\n"), 2;
      opt.type = static_cast<int>(n);
    } else if (arg == "--raw") {
      opt.raw = true;
    } else if (arg == "--generator") {
      opt.kind = "generator";
    } else if (arg == "--guesser") {
      guesser = true;
    } else if (arg == "--prefixes") {
      prefixes = value("--prefixes");
    } else if (arg == "--stems") {
      stems = value("--stems");
    } else if (arg == "--goto") {
      if (!to_int(value("--goto"), 0, 8, n)) return std::fprintf(stderr, "vorla-build: bad --goto\n"), 2;
      opt.goto_length = static_cast<int>(n);
    } else if (arg == "-j") {
      if (!to_int(value("-j"), 1, 1024, n)) return std::fprintf(stderr, "vorla-build: bad -j\n"), 2;
      opt.threads = static_cast<unsigned>(n);
    } else if (arg == "--tmpdir") {
      opt.temp_dir = value("--tmpdir");
    } else if (arg == "--meta") {
      std::string key, text;
      try {
        vorla_build::parse_metadata_pair(value("--meta"), key, text);
      } catch (const std::exception& e) {
        return std::fprintf(stderr, "vorla-build: --meta: %s\n", e.what()), 2;
      }
      opt.metadata.emplace_back(key, text);
    } else if (arg == "--verify") {
      verify = true;
    } else if (arg == "-o") {
      output = value("-o");
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(usage, stdout);
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "vorla-build: unknown option %s\n%s", arg.c_str(), usage);
      return 2;
    } else {
      inputs.push_back(arg);
    }
  }
  if (output.empty() || inputs.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  try {
    if (guesser) {
      vorla_build::guesser_options g;
      g.metadata = opt.metadata;
      vorla_build::guesser_summary s = vorla_build::build_guesser_file(inputs, g, output);
      std::fprintf(stderr, "%s: guesser, %llu lines, %llu entries, %llu bytes\n", output.c_str(),
                   (unsigned long long)s.lines, (unsigned long long)s.entries,
                   (unsigned long long)s.file_bytes);
      return 0;
    }
    vorla_build::summary s = vorla_build::build_file(inputs, prefixes, stems, opt, output);
    std::fprintf(stderr,
                 "%s: %llu lines, %llu entries (%llu duplicates merged), %llu nodes, %llu arcs "
                 "(%llu next-node), goto_length %d, %llu bytes, max_results_size %u, %.2f s\n",
                 output.c_str(), (unsigned long long)s.lines, (unsigned long long)s.entries,
                 (unsigned long long)s.duplicates, (unsigned long long)s.nodes,
                 (unsigned long long)s.arcs, (unsigned long long)s.next_node_arcs, s.goto_length,
                 (unsigned long long)s.file_bytes, (unsigned)s.max_results_size, s.seconds);
    for (const std::string& w : s.warnings) std::fprintf(stderr, "vorla-build: warning: %s\n", w.c_str());
    if (verify) {
      auto t0 = std::chrono::steady_clock::now();
      vorla_build::verify_report v = vorla_build::verify_file(output, inputs, prefixes, stems, opt);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      for (const std::string& m : v.messages) std::fprintf(stderr, "verify: %s\n", m.c_str());
      std::fprintf(stderr, "verify: %llu lookups, %llu failed, %llu skipped, %.2f s\n",
                   (unsigned long long)v.checked, (unsigned long long)v.failures,
                   (unsigned long long)v.skipped, seconds);
      if (!v.ok()) return 3;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorla-build: %s\n", e.what());
    return 1;
  }
  return 0;
}
