// The throughput driver: every in-process figure of the benchmark report in
// one run, printed as lines "name<TAB>value" that bench/run keeps in its raw
// results (bench/results/) and bench/render turns into bench/RESULTS.md.
//
//   vorla-bench --dict D2 --tokens T [--wordlist W] [--raw-dict D1]
//               [--prefix-dict DP --prefix-queries Q] [--threads 1,2,4,15]
//               [--reps 5] [--min-time 0.25]
//   vorla-bench --callgrind N --dict D2 --tokens T [--mode M]
//   vorla-bench --callgrind-verify 1 --dict D2 --tokens T
//
// The machine is shared and noisy, so absolute times drift while ratios hold:
// every timed row runs once per round, the rounds repeat --reps times, and
// each row reports its median. Rows compared with each other (vorla against
// the floor, one mode against another) are therefore measured interleaved.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VORLA_HAVE_CALLGRIND 1
#endif

#include "vorla.h"
#include "workload.h"

// ---------------------------------------------------------------------------
// Allocation counting. Every global operator new of the process (the
// library's included: it calls these through the dynamic linker) passes
// through here; the lookup loops read the counter before and after.
namespace {
std::atomic<unsigned long long> allocations{0};
}

// The replacements pair malloc with free themselves; the compiler cannot see
// that every operator delete here frees what an operator new here returned.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

void emit(const std::string& name, double value) { std::printf("%s\t%.10g\n", name.c_str(), value); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Resident bytes of the process, from /proc/self/statm.
long long resident_bytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long long size = 0, resident = 0;
  const int read = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// Heap bytes in use (small blocks and mmapped ones).
long long heap_bytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks + info.hblkhd);
}

struct options {
  std::string dict, raw_dict, prefix_dict, prefix_queries, tokens, wordlist;
  std::vector<int> threads;
  int reps = 5;
  double min_time = 0.25;         // seconds one timed row runs per round, at least
  long callgrind = 0;             // > 0: instruction-count mode over this many tokens
  bool callgrind_verify = false;  // instruction-count mode of one fsa_verify
  bool callgrind_records = false; // instruction-count mode through fsa_find_records
  int mode = 0;
  bool load_only = false;         // only the load rows (--load-only 1)
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: vorla-bench --dict D --tokens T [--wordlist W] [--raw-dict D1]\n"
               "         [--prefix-dict DP --prefix-queries Q] [--threads 1,2,4]\n"
               "         [--reps N] [--min-time S]\n"
               "       vorla-bench --callgrind N --dict D --tokens T [--mode M] [--records]\n"
               "       vorla-bench --callgrind-verify 1 --dict D --tokens T\n"
               "       vorla-bench --load-only 1 --dict D\n");
  std::exit(2);
}

options parse(int argc, char** argv) {
  options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--records") {
      o.callgrind_records = true;
      continue;
    }
    if (i + 1 >= argc) usage();
    const char* value = argv[++i];
    if (arg == "--dict")
      o.dict = value;
    else if (arg == "--raw-dict")
      o.raw_dict = value;
    else if (arg == "--prefix-dict")
      o.prefix_dict = value;
    else if (arg == "--prefix-queries")
      o.prefix_queries = value;
    else if (arg == "--tokens")
      o.tokens = value;
    else if (arg == "--wordlist")
      o.wordlist = value;
    else if (arg == "--reps")
      o.reps = std::max(1, std::atoi(value));
    else if (arg == "--min-time")
      o.min_time = std::atof(value);
    else if (arg == "--callgrind")
      o.callgrind = std::atol(value);
    else if (arg == "--callgrind-verify")
      o.callgrind_verify = std::atoi(value) != 0;
    else if (arg == "--mode")
      o.mode = std::atoi(value);
    else if (arg == "--load-only")
      o.load_only = std::atoi(value) != 0;
    else if (arg == "--threads") {
      for (const char* p = value; *p;) {
        o.threads.push_back(std::max(1, std::atoi(p)));
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
      }
    } else {
      usage();
    }
  }
  if (o.dict.empty() || (o.tokens.empty() && !o.load_only)) usage();
  return o;
}

