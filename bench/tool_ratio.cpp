// The in-process reference for the command-line tool: the lookups that
// `vorla lookup -f FORMAT` makes on a file, made here with no reading,
// formatting or writing, so that bench/tool-ratio can set the tool's rate
// against the library's on the same tokens.
//
//   vorla-tool-ratio --dict D --input F [--format text|tsv|json|lemma|apertium|cg]
//                    [--text] [--mode M] [--reps N]
//
// One word a line (the tool's default) or, with --text, running text cut by
// the library's tokenizer line by line, as the tool cuts it. Per format the
// calls the tool makes: fsa_find for text, fsa_find_records for the record
// formats, both for json. The input is read into memory before the clock
// starts; the process's CPU time (as bench/tool-ratio counts the tool's)
// of the best of --reps passes is printed as "name<TAB>value" lines:
// tokens (words looked up or not), seconds, rate.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vorla.h"

namespace {

struct options {
  std::string dict, input, format = "text";
  bool text = false;
  int mode = 0;
  int reps = 5;
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: vorla-tool-ratio --dict D --input F [--format FORMAT] [--text] [--mode M] "
               "[--reps N]\n");
  std::exit(2);
}

options parse(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--text") {
      o.text = true;
      continue;
    }
    if (i + 1 == argc) usage();
    const char* value = argv[++i];
    if (arg == "--dict") o.dict = value;
    else if (arg == "--input") o.input = value;
    else if (arg == "--format") o.format = value;
    else if (arg == "--mode") o.mode = std::atoi(value);
    else if (arg == "--reps") o.reps = std::atoi(value);
    else usage();
  }
  if (o.dict.empty() || o.input.empty() || o.reps < 1) usage();
  return o;
}

double cpu_now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct looker {
  fsa* d;
  char flags;
  bool strings, records;
  std::vector<char> string_buffer, record_buffer;
  unsigned long long found = 0;  // kept, so that no lookup is optimised away

  void look_up(const char* word) {
    if (strings) found += unsigned(fsa_find(d, word, string_buffer.data(), flags));
    if (records) {
      const fsa_record* r;
      found += unsigned(fsa_find_records(d, word, flags, record_buffer.data(),
                                         record_buffer.size(), &r, nullptr));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const options o = parse(argc, argv);
  fsa* d = fsa_new(o.dict.c_str());
  if (fsa_state(d) != 0) return 1;
  std::ifstream in(o.input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", o.input.c_str());
    return 2;
  }
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  looker l{d, char(o.mode), o.format == "text" || o.format == "json", o.format != "text", {}, {}};
  l.string_buffer.resize(fsa_buffer_size(d));
  l.record_buffer.resize(fsa_records_buffer_size(d));

  // One word a line: the words back to back, each with its NUL, as the
  // tool's batches hold them.
  std::string words;
  std::vector<size_t> starts;
  if (!o.text) {
    for (size_t at = 0; at < data.size();) {
      size_t end = data.find('\n', at);
      if (end == std::string::npos) end = data.size();
      size_t stop = end;
      if (stop > at && data[stop - 1] == '\r') --stop;
      starts.push_back(words.size());
      words.append(data, at, stop - at);
      words.push_back('\0');
      at = end + 1;
    }
  }

  double best = 1e30;
  unsigned long long tokens = 0;
  for (int rep = 0; rep < o.reps; ++rep) {
    tokens = 0;
    const double start = cpu_now();
    if (!o.text) {
      for (size_t s : starts) l.look_up(words.data() + s);
      tokens = starts.size();
    } else {
      fsa_token batch[256];
      char query[128];
      for (size_t at = 0; at < data.size();) {
        const char* line = data.data() + at;
        const void* found = std::memchr(line, '\n', data.size() - at);
        const size_t length = found ? size_t(static_cast<const char*>(found) - line) : data.size() - at;
        for (size_t offset = 0, n; (n = fsa_next_tokens(d, line, length, offset, batch, 256)) > 0;
             offset = batch[n - 1].end) {
          for (size_t k = 0; k < n; ++k) {
            const fsa_token& t = batch[k];
            if (t.kind != fsa_token_word) continue;
            ++tokens;
            if (t.flags & fsa_token_unsearchable) continue;
            std::memcpy(query, line + t.start, t.end - t.start);
            query[t.end - t.start] = 0;
            l.look_up(query);
          }
        }
        at += length + 1;
      }
    }
    const double seconds = cpu_now() - start;
    if (seconds < best) best = seconds;
  }
  std::printf("tokens\t%llu\nseconds\t%.6f\nrate\t%.0f\nfound\t%llu\n", tokens, best,
              double(tokens) / best, l.found);
  fsa_delete(d);
  return 0;
}
