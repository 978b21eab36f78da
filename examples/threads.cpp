// threads.cpp: several threads looking words up in one dictionary at once.
//
//   threads DICTIONARY WORD...
//
// One fsa object serves every thread. fsa::find only reads the object, so
// threads may call it together as long as each brings its own results
// buffer of max_results_size bytes. (The C iteration, fsa_find_first and
// fsa_find_next, writes the object's cursor and is not for this.)
//
// Prints the results of each word once, "WORD<TAB>result" or "WORD<TAB>-",
// then checks that every thread, on every round, got exactly those.
#include <vorla.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const int thread_count = 4;
const int rounds = 200;

// The result list at the start of buffer: NUL-terminated strings, ended by an
// empty one; count strings of it (find's return value).
std::vector<std::string> results_of(const char* buffer, int count) {
  std::vector<std::string> results;
  for (int i = 0; i < count; ++i) {
    results.emplace_back(buffer);
    buffer += results.back().size() + 1;
  }
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: threads DICTIONARY WORD...\n");
    return 2;
  }
  const fsa dictionary(argv[1]);
  if (dictionary.state != 0) return 1;  // the reason is already on stderr
  const std::vector<const char*> words(argv + 2, argv + argc);

  // A first pass on this thread gives the answers to compare with.
  std::vector<std::vector<std::string>> expected;
  {
    std::vector<char> buffer(dictionary.max_results_size);
    for (const char* word : words) {
      int count = dictionary.find(word, buffer.data(), 0);
      expected.push_back(results_of(buffer.data(), count));
      for (const std::string& r : expected.back()) std::printf("%s\t%s\n", word, r.c_str());
      if (count == 0) std::printf("%s\t-\n", word);
    }
  }

  // Each thread: its own buffer, every word, many rounds; it counts the
  // answers that differ from the first pass.
  std::vector<int> mismatches(thread_count, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      std::vector<char> buffer(dictionary.max_results_size);
      for (int round = 0; round < rounds; ++round)
        for (size_t w = 0; w < words.size(); ++w) {
          int count = dictionary.find(words[w], buffer.data(), 0);
          if (results_of(buffer.data(), count) != expected[w]) ++mismatches[t];
        }
    });
  }
  for (std::thread& thread : threads) thread.join();

  int total = 0;
  for (int m : mismatches) total += m;
  if (total != 0) {
    std::printf("%d threads: %d answers differ from the first pass\n", thread_count, total);
    return 1;
  }
  std::printf("%d threads x %d rounds: every answer as in the first pass\n", thread_count, rounds);
  return 0;
}
