// vorla-guess-bench: what a guess costs against a lookup, on the same words.
//
//   vorla-guess-bench DICT GUESSER WORDS [ROUNDS]
//
// WORDS holds one word a line. For each round it looks every word up in DICT
// (fsa_find_records, flags 0) and guesses every word with GUESSER
// (fsa_guess, 10 guesses), and prints the best round's nanoseconds per word
// of each and their ratio. Words unknown to DICT are what a guesser serves;
// bench/notes/2026-12-21-guessing.md says which words were used.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "vorla.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vorla-guess-bench DICT GUESSER WORDS [ROUNDS]\n");
    return 2;
  }
  fsa* dict = fsa_new(argv[1]);
  fsa* guesser = fsa_new(argv[2]);
  if (fsa_state(dict) != 0 || fsa_state(guesser) != 0) return 1;
  std::ifstream in(argv[3]);
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) words.push_back(line);
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  std::vector<char> records(fsa_records_buffer_size(dict));
  std::vector<char> guesses(fsa_guess_buffer_size(10));
  double best_lookup = 1e30, best_guess = 1e30;
  long found = 0, guessed = 0;
  for (int round = 0; round < rounds; ++round) {
    found = guessed = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (const std::string& w : words) {
      const fsa_record* r;
      found += fsa_find_records(dict, w.c_str(), 0, records.data(), records.size(), &r, nullptr) > 0;
    }
    auto t1 = std::chrono::steady_clock::now();
    for (const std::string& w : words) {
      const fsa_record* r;
      guessed += fsa_guess(guesser, w.c_str(), 10, guesses.data(), guesses.size(), &r, nullptr) > 0;
    }
    auto t2 = std::chrono::steady_clock::now();
    best_lookup = std::min(best_lookup, std::chrono::duration<double, std::nano>(t1 - t0).count());
    best_guess = std::min(best_guess, std::chrono::duration<double, std::nano>(t2 - t1).count());
  }
  const double n = double(words.size());
  std::printf("%zu words (%ld found, %ld guessed): lookup %.0f ns/word, guess %.0f ns/word, "
              "guess/lookup %.1f\n",
              words.size(), found, guessed, best_lookup / n, best_guess / n, best_guess / best_lookup);
  fsa_delete(dict);
  fsa_delete(guesser);
  return 0;
}
