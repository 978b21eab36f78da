// writer.h: the header and image bytes of a dictionary, and the atomic write
// of a file.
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

namespace vorla_build {

struct header_fields {
  int type = 0;
  int goto_length = 0;
  uint16_t version_minor = 0;
  uint16_t max_result = 0;
  uint16_t max_results_count = 0;
  uint32_t max_results_size = 0;
  unsigned char flags = 0;  // byte 5: bit 0, lemmas may hold ':' (the tags hold none)
};

// The 20 header bytes.
std::string header_bytes(const header_fields& h);

struct image_stats {
  int goto_length = 0;
  uint64_t next_node_arcs = 0;  // arcs written 2 bytes long
};

// Lays the automaton out and returns the image. goto_length 0 picks the
// smallest width (1..8) that holds every target; a given width that cannot
// hold them throws std::runtime_error.
std::string image_bytes(const automaton& a, int goto_length, image_stats* stats);

// The metadata block (layout in src/metadata.cpp and docs/format.md):
// sets the header's "a block follows" flag (bit 1 of byte 5) in
// file, which holds the header and the image, and appends the block with
// the pairs in the order given and the CRC-32C of header and image. Keys
// and values hold no NUL (check_metadata_pair). Throws std::runtime_error
// when the block would hold more than the library reads
// (vorla_max_metadata_pairs pairs, vorla_max_metadata_bytes).
void append_metadata(std::string& file,
                     const std::vector<std::pair<std::string, std::string>>& pairs);

// Throws std::runtime_error unless key is non-empty and holds no '=' and no
// control character, and key and value are UTF-8 without NUL.
void check_metadata_pair(const std::string& key, const std::string& value);

// The keys the compiler writes itself into every kind of dictionary (kind,
// entries, created, builder, multiword-forms): a user's pair may not use one.
bool is_reserved_metadata_key(const std::string& key);

// Checks the user's pairs in one pass: each with check_metadata_pair, no
// reserved key, no key given twice. Throws std::runtime_error.
void check_user_metadata(const std::vector<std::pair<std::string, std::string>>& pairs);

// "2026-12-21T02:40:00Z": now, or the time SOURCE_DATE_EPOCH gives when it is
// set (throws std::runtime_error when it is not a number of seconds).
std::string created_time();

// A file written as an unnamed file in the target's folder and put in place
// only by commit() (linked under a temporary name and renamed over the
// target at once): until then, and on any error, the target is untouched,
// and a run killed at any moment, even by SIGKILL, leaves nothing behind.
// Where the file system has no unnamed files, or /proc is not mounted (its
// /proc/self/fd is how an unnamed file gets a name), a named temporary file
// beside the target is written instead: the destructor removes it, and so
// does SIGINT, SIGTERM, SIGHUP or SIGXFSZ (a file size limit) while it is
// open; only SIGKILL can leave it then. The constructor fails at once when
// the folder or an existing target cannot be written. The compiler and both
// importers write through it; one at a time per process.
class atomic_file {
 public:
  enum class kind { unnamed_when_possible, named };  // named: the fallback, for tests
  explicit atomic_file(const std::string& target, kind how = kind::unnamed_when_possible);  // throws std::runtime_error
  ~atomic_file();
  atomic_file(const atomic_file&) = delete;
  atomic_file& operator=(const atomic_file&) = delete;

  void write(const std::string& bytes);  // throws std::runtime_error
  void commit();                         // throws std::runtime_error
  // The file's descriptor, for a caller that writes it itself (until commit).
  int fd() const { return fd_; }
  // The name being written: empty for an unnamed file until commit().
  const std::string& temporary_name() const { return temp_; }
  bool unnamed() const { return unnamed_; }

 private:
  void open_named();
  std::string target_, temp_;
  int fd_ = -1;
  bool unnamed_ = false;  // O_TMPFILE: temp_ is only chosen at commit()
  bool committed_ = false;
};

}  // namespace vorla_build

#endif
