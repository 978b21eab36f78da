// fold_index.h: the folding index, private to the library.
//
// The folding modes (flags 1 to 3) search many branches at once near the
// root, where nodes are wide and a lower-case letter answers up to ten
// stored letters. At load the library builds, in its own memory, three
// indexes of those levels that the folding search (lookup.cpp) reads instead
// of the image; fold_index.cpp builds them. They change no answer and no
// count of arcs paid: a search without them (the plain search, every node
// read from the image) finds the same entries in the same order and stops
// at the same place. turn_off gives that plain search on any loaded object,
// so that the tests and the fuzzers can compare the two. What is not an
// index stays: the lead bytes a UTF-8 dictionary spells (utf8_leads), which
// decide which nodes either search reads.
//
//   1. root arcs: the root's arcs answering each query letter under each
//      folding row, in stored order.
//   2. records: the nodes one and two letters below the root, each with its
//      arcs' letters under every row, as stored, and their targets.
//   3. prefix table: for the first three folded letters of a query, the
//      steps the search holds once it has matched them, in one piece.
//
// A dictionary of UTF-8 letters gets none of these (they hold Latin-2
// letters) but a fourth:
//   4. node letters: the wide nodes near the root, each node's arc bytes
//      side by side, so that a scan finds the arcs worth a look sixteen at
//      a time.
//   5. continuation sets: for each small ASCII letter, folding row and
//      lead byte of a two-byte character, the continuation bytes that
//      complete a character folding to that letter.
#ifndef VORLA_SRC_FOLD_INDEX_H
#define VORLA_SRC_FOLD_INDEX_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "unicode.h"
#include "vorla.h"

#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
#include <emmintrin.h>
#endif

// One arc of the breadth-first folding search: it answers the query letter
// of its depth; target is the first arc of the node it leads to (dict for
// none), parent the step of the depth before that led to it, node the
// offset of its target's record, or 0. A path of the prefix table has no
// steps before it: its parent holds its first two letters as stored (the
// first in the low byte); it may carry its target's letters instead of a
// record: strip_arcs (not 0) letters under the table's folding row, node
// bytes from the start of its entry.
struct fold_step {
  arc_pointer target;
  uint16_t parent;
  unsigned char letter;
  unsigned char strip_arcs;
  uint32_t node;
};

// The arcs one search keeps at once (all depths). A query whose branches
// need more is searched depth first from where they ran out.
const unsigned fold_steps_max = 256;

// Bit i set: letters[i] == letter, for i in 0..15 (16 bytes readable).
#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
inline unsigned fold_matches16(const unsigned char* letters, unsigned char letter) {
  const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(letters));
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8(char(letter)))));
}
// Bit i set: letters[i] >= 0x80 (a lead or continuation byte of UTF-8).
inline unsigned fold_high16(const unsigned char* letters) {
  return unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(letters))));
}
#else
inline unsigned fold_matches16(const unsigned char* letters, unsigned char letter) {
  unsigned bits = 0;
  for (unsigned i = 0; i < 16; ++i) bits |= unsigned(letters[i] == letter) << i;
  return bits;
}
inline unsigned fold_high16(const unsigned char* letters) {
  unsigned bits = 0;
  for (unsigned i = 0; i < 16; ++i) bits |= unsigned(letters[i] >= 0x80) << i;
  return bits;
}
#endif

struct VORLA_LOCAL fsa::fold_index {
  // Builds the index of a loaded object whose tables and root_arc are set;
  // returns null when the root is too wide to index (a damaged file) or
  // memory runs out: the folding search then reads every node from the
  // image. Owned by the caller (delete).
  static fold_index* build(const fsa& aut);

