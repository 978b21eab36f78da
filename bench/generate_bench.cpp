// vorla-generate-bench: generations per second through a generator, beside
// analyses per second through the analyser of the same word list.
//
//   vorla-generate-bench --gen GEN.dict --dict DICT.dict --wordlist LIST.tsv
//                        [--reps N] [--min-time SECONDS]
//
// The queries: every distinct lemma of the list (a whole paradigm each), in
// a shuffled order, and as many forms drawn from the list for the analyser.
// Prints "name<TAB>value" lines: the median of the rounds for each row.
#include <vorla.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct row_result {
  double ns_per_query;
  double records_per_query;
};

// Runs every query through fsa_find_records (or fsa_find when strings is
// set) repeatedly for at least min_time seconds a round; the median round.
row_result measure(fsa* d, const std::vector<std::string>& queries, char flags, bool strings, int reps,
                   double min_time) {
  std::vector<char> buffer(std::max<size_t>(fsa_records_buffer_size(d), fsa_buffer_size(d)));
  std::vector<double> rounds;
  double records = 0;
  for (int r = 0; r < reps; ++r) {
    size_t done = 0;
    unsigned long long found = 0;
    const double t0 = now();
    double t1;
    do {
      for (const std::string& q : queries) {
        if (strings) {
          found += unsigned(fsa_find(d, q.c_str(), buffer.data(), flags));
        } else {
          const fsa_record* recs;
          int stopped;
          found += unsigned(fsa_find_records(d, q.c_str(), flags, buffer.data(), buffer.size(), &recs, &stopped));
        }
      }
      done += queries.size();
      t1 = now();
    } while (t1 - t0 < min_time);
    rounds.push_back((t1 - t0) * 1e9 / double(done));
    records = double(found) / double(done);
  }
  std::sort(rounds.begin(), rounds.end());
  return {rounds[rounds.size() / 2], records};
}

long file_size(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? long(in.tellg()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const char *gen_path = nullptr, *dict_path = nullptr, *list_path = nullptr;
  int reps = 5;
  double min_time = 0.3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--gen")) gen_path = argv[i + 1];
    else if (!std::strcmp(argv[i], "--dict")) dict_path = argv[i + 1];
    else if (!std::strcmp(argv[i], "--wordlist")) list_path = argv[i + 1];
    else if (!std::strcmp(argv[i], "--reps")) reps = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--min-time")) min_time = std::atof(argv[i + 1]);
  }
  if (!gen_path || !dict_path || !list_path || reps < 1) {
    std::fputs("usage: vorla-generate-bench --gen GEN --dict DICT --wordlist LIST [--reps N] [--min-time S]\n",
               stderr);
    return 2;
  }

  std::vector<std::string> lemmas, forms;
  {
    std::ifstream in(list_path);
    std::unordered_set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
      const size_t a = line.find('\t'), b = line.find('\t', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      std::string lemma = line.substr(a + 1, b - a - 1);
      if (seen.insert(lemma).second) lemmas.push_back(lemma);
      forms.push_back(line.substr(0, a));
    }
  }
  std::mt19937 random(12345);
  std::shuffle(lemmas.begin(), lemmas.end(), random);
  std::shuffle(forms.begin(), forms.end(), random);
  forms.resize(std::min(forms.size(), lemmas.size()));
  // Lemmas without their accents and upper-cased, for the folding modes.
  std::vector<std::string> folded;
  for (const std::string& l : lemmas) {
    std::string s;
    for (size_t i = 0; i < l.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(l[i]);
      if (c < 0x80) s += char(std::toupper(c));
      else s += l[i];  // keep the letter; accents-case folds it
    }
    folded.push_back(s);
  }

  fsa* gen = fsa_new(gen_path);
  fsa* dict = fsa_new(dict_path);
  if (fsa_state(gen) || fsa_state(dict)) return 1;

  std::printf("lemmas\t%zu\n", lemmas.size());
  std::printf("generator_bytes\t%ld\n", file_size(gen_path));
  std::printf("analyser_bytes\t%ld\n", file_size(dict_path));
  std::printf("generator_records_buffer\t%zu\n", fsa_records_buffer_size(gen));
  const struct {
    const char* name;
    fsa* d;
    const std::vector<std::string>* queries;
    char flags;
    bool strings;
  } rows[] = {
      {"generate_records_as_written", gen, &lemmas, 4, false},
      {"generate_strings_as_written", gen, &lemmas, 4, true},
      {"generate_records_exact", gen, &lemmas, 0, false},
      {"generate_records_accents_case_upper", gen, &folded, 3, false},
      {"analyse_records_as_written", dict, &forms, 4, false},
  };
  for (const auto& row : rows) {
    row_result r = measure(row.d, *row.queries, row.flags, row.strings, reps, min_time);
    std::printf("%s_ns\t%.1f\n%s_results\t%.2f\n", row.name, r.ns_per_query, row.name, r.records_per_query);
    std::fflush(stdout);
  }
  fsa_delete(gen);
  fsa_delete(dict);
  return 0;
}
