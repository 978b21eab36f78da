// Loading a dictionary file and the life of an fsa object.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory_resource>
#include <new>
#include <string>
#include <vector>

#include "vorla.h"

namespace {

// The 20-byte header, read byte for byte. Multi-byte fields are little-endian
// and read through read_le so the record layout never depends on the host.
struct signature {
  unsigned char sig[4];
  signed char ver;
  unsigned char filler;
  unsigned char annot_sep;
  unsigned char goto_length;
  unsigned char type;
  signed char version_major;
  unsigned char version_minor[2];
  unsigned char max_result[2];
  unsigned char max_results_count[2];
  unsigned char max_results_size[4];
};
static_assert(sizeof(signature) == 20, "the header is 20 bytes");

uint32_t read_le(const unsigned char* bytes, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Bytes behind the image. Decision: they are not merely spare but a guard:
// every byte is 0x02, so an arc whose flag byte lies there reads as the last
// arc of its node, not final, without the next-node flag. A node scan that
// starts anywhere in the image therefore ends within the first arc that lies
// wholly in the guard, and the 8-byte goto load of that arc (up to 1 + 8 + 8
// bytes past the image end) stays inside the block.
const size_t guard_bytes = 24;
const unsigned char guard_byte = 0x02;

// Maps the file so that its image, which ends at file offset image_end, is
// followed by the guard; returns the start of the mapping (file offset
// 0), or null when the file cannot be mapped. The whole pages before the
// image's end are the file's own pages, shared read-only with every other
// process that maps the file; the page holding the image's end is a private
// copy with the guard written behind the image (a file that ends on a page
// boundary gets a private page of guard alone). *mapped_bytes: the length
// to unmap.
//
// Decision: the dictionary is mapped, not read, so that processes on one
// machine share one copy. Lookups read the file's pages as they are: a
// file rewritten in place while it is mapped changes what they read, and
// one truncated under them ends the process with SIGBUS. Replace a
// dictionary by writing a new file and renaming it over the old one, as
// the compiler does: existing mappings keep the old file's pages.
unsigned char* map_file(int fd, size_t image_end, size_t* mapped_bytes) {
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return nullptr;
  const size_t page = size_t(page_size);
  const size_t shared = image_end / page * page;
  const size_t total = (image_end + guard_bytes + page - 1) / page * page;
  void* region = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  unsigned char* base = static_cast<unsigned char*>(region);
  bool ok = shared == 0 || mmap(base, shared, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0) != MAP_FAILED;
  for (size_t at = shared; ok && at < image_end;) {
    ssize_t got = pread(fd, base + at, image_end - at, off_t(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) ok = false;
    else at += size_t(got);
  }
  if (!ok) {
    munmap(region, total);
    return nullptr;
  }
  std::memset(base + image_end, guard_byte, guard_bytes);
  mprotect(base + shared, total - shared, PROT_READ);
  *mapped_bytes = total;
  return base;
}

}  // namespace

// The checks run in a fixed order and the first that fails decides the
// status. The file stream closes itself on every path.
int fsa::read_fsa(const char* dict_file_name) {
  // Decision: a name that is not a regular file (a directory, a FIFO whose
  // open would block, a device) is refused as "cannot open" before opening.
  struct stat file_status;
  if (stat(dict_file_name, &file_status) != 0 || !S_ISREG(file_status.st_mode)) {
    report("Cannot open dictionary file ", dict_file_name);
    return 2;
  }
  // 1. Open at the end, 2. take the size.
  std::ifstream file(dict_file_name, std::ios::in | std::ios::binary | std::ios::ate);
  if (!file) {
    report("Cannot open dictionary file ", dict_file_name);
    return 2;
  }
  std::streamoff file_size = file.tellg();
  // 3. Back to the start.
  file.seekg(0, std::ios::beg);
  if (!file || file_size < 0) {
    report("Seek on dictionary file ", dict_file_name, " failed");
    return 3;
  }
  // 4. The header.
  signature header;
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header)) {
    report("Cannot read a signature of dictionary file ", dict_file_name);
    return 4;
  }
  std::memcpy(header_bytes, &header,
              sizeof header);  // for the metadata block's checksum
  // 5. Magic number: a backslash and "fsa".
  static const unsigned char magic[4] = {0x5C, 0x66, 0x73, 0x61};
  if (std::memcmp(header.sig, magic, 4) != 0) {
    report("Invalid dictionary file (bad magic number): ", dict_file_name);
    return 5;
  }
  // 6. Dictionary format, then 8. automaton version.
  if (header.version_major != 1) {
    const std::string line = "Invalid vorla dictionary version (" +
                             std::to_string(int(header.version_major)) +
                             " instead of 1) of dictionary file ";
    report(line.c_str(), dict_file_name);
    return 6;
  }
  version_major = 1;
  if (header.ver != 5) {
    const std::string line = "Invalid fsa dictionary version (" + std::to_string(int(header.ver)) +
                             " instead of 5) of dictionary file ";
    report(line.c_str(), dict_file_name);
    return 61;
  }
  // 9. The header's values.
  max_result = uint16_t(read_le(header.max_result, 2));
  max_results_count = uint16_t(read_le(header.max_results_count, 2));
  _max_results_size = read_le(header.max_results_size, 4);
  max_results_size = _max_results_size + 204;  // unsigned 32-bit, may wrap: see check 10
  type = header.type;
  version_minor = uint16_t(read_le(header.version_minor, 2));
  goto_length = header.goto_length & 0x0F;
  // Decision: filler and annot_sep (bytes 5 and 6) are never read: other
  // builders write '_' and '+' there, and no answer may depend on them.

