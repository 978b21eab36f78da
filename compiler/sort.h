// sort.h: sorting byte strings in bounded memory.
//
// Records are gathered in memory up to a budget; a full batch is sorted and
// spilled to an anonymous temporary file, and the batches are merged at the
// end. So a word list of any size is sorted in memory of about the budget.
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
  // memory_budget: bytes of records (and their index) kept before a spill.
  explicit record_sorter(size_t memory_budget);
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
  struct slot {
    size_t offset;
    uint32_t length;
  };
  void sort_batch();
  void spill();

  size_t budget_;
  uint64_t added_ = 0;
  std::string arena_;
  std::vector<slot> slots_;
  std::vector<std::FILE*> runs_;
};

}  // namespace vorla_build

#endif