std::unique_ptr<fsa> load(const std::string& path) {
  auto d = std::make_unique<fsa>(path.c_str());
  if (d->state != 0) {
    std::fprintf(stderr, "cannot load %s (status %d)\n", path.c_str(), d->state);
    std::exit(2);
  }
  return d;
}

std::vector<const char*> pointers(const std::vector<std::string>& words) {
  std::vector<const char*> out;
  out.reserve(words.size());
  for (const std::string& w : words) out.push_back(w.c_str());
  return out;
}

// One lookup of every word; returns the results found.
long long run_words(const fsa& d, const std::vector<const char*>& words, char* buffer, char mode) {
  long long results = 0;
  for (const char* w : words) results += d.find(w, buffer, mode);
  return results;
}

// A timed row: a name, the number of queries per pass and one pass.
struct row {
  std::string name;
  size_t queries;
  std::function<long long()> pass;
  size_t passes = 1;       // per round, set by calibration
  long long results = 0;   // of one pass
  std::vector<double> ns;  // per query, one value per round

  row(std::string n, size_t q, std::function<long long()> p)
      : name(std::move(n)), queries(q), pass(std::move(p)) {}
};

// Picks the passes per round so one round of the row lasts min_time.
void calibrate(row& r, double min_time) {
  const auto start = clock_type::now();
  r.results = r.pass();
  const double once = std::max(seconds_since(start), 1e-7);
  r.passes = size_t(std::max(1.0, std::ceil(min_time / once)));
}

void time_round(row& r) {
  const auto start = clock_type::now();
  for (size_t i = 0; i < r.passes; ++i) r.pass();
  r.ns.push_back(seconds_since(start) * 1e9 / double(r.passes * r.queries));
}

void emit_row(const row& r) {
  const double ns = median(r.ns);
  emit(r.name + ".ns_per_query", ns);
  emit(r.name + ".queries_per_s", 1e9 / ns);
  emit(r.name + ".best_ns_per_query", *std::min_element(r.ns.begin(), r.ns.end()));
  emit(r.name + ".queries", double(r.queries));
  emit(r.name + ".results_per_query", r.queries ? double(r.results) / double(r.queries) : 0);
  emit(r.name + ".spread", r.ns.size() > 1 ? (*std::max_element(r.ns.begin(), r.ns.end()) -
                                              *std::min_element(r.ns.begin(), r.ns.end())) /
                                                 ns
                                           : 0);
}

// ---------------------------------------------------------------------------
// Instruction-count mode: under callgrind with --collect-atstart=no only the
// lookup loop is counted, so the total is a repeatable number per query set.
int run_callgrind(const options& o) {
  auto d = load(o.dict);
  if (o.callgrind_verify) {
#ifdef VORLA_HAVE_CALLGRIND
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
#endif
    const int verdict = fsa_verify(d.get());
#ifdef VORLA_HAVE_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    emit("callgrind.verify", verdict);
    return 0;
  }
  std::vector<std::string> tokens = bench::read_lines(o.tokens);
  if (tokens.size() > size_t(o.callgrind)) tokens.resize(size_t(o.callgrind));
  const std::vector<const char*> words = pointers(tokens);
  std::vector<char> buffer(d->max_results_size);
#ifdef VORLA_HAVE_CALLGRIND
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
#endif
  std::vector<char> records_buffer(o.callgrind_records ? fsa_records_buffer_size(d.get()) : 0);
  long long results = 0;
  if (o.callgrind_records) {
    const fsa_record* r = nullptr;
    for (const char* w : words)
      results += fsa_find_records(d.get(), w, char(o.mode), records_buffer.data(),
                                  records_buffer.size(), &r, nullptr);
  } else {
    results = run_words(*d, words, buffer.data(), char(o.mode));
  }
#ifdef VORLA_HAVE_CALLGRIND
  CALLGRIND_TOGGLE_COLLECT;
#endif
  emit("callgrind.queries", double(words.size()));
  emit("callgrind.results", double(results));
  return 0;
}