  // 10. The image: mapped with the guard behind it, or, where the file
  //     cannot be mapped, read with one read into a block with the guard.
  size_t image_bytes = size_t(file_size) - sizeof header;
  unsigned char* block = nullptr;
  size_t mapping = 0;
  int fd = open(dict_file_name, O_RDONLY | O_CLOEXEC);
  struct stat opened;
  if (fd >= 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
      opened.st_size == file_size) {
    unsigned char* base = map_file(fd, size_t(file_size), &mapping);
    if (base) block = base + sizeof header;
  }
  if (fd >= 0) close(fd);
  if (!block) {
    mapping = 0;
    block = new unsigned char[image_bytes + guard_bytes];
    if (!file.read(reinterpret_cast<char*>(block), std::streamsize(image_bytes))) {
      delete[] block;
      report("Cannot read dictionary file ", dict_file_name);
      return 7;
    }
    std::memset(block + image_bytes, guard_byte, guard_bytes);
  }
  mapped_bytes = mapping;

  // Decision: cheap checks that keep a damaged header from misleading every
  // later read; none of them looks at more than the header and the size.
  const char* fault = nullptr;
  int status = 0;
  // Decision: a kind of vorla dictionary this library does not know (a
  // later one, whose arcs it might misread) is refused before anything
  // else is believed; only vorla writes its mark (vorla.h, vorla_mark).
  if (header.version_minor[1] == vorla_mark && header.version_minor[0] != vorla_kind_latin2) {
    fault = "Invalid dictionary file (a kind of vorla dictionary this library does not read): ";
    status = 13;
  } else if (goto_length < 1 || goto_length > 8) {
    fault = "Invalid dictionary file (goto_length outside 1..8): ";
    status = 8;
  } else if (image_bytes < 2 * size_t(goto_length + 1)) {
    fault = "Invalid dictionary file (image too short for its start arc): ";
    status = 9;
  } else if (_max_results_size > UINT32_MAX - 204) {
    fault =
        "Invalid dictionary file (max_results_size too large for a results "
        "buffer): ";
    status = 10;
  } else if (_max_results_size > vorla_max_results_size_cap) {
    fault = "Invalid dictionary file (max_results_size above the library's cap): ";
    status = 11;
  } else if (!((type >= 1 && type <= 7) || (type >= 129 && type <= 135))) {
    // Decision: a type the decoder cannot interpret is refused here, with
    // the decoder's own line, instead of ending the caller's process at
    // the first entry a lookup reaches.
    dict = block;
    release_image();
    const std::string line = "Invalid dictionary file (cannot interpret file of type " +
                             std::to_string(unsigned(type)) + ")";
    report(line.c_str(), "");
    return 12;
  }
  if (fault) {
    dict = block;
    release_image();
    report(fault, dict_file_name);
    return status;
  }
  dict = block;
  image_size = image_bytes;
  return 0;
}