  // The off switch: frees aut's index, so that its folding lookups run the
  // plain search; the lead bytes of a UTF-8 dictionary (utf8_leads) stay,
  // in an object without indexes. For the tests and the fuzzers, which
  // compare the two; the library never calls it, and it is not exported (it
  // lives here, inline). Writes the object: no lookup may run on aut
  // meanwhile.
  static void turn_off(fsa& aut) {
    if (!aut.fold || !aut.fold->indexed) return;
    fold_index* plain = new fold_index;
    std::memcpy(plain->utf8_leads, aut.fold->utf8_leads, sizeof plain->utf8_leads);
    plain->indexed = false;
    delete aut.fold;
    aut.fold = plain;
  }
  // Whether aut has an index: a comparison with the plain search means
  // something only then.
  static bool present(const fsa& aut) { return aut.fold != nullptr && aut.fold->indexed; }

  ~fold_index() {
    delete[] root_arcs;
    delete[] block;
    delete[] prefix_block;
    delete[] node_block;
  }
  fold_index(const fold_index&) = delete;
  fold_index& operator=(const fold_index&) = delete;

  // 1. The root arcs that a scan of the root follows for a query letter
  //    that folds to f under folding row r, in stored order:
  //    root_arcs[root_begin[r][f]] up to root_arcs[root_begin[r][f + 1]];
  //    root_paid[r][f] is the arcs that scan pays.
  // False once turn_off has dropped the indexes: only utf8_leads holds.
  bool indexed = true;
  // For a dictionary of UTF-8 letters, under folding row r, the lead bytes
  // (bit b - 0xC0) of the characters beyond ASCII that fold to the ASCII
  // character c and that the dictionary can hold: utf8_leads[r][c]
  // (fsa::index_utf8_leads). Without an object, the Unicode tables' sets.
  unsigned long long utf8_leads[3][128] = {};
  uint32_t root_begin[3][257] = {};
  uint16_t root_paid[3][256] = {};
  arc_pointer* root_arcs = nullptr;

  // 2. The records of the levels just below the root: each indexed node is
  //    a record in block at a byte offset (0 stands for "not indexed"),
  //    everything one visit reads side by side: a record_head, then for its
  //    n arcs n bytes per folding row (their letters under rows 0, 1, 2), n
  //    bytes of their letters as stored, then the offsets of their targets'
  //    records (uint32_t), then where their targets lie in the image
  //    (uint32_t; 0 for none). Images of 4 GB or more get no records.
  //    root_child[k] is the offset of the record of the target of root arc
  //    root_arcs[k]. block has 16 spare bytes at its end (a scan reads 16
  //    letters at a time); null when nothing is indexed.
  struct record_head {
    arc_pointer first_arc;  // the node's first arc in the image
    uint32_t arcs;          // its arcs
    uint32_t unused;
  };
  unsigned char* block = nullptr;
  const uint32_t* root_child = nullptr;
  static const unsigned char* letters_of(const unsigned char* record, uint32_t arcs, int row) {
    return record + sizeof(record_head) + size_t(row) * arcs;
  }
  static const unsigned char* targets_of(const unsigned char* record, uint32_t arcs) {
    return record + sizeof(record_head) + 4 * size_t(arcs);
  }
  static const unsigned char* places_of(const unsigned char* record, uint32_t arcs) {
    return record + sizeof(record_head) + 8 * size_t(arcs);
  }

  // 3. The folding search's first prefix_letters query letters (':' among
  //    them) in one step, under folding rows 0 and 2 (flags 1 and 3): for
  //    row r, prefix_slots[r] (a power of two) slots at prefix_keys[r] hold,
  //    for each sequence of folded letters that some path spells, its key
  //    and where its entry lies in prefix_entries[r] (a byte offset, a
  //    multiple of 8): the steps the search has once it has matched those
  //    letters, in one piece, so that a lookup waits for memory twice: a
  //    prefix_head, its paths (prefix_path: the steps of the last letter,
  //    each with the letters of its path), which the search holds from
  //    position reserved on, as the letter-by-letter search would, then the
  //    strips of letters its paths point at, so that the next letter is
  //    matched without reading the paths' nodes in the image; paid is the
  //    arcs that search pays to get there. Key 0 marks an empty slot. All in
  //    prefix_block (16 spare bytes at its end); a row without a table has
  //    prefix_slots[r] 0.
  struct prefix_key {
    uint32_t key;  // the folded letters, the first in the low byte, and bit 31
    uint32_t entry;
  };
  // A path as the table keeps it: place is where its target lies in the
  // image (0 for none); then the fields of its fold_step behind target, in
  // the same layout, so that a lookup copies them at once.
  struct prefix_path {
    uint32_t place;
    uint16_t parent;
    unsigned char letter;
    unsigned char strip_arcs;
    uint32_t node;
  };
  struct prefix_head {
    uint32_t paid;
    uint16_t paths;
    uint16_t reserved;
  };
  static const int prefix_letters = 3;
  static uint32_t prefix_hash(uint32_t key) {
    const uint32_t mixed = key * 0x9E3779B1u;
    return mixed ^ (mixed >> 15);
  }
  unsigned char* prefix_block = nullptr;
  const prefix_key* prefix_keys[3] = {};
  uint32_t prefix_slots[3] = {};
  const unsigned char* prefix_entries[3] = {};