// ---------------------------------------------------------------------------
// Load: the raw read of the file, the construction (read and cheap checks)
// and the structural check, each its median over rounds.
void run_load(const std::string& path, int reps) {
  // Decision: every block of the image's size is mapped fresh, as in a
  // process that loads its dictionary once. Left to itself, malloc raises
  // its mmap threshold after the first free and then hands some of the
  // rounds' blocks out of pages already touched, which made the raw read
  // and the construction pay different costs for the same allocation.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  const size_t size = size_t(st.st_size);
  std::vector<double> raw, construct, check, integrity, tables, instruction;
  for (int round = 0; round < std::max(reps, 7); ++round) {
    auto start = clock_type::now();
    {
      const int fd = open(path.c_str(), O_RDONLY);
      std::unique_ptr<char[]> block(new char[size]);
      size_t got = 0;
      while (got < size) {
        const ssize_t n = read(fd, block.get() + got, size - got);
        if (n <= 0) break;
        got += size_t(n);
      }
      close(fd);
      if (got != size) std::fprintf(stderr, "short read of %s\n", path.c_str());
    }
    raw.push_back(seconds_since(start));

    start = clock_type::now();
    fsa* d = fsa_new(path.c_str());
    construct.push_back(seconds_since(start));
    start = clock_type::now();
    char what[256];
    const int block = fsa_check_integrity(d, what, sizeof what);
    integrity.push_back(seconds_since(start));
    if (block != fsa_integrity_sound) std::fprintf(stderr, "fsa_check_integrity: %d, %s\n", block, what);
    start = clock_type::now();
    const int verdict = fsa_verify(d);
    check.push_back(seconds_since(start));
    if (verdict != fsa_sound) std::fprintf(stderr, "fsa_verify: fault %d\n", verdict);
    fsa_delete(d);

    // The block's CRC-32C over the file's bytes, as the library computes it:
    // with the SSE4.2 instruction when the processor has it, else with the
    // tables (its tests compare the two ways).
    std::string bytes(size, '\0');
    const int fd = open(path.c_str(), O_RDONLY);
    if (read(fd, &bytes[0], size) != ssize_t(size)) std::fprintf(stderr, "short read\n");
    close(fd);
    start = clock_type::now();
    volatile uint32_t sink = fsa_crc32c(0, bytes.data(), size);
#if defined(__x86_64__) || defined(__i386__)
    const bool sse42 = __builtin_cpu_supports("sse4.2");
#else
    const bool sse42 = false;
#endif
    (sse42 ? instruction : tables).push_back(seconds_since(start));
    (void)sink;
  }
  const double r = median(raw), c = median(construct), v = median(check);
  emit("load.file_bytes", double(size));
  emit("load.raw_read_ms", r * 1e3);
  emit("load.construct_ms", c * 1e3);
  emit("load.verify_ms", v * 1e3);
  emit("load.construct_over_raw", c / r);
  emit("load.construct_and_verify_over_raw", (c + v) / r);
  emit("load.verify_share", v / (c + v));
  const double i = median(integrity);
  emit("load.integrity_ms", i * 1e3);
  emit("load.integrity_over_raw", i / r);
  emit("load.construct_and_integrity_over_raw", (c + i) / r);
  if (!tables.empty()) emit("crc.tables_gb_per_s", double(size) / median(tables) / 1e9);
  if (!instruction.empty()) emit("crc.sse42_gb_per_s", double(size) / median(instruction) / 1e9);
}

