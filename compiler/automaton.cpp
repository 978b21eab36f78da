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

namespace {

uint64_t mix(uint64_t h, uint32_t target, uint8_t letter, bool final) {
  uint64_t v = uint64_t(target) << 9 | uint64_t(letter) << 1 | (final ? 1 : 0);
  h = (h ^ v) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

constexpr uint64_t hash_seed = 1469598103934665603ull;

uint64_t hash_of(const automaton& a, uint32_t node) {
  uint64_t h = hash_seed;
  for (const automaton::arc* p = a.begin_of(node), *e = p + a.arcs_of(node); p != e; ++p)
    h = mix(h, p->target, p->letter, p->final);
  return h;
}

}  // namespace

automaton_builder::automaton_builder(bool any_order)
    : any_order_(any_order), register_(size_t(1) << 16, 0), open_(1) {}

void automaton_builder::reserve(uint64_t entries) {
  // A word list's minimal automaton has about 1.5 nodes and 2 arcs an
  // entry; the register keeps itself at most half full.
  uint64_t nodes = entries + entries / 2;
  if (nodes >= UINT32_MAX / 4) return;
  a_.arcs.reserve(2 * entries);
  a_.first.reserve(nodes);
  size_t slots = register_.size();
  unsigned bits = id_bits_;
  while (slots < 2 * nodes) slots *= 2, ++bits;
  if (slots > register_.size() && registered_ == 0) register_.assign(slots, 0), id_bits_ = bits;
}

void automaton_builder::grow_register() {
  std::vector<uint32_t> bigger(register_.size() * 2, 0);
  const size_t mask = bigger.size() - 1;
  const uint32_t id_mask = id_bits_ >= 32 ? UINT32_MAX : (uint32_t(1) << id_bits_) - 1;
  ++id_bits_;
  for (uint32_t slot : register_) {
    if (slot == 0) continue;
    uint32_t id = slot & id_mask;
    uint64_t h = hash_of(a_, id);
    size_t at = h & mask;
    while (bigger[at] != 0) at = (at + 1) & mask;
    bigger[at] = slot_of(h, id);
  }
  register_.swap(bigger);
}

// Returns the registered node equal to arcs, registering it first when there
// is none; arcs are then cleared.
uint32_t automaton_builder::register_node(std::vector<open_arc>& arcs) {
  if (arcs.empty()) return 0;
  uint64_t h = hash_seed;
  for (const open_arc& o : arcs) h = mix(h, o.target, o.letter, o.final);
  const size_t mask = register_.size() - 1;
  const size_t n = arcs.size();
  size_t at = h & mask;
  const uint32_t id_mask = id_bits_ >= 32 ? UINT32_MAX : (uint32_t(1) << id_bits_) - 1;
  const uint32_t tag = slot_of(h, 0);
  for (uint32_t slot; (slot = register_[at]) != 0; at = (at + 1) & mask) {
    if ((slot & ~id_mask) != tag) continue;
    uint32_t id = slot & id_mask;
    if (a_.first[id + 1] - a_.first[id] != n) continue;
    const automaton::arc* p = a_.begin_of(id);
    size_t i = 0;
    while (i < n && p[i].target == arcs[i].target && p[i].letter == arcs[i].letter &&
           p[i].final == arcs[i].final)
      ++i;
    if (i == n) {
      arcs.clear();
      return id;
    }
  }
  if (a_.arcs.size() + n > UINT32_MAX || a_.first.size() >= UINT32_MAX)
    throw std::runtime_error("the automaton has more than 2^32 arcs or nodes");
  uint32_t id = static_cast<uint32_t>(a_.first.size() - 1);
  for (const open_arc& o : arcs) a_.arcs.push_back({o.target, o.letter, o.final});
  a_.first.push_back(static_cast<uint32_t>(a_.arcs.size()));
  register_[at] = slot_of(h, id);
  if (++registered_ * 2 > register_.size()) grow_register();
  arcs.clear();
  return id;
}

// Registers the open nodes deeper than depth; the arc of open_[depth] that
// leads to them gets its target.
void automaton_builder::close_down_to(size_t depth) {
  for (size_t d = depth_ - 1; d > depth; --d) {
    uint32_t id = register_node(open_[d]);
    open_[d - 1].back().target = id;
  }
  depth_ = depth + 1;
}

void automaton_builder::add(std::string_view entry) {
  if (entry.empty()) throw std::logic_error("automaton_builder: empty entry");
  if (!any_order_ && !last_.empty() && !(std::string_view(last_) < entry))
    throw std::logic_error("automaton_builder: entries out of order or repeated");
  size_t common = 0;
  while (common < last_.size() && common < entry.size() && last_[common] == entry[common]) ++common;
  if (any_order_) {
    // A node already closed cannot take another arc, so the entry must
    // leave the last one's path by a letter its node does not hold yet.
    if (common == entry.size())
      throw std::logic_error("automaton_builder: an entry repeated or after a longer one it begins");
    for (const open_arc& o : open_[common])
      if (o.letter == static_cast<uint8_t>(entry[common]))
        throw std::logic_error("automaton_builder: entries sharing a beginning are not neighbours");
  }
  // The last entry's nodes below the common part are complete now.
  close_down_to(common);
  // The levels' arc vectors stay allocated from entry to entry.
  if (open_.size() < entry.size() + 1) open_.resize(entry.size() + 1);
  for (size_t d = common; d < entry.size(); ++d) open_[d].push_back({static_cast<uint8_t>(entry[d]), false, 0});
  depth_ = entry.size() + 1;
  // entry > last_, so it is not a prefix of last_: its last letter has a new arc.
  open_[entry.size() - 1].back().final = true;
  last_.assign(entry);
}

automaton automaton_builder::finish() {
  close_down_to(0);
  a_.root = register_node(open_[0]);
  std::vector<uint32_t>(size_t(1) << 16, 0).swap(register_);
  registered_ = 0;
  id_bits_ = 16;
  open_.assign(1, {});
  depth_ = 1;
  last_.clear();
  automaton out = std::move(a_);
  a_ = automaton();
  return out;
}

}  // namespace vorla_build
