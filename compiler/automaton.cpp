// automaton.cpp: incremental construction from sorted entries with a
// register of equivalent nodes.
//
// The path of the last entry is open: its nodes may still gain arcs. When the
// next entry leaves that path at depth d, every open node below d is final in
// shape, so it is replaced by its registered equal (or registered itself),
// deepest first. Memory is the automaton plus one open path.
#include "automaton.h"

#include <stdexcept>

namespace vorla_build {

size_t automaton_builder::node_hash::operator()(uint32_t node) const {
  size_t h = 1469598103934665603ull;
  for (const automaton::arc* p = a->begin_of(node), *e = p + a->arcs_of(node); p != e; ++p) {
    uint64_t v = uint64_t(p->target) << 9 | uint64_t(p->letter) << 1 | p->final;
    h = (h ^ v) * 1099511628211ull;
    h ^= h >> 29;
  }
  return h;
}

bool automaton_builder::node_equal::operator()(uint32_t x, uint32_t y) const {
  size_t n = a->arcs_of(x);
  if (n != a->arcs_of(y)) return false;
  const automaton::arc* p = a->begin_of(x);
  const automaton::arc* q = a->begin_of(y);
  for (size_t i = 0; i < n; ++i)
    if (p[i].target != q[i].target || p[i].letter != q[i].letter || p[i].final != q[i].final)
      return false;
  return true;
}

automaton_builder::automaton_builder()
    : register_(1024, node_hash{&a_}, node_equal{&a_}), open_(1) {}

uint32_t automaton_builder::register_node(std::vector<open_arc>& arcs) {
  if (arcs.empty()) return 0;
  // Store the node tentatively as the next id; drop it again if an equal
  // node is registered already.
  uint32_t id = static_cast<uint32_t>(a_.first.size() - 1);
  for (const open_arc& o : arcs) a_.arcs.push_back({o.target, o.letter, o.final});
  a_.first.push_back(a_.arcs.size());
  auto found = register_.find(id);
  if (found != register_.end()) {
    a_.arcs.resize(a_.first[id]);
    a_.first.pop_back();
    id = *found;
  } else {
    register_.insert(id);
  }
  arcs.clear();
  return id;
}

// Registers the open nodes deeper than depth; the arc of open_[depth] that
// leads to them gets its target.
void automaton_builder::close_down_to(size_t depth) {
  for (size_t d = open_.size() - 1; d > depth; --d) {
    uint32_t id = register_node(open_[d]);
    open_[d - 1].back().target = id;
  }
  open_.resize(depth + 1);
}

void automaton_builder::add(std::string_view entry) {
  if (entry.empty()) throw std::logic_error("automaton_builder: empty entry");
  if (!last_.empty() && !(std::string_view(last_) < entry))
    throw std::logic_error("automaton_builder: entries out of order or repeated");
  size_t common = 0;
  while (common < last_.size() && common < entry.size() && last_[common] == entry[common]) ++common;
  // The last entry's nodes below the common part are complete now.
  close_down_to(common);
  for (size_t d = common; d < entry.size(); ++d) {
    open_[d].push_back({static_cast<uint8_t>(entry[d]), false, 0});
    open_.emplace_back();
  }
  // entry > last_, so it is not a prefix of last_: its last letter has a new arc.
  open_[entry.size() - 1].back().final = true;
  last_.assign(entry);
}

automaton automaton_builder::finish() {
  close_down_to(0);
  a_.root = register_node(open_[0]);
  register_.clear();
  open_.clear();
  last_.clear();
  automaton out = std::move(a_);
  a_ = automaton();
  return out;
}

}  // namespace vorla_build
