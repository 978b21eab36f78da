// Google Benchmark view of the main rows of the throughput driver: lookup over
// the token stream per mode, the hash-map floor, and the load. The inputs come
// from the environment, so the executable runs with any data:
//
//   VORLA_BENCH_DICT=cs2.dict VORLA_BENCH_TOKENS=cs-tokens.txt
//   VORLA_BENCH_WORDLIST=cs.tsv vorla-gbench     (one command line)
//
// One iteration is one pass over the whole token stream; items are tokens.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "vorla.h"
#include "workload.h"

namespace {

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The inputs, read once on first use.
struct inputs {
  std::unique_ptr<fsa> dict;
  std::vector<std::string> tokens;
  bench::floor_map floor;

  static inputs& get() {
    static inputs in;
    return in;
  }

 private:
  inputs() {
    const char* dict_path = env("VORLA_BENCH_DICT");
    const char* tokens_path = env("VORLA_BENCH_TOKENS");
    if (!dict_path || !tokens_path) {
      std::fprintf(stderr, "set VORLA_BENCH_DICT and VORLA_BENCH_TOKENS\n");
      std::exit(2);
    }
    dict = std::make_unique<fsa>(dict_path);
    if (dict->state != 0) std::exit(2);
    tokens = bench::read_lines(tokens_path);
    if (const char* wordlist = env("VORLA_BENCH_WORDLIST")) bench::build_floor(wordlist, floor);
  }
};

void lookup(benchmark::State& state) {
  inputs& in = inputs::get();
  std::vector<char> buffer(in.dict->max_results_size);
  const char mode = char(state.range(0));
  for (auto _ : state) {
    long long results = 0;
    for (const std::string& t : in.tokens) results += in.dict->find(t.c_str(), buffer.data(), mode);
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.tokens.size()));
}
BENCHMARK(lookup)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void floor_exact(benchmark::State& state) {
  inputs& in = inputs::get();
  if (in.floor.empty()) {
    state.SkipWithError("VORLA_BENCH_WORDLIST not set");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    long long results = 0;
    for (const std::string& t : in.tokens) results += bench::floor_exact(in.floor, t, bytes);
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.tokens.size()));
}
BENCHMARK(floor_exact)->Unit(benchmark::kMillisecond);

void floor_retry(benchmark::State& state) {
  inputs& in = inputs::get();
  if (in.floor.empty()) {
    state.SkipWithError("VORLA_BENCH_WORDLIST not set");
    return;
  }
  size_t bytes = 0;
  std::string scratch;
  for (auto _ : state) {
    long long results = 0;
    for (const std::string& t : in.tokens)
      results += bench::floor_retry(in.floor, t, scratch, bytes);
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.tokens.size()));
}
BENCHMARK(floor_retry)->Unit(benchmark::kMillisecond);

void load_raw_read(benchmark::State& state) {
  const char* path = env("VORLA_BENCH_DICT");
  for (auto _ : state) {
    // One read into a new block, as the loader does.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamsize size = file.tellg();
    file.seekg(0);
    std::unique_ptr<char[]> bytes(new char[size_t(size)]);
    file.read(bytes.get(), size);
    benchmark::DoNotOptimize(bytes.get());
  }
}
BENCHMARK(load_raw_read)->Unit(benchmark::kMillisecond);

void load_construct(benchmark::State& state) {
  const char* path = env("VORLA_BENCH_DICT");
  for (auto _ : state) {
    fsa d(path);
    benchmark::DoNotOptimize(d.state);
  }
}
BENCHMARK(load_construct)->Unit(benchmark::kMillisecond);

void load_verify(benchmark::State& state) {
  inputs& in = inputs::get();
  for (auto _ : state) benchmark::DoNotOptimize(fsa_verify(in.dict.get()));
}
BENCHMARK(load_verify)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