// Every failure line of the loader goes through here: standard error for
// the plain constructor, the caller's buffer for the quiet one.
void fsa::report(const char* before, const char* name, const char* after) {
  if (!load_quiet) {
    std::cerr << before << name << after << std::endl;
    return;
  }
  if (load_message_size == 0) return;
  // Decision: a line longer than the buffer is cut at a byte, which may
  // split a UTF-8 letter of the name; the name is the caller's bytes anyway.
  size_t used = 0;
  for (const char* part : {before, name, after})
    for (; *part && used + 1 < load_message_size; ++part) load_message[used++] = *part;
  load_message[used] = 0;
}

fsa::fsa(const char* dict_name) : fsa(dict_name, nullptr, 0, false) {}

fsa::fsa(const char* dict_name, char* message, size_t message_size)
    : fsa(dict_name, message, message_size, true) {}

fsa::fsa(const char* dict_name, char* message, size_t message_size, bool quiet)
    : max_results_size(0),
      results_buf(nullptr),
      iter(&empty_list),
      dict(nullptr),
      type(0),
      goto_length(0),
      candidate(nullptr),
      version_major(0),
      version_minor(0),
      max_result(0),
      max_results_count(0),
      _max_results_size(0),
      start(nullptr),
      start1(nullptr),
      start2(nullptr),
      image_size(0),
      forms_are_words(false),
      lemma_colon_last(false),
      empty_list(0),
      listing_path(nullptr),
      fold_root_arcs(nullptr),
      mapped_bytes(0),
      fold_block(nullptr),
      fold_root_child(nullptr),
      fold_prefix_block(nullptr),
      fold_prefix_keys{},
      fold_prefix_slots{},
      fold_prefix_entries{},
      load_quiet(quiet),
      load_message(message),
      load_message_size(message_size) {
  if (load_quiet && load_message_size > 0) load_message[0] = 0;
  state = read_fsa(dict_name);
  load_message = nullptr;
  load_message_size = 0;
  if (state != 0) return;
  try {
    results_buf = new char[max_results_size];
  } catch (...) {
    release_image();
    throw;
  }
  start = first_node();
  fill_tables();
  index_root();
  // The first root arc labelled '!' (prefix branch) and '^' (stem branch).
  start1 = root_arc[static_cast<unsigned char>('!')];
  start2 = root_arc[static_cast<unsigned char>('^')];
  // Decision: the compiler counts the stored forms that running text does
  // not cut as one word; when there are none, the tokenizer's longest match
  // can never reach past a word's letters and is skipped. Files without the
  // count get the walk.
  const char* multiword = fsa_metadata_value(this, "multiword-forms");
  forms_are_words = multiword && std::strcmp(multiword, "0") == 0;
  // Only a sound block says that lemmas may hold ':'; without one the
  // lemma ends at the tail's first ':', as the format has it.
  const char* colon_in_lemma = fsa_metadata_value(this, "colon-in-lemma");
  lemma_colon_last = colon_in_lemma && std::strcmp(colon_in_lemma, "1") == 0;
}

// The image is a mapping that starts with the header, or a block of the heap.
void fsa::release_image() {
  if (mapped_bytes)
    munmap(const_cast<unsigned char*>(dict) - sizeof(signature), mapped_bytes);
  else
    delete[] dict;
  dict = nullptr;
  mapped_bytes = 0;
}

fsa::~fsa() {
  if (state == 0) {
    release_image();
    delete[] results_buf;
    delete[] fold_root_arcs;
    delete[] fold_block;
    delete[] fold_prefix_block;
  }
}

