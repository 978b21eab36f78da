// writer.h: the write step every dictionary ends with, analysers,
// generators and guessers alike: the image and header bytes, the metadata
// block with the compiler's reserved keys, and the atomic write of a file.
//
// Image layout, offsets from the end of the 20-byte header:
//   0                  an unused arc slot (goto_length + 1 bytes of zero): a
//                      target 0 means "no node"
//   goto_length + 1    the start arc, whose target is the root node
//   then               the nodes, each a run of arcs in ascending letter order
// An arc is a letter and a goto field of goto_length little-endian bytes
// holding target << 3 | next-node 4 | last 2 | final 1. An arc with the
// next-node flag is two bytes (letter, flags) and ends its node; its target
// node starts right behind it.
#ifndef VORLA_COMPILER_WRITER_H
#define VORLA_COMPILER_WRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "automaton.h"
#include "common/atomic_file.h"
#include "vorla.h"

namespace vorla_build {

struct header_fields {
  int type = 0;
  int goto_length = 0;
  uint16_t version_minor = 0;  // append_metadata writes vorla's mark over it
  // The kind byte under the mark: how the letters are stored.
  unsigned char kind = vorla_kind_latin2;  // or vorla_kind_utf8
  uint16_t max_result = 0;
  uint16_t max_results_count = 0;
  uint32_t max_results_size = 0;
};

// The 20 header bytes.
std::string header_bytes(const header_fields& h);

struct image_stats {
  int goto_length = 0;
  uint64_t next_node_arcs = 0;  // arcs written 2 bytes long
  uint64_t image_size = 0;      // bytes of the image
};

// Lays the automaton out and returns the image. goto_length 0 picks the
// smallest width (1..8) that holds every target; a given width that cannot
// hold them throws std::runtime_error.
std::string image_bytes(const automaton& a, int goto_length, image_stats* stats);

// The metadata block (layout in src/metadata.cpp and docs/format.md):
// writes vorla's mark (vorla_minor_latin2 or vorla_minor_utf8: the letters,
// and "a block ends this file") into
// the header's version_minor in file, which holds the header and the
// image, and appends the block with
// the pairs in the order given and the CRC-32C of header and image. Keys
// and values hold no NUL (check_metadata_pair). Throws std::runtime_error
// when the block would hold more than the library reads
// (vorla_max_metadata_pairs pairs, vorla_max_metadata_bytes).
// kind is the header's kind byte, vorla_kind_latin2 or vorla_kind_utf8.
void append_metadata(std::string& file,
                     const std::vector<std::pair<std::string, std::string>>& pairs,
                     unsigned char kind = vorla_kind_latin2);

// The bytes a metadata block of these pairs takes, and one pair's share.
size_t metadata_block_bytes(const std::vector<std::pair<std::string, std::string>>& pairs);
size_t metadata_pair_bytes(const std::string& key, const std::string& value);

// Throws std::runtime_error unless key is non-empty and holds no '=' and no
// control character, and key and value are UTF-8 without NUL.
void check_metadata_pair(const std::string& key, const std::string& value);

using metadata_pairs = std::vector<std::pair<std::string, std::string>>;

// True for the keys the compiler writes itself (kind, entries, created,
// builder, multiword-forms, colon-in-lemma, word-characters, unstorable-entries,
// patterns, special-forms): one list for every kind of dictionary, though
// each writes only some of them.
bool is_reserved_metadata_key(const std::string& key);

// The user's pairs (--meta), checked before any work: each sound
// (check_metadata_pair), none reserved, none given twice. Throws
// build_error.
void check_user_metadata(const metadata_pairs& pairs);

// The bytes of a dictionary file: the automaton's image laid out with
// header.goto_length (0: the smallest width that fits, which is then
// written back into header), the 20 header bytes in front of it, and the
// metadata block behind it with pairs in the order given (the compiler's
// own, then the user's). Throws build_error when the width given cannot
// hold the image's targets.
std::string dictionary_bytes(const automaton& a, header_fields& header, const metadata_pairs& pairs,
                             image_stats* stats);

// Decision: an output that is one of the inputs (the same file, also
// through a link) is refused before anything is read: the build would
// replace the list it reads. Throws build_error; "" inputs are skipped.
void refuse_output_among_inputs(const std::string& output, const std::vector<std::string>& inputs);

// "2026-12-21T02:40:00Z": now, or the time SOURCE_DATE_EPOCH gives when it is
// set (throws build_error when it is not a number of seconds). The created
// pair of every kind of dictionary.
std::string created_time();

// The atomic write of every file the compiler writes (common/atomic_file.h).
using vorla_common::atomic_file;

}  // namespace vorla_build

#endif