  // The entry of the first prefix_letters letters of word folded by
  // accent_table (row row), or null when the table has none for them: no
  // table for the row, a shorter word, or letters no path spells.
  const unsigned char* find_prefix(const unsigned char* word, const unsigned char* accent_table,
                                   unsigned row) const {
    if (prefix_slots[row] == 0) return nullptr;
    uint32_t key = 0x80000000u;
    for (int letters = 0; letters < prefix_letters; ++letters) {
      if (word[letters] == 0) return nullptr;
      key |= uint32_t(accent_table[word[letters]]) << (8 * letters);
    }
    const uint32_t mask = prefix_slots[row] - 1;
    for (uint32_t slot = prefix_hash(key) & mask;; slot = (slot + 1) & mask) {
      const prefix_key& entry = prefix_keys[row][slot];
      if (entry.key == key) return prefix_entries[row] + entry.entry;
      if (entry.key == 0) return nullptr;
    }
  }

  // 4. The node letters of a dictionary of UTF-8 letters: node_slots
  //    (a power of two) slots at node_keys, open addressing on the node's
  //    place in the image; a slot holds that place plus one (0: an empty
  //    slot), the node's arcs, and where their bytes lie in node_block, as
  //    stored, the node's last arc included. node_letters (inside
  //    node_block, behind the slots) has 16 spare bytes at its end. No slots (node_slots 0) when nothing is indexed.
  struct node_key {
    uint32_t place;  // the node's first arc - dict, plus one
    uint32_t arcs;
    uint32_t letters;  // byte offset in node_block
  };
  // The nodes indexed lie at most node_depth bytes below the root: a search
  // deeper down need not look.
  static const int node_depth = 3;
  unsigned char* node_block = nullptr;
  const node_key* node_keys = nullptr;
  const unsigned char* node_letters = nullptr;
  uint32_t node_slots = 0;
  static uint32_t node_hash(uint32_t place) {
    const uint32_t mixed = place * 0x9E3779B1u;
    return mixed ^ (mixed >> 16);
  }
  // The entry of the node whose first arc is at place (node - dict), or
  // null when that node is not indexed.
  const node_key* find_node(size_t place) const {
    if (node_slots == 0) return nullptr;
    const uint32_t key = uint32_t(place) + 1;
    const uint32_t mask = node_slots - 1;
    for (uint32_t slot = node_hash(key) & mask;; slot = (slot + 1) & mask) {
      const node_key& entry = node_keys[slot];
      if (entry.place == key) return &entry;
      if (entry.place == 0) return nullptr;
    }
  }

  // 5. Bit b - 0x80 of letter_continuations[row][letter - 'a'][lead - 0xC2]
  //    set: the character of lead and continuation byte b folds to letter
  //    under row (fold_code).
  uint64_t letter_continuations[3][26][0xDF - 0xC2 + 1] = {};

 private:
  fold_index() = default;
  // The parts, in this order: each reads the ones before.
  bool index_root(const fsa& aut);
  void index_levels(const fsa& aut);
  void index_prefixes(const fsa& aut);
  void index_utf8_nodes(const fsa& aut);
  void index_continuations();
};

#endif
