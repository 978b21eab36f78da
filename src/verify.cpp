// The full structural check and the figures of a dictionary: one iterative
// depth-first walk over every node reachable from the start arc.
//
// What is remembered is kept per arc offset, not per node: the arcs of a node
// from offset a to its last arc are themselves the node that starts at a. So
// a walk that reaches an offset already done stops there and takes its
// figures; a crafted file whose nodes overlap (a node starting at every arc)
// is then still walked in linear time.
#include <vector>

#include "vorla.h"

namespace {

// Per image offset: 0 not seen, 1 a node on the walk's stack, 2 + h done,
// where h is the longest path from that arc to the node's end, in letters
// (at most 100, so it fits).
const unsigned char unseen = 0;
const unsigned char on_stack = 1;
const unsigned char done_base = 2;

struct frame {
  size_t node;  // offset of the node's first arc
  size_t arc;   // the arc being looked at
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
  // Only for figures: a number per done offset, and the entries from it on.
  // (32-bit numbers: more would need an image of more than 8 GB.)
  std::vector<uint32_t> offset_number(figures ? image_size : 0);
  std::vector<unsigned long long> entries_from;
  std::vector<frame> stack;
  // Distinct node starts reached, also those that are the tail of another
  // node; arcs are distinct arc offsets.
  std::vector<bool> is_node(image_size, false);
  unsigned long long nodes = 0, arcs = 0;
  auto count_node = [&](size_t node) {
    if (node != 0 && !is_node[node]) {
      is_node[node] = true;
      ++nodes;
    }
  };

  // The node the arc at offset leads to (0: none), or a fault.
  auto target_of = [&](size_t arc, size_t& target, bool in_node = true) -> int {
    if (arc + 2 > image_size) return fsa_fault_arc_outside;
    const unsigned char flags = dict[arc + 1];
    if (flags & 4) {
      if (in_node && !(flags & 2)) return fsa_fault_next_node_not_last;
      target = arc + 2;
      if (target >= image_size) return fsa_fault_arc_outside;
      return fsa_sound;
    }
    if (arc + arc_size > image_size) return fsa_fault_arc_outside;
    target = bytes2int(dict + arc + 1, size_t(goto_length)) >> 3;
    if (target >= image_size) return fsa_fault_target_outside;
    return fsa_sound;
  };
  auto done_height = [&](size_t offset) { return offset ? mark[offset] - done_base : 0; };
  auto done_entries = [&](size_t offset) -> unsigned long long {
    return offset ? entries_from[offset_number[offset]] : 0;
  };
  // Starts the walk of a node, or reports why it cannot.
  auto enter = [&](size_t node) -> int {
    if (mark[node] == on_stack) return fsa_fault_cycle;
    // A path through more nodes than the lookups follow letters.
    if (stack.size() >= size_t(max_word_length)) return fsa_fault_path_too_long;
    mark[node] = on_stack;
    stack.push_back(frame{node, node});
    return fsa_sound;
  };
  // The arcs of the node from first up to end (exclusive) are all looked at
  // and their children done: fill in their figures, last arc first. rest is
  // the offset done already where the scan stopped, or 0.
  // What each arc on the walk leads to (its child's figures plus itself),
  // pushed as the arc is passed and taken back, last first, when its node
  // is done; nodes are done in the reverse order they were entered, so each
  // node's arcs are the top of these stacks.
  std::vector<unsigned char> through_height;
  std::vector<unsigned long long> through_entries;
  // The node's arcs from first up to end (exclusive) have all been passed:
  // fill in the figures from each of them to the node's end, last arc
  // first. rest is the offset done already where the scan stopped, or 0.
  auto finish = [&](size_t first, size_t end, size_t rest) -> int {
    int height = done_height(rest);
    unsigned long long entries = figures ? done_entries(rest) : 0;
    for (size_t arc = end; arc > first;) {
      arc -= arc_size;
      const int through = through_height.back();
      through_height.pop_back();
      if (through > height) height = through;
      mark[arc] = static_cast<unsigned char>(done_base + height);
      if (figures) {
        entries = saturating_add(entries, through_entries.back());
        through_entries.pop_back();
        offset_number[arc] = uint32_t(entries_from.size());
        entries_from.push_back(entries);
      }
    }
    return fsa_sound;
  };

  size_t root = 0;
  int fault = target_of(size_t(goto_length) + 1, root, false);  // the start arc stands alone
  if (fault != fsa_sound) return fault;
  count_node(root);
  if (root != 0 && (fault = enter(root)) != fsa_sound) return fault;

  while (!stack.empty()) {
    frame& top = stack.back();
    const size_t arc = top.arc;
    // The rest of this node is known already (it is a node of its own).
    if (arc != top.node && arc < image_size && mark[arc] >= done_base) {
      const frame finished = top;
      stack.pop_back();
      if ((fault = finish(finished.node, arc, arc)) != fsa_sound) return fault;
      continue;
    }
    size_t target = 0;
    if ((fault = target_of(arc, target)) != fsa_sound) return fault;
    count_node(target);
    if (target != 0 && mark[target] < done_base) {
      // Walk the child first; this arc is looked at again afterwards.
      if ((fault = enter(target)) != fsa_sound) return fault;
      continue;
    }
    ++arcs;
    const unsigned char flags = dict[arc + 1];
    const int through = done_height(target) + 1;
    if (through > max_word_length) return fsa_fault_path_too_long;
    through_height.push_back(static_cast<unsigned char>(through));
    if (figures) through_entries.push_back(saturating_add(done_entries(target), flags & 1));
    if (!(flags & 2)) {
      top.arc += arc_size;
      continue;
    }
    const frame finished = top;
    stack.pop_back();
    if ((fault = finish(finished.node, arc + arc_size, 0)) != fsa_sound) return fault;
  }

  if (figures) {
    figures->nodes = nodes;
    figures->arcs = arcs;
    figures->entries = done_entries(root);
    figures->longest_path = done_height(root);
  }
  return fsa_sound;
}