// The searches read the root through these indexes instead of scanning its
// arcs (the root holds one arc per first letter: the widest node). Built
// from the tables, so they run after fill_tables.
void fsa::index_root() {
  for (int row = 0; row < 3; ++row) {
    const unsigned char* folding = table + 256 * row;
    unsigned folded_count[256] = {};
    for (int letter = 0; letter < 256; ++letter) ++folded_count[folding[letter]];
    // The letters answering q are those that fold as q does, q among them;
    // 0 stands for "no limit" (a count that a byte cannot hold).
    for (int q = 0; q < 256; ++q) {
      const unsigned count = folded_count[folding[q]];
      fold_answers[row][q] = static_cast<unsigned char>(count < 256 ? count : 0);
    }
  }
  for (arc_pointer& arc : root_arc) arc = nullptr;
  std::memset(fold_root_begin, 0, sizeof fold_root_begin);
  arc_pointer root = set_next_node(start);
  if (root == dict) return;
  // 1. Count the arcs answering each query letter: an arc with letter L
  //    answers L and row[L].
  size_t root_arcs = 0;
  for (arc_pointer arc = root;; arc += goto_length + 1) {
    const unsigned char letter = get_letter(arc);
    if (!root_arc[letter]) root_arc[letter] = arc;
    for (int row = 0; row < 3; ++row) {
      const unsigned char folded = table[256 * row + letter];
      ++fold_root_begin[row][letter + 1];
      if (folded != letter) ++fold_root_begin[row][folded + 1];
    }
    ++root_arcs;
    if (is_last(arc)) break;
  }
  // Decision: a root of more arcs than letters exist (only a damaged file
  // has one) gets no folding index; the folding search then scans it.
  if (root_arcs > 256) return;
  // 2. Counts to starts, rows one after the other.
  uint32_t total = 0;
  for (int row = 0; row < 3; ++row)
    for (int q = 0; q <= 256; ++q) {
      total += fold_root_begin[row][q];
      fold_root_begin[row][q] = total;
    }
  // 3. Fill, in stored order.
  fold_root_arcs = new arc_pointer[total + 1];
  uint32_t next[3][256];
  for (int row = 0; row < 3; ++row)
    for (int q = 0; q < 256; ++q) next[row][q] = fold_root_begin[row][q];
  for (arc_pointer arc = root;; arc += goto_length + 1) {
    const unsigned char letter = get_letter(arc);
    for (int row = 0; row < 3; ++row) {
      const unsigned char folded = table[256 * row + letter];
      fold_root_arcs[next[row][letter]++] = arc;
      if (folded != letter) fold_root_arcs[next[row][folded]++] = arc;
    }
    if (is_last(arc)) break;
  }
  index_levels();
  index_prefixes();
}