void emit_figures(const std::string& prefix, const fsa& d) {
  fsa_figures f;
  const int verdict = fsa_inspect(&d, &f);
  emit(prefix + ".verify", verdict);
  emit(prefix + ".type", f.type);
  emit(prefix + ".goto_length", f.goto_length);
  emit(prefix + ".image_bytes", double(f.image_bytes));
  emit(prefix + ".nodes", double(f.nodes));
  emit(prefix + ".arcs", double(f.arcs));
  emit(prefix + ".entries", double(f.entries));
  emit(prefix + ".longest_path", f.longest_path);
  emit(prefix + ".max_results_size", f.max_results_size);
  emit(prefix + ".prefix_branch", f.has_prefix_branch && f.has_stem_branch);
}

// ---------------------------------------------------------------------------
// Threads: one object, each thread its own buffer, each thread the whole
// token stream `passes` times in mode 0. The wall rate is all queries over
// the wall time from the common start to the last thread's end. The CPU rate
// is all queries over the CPU time the threads really got: on a machine that
// other work shares, it tells the library's own scaling (contention inside a
// core, the shared caches) apart from threads waiting for a CPU.
struct thread_figures {
  double wall_rate;
  double cpu_rate;
};

double thread_cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

thread_figures thread_throughput(const fsa& d, const std::vector<const char*>& words, int threads,
                                 size_t passes) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<double> cpu(size_t(threads), 0.0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      std::vector<char> buffer(d.max_results_size);
      ready.fetch_add(1);
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      const double start = thread_cpu_seconds();
      for (size_t p = 0; p < passes; ++p) run_words(d, words, buffer.data(), 0);
      cpu[size_t(t)] = thread_cpu_seconds() - start;
    });
  }
  while (ready.load() < threads) std::this_thread::yield();
  const auto start = clock_type::now();
  go.store(true, std::memory_order_release);
  for (std::thread& t : pool) t.join();
  const double queries = double(threads) * double(passes) * double(words.size());
  double cpu_total = 0;
  for (double c : cpu) cpu_total += c;
  return {queries / seconds_since(start), queries / cpu_total * threads};
}

