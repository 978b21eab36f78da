// sort.cpp: batches sorted in memory, spilled runs merged with a heap.
#include "sort.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <stdexcept>

namespace vorla_build {

record_sorter::record_sorter(size_t memory_budget) : budget_(memory_budget ? memory_budget : 1) {}

record_sorter::~record_sorter() {
  for (std::FILE* f : runs_) std::fclose(f);  // tmpfile() files vanish on close
}

void record_sorter::add(std::string_view record) {
  slots_.push_back({arena_.size(), static_cast<uint32_t>(record.size())});
  arena_.append(record);
  ++added_;
  if (arena_.size() + slots_.size() * sizeof(slot) >= budget_) spill();
}

void record_sorter::sort_batch() {
  const char* base = arena_.data();
  // std::string_view compares as unsigned bytes (char_traits<char>::compare
  // is memcmp-like), which is the byte order of the entries.
  std::sort(slots_.begin(), slots_.end(), [base](const slot& x, const slot& y) {
    return std::string_view(base + x.offset, x.length) < std::string_view(base + y.offset, y.length);
  });
}

void record_sorter::spill() {
  sort_batch();
  std::FILE* f = std::tmpfile();
  if (!f) throw std::runtime_error("cannot create a temporary file for sorting");
  runs_.push_back(f);
  for (const slot& s : slots_) {
    unsigned char len[4] = {static_cast<unsigned char>(s.length), static_cast<unsigned char>(s.length >> 8),
                            static_cast<unsigned char>(s.length >> 16),
                            static_cast<unsigned char>(s.length >> 24)};
    if (std::fwrite(len, 1, 4, f) != 4 ||
        std::fwrite(arena_.data() + s.offset, 1, s.length, f) != s.length)
      throw std::runtime_error("cannot write a temporary file for sorting (disk full?)");
  }
  if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0)
    throw std::runtime_error("cannot write a temporary file for sorting (disk full?)");
  slots_.clear();
  arena_.clear();
  arena_.shrink_to_fit();
  slots_.shrink_to_fit();
}

namespace {

// One spilled run being read back, one record at a time.
struct run_reader {
  std::FILE* file;
  std::string current;
  bool next() {
    unsigned char len[4];
    size_t got = std::fread(len, 1, 4, file);
    if (got == 0 && std::feof(file)) return false;
    uint32_t n = len[0] | len[1] << 8 | len[2] << 16 | static_cast<uint32_t>(len[3]) << 24;
    current.resize(n);
    if (got != 4 || std::fread(&current[0], 1, n, file) != n)
      throw std::runtime_error("cannot read back a temporary file of the sort");
    return true;
  }
};

}  // namespace

void record_sorter::drain(const std::function<void(std::string_view)>& each) {
  if (runs_.empty()) {
    // Everything fitted in memory: no temporary file at all.
    sort_batch();
    for (const slot& s : slots_) each(std::string_view(arena_.data() + s.offset, s.length));
  } else {
    if (!slots_.empty()) spill();
    std::vector<run_reader> readers;
    readers.reserve(runs_.size());
    for (std::FILE* f : runs_) readers.push_back({f, {}});
    auto later = [&readers](size_t x, size_t y) { return readers[y].current < readers[x].current; };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
    for (size_t i = 0; i < readers.size(); ++i)
      if (readers[i].next()) heap.push(i);
    while (!heap.empty()) {
      size_t i = heap.top();
      heap.pop();
      each(readers[i].current);
      if (readers[i].next()) heap.push(i);
    }
    for (std::FILE* f : runs_) std::fclose(f);
    runs_.clear();
  }
  slots_.clear();
  arena_.clear();
  added_ = 0;
}

}  // namespace vorla_build
