// automaton.h: the minimal acyclic automaton of a sorted list of entries.
//
// Finality sits on arcs, as in the file: an arc is final when an entry ends
// with its letter. Two nodes are the same node when they have the same arcs
// (letter, final flag, target), so the incremental construction below, which
// registers each node once its last arc can no longer change, yields the
// minimal automaton without ever holding the whole trie.
//
// A node's arcs keep the order in which the entries brought them, and two
// nodes are the same only with their arcs in the same order: entries in
// byte order give every node its arcs in ascending letter order, and
// entries in another order (each beginning's entries still neighbours)
// give a file whose readers enumerate the entries in that order.
#ifndef VORLA_COMPILER_AUTOMATON_H
#define VORLA_COMPILER_AUTOMATON_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorla_build {

struct automaton {
  struct arc {
    uint32_t target;  // node id; 0 is the empty node (no arcs)
    uint8_t letter;
    bool final;
  };
  // Node n owns arcs[first[n] .. first[n + 1]), in the order the entries
  // brought them (ascending letter order for entries in byte order).
  // Node 0 is the empty node; every other node has at least one arc.
  std::vector<arc> arcs;
  std::vector<uint32_t> first{0, 0};
  uint32_t root = 0;

  size_t node_count() const { return first.size() - 2; }  // without the empty node
  size_t arc_count() const { return arcs.size(); }
  size_t arcs_of(uint32_t node) const { return first[node + 1] - first[node]; }
  const arc* begin_of(uint32_t node) const { return arcs.data() + first[node]; }
};

class automaton_builder {
 public:
  // any_order false: entries come in strictly ascending byte order. True:
  // in any order in which the entries sharing a beginning are neighbours
  // and an entry comes before the longer ones it begins.
  explicit automaton_builder(bool any_order = false);
  // Room for about this many entries: a hint that spares the register its
  // rehashing and the arc array its copies (untouched room costs no memory).
  void reserve(uint64_t entries);
  // Adds one entry; entries come in the order the constructor was told and
  // are never empty nor repeated (std::logic_error otherwise).
  void add(std::string_view entry);
  // Registers what is still open and hands the automaton over.
  automaton finish();

 private:
  struct open_arc {
    uint8_t letter;
    bool final;
    uint32_t target;  // set when the node below is registered
  };
  uint32_t register_node(std::vector<open_arc>& arcs);
  void close_down_to(size_t depth);
  void grow_register();

  automaton a_;
  bool any_order_;
  // The register: node ids in an open-addressing table (linear probing, a
  // power of two in size, 2^id_bits_ slots, at most half full; 0 marks a
  // free slot, since the empty node is never registered). 4 bytes a slot and
  // no allocation per node: the register is the hottest and largest
  // structure of the build. A slot holds the id in its low id_bits_ bits
  // and, above them, a tag of the node's hash, so that most probes of other
  // nodes are told apart without reading their arcs.
  std::vector<uint32_t> register_;
  size_t registered_ = 0;
  unsigned id_bits_ = 16;
  uint32_t slot_of(uint64_t hash, uint32_t id) const {
    return id_bits_ >= 32 ? id : static_cast<uint32_t>(hash >> (32 + id_bits_)) << id_bits_ | id;
  }
  // open_[d], d < depth_: the arcs of the node at depth d on the path of the
  // last entry; the deeper levels are empty and wait for longer entries.
  std::vector<std::vector<open_arc>> open_;
  size_t depth_ = 1;
  std::string last_;
};

}  // namespace vorla_build

#endif
