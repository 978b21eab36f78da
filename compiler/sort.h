// sort.h: sorting byte strings in bounded memory.
//
// Records are gathered in one block of the budget's size: their bytes from
// the front, their index from the back. A full block is sorted (in parallel,
// one slice a thread) and spilled as one sorted run to an unnamed temporary
// file, and the runs are merged at the end. So a word list of any size is
// sorted in memory of about the budget.
#ifndef VORLA_COMPILER_SORT_H
#define VORLA_COMPILER_SORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla_build {

class record_sorter {
 public:
  // memory_budget: bytes of records and their index kept before a spill.
  // temp_dir: where spilled runs go ("" for $TMPDIR, else /tmp). threads:
  // how many threads sort a batch (1 or more).
  record_sorter(size_t memory_budget, std::string temp_dir = "", unsigned threads = 1);
  ~record_sorter();
  record_sorter(const record_sorter&) = delete;
  record_sorter& operator=(const record_sorter&) = delete;

  void add(std::string_view record);
  uint64_t size() const { return added_; }
  size_t spills() const { return runs_.size(); }

  // Hands every record to each in ascending byte order (unsigned bytes),
  // duplicates included, then empties the sorter. Throws std::runtime_error
  // when a temporary file cannot be written or read.
  void drain(const std::function<void(std::string_view)>& each);

 private:
  // Index of one record: its first 8 bytes as a big-endian number (zeros
  // behind a shorter record) decide most comparisons without touching the
  // bytes.
  struct slot {
    uint64_t head;
    uint32_t offset;
    uint32_t length;
  };
  void sort_batch();
  void merge_batch(const std::function<void(std::string_view)>& each) const;
  void spill();
  void release();

  size_t budget_;
  std::string temp_dir_;
  unsigned threads_;
  uint64_t added_ = 0;
  char* block_ = nullptr;  // budget_ bytes: records up from 0, slots down from the end
  size_t used_ = 0;        // record bytes at the front
  size_t slots_ = 0;       // slots at the back, the first record's slot last
  std::vector<size_t> slices_;  // after sort_batch: slice k is [slices_[k], slices_[k+1])
  std::vector<std::FILE*> runs_;
};

// The folder for temporary files: dir when given, else $TMPDIR when set and
// not empty, else /tmp.
std::string temporary_folder(const std::string& dir);

}  // namespace vorla_build

#endif