void run_threads(const fsa& d, const std::vector<const char*>& words, const options& o) {
  if (o.threads.empty() || words.empty()) return;
  std::vector<char> buffer(d.max_results_size);
  const auto start = clock_type::now();
  run_words(d, words, buffer.data(), 0);
  const size_t passes = size_t(std::max(1.0, std::ceil(4 * o.min_time / seconds_since(start))));
  std::vector<std::vector<double>> wall(o.threads.size()), cpu(o.threads.size());
  for (int round = 0; round < std::max(3, o.reps / 2); ++round)
    for (size_t i = 0; i < o.threads.size(); ++i) {
      const thread_figures f = thread_throughput(d, words, o.threads[i], passes);
      wall[i].push_back(f.wall_rate);
      cpu[i].push_back(f.cpu_rate);
    }
  const double single_wall = median(wall[0]) / o.threads[0];
  const double single_cpu = median(cpu[0]) / o.threads[0];
  for (size_t i = 0; i < o.threads.size(); ++i) {
    const std::string name = "threads." + std::to_string(o.threads[i]);
    emit(name + ".queries_per_s", median(wall[i]));
    emit(name + ".scaling", median(wall[i]) / (single_wall * o.threads[i]));
    emit(name + ".queries_per_cpu_s", median(cpu[i]) / o.threads[i]);
    emit(name + ".cpu_scaling", median(cpu[i]) / (single_cpu * o.threads[i]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const options o = parse(argc, argv);
  if (o.callgrind > 0 || o.callgrind_verify) return run_callgrind(o);
  if (o.load_only) {
    run_load(o.dict, o.reps);
    return 0;
  }

  // 1. Inputs and dictionaries, with the memory each load takes.
  const std::vector<std::string> tokens = bench::read_lines(o.tokens);
  const std::vector<const char*> token_words = pointers(tokens);
  long long rss_before = resident_bytes();
  auto d2 = load(o.dict);
  emit("memory.dict_load_rss_bytes", double(resident_bytes() - rss_before));
  std::unique_ptr<fsa> d1, dp;
  if (!o.raw_dict.empty()) d1 = load(o.raw_dict);
  if (!o.prefix_dict.empty()) dp = load(o.prefix_dict);
  emit_figures("dict2", *d2);
  if (d1) emit_figures("dict1", *d1);
  if (dp) emit_figures("dictp", *dp);
  emit("tokens.count", double(tokens.size()));

  // 2. The floor, with its memory: resident and heap bytes before and after.
  bench::floor_map floor;
  if (!o.wordlist.empty()) {
    malloc_trim(0);
    rss_before = resident_bytes();
    const long long heap_before = heap_bytes();
    const auto start = clock_type::now();
    bench::build_floor(o.wordlist, floor);
    emit("floor.build_s", seconds_since(start));
    emit("floor.forms", double(floor.size()));
    emit("floor.rss_bytes", double(resident_bytes() - rss_before));
    emit("floor.heap_bytes", double(heap_bytes() - heap_before));
  }

  // 3. The query sets drawn from the tokens.
  std::vector<char> buffer(std::max(
      {d2->max_results_size, d1 ? d1->max_results_size : 0u, dp ? dp->max_results_size : 0u}));
  char* buf = buffer.data();
  std::vector<std::string> found, not_found, capitalised, stripped, prefix_only;
  for (const std::string& t : tokens) {
    const int exact = d2->find(t.c_str(), buf, 4);
    const int retried = d2->find(t.c_str(), buf, 0);
    (retried ? found : not_found).push_back(t);
    size_t length;
    if (exact == 0 && retried > 0 && bench::is_upper_at(t, 0, length)) capitalised.push_back(t);
    if (exact > 0) {
      std::string plain = bench::strip_accents(t);
      if (plain != t) stripped.push_back(plain);
    }
  }
  if (dp && !o.prefix_queries.empty()) {
    // Only queries that nothing but the prefix route answers: the full
    // dictionary has nothing for them, the prefix dictionary has.
    for (const std::string& q : bench::read_lines(o.prefix_queries))
      if (d2->find(q.c_str(), buf, 0) == 0 && dp->find(q.c_str(), buf, 0) > 0)
        prefix_only.push_back(q);
  }
  const std::vector<const char*> w_found = pointers(found), w_not_found = pointers(not_found),
                                 w_capitalised = pointers(capitalised),
                                 w_stripped = pointers(stripped), w_prefix = pointers(prefix_only);

  // 4. Agreement of vorla with the floor on the whole stream: every token's
  //    results, as sorted sets of strings.
  if (!floor.empty()) {
    size_t mismatches = 0;
    for (const std::string& t : tokens) {
      const int n = d2->find(t.c_str(), buf, 4);
      std::vector<std::string> got;
      for (const char* r = buf; *r; r += std::strlen(r) + 1) got.emplace_back(r);
      std::vector<std::string> want;
      const auto it = floor.find(t);
      if (it != floor.end()) want = it->second;
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      if (got != want || size_t(n) != want.size()) ++mismatches;
    }
    emit("floor.mismatching_tokens", double(mismatches));
  }

  // 5. The timed rows.
  std::vector<row> rows;
  auto add = [&](const std::string& name, const fsa& d, const std::vector<const char*>& words,
                 char mode) {
    if (words.empty()) return;
    rows.emplace_back(name, words.size(),
                      [&d, &words, buf, mode] { return run_words(d, words, buf, mode); });
  };
  for (int mode = 0; mode <= 4; ++mode)
    add("lookup.tokens.mode" + std::to_string(mode), *d2, token_words, char(mode));
  if (d1) add("lookup.tokens_type1.mode0", *d1, token_words, 0);
  add("lookup.found.mode0", *d2, w_found, 0);
  add("lookup.not_found.mode0", *d2, w_not_found, 0);
  add("lookup.capitalised.mode0", *d2, w_capitalised, 0);
  add("lookup.accent_stripped.mode1", *d2, w_stripped, 1);
  add("lookup.accent_stripped.mode3", *d2, w_stripped, 3);
  if (dp) {
    add("lookup.prefix_only.mode0", *dp, w_prefix, 0);
    add("lookup.prefix_only.mode2", *dp, w_prefix, 2);
    add("lookup.tokens_prefix_dict.mode0", *dp, token_words, 0);
  }
  // Records on the same stream: one call a word, and the batch call.
  std::vector<char> records_buffer(fsa_records_buffer_size(d2.get()));
  for (int mode : {0, 1, 3})
    rows.emplace_back("lookup.tokens_records.mode" + std::to_string(mode), token_words.size(), [&, mode] {
      long long results = 0;
      const fsa_record* r = nullptr;
      for (const char* w : token_words)
        results += fsa_find_records(d2.get(), w, char(mode), records_buffer.data(),
                                    records_buffer.size(), &r, nullptr);
      return results;
    });
  std::string joined_tokens;
  for (const char* w : token_words) joined_tokens.append(w).push_back('\0');
  std::vector<char> batch_buffer(size_t(1) << 20);
  std::vector<fsa_word_answer> answers(token_words.size());
  rows.emplace_back("lookup.tokens_records_many.mode0", token_words.size(), [&] {
    long long results = 0;
    const char* next = joined_tokens.data();
    size_t left = token_words.size();
    while (left > 0) {
      const fsa_record* r = nullptr;
      size_t n = fsa_find_records_many(d2.get(), next, left, 0, batch_buffer.data(),
                                       batch_buffer.size(), &r, answers.data());
      for (size_t i = 0; i < n; ++i) {
        results += answers[i].count;
        next += std::strlen(next) + 1;
      }
      left -= n;
    }
    return results;
  });
  // The C entry point on the same stream, to show the wrapper costs nothing.
  rows.emplace_back("lookup.tokens_c_api.mode0", token_words.size(), [&] {
    long long results = 0;
    for (const char* w : token_words) results += fsa_find(d2.get(), w, buf, 0);
    return results;
  });
  size_t floor_bytes = 0;
  std::string scratch;
  if (!floor.empty()) {
    rows.emplace_back("floor.exact", tokens.size(), [&] {
      long long results = 0;
      for (const std::string& t : tokens) results += bench::floor_exact(floor, t, floor_bytes);
      return results;
    });
    rows.emplace_back("floor.retry", tokens.size(), [&] {
      long long results = 0;
      for (const std::string& t : tokens)
        results += bench::floor_retry(floor, t, scratch, floor_bytes);
      return results;
    });
  }
  for (row& r : rows) calibrate(r, o.min_time);
  for (int round = 0; round < o.reps; ++round)
    for (row& r : rows) time_round(r);
  for (const row& r : rows) emit_row(r);

  // 6. Allocations during lookups: one pass of every vorla row. The counter
  //    is read before anything is printed (a printed name may allocate).
  //    A load counted the same way shows that the library's own
  //    allocations reach the counter.
  unsigned long long lookups = 0;
  const unsigned long long before = allocations.load();
  for (row& r : rows)
    if (r.name.compare(0, 7, "lookup.") == 0) {
      r.pass();
      lookups += r.queries;
    }
  const unsigned long long during = allocations.load() - before;
  const unsigned long long before_load = allocations.load();
  fsa_delete(fsa_new(o.dict.c_str()));
  const unsigned long long per_load = allocations.load() - before_load;
  emit("alloc.lookups", double(lookups));
  emit("alloc.allocations", double(during));
  emit("alloc.per_lookup", double(during) / double(lookups));
  emit("alloc.per_load", double(per_load));

  // 7. Threads, then load (the last: it allocates and frees whole images).
  run_threads(*d2, token_words, o);
  run_load(o.dict, o.reps);
  return 0;
}
