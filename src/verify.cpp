// The full structural check and the figures of a dictionary: one iterative
// depth-first walk over every node reachable from the start arc.
#include <vector>

#include "vorla.h"

namespace {

// Per image offset: 0 not seen, 1 on the walk's stack, 2 + h done, where h
// is the longest path below the node in letters (at most 100, so it fits).
const unsigned char unseen = 0;
const unsigned char on_stack = 1;
const unsigned char done_base = 2;

struct frame {
  size_t node;
  size_t arc;
  int height;                // longest path below node so far
  unsigned long long entries;  // paths below node ending in a final arc
};

unsigned long long saturating_add(unsigned long long a, unsigned long long b) {
  return a + b < a ? ~0ULL : a + b;
}

}  // namespace

int fsa::inspect(fsa_figures* figures) const {
  if (figures) *figures = fsa_figures();
  if (state != 0) return fsa_fault_not_loaded;
  if (figures) {
    figures->type = type;
    figures->version_minor = version_minor;
    figures->max_result = max_result;
    figures->max_results_count = max_results_count;
    figures->max_results_size = _max_results_size;
    figures->goto_length = goto_length;
    figures->image_bytes = image_size;
    figures->has_prefix_branch = start1 != nullptr;
    figures->has_stem_branch = start2 != nullptr;
  }

  const size_t arc_size = size_t(goto_length) + 1;
  std::vector<unsigned char> mark(image_size, unseen);
  // Only for figures: a number per node, and the entries below each node.
  // (32-bit numbers: a dictionary of more than 2^32 nodes would need an
  // image of more than 8 GB.)
  std::vector<uint32_t> node_number(figures ? image_size : 0);
  std::vector<unsigned long long> entries_below;
  std::vector<frame> stack;
  unsigned long long nodes = 0, arcs = 0;

  // The node an arc at offset leads to: 0 for none, or a fault code as a
  // negative number.
  auto target_of = [&](size_t arc, bool last, long long& target) -> int {
    if (dict[arc + 1] & 4) {
      if (!last) return fsa_fault_next_node_not_last;
      target = (long long)(arc + 2);
      if (size_t(target) >= image_size) return fsa_fault_arc_outside;
      return fsa_sound;
    }
    size_t value = bytes2int(dict + arc + 1, size_t(goto_length)) >> 3;
    if (value >= image_size) return fsa_fault_target_outside;
    target = (long long)value;
    return fsa_sound;
  };
  // Starts the walk of a node, or reports why it cannot.
  auto enter = [&](size_t node) -> int {
    if (mark[node] == on_stack) return fsa_fault_cycle;
    mark[node] = on_stack;
    if (figures) {
      node_number[node] = uint32_t(entries_below.size());
      entries_below.push_back(0);
    }
    stack.push_back(frame{node, node, 0, 0});
    ++nodes;
    return fsa_sound;
  };

  long long root = 0;
  int fault = target_of(size_t(goto_length) + 1, true, root);
  if (fault != fsa_sound) return fault;
  int root_height = 0;
  unsigned long long root_entries = 0;
  if (root != 0) {
    fault = enter(size_t(root));
    if (fault != fsa_sound) return fault;
  }

  while (!stack.empty()) {
    frame& top = stack.back();
    const size_t arc = top.arc;
    // The arc's flag byte, then its whole length, must lie in the image.
    if (arc + 2 > image_size) return fsa_fault_arc_outside;
    const bool next_node = dict[arc + 1] & 4;
    if (!next_node && arc + arc_size > image_size) return fsa_fault_arc_outside;
    const bool last = dict[arc + 1] & 2;
    long long target = 0;
    fault = target_of(arc, last, target);
    if (fault != fsa_sound) return fault;

    int child_height = 0;
    unsigned long long child_entries = 0;
    if (target != 0) {
      unsigned char seen = mark[size_t(target)];
      if (seen == unseen || seen == on_stack) {
        // Walk the child first; this arc is looked at again afterwards.
        fault = enter(size_t(target));
        if (fault != fsa_sound) return fault;
        continue;
      }
      child_height = seen - done_base;
      if (figures) child_entries = entries_below[node_number[size_t(target)]];
    }
    ++arcs;
    const int height = child_height + 1;
    if (height > max_word_length) return fsa_fault_path_too_long;
    if (height > top.height) top.height = height;
    if (figures) top.entries = saturating_add(top.entries, child_entries + (dict[arc + 1] & 1));

    if (!last && !next_node) {
      top.arc += arc_size;
      continue;
    }
    // The node is done.
    const frame finished = top;
    stack.pop_back();
    mark[finished.node] = static_cast<unsigned char>(done_base + finished.height);
    if (figures) entries_below[node_number[finished.node]] = finished.entries;
    if (stack.empty()) {
      root_height = finished.height;
      root_entries = finished.entries;
    }
  }

  if (figures) {
    figures->nodes = nodes;
    figures->arcs = arcs;
    figures->entries = root_entries;
    figures->longest_path = root_height;
  }
  return fsa_sound;
}
