// Several threads looking up in one object at once, each with its own
// buffer, one word a call or many (fsa_find_many), get exactly the answers
// of a single-threaded run. Labelled
// "threads": the tsan preset runs it under ThreadSanitizer.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dict_bytes.h"
#include "vorla_testing.h"

using vt::bytes;

namespace {

// A few hundred entries over ASCII and accented letters, with a prefix
// and a stem branch, so that every search path runs.
std::vector<bytes> entries() {
  const char* stems[] = {"kot", "k\xE8" "ka", "Kr\xE1l", "PRAHA", "m\xEC" "sto", "les", "l\xE9k", "dub"};
  const char* ends[] = {"", "a", "y", "\xF9m", "ech", "ami"};
  std::vector<bytes> out;
  int n = 0;
  for (const char* s : stems)
    for (const char* e : ends) {
      bytes w = bytes(s) + e;
      out.push_back(w + ":A" + std::to_string(n++));
      out.push_back(w + ":B" + std::to_string(n++));
    }
  out.push_back("!ne:");
  out.push_back("!nej:");
  out.push_back("^kot:A1");
  out.push_back("^les:B2");
  return out;
}

std::vector<std::string> queries() {
  return {"kot",  "Kot",   "KOT",  "kocka", "k\xC4\x8D" "ka", "kral", "Kr\xC3\xA1l", "praha", "PRAHA",
          "mesto", "m\xC4\x9Bsto", "lesech", "lek", "dubami", "nekot", "nejles", "nic", "", "123", "ab\xE2\x82\xAC"};
}

using answer = std::pair<int, std::vector<std::string>>;

answer ask(const fsa& d, const std::string& q, int flags, std::vector<char>& buf) {
  int count = d.find(q.c_str(), buf.data(), static_cast<char>(flags));
  std::vector<std::string> strings;
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    std::string s(buf.data() + at);
    at += s.size() + 1;
    strings.push_back(s);
  }
  return {count, strings};
}

TEST(Concurrency, ThreadsMatchASingleThreadedRun) {
  vt::loaded d(vt::trie_file(entries(), 2));
  ASSERT_EQ(d->state, 0);
  const std::vector<std::string> qs = queries();
  std::vector<answer> expected;
  {
    std::vector<char> buf(d->max_results_size);
    for (const std::string& q : qs)
      for (int flags = 0; flags <= 5; ++flags) expected.push_back(ask(*d, q, flags, buf));
  }
  ASSERT_FALSE(expected[0].second.empty()) << "the fixture should find something";
  std::string joined;
  for (const std::string& q : qs) joined += q + '\0';

  const int threads = 8;
  const int rounds = 30;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      std::vector<char> buf(d->max_results_size);
      for (int r = 0; r < rounds; ++r) {
        size_t i = 0;
        for (size_t qi = 0; qi < qs.size(); ++qi) {
          // Each thread walks the queries from a different starting point.
          const std::string& q = qs[(qi + static_cast<size_t>(t)) % qs.size()];
          size_t base = ((qi + static_cast<size_t>(t)) % qs.size()) * 6;
          for (int flags = 0; flags <= 5; ++flags, ++i) {
            // C and C++ entry points alike.
            answer a = (r % 2 == 0) ? ask(*d, q, flags, buf)
                                    : answer{fsa_find(d.get(), q.c_str(), buf.data(), static_cast<char>(flags)), {}};
            if (r % 2 == 1) {
              size_t at = 0;
              for (int k = 0; k < a.first; ++k) {
                std::string s(buf.data() + at);
                at += s.size() + 1;
                a.second.push_back(s);
              }
            }
            if (a != expected[base + static_cast<size_t>(flags)]) ++mismatches;
          }
        }
        // And all the queries in one batch call, each flag in turn.
        for (int flags = 0; flags <= 5; ++flags) {
          std::vector<char> many(d->max_results_size * qs.size());
          std::vector<int> counts(qs.size());
          size_t written = 0;
          if (fsa_find_many(d.get(), joined.data(), qs.size(), static_cast<char>(flags), '\n',
                            many.data(), many.size(), counts.data(), &written) != qs.size()) {
            ++mismatches;
            continue;
          }
          size_t at = 0;
          for (size_t qi = 0; qi < qs.size(); ++qi) {
            answer a{counts[qi], {}};
            for (int k = 0; k < a.first; ++k) {
              a.second.push_back(many.data() + at);
              at += a.second.back().size() + 1;
            }
            if (a != expected[qi * 6 + static_cast<size_t>(flags)] || many[at++] != '\n') ++mismatches;
          }
          if (at != written) ++mismatches;
        }
      }
    });
  }
  for (std::thread& th : pool) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// fsa_verify and fsa_inspect may run while other threads look up.
TEST(Concurrency, VerifyDuringLookups) {
  vt::loaded d(vt::trie_file(entries(), 2));
  std::atomic<bool> stop{false};
  std::vector<std::thread> pool;
  for (int t = 0; t < 4; ++t)
    pool.emplace_back([&] {
      std::vector<char> buf(d->max_results_size);
      while (!stop) d->find("kot", buf.data(), 3);
    });
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(fsa_verify(d.get()), fsa_sound);
    fsa_figures f{};
    EXPECT_EQ(fsa_inspect(d.get(), &f), fsa_sound);
  }
  stop = true;
  for (std::thread& th : pool) th.join();
}

}  // namespace
