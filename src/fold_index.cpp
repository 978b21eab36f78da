// The folding index (fold_index.h): built once at load from the image and
// the folding tables, in three parts, each from the ones before. Every part
// is optional: a part that cannot be built (a damaged file, no memory) is
// left out and the folding search reads those nodes from the image.
#include "fold_index.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <memory_resource>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Memory for building the indexes: each piece its own mapping, given back
// to the system when freed, so that the build's tables do not stay resident
// as freed heap in every process that loads the file (the note
// bench/notes/2027-01-04-fold-index.md says how much). The builds take it in
// large pieces through a monotonic_buffer_resource.
class mapped_pages : public std::pmr::memory_resource {
  void* do_allocate(size_t bytes, size_t) override {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return pages;
  }
  void do_deallocate(void* pages, size_t bytes, size_t) override { munmap(pages, bytes); }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

}  // namespace

// Decision: memory running out while the index is built leaves the index (or
// its later parts) out instead of failing the load: the search without them
// gives the same answers.
fsa::fold_index* fsa::fold_index::build(const fsa& aut) {
  fold_index* index = nullptr;
  try {
    index = new fold_index;
    if (aut.letters_utf8()) {
      aut.index_utf8_leads(index->utf8_leads);
      index->index_utf8_nodes(aut);
      index->index_continuations();
      return index;
    }
    if (!index->index_root(aut)) {
      delete index;
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    delete index;
    return nullptr;
  }
  index->index_levels(aut);
  index->index_prefixes(aut);
  return index;
}

// 1. The root arcs that answer each folded letter: the root holds one arc
// per first letter, the widest node, and the search would scan it whole for
// every query. Decision: the listing holds, and root_paid pays, exactly what
// a scan of the root for that letter follows and pays (it stops at the last
// letter that can answer; in a damaged file with two arcs of one letter it
// stops there too), so that the arc allowance stops the search with and
// without the index at the same place. A root of more arcs than letters
// exist (only a damaged file has one) gets no index: the search scans it.
bool fsa::fold_index::index_root(const fsa& aut) {
  const arc_pointer root = aut.set_next_node(aut.start);
  if (root == aut.dict) return false;
  const size_t arc_size = size_t(aut.goto_length) + 1;
  arc_pointer arcs[256];
  unsigned root_size = 0;
  for (arc_pointer arc = root;; arc += arc_size) {
    if (root_size == 256) return false;
    arcs[root_size++] = arc;
    if (aut.is_last(arc)) break;
  }
  root_arcs = new arc_pointer[3 * root_size];
  uint32_t total = 0;
  for (int row = 0; row < 3; ++row) {
    const unsigned char* folding = aut.table + 256 * row;
    unsigned limit[256] = {};  // letters that fold to each letter
    for (int letter = 0; letter < 256; ++letter) ++limit[folding[letter]];
    // A count no byte holds means no limit, as in the search.
    for (unsigned& answers : limit)
      if (answers >= 256) answers = 0x10000u;
    // Count each folded letter's arcs up to its limit, noting where the
    // scan stops; then place them, rows one after the other.
    unsigned listed[256] = {};
    for (int folded = 0; folded < 256; ++folded) root_paid[row][folded] = uint16_t(root_size);
    for (unsigned k = 0; k < root_size; ++k) {
      const unsigned char folded = folding[aut.get_letter(arcs[k])];
      if (listed[folded] < limit[folded] && ++listed[folded] == limit[folded])
        root_paid[row][folded] = uint16_t(k + 1);
    }
    uint32_t next[256];
    for (int folded = 0; folded < 256; ++folded) {
      root_begin[row][folded] = next[folded] = total;
      total += listed[folded];
    }
    root_begin[row][256] = total;
    for (unsigned k = 0; k < root_size; ++k) {
      const unsigned char folded = folding[aut.get_letter(arcs[k])];
      if (next[folded] < root_begin[row][folded + 1]) root_arcs[next[folded]++] = arcs[k];
    }
  }
  return true;
}

// 2. The records below the root: the nodes one and two letters deep,
// breadth first. The folding search scans these nodes whole and once per
// branch (a lower-case letter answers up to ten letters under flags 3),
// where the exact search stops at its one letter; a record puts what a scan
// reads side by side, away from the image. Why two levels and not three:
// bench/notes/2027-01-04-fold-index.md. Decision: at most 2^18 arcs and
// nodes of at most 256 arcs are indexed, so that no file can make the
// loader spend much on it; the nodes left out are scanned as before, and so
// is every node when there is no memory for it.
void fsa::fold_index::index_levels(const fsa& aut) {
  const arc_pointer dict = aut.dict;
  const unsigned char* const table = aut.table;
  if (!root_arcs || aut.image_size > UINT32_MAX) return;
  const int indexed_depth = 2;
  const size_t max_arcs = size_t(1) << 18;
  const size_t arc_size = size_t(aut.goto_length) + 1;
  const uint32_t root_entries = root_begin[2][256];
  // A record's bytes, kept a multiple of 8 so that each begins aligned.
  auto record_bytes = [](uint32_t arcs) {
    return (sizeof(record_head) + 12 * size_t(arcs) + 7) & ~size_t(7);
  };
  try {
    mapped_pages pages;
    std::pmr::monotonic_buffer_resource memory(size_t(1) << 16, &pages);
    struct met {
      arc_pointer node;
      uint32_t arcs;
      int depth;
      uint32_t offset;
      uint32_t first_target;  // its arcs' targets: targets[first_target...]
    };
    std::pmr::vector<met> nodes(&memory);
    std::pmr::vector<uint32_t> targets(&memory);
    // Node to record offset, open addressing on the node's place in the image.
    std::pmr::vector<std::pair<arc_pointer, uint32_t>> known(size_t(1) << 12, &memory);
    size_t known_count = 0;
    auto slot_of = [&](arc_pointer node) {
      size_t slot = (size_t(node - dict) * 0x9E3779B97F4A7C15ull >> 20) & (known.size() - 1);
      while (known[slot].first && known[slot].first != node) slot = (slot + 1) & (known.size() - 1);
      return slot;
    };
    size_t arcs_total = 0;
    size_t bytes = sizeof(record_head);  // offset 0 means "not indexed"
    // The offset of the record of the node arc leads to, given one now if
    // it is new and fits.
    auto record_below = [&](arc_pointer arc, int depth) -> uint32_t {
      arc_pointer node = aut.set_next_node(arc);
      if (node == dict) return 0;
      size_t slot = slot_of(node);
      if (known[slot].first) return known[slot].second;
      uint32_t arcs = 1;
      for (arc_pointer a = node; !aut.is_last(a) && arcs <= 256; a += arc_size) ++arcs;
      if (arcs > 256 || arcs_total + arcs > max_arcs) return 0;
      const uint32_t offset = static_cast<uint32_t>(bytes);
      nodes.push_back({node, arcs, depth, offset, uint32_t(arcs_total)});
      known[slot] = {node, offset};
      if (2 * ++known_count > known.size()) {
        std::pmr::vector<std::pair<arc_pointer, uint32_t>> old(known.size() * 2, &memory);
        old.swap(known);
        for (const auto& entry : old)
          if (entry.first) known[slot_of(entry.first)] = entry;
      }
      arcs_total += arcs;
      bytes += record_bytes(arcs);
      return offset;
    };
    std::pmr::vector<uint32_t> below_root(root_entries, &memory);
    for (uint32_t k = 0; k < root_entries; ++k) below_root[k] = record_below(root_arcs[k], 1);
    // Nodes are recorded as met, so this visits them depth by depth, and a
    // node is first met at its least depth.
    for (size_t i = 0; i < nodes.size(); ++i) {
      const met node = nodes[i];
      targets.resize(arcs_total);
      for (uint32_t k = 0; k < node.arcs; ++k)
        targets[node.first_target + k] =
            node.depth < indexed_depth ? record_below(node.node + k * arc_size, node.depth + 1) : 0;
    }
    if (nodes.empty()) return;
    block = new unsigned char[bytes + 16 + root_entries * sizeof(uint32_t)];
    std::memset(block, 0, bytes + 16);
    for (size_t i = 0; i < nodes.size(); ++i) {
      const met& node = nodes[i];
      unsigned char* record = block + node.offset;
      const record_head head = {node.node, node.arcs, 0};
      std::memcpy(record, &head, sizeof head);
      std::memcpy(record + (targets_of(record, node.arcs) - record),
                  targets.data() + node.first_target, node.arcs * sizeof(uint32_t));
      unsigned char* places = record + (places_of(record, node.arcs) - record);
      for (uint32_t k = 0; k < node.arcs; ++k) {
        const uint32_t place = uint32_t(aut.set_next_node(node.node + k * arc_size) - dict);
        std::memcpy(places + 4 * k, &place, sizeof place);
      }
      unsigned char* letters = record + sizeof head;
      for (uint32_t k = 0; k < node.arcs; ++k) {
        const unsigned char letter = aut.get_letter(node.node + k * arc_size);
        for (int row = 0; row < 3; ++row) letters[row * node.arcs + k] = table[256 * row + letter];
        letters[3 * node.arcs + k] = letter;
      }
    }
    uint32_t* root_records = reinterpret_cast<uint32_t*>(block + bytes + 16);
    std::copy(below_root.begin(), below_root.end(), root_records);
    root_child = root_records;
  } catch (const std::bad_alloc&) {
    delete[] block;
    block = nullptr;
    root_child = nullptr;
  }
}

namespace {

// A step of the simulated folding search: the arc, its record's offset
// (0: no target) and the step it comes from in the depth before.
struct simulated_step {
  arc_pointer arc;
  uint32_t node;
  unsigned char letter;
  uint32_t parent;
};

// An arc of a node met by the simulated search, with its folded letter,
// its position in its node and the node's arcs.
struct grouped_arc {
  simulated_step step;
  unsigned char folded;
  uint32_t position;
  uint32_t node_arcs;
};

}  // namespace

// 3. The prefix table, built by running the folding search's first letters
// once for every sequence of folded letters that some path spells, over the
// records of index_levels: a query then takes one probe where the search
// would visit its first levels, and the nodes of the next letter ride in the
// entry as strips of letters (what they save: the note above). Decision: a
// sequence whose search would meet a node that has no record, or keep more
// steps than the search holds, gets no entry; the search then goes letter by
// letter, as it does for a sequence no path spells. The simulation follows
// accent_breadth (lookup.cpp) arc for arc: a change to one that the other
// does not follow shows in fold_index_test and the fuzzers, which compare
// the search with and without the index.
void fsa::fold_index::index_prefixes(const fsa& aut) {
  const arc_pointer dict = aut.dict;
  const unsigned char* const table = aut.table;
  if (!block) return;
  const int letters = prefix_letters;
  const size_t arc_size = size_t(aut.goto_length) + 1;
  struct found_prefix {
    prefix_head head;
    uint32_t first;        // its paths in paths
    uint32_t strip_bytes;  // its paths' strips
  };
  struct row_table {
    explicit row_table(std::pmr::memory_resource* memory)
        : prefixes(memory), paths(memory), keys(memory) {}
    std::pmr::vector<found_prefix> prefixes;
    std::pmr::vector<prefix_path> paths;
    std::pmr::vector<uint32_t> keys;  // prefixes[i]'s key is keys[i]
  };
  try {
    mapped_pages pages;
    std::pmr::monotonic_buffer_resource memory(size_t(1) << 16, &pages);
    row_table tables[3] = {row_table(&memory), row_table(&memory), row_table(&memory)};
    // Decision: no table for row 1 (flags 2): case alone leaves few
    // branches, and the tables are most of the index's memory.
    for (int row = 0; row < 3; row += 2) {
      const unsigned char* folding = table + 256 * row;
      unsigned answers[256] = {};  // letters that answer a folded letter
      bool folds_to[256] = {};     // some query letter folds to it
      for (int letter = 0; letter < 256; ++letter) {
        ++answers[folding[letter]];
        folds_to[folding[letter]] = true;
      }
      row_table& out = tables[row];
      std::pmr::vector<std::pmr::vector<simulated_step>> depth_steps(prefix_letters, &memory);
      std::pmr::vector<std::pmr::vector<grouped_arc>> depth_grouped(prefix_letters, &memory);
      // Depth d's steps are depth_steps[d]; reserved counts the steps of
      // the depths before.
      std::function<void(int, uint32_t, uint32_t, unsigned)> extend = [&](int depth, uint32_t key,
                                                                          uint32_t paid,
                                                                          unsigned reserved) {
        const std::pmr::vector<simulated_step>& branches = depth_steps[depth - 1];
        if (depth == letters) {
          // The entry: the last depth's steps, each with the letters of
          // its path.
          static_assert(prefix_letters == 3, "a path holds its first two letters");
          out.keys.push_back(key | 0x80000000u);
          found_prefix entry = {{paid, uint16_t(branches.size()), uint16_t(reserved)},
                                uint32_t(out.paths.size()), 0};
          for (const simulated_step& step : branches) {
            const arc_pointer target = aut.set_next_node(step.arc);
            const simulated_step& second = depth_steps[1][step.parent];
            const simulated_step& first = depth_steps[0][second.parent];
            prefix_path path = {uint32_t(target - dict),
                                uint16_t(first.letter | second.letter << 8), step.letter, 0,
                                step.node};
            // A strip for a target without a record, when it has at most
            // 255 arcs; node is its place among the entry's strips until the
            // entry is written. Behind a ':' the query has ended but for a
            // label ("word:label", read from the image then): the search
            // completes the path.
            uint32_t arcs = 0;
            if (path.node == 0 && target != dict && folding[step.letter] != ':') {
              arcs = 1;
              for (arc_pointer a = target; !aut.is_last(a) && arcs < 256; a += arc_size) ++arcs;
            }
            if (arcs != 0 && arcs < 256) {
              path.strip_arcs = static_cast<unsigned char>(arcs);
              path.node = entry.strip_bytes;
              entry.strip_bytes += arcs;
            }
            out.paths.push_back(path);
          }
          out.prefixes.push_back(entry);
          return;
        }
        // The arcs of every branch's node, grouped by folded letter in
        // (branch, arc) order, that is in the order the search meets them.
        for (const simulated_step& step : branches)
          if (step.node == 0 && aut.set_next_node(step.arc) != dict) return;  // no record to read
        // Counted by folded letter, then placed: a stable counting sort
        // over the letters met only.
        std::pmr::vector<grouped_arc>& grouped = depth_grouped[depth];
        unsigned count[256] = {};
        unsigned char touched[256];
        unsigned touched_count = 0;
        size_t all_arcs = 0;
        for (const simulated_step& step : branches) {
          if (step.node == 0) continue;
          record_head node;
          std::memcpy(&node, block + step.node, sizeof node);
          const unsigned char* row_letters = letters_of(block + step.node, node.arcs, row);
          for (uint32_t k = 0; k < node.arcs; ++k)
            if (count[row_letters[k]]++ == 0) touched[touched_count++] = row_letters[k];
          all_arcs += node.arcs;
        }
        std::sort(touched, touched + touched_count);
        unsigned start[256];
        for (unsigned i = 0, at = 0; i < touched_count; ++i) {
          start[touched[i]] = at;
          at += count[touched[i]];
        }
        grouped.resize(all_arcs);
        for (uint32_t b = 0; b < branches.size(); ++b) {
          if (branches[b].node == 0) continue;
          record_head node;
          std::memcpy(&node, block + branches[b].node, sizeof node);
          const unsigned char* targets = targets_of(block + branches[b].node, node.arcs);
          const unsigned char* row_letters = letters_of(block + branches[b].node, node.arcs, row);
          for (uint32_t k = 0; k < node.arcs; ++k) {
            uint32_t target;
            std::memcpy(&target, targets + 4 * k, sizeof target);
            arc_pointer arc = node.first_arc + k * arc_size;
            grouped[start[row_letters[k]]++] = {
                {arc, target, aut.get_letter(arc), b}, row_letters[k], k, node.arcs};
          }
        }
        for (size_t group = 0, group_end; group < grouped.size(); group = group_end) {
          const unsigned char folded = grouped[group].folded;
          group_end = group + count[folded];
          if (!folds_to[folded]) continue;
          // The search's scan of a node stops at the answers-th match.
          std::pmr::vector<simulated_step>& next = depth_steps[depth];
          next.clear();
          size_t scanned = all_arcs;
          uint32_t branch = UINT32_MAX;
          unsigned matches = 0;
          for (size_t i = group; i < group_end; ++i) {
            const grouped_arc& arc = grouped[i];
            if (arc.step.parent != branch) {
              branch = arc.step.parent;
              matches = 0;
            }
            if (matches == answers[folded]) continue;
            next.push_back(arc.step);
            if (++matches == answers[folded]) scanned -= arc.node_arcs - (arc.position + 1);
          }
          if (reserved + branches.size() + next.size() > 256) continue;
          extend(depth + 1, key | uint32_t(folded) << (8 * depth), paid + uint32_t(scanned),
                 reserved + unsigned(branches.size()));
        }
      };
      for (int folded = 0; folded < 256; ++folded) {
        const uint32_t first = root_begin[row][folded];
        const uint32_t last = root_begin[row][folded + 1];
        if (first == last || !folds_to[folded]) continue;
        depth_steps[0].clear();
        for (uint32_t i = first; i < last; ++i)
          depth_steps[0].push_back({root_arcs[i], root_child[i], aut.get_letter(root_arcs[i]), 0});
        extend(1, uint32_t(folded), root_paid[row][folded], 0);
      }
    }
    // One block: per row its slots, then its entries.
    auto strips_at = [](const found_prefix& found) {
      return sizeof(prefix_head) + found.head.paths * sizeof(prefix_path);
    };
    auto entry_bytes = [&](const found_prefix& found) {
      return (strips_at(found) + found.strip_bytes + 7) & ~size_t(7);
    };
    size_t bytes = 16;  // spare: a strip is read 16 letters at a time
    uint32_t slots[3] = {};
    for (int row = 0; row < 3; row += 2) {
      slots[row] = 1;
      while (slots[row] < tables[row].keys.size() + tables[row].keys.size() / 3 + 1) slots[row] *= 2;
      bytes += slots[row] * sizeof(prefix_key);
      for (const found_prefix& found : tables[row].prefixes) bytes += entry_bytes(found);
    }
    prefix_block = new unsigned char[bytes];
    std::memset(prefix_block, 0, bytes);
    unsigned char* at = prefix_block;
    for (int row = 0; row < 3; row += 2) {
      prefix_key* table_slots = reinterpret_cast<prefix_key*>(at);
      unsigned char* entries = at + slots[row] * sizeof(prefix_key);
      size_t offset = 0;
      for (uint32_t i = 0; i < tables[row].keys.size(); ++i) {
        const found_prefix& found = tables[row].prefixes[i];
        uint32_t slot = prefix_hash(tables[row].keys[i]) & (slots[row] - 1);
        while (table_slots[slot].key != 0) slot = (slot + 1) & (slots[row] - 1);
        table_slots[slot] = {tables[row].keys[i], uint32_t(offset)};
        unsigned char* entry = entries + offset;
        std::memcpy(entry, &found.head, sizeof found.head);
        // Each path, and its strip: its target's letters under the row.
        const unsigned char* folding = table + 256 * row;
        unsigned char* placed = entry + sizeof found.head;
        for (unsigned p = 0; p < found.head.paths; ++p) {
          prefix_path path = tables[row].paths[found.first + p];
          if (path.strip_arcs != 0) {
            path.node += uint32_t(strips_at(found));
            unsigned char* strip = entry + path.node;
            for (unsigned k = 0; k < path.strip_arcs; ++k)
              strip[k] = folding[aut.get_letter(dict + path.place + k * arc_size)];
          }
          std::memcpy(placed + p * sizeof path, &path, sizeof path);
        }
        offset += entry_bytes(found);
      }
      prefix_keys[row] = table_slots;
      prefix_slots[row] = slots[row];
      prefix_entries[row] = entries;
      at = entries + offset;
    }
  } catch (const std::bad_alloc&) {
    delete[] prefix_block;
    prefix_block = nullptr;
    for (int row = 0; row < 3; ++row) prefix_slots[row] = 0;
  }
}

// 4. The node letters of a dictionary of UTF-8 letters: breadth first from
// the root, the nodes at most indexed_depth bytes below it with at least
// min_arcs arcs. The folding search scans such a node whole for every
// branch that reaches it (a stored character is matched by its bytes, and
// every lead byte that may begin an answer is followed), where the exact
// search stops at its one byte; with the node's bytes side by side it finds
// the few arcs worth a look without reading the others. Decision: at most
// 2^18 nodes are visited and 2^22 arcs read, nodes of at most 256 arcs are
// indexed and at most 2^22 letters kept, so that no file can make the
// loader spend much on it: the index holds at most 4 MB of letters and 2^20
// slots of 12 bytes (four slots a node, so that a probe for a node left out
// mostly meets an empty slot at once), and the walk's set of the nodes seen
// lives only while it runs. The nodes left out are scanned as before, and a
// file of 4 GB or more gets no node letters.
void fsa::fold_index::index_utf8_nodes(const fsa& aut) {
  const arc_pointer dict = aut.dict;
  if (aut.image_size > UINT32_MAX - 1) return;
  const int indexed_depth = node_depth;
  const uint32_t min_arcs = 12;
  const size_t max_visits = size_t(1) << 18;
  const size_t max_walk_arcs = size_t(1) << 22;
  const size_t max_letters = size_t(1) << 22;
  const size_t arc_size = size_t(aut.goto_length) + 1;
  try {
    struct met {
      arc_pointer node;
      uint32_t arcs;
    };
    std::vector<met> wide;
    std::vector<std::pair<arc_pointer, int>> queue;
    std::unordered_set<const unsigned char*> seen;
    size_t letters = 0;
    const arc_pointer root = aut.set_next_node(aut.start);
    if (root == dict) return;
    queue.emplace_back(root, 0);
    seen.insert(root);
    size_t walked = 0;
    for (size_t next = 0; next < queue.size() && walked < max_walk_arcs; ++next) {
      const arc_pointer node = queue[next].first;
      const int depth = queue[next].second;
      uint32_t arcs = 0;
      bool too_wide = false;
      for (arc_pointer arc = node;; arc += arc_size) {
        if (arcs == 256) {
          too_wide = true;
          break;
        }
        ++arcs;
        ++walked;
        if (depth < indexed_depth) {
          const arc_pointer below = aut.set_next_node(arc);
          if (below != dict && seen.size() < max_visits && seen.insert(below).second)
            queue.emplace_back(below, depth + 1);
        }
        if (aut.is_last(arc)) break;
      }
      if (!too_wide && arcs >= min_arcs && letters + arcs <= max_letters) {
        wide.push_back({node, arcs});
        letters += arcs;
      }
    }
    if (wide.empty()) return;
    uint32_t slots = 16;
    while (slots < 4 * wide.size()) slots *= 2;
    std::unique_ptr<unsigned char[]> block(new unsigned char[letters + 16 + sizeof(node_key) * slots + 8]);
    std::memset(block.get(), 0, letters + 16 + sizeof(node_key) * slots + 8);
    // The slots first, so that they lie aligned.
    node_key* keys = reinterpret_cast<node_key*>(block.get());
    unsigned char* bytes = block.get() + sizeof(node_key) * slots;
    uint32_t offset = 0;
    for (const met& node : wide) {
      const uint32_t place = uint32_t(node.node - dict) + 1;
      uint32_t slot = node_hash(place) & (slots - 1);
      while (keys[slot].place != 0) slot = (slot + 1) & (slots - 1);
      keys[slot] = {place, node.arcs, offset};
      for (uint32_t k = 0; k < node.arcs; ++k) bytes[offset + k] = aut.get_letter(node.node + k * arc_size);
      offset += node.arcs;
    }
    node_block = block.release();
    node_keys = keys;
    node_slots = slots;
    node_letters = bytes;
  } catch (const std::bad_alloc&) {
  }
}

// 5. The continuation sets: below a lead byte the folding search would fold
// each continuation byte's character to compare it with the query's; for
// the small ASCII letters (what most query characters fold to under rows 1
// and 2, and what accented Latin letters fold to under all three) a bit
// test does it. 2,048 characters folded three ways; 18,720 bytes.
void fsa::fold_index::index_continuations() {
  for (unsigned row = 0; row < 3; ++row)
    for (unsigned code = 0x80; code < 0x800; ++code) {
      const unsigned folded = fold_code(row, code);
      if (folded >= 'a' && folded <= 'z')
        letter_continuations[row][folded - 'a'][(code >> 6) - 2] |= uint64_t(1) << (code & 0x3F);
    }
}
