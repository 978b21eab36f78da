// sort.cpp: batches sorted in memory by slices in parallel, spilled runs
// merged with a heap.
#include "sort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <stdexcept>
#include <thread>

namespace vorla_build {

namespace {

// Below this many records a batch is sorted on one thread.
constexpr size_t parallel_sort_least = 1 << 16;
// Smallest block: room for the longest record a build makes and its slot.
constexpr size_t least_block = 1024;

uint64_t head_of(std::string_view r) {
  uint64_t h = 0;
  size_t n = std::min<size_t>(8, r.size());
  for (size_t i = 0; i < n; ++i) h |= uint64_t(static_cast<unsigned char>(r[i])) << (56 - 8 * i);
  return h;
}

std::FILE* temporary_file(const std::string& folder) {
  // An unnamed file (O_TMPFILE) vanishes with its descriptor, even when the
  // build is killed; file systems without it get a named file that is
  // unlinked at once.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = folder + "/vorla-sort-XXXXXX";
    fd = ::mkstemp(&name[0]);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0)
    throw std::runtime_error("cannot create a temporary file for sorting in " + folder + ": " +
                             std::strerror(errno));
  std::FILE* f = ::fdopen(fd, "w+b");
  if (!f) {
    ::close(fd);
    throw std::runtime_error("cannot create a temporary file for sorting in " + folder);
  }
  std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
  return f;
}

}  // namespace

std::string temporary_folder(const std::string& dir) {
  if (!dir.empty()) return dir;
  const char* env = std::getenv("TMPDIR");
  if (env && *env) return env;
  return "/tmp";
}

record_sorter::record_sorter(size_t memory_budget, std::string temp_dir, unsigned threads)
    : budget_(std::min<size_t>(std::max(memory_budget, least_block), 0xFFFF0000u) / alignof(slot) * alignof(slot)),
      temp_dir_(std::move(temp_dir)),
      threads_(threads ? threads : 1) {}

record_sorter::~record_sorter() {
  release();
  for (std::FILE* f : runs_) std::fclose(f);
}

void record_sorter::release() {
  std::free(block_);
  block_ = nullptr;
  used_ = slots_ = 0;
}

void record_sorter::add(std::string_view record) {
  if (!block_) {
    // malloc leaves the pages untouched: memory grows with what is stored.
    block_ = static_cast<char*>(std::malloc(budget_));
    if (!block_) throw std::bad_alloc();
  }
  if (used_ + record.size() + (slots_ + 1) * sizeof(slot) > budget_) {
    if (slots_ == 0)
      throw std::runtime_error("a record of " + std::to_string(record.size()) +
                               " bytes does not fit in the sort's memory");
    spill();
  }
  std::memcpy(block_ + used_, record.data(), record.size());
  slot* s = reinterpret_cast<slot*>(block_ + budget_) - ++slots_;
  *s = {head_of(record), static_cast<uint32_t>(used_), static_cast<uint32_t>(record.size())};
  used_ += record.size();
  ++added_;
}

void record_sorter::sort_batch() {
  slot* begin = reinterpret_cast<slot*>(block_ + budget_) - slots_;
  const char* base = block_;
  auto less = [base](const slot& x, const slot& y) {
    if (x.head != y.head) return x.head < y.head;
    // std::string_view compares as unsigned bytes (char_traits<char>::compare
    // is memcmp-like), which is the byte order of the entries.
    return std::string_view(base + x.offset, x.length) < std::string_view(base + y.offset, y.length);
  };
  size_t parts = slots_ >= parallel_sort_least ? threads_ : 1;
  slices_.assign(1, 0);
  for (size_t k = 1; k <= parts; ++k) slices_.push_back(slots_ * k / parts);
  if (parts == 1) {
    std::sort(begin, begin + slots_, less);
    return;
  }
  std::vector<std::thread> workers;
  for (size_t k = 0; k < parts; ++k)
    workers.emplace_back([=] { std::sort(begin + slices_[k], begin + slices_[k + 1], less); });
  for (std::thread& t : workers) t.join();
}

// The sorted slices of the batch, merged, one record at a time.
void record_sorter::merge_batch(const std::function<void(std::string_view)>& each) const {
  const slot* begin = reinterpret_cast<const slot*>(block_ + budget_) - slots_;
  auto view = [this](const slot& s) { return std::string_view(block_ + s.offset, s.length); };
  if (slices_.size() == 2) {
    for (const slot* s = begin; s != begin + slots_; ++s) each(view(*s));
    return;
  }
  std::vector<size_t> at(slices_.begin(), slices_.end() - 1);
  auto later = [&](size_t x, size_t y) {
    const slot& a = begin[at[x]];
    const slot& b = begin[at[y]];
    if (a.head != b.head) return b.head < a.head;
    return view(b) < view(a);
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
  for (size_t k = 0; k + 1 < slices_.size(); ++k)
    if (at[k] < slices_[k + 1]) heap.push(k);
  while (!heap.empty()) {
    size_t k = heap.top();
    heap.pop();
    each(view(begin[at[k]]));
    if (++at[k] < slices_[k + 1]) heap.push(k);
  }
}

void record_sorter::spill() {
  sort_batch();
  const std::string folder = temporary_folder(temp_dir_);
  std::FILE* f = temporary_file(folder);
  runs_.push_back(f);
  bool ok = true;
  merge_batch([&](std::string_view r) {
    uint32_t n = static_cast<uint32_t>(r.size());
    unsigned char len[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                            static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    if (ok && (std::fwrite(len, 1, 4, f) != 4 || std::fwrite(r.data(), 1, n, f) != n)) ok = false;
  });
  if (!ok || std::fflush(f) != 0 || std::fseek(f, 0, SEEK_SET) != 0)
    throw std::runtime_error("cannot write a temporary file for sorting in " + folder + ": " +
                             std::strerror(errno) + " (is the folder full? --tmpdir or TMPDIR choose another)");
  used_ = slots_ = 0;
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
    if (slots_ > 0) {
      sort_batch();
      merge_batch(each);
    }
  } else {
    if (slots_ > 0) spill();
    release();  // the runs are read with small buffers: the block is not needed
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
  release();
  added_ = 0;
}

}  // namespace vorla_build