namespace {

// Memory for building the folding indexes: each piece its own mapping, given
// back to the system when freed. Measured on the Czech dictionary: built in
// the heap, the build's tables stayed resident as freed heap (about 0.4 MB in
// every process that loads the file). The builds take it in large pieces
// through a monotonic_buffer_resource.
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

// The folding index below the root (see fold_block in the header): the
// nodes one and two letters deep, breadth first. Measured on the Czech
// dictionary, the folding search spent three quarters of its time scanning
// the nodes near the root, each whole and once per branch (a lower-case
// letter answers up to ten letters under flags 3), where the exact search
// stops at its one letter. Deeper records were measured too: three letters
// deep took 0.6 MB more for 5% fewer instructions and more cache misses.
// Decision: at most 2^18 arcs and nodes of at most 256 arcs are indexed, so
// that no file can make the loader spend much on it (the Czech dictionary
// needs 1,791 nodes and 15,432 arcs, about 0.15 MB); the nodes left out are
// scanned as before, and so is every node when there is no memory for it.
void fsa::index_levels() {
  if (!fold_root_arcs || image_size > UINT32_MAX) return;
  const int indexed_depth = 2;
  const size_t max_arcs = size_t(1) << 18;
  const size_t arc_size = size_t(goto_length) + 1;
  const uint32_t root_entries = fold_root_begin[2][256];
  // A record's bytes, kept a multiple of 8 so that each begins aligned.
  auto record_bytes = [](uint32_t arcs) {
    return (sizeof(fold_node) + 12 * size_t(arcs) + 7) & ~size_t(7);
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
    size_t bytes = sizeof(fold_node);  // offset 0 means "not indexed"
    // The offset of the record of the node arc leads to, given one now if
    // it is new and fits.
    auto record_below = [&](arc_pointer arc, int depth) -> uint32_t {
      arc_pointer node = set_next_node(arc);
      if (node == dict) return 0;
      size_t slot = slot_of(node);
      if (known[slot].first) return known[slot].second;
      uint32_t arcs = 1;
      for (arc_pointer a = node; !is_last(a) && arcs <= 256; a += arc_size) ++arcs;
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
    std::pmr::vector<uint32_t> root_child(root_entries, &memory);
    for (uint32_t k = 0; k < root_entries; ++k) root_child[k] = record_below(fold_root_arcs[k], 1);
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
    fold_block = new unsigned char[bytes + 16 + root_entries * sizeof(uint32_t)];
    std::memset(fold_block, 0, bytes + 16);
    for (size_t i = 0; i < nodes.size(); ++i) {
      const met& node = nodes[i];
      unsigned char* record = fold_block + node.offset;
      const fold_node head = {node.node, node.arcs, 0};
      std::memcpy(record, &head, sizeof head);
      std::memcpy(record + (fold_targets_of(record, node.arcs) - record),
                  targets.data() + node.first_target, node.arcs * sizeof(uint32_t));
      unsigned char* places = record + (fold_places_of(record, node.arcs) - record);
      for (uint32_t k = 0; k < node.arcs; ++k) {
        const uint32_t place = uint32_t(set_next_node(node.node + k * arc_size) - dict);
        std::memcpy(places + 4 * k, &place, sizeof place);
      }
      unsigned char* letters = record + sizeof head;
      for (uint32_t k = 0; k < node.arcs; ++k) {
        const unsigned char letter = get_letter(node.node + k * arc_size);
        for (int row = 0; row < 3; ++row) letters[row * node.arcs + k] = table[256 * row + letter];
        letters[3 * node.arcs + k] = letter;
      }
    }
    uint32_t* root_records = reinterpret_cast<uint32_t*>(fold_block + bytes + 16);
    std::copy(root_child.begin(), root_child.end(), root_records);
    fold_root_child = root_records;
  } catch (const std::bad_alloc&) {
    delete[] fold_block;
    fold_block = nullptr;
    fold_root_child = nullptr;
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

// The prefix table (see fold_prefixes in the header), built by running the
// folding search's first letters once for every sequence of folded letters
// that some path spells, over the records of index_levels. Measured on the
// Czech dictionary, the first letters held half of the folding search's
// visits and steps: a query then takes one probe instead. The next letter's
// nodes, three letters deep, held two in five of the rest; their letters
// (strips) ride in the entry, 0.12 MB. Decision: a
// sequence whose search would meet a node that has no record, or keep more
// steps than the search holds, gets no entry; the search then goes letter by
// letter, as it does for a sequence no path spells.
void fsa::index_prefixes() {
  if (!fold_block) return;
  const int letters = fold_prefix_letters;
  const size_t arc_size = size_t(goto_length) + 1;
  struct found_prefix {
    fold_prefix head;
    uint32_t first;        // its paths in paths
    uint32_t strip_bytes;  // its paths' strips
  };
  struct row_table {
    explicit row_table(std::pmr::memory_resource* memory)
        : prefixes(memory), paths(memory), keys(memory) {}
    std::pmr::vector<found_prefix> prefixes;
    std::pmr::vector<fold_path> paths;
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
      std::pmr::vector<std::pmr::vector<simulated_step>> depth_steps(fold_prefix_letters, &memory);
      std::pmr::vector<std::pmr::vector<grouped_arc>> depth_grouped(fold_prefix_letters, &memory);
      // Depth d's steps are depth_steps[d]; reserved counts the steps of
      // the depths before.
      std::function<void(int, uint32_t, uint32_t, unsigned)> extend = [&](int depth, uint32_t key,
                                                                          uint32_t paid,
                                                                          unsigned reserved) {
        const std::pmr::vector<simulated_step>& branches = depth_steps[depth - 1];
        if (depth == letters) {
          // The entry: the last depth's steps, each with the letters of
          // its path.
          static_assert(fold_prefix_letters == 3, "a path holds its first two letters");
          out.keys.push_back(key | 0x80000000u);
          found_prefix entry = {{paid, uint16_t(branches.size()), uint16_t(reserved)},
                                uint32_t(out.paths.size()), 0};
          for (const simulated_step& step : branches) {
            const arc_pointer target = set_next_node(step.arc);
            const simulated_step& second = depth_steps[1][step.parent];
            const simulated_step& first = depth_steps[0][second.parent];
            fold_path path = {uint32_t(target - dict), uint16_t(first.letter | second.letter << 8),
                              step.letter, 0, step.node};
            // A strip for a target without a record, when it has at most
            // 255 arcs; node is its place among the entry's strips until the
            // entry is written. Behind a ':' the query has ended but for a
            // label ("word:label", read from the image then): the search
            // completes the path.
            uint32_t arcs = 0;
            if (path.node == 0 && target != dict && folding[step.letter] != ':') {
              arcs = 1;
              for (arc_pointer a = target; !is_last(a) && arcs < 256; a += arc_size) ++arcs;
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
          if (step.node == 0 && set_next_node(step.arc) != dict) return;  // no record to read
        // Counted by folded letter, then placed: a stable counting sort
        // over the letters met only.
        std::pmr::vector<grouped_arc>& grouped = depth_grouped[depth];
        unsigned count[256] = {};
        unsigned char touched[256];
        unsigned touched_count = 0;
        size_t all_arcs = 0;
        for (const simulated_step& step : branches) {
          if (step.node == 0) continue;
          fold_node node;
          std::memcpy(&node, fold_block + step.node, sizeof node);
          const unsigned char* row_letters = fold_letters_of(fold_block + step.node, node.arcs, row);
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
          fold_node node;
          std::memcpy(&node, fold_block + branches[b].node, sizeof node);
          const unsigned char* targets = fold_targets_of(fold_block + branches[b].node, node.arcs);
          const unsigned char* row_letters =
              fold_letters_of(fold_block + branches[b].node, node.arcs, row);
          for (uint32_t k = 0; k < node.arcs; ++k) {
            uint32_t target;
            std::memcpy(&target, targets + 4 * k, sizeof target);
            arc_pointer arc = node.first_arc + k * arc_size;
            grouped[start[row_letters[k]]++] = {{arc, target, get_letter(arc), b}, row_letters[k], k, node.arcs};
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
        const uint32_t first = fold_root_begin[row][folded];
        const uint32_t last = fold_root_begin[row][folded + 1];
        if (first == last || !folds_to[folded]) continue;
        depth_steps[0].clear();
        for (uint32_t i = first; i < last; ++i)
          depth_steps[0].push_back(
              {fold_root_arcs[i], fold_root_child[i], get_letter(fold_root_arcs[i]), 0});
        extend(1, uint32_t(folded), last - first, 0);
      }
    }
    // One block: per row its slots, then its entries.
    auto strips_at = [](const found_prefix& found) {
      return sizeof(fold_prefix) + found.head.paths * sizeof(fold_path);
    };
    auto entry_bytes = [&](const found_prefix& found) {
      return (strips_at(found) + found.strip_bytes + 7) & ~size_t(7);
    };
    size_t bytes = 16;  // spare: a strip is read 16 letters at a time
    uint32_t slots[3] = {};
    for (int row = 0; row < 3; row += 2) {
      slots[row] = 1;
      while (slots[row] < tables[row].keys.size() + tables[row].keys.size() / 3 + 1) slots[row] *= 2;
      bytes += slots[row] * sizeof(fold_prefix_key);
      for (const found_prefix& found : tables[row].prefixes) bytes += entry_bytes(found);
    }
    fold_prefix_block = new unsigned char[bytes];
    std::memset(fold_prefix_block, 0, bytes);
    unsigned char* at = fold_prefix_block;
    for (int row = 0; row < 3; row += 2) {
      fold_prefix_key* table_slots = reinterpret_cast<fold_prefix_key*>(at);
      unsigned char* entries = at + slots[row] * sizeof(fold_prefix_key);
      size_t offset = 0;
      for (uint32_t i = 0; i < tables[row].keys.size(); ++i) {
        const found_prefix& found = tables[row].prefixes[i];
        uint32_t slot = fold_prefix_hash(tables[row].keys[i]) & (slots[row] - 1);
        while (table_slots[slot].key != 0) slot = (slot + 1) & (slots[row] - 1);
        table_slots[slot] = {tables[row].keys[i], uint32_t(offset)};
        unsigned char* entry = entries + offset;
        std::memcpy(entry, &found.head, sizeof found.head);
        // Each path, and its strip: its target's letters under the row.
        const unsigned char* folding = table + 256 * row;
        unsigned char* placed = entry + sizeof found.head;
        for (unsigned p = 0; p < found.head.paths; ++p) {
          fold_path path = tables[row].paths[found.first + p];
          if (path.strip_arcs != 0) {
            path.node += uint32_t(strips_at(found));
            unsigned char* strip = entry + path.node;
            for (unsigned k = 0; k < path.strip_arcs; ++k)
              strip[k] = folding[get_letter(dict + path.place + k * arc_size)];
          }
          std::memcpy(placed + p * sizeof path, &path, sizeof path);
        }
        offset += entry_bytes(found);
      }
      fold_prefix_keys[row] = table_slots;
      fold_prefix_slots[row] = slots[row];
      fold_prefix_entries[row] = entries;
      at = entries + offset;
    }
  } catch (const std::bad_alloc&) {
    delete[] fold_prefix_block;
    fold_prefix_block = nullptr;
    for (int row = 0; row < 3; ++row) fold_prefix_slots[row] = 0;
  }
}
