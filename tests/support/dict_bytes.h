// dict_bytes.h: writes dictionary files byte by byte for the tests.
//
// Three levels, from the raw bytes up:
//   header        the 20-byte header, every field settable (also wrong ones)
//   image_writer  hand-laid arcs: letter, flags, target, width
//   graph / trie  an automaton given as nodes and arcs (shared nodes allowed)
//                 or as a list of Latin-2 entry strings, laid out for a chosen
//                 goto_length, with or without next-node arcs
// and temp_file, a uniquely named file that is removed again.
//
// Layout of every image written here:
//   offset 0            the unused first arc slot (goto_length + 1 zero bytes)
//   offset g + 1        the start arc; its target is the root node
//   then                the nodes
// An arc is a letter byte and a goto field of g bytes, little-endian:
// bit 0 final, bit 1 last arc of its node, bit 2 next-node, value >> 3 the
// target's image offset (0: no node). A next-node arc is two bytes (letter
// and flag byte), stands last in its node, and its target follows it.
//
// Header-only and independent of the library, so fuzzers can use it too.
#ifndef VORLA_TESTS_DICT_BYTES_H
#define VORLA_TESTS_DICT_BYTES_H

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vt {

using bytes = std::string;  // raw bytes; std::string holds NULs fine

enum arc_flag : unsigned { final_arc = 1, last_arc = 2, next_node = 4 };

inline void put_le(bytes& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// ---------------------------------------------------------------- header
struct header {
  unsigned char magic[4] = {0x5C, 0x66, 0x73, 0x61};  // "\fsa"
  int ver = 5;                 // automaton version (signed byte)
  unsigned char filler = 0;
  unsigned char annot_sep = '+';
  unsigned goto_byte = 3;      // low nibble: goto_length
  unsigned type = 2;
  int version_major = 1;       // signed byte
  unsigned version_minor = 0;
  unsigned max_result = 0;
  unsigned max_results_count = 0;
  uint32_t max_results_size = 1000;

  bytes build() const {
    bytes out;
    for (unsigned char m : magic) out.push_back(static_cast<char>(m));
    out.push_back(static_cast<char>(static_cast<unsigned char>(ver)));
    out.push_back(static_cast<char>(filler));
    out.push_back(static_cast<char>(annot_sep));
    out.push_back(static_cast<char>(goto_byte & 0xFF));
    out.push_back(static_cast<char>(type & 0xFF));
    out.push_back(static_cast<char>(static_cast<unsigned char>(version_major)));
    put_le(out, version_minor, 2);
    put_le(out, max_result, 2);
    put_le(out, max_results_count, 2);
    put_le(out, max_results_size, 4);
    return out;
  }
};

// ---------------------------------------------------------- image_writer
// Appends hand-laid arcs. Offsets are image offsets.
class image_writer {
 public:
  explicit image_writer(int goto_length) : g_(goto_length) {}

  int goto_length() const { return g_; }
  size_t size() const { return img_.size(); }
  const bytes& image() const { return img_; }
  bytes& raw() { return img_; }

  // The unused first arc slot: g + 1 zero bytes at offset 0.
  image_writer& slot() { return zeros(g_ + 1); }

  // A full-width arc; returns its offset.
  size_t arc(unsigned char letter, unsigned flags, uint64_t target) {
    size_t at = img_.size();
    img_.push_back(static_cast<char>(letter));
    put_le(img_, goto_value(flags, target), g_);
    return at;
  }
  // A next-node arc: letter and one flag byte (next-node added); returns its offset.
  size_t nn_arc(unsigned char letter, unsigned flags) {
    size_t at = img_.size();
    img_.push_back(static_cast<char>(letter));
    img_.push_back(static_cast<char>((flags | next_node) & 0xFF));
    return at;
  }
  // Arc with explicit goto bytes (for the width example and damaged fields).
  size_t arc_bytes(unsigned char letter, const bytes& goto_field) {
    size_t at = img_.size();
    img_.push_back(static_cast<char>(letter));
    img_ += goto_field;
    return at;
  }
  // Rewrites the full-width arc at offset `at`.
  void set_arc(size_t at, unsigned char letter, unsigned flags, uint64_t target) {
    bytes a;
    a.push_back(static_cast<char>(letter));
    put_le(a, goto_value(flags, target), g_);
    if (at + a.size() > img_.size()) img_.resize(at + a.size(), '\0');
    img_.replace(at, a.size(), a);
  }
  image_writer& zeros(size_t n) {
    img_.append(n, '\0');
    return *this;
  }
  image_writer& fill_to(size_t offset, char byte = 0) {
    if (img_.size() < offset) img_.append(offset - img_.size(), byte);
    return *this;
  }
  image_writer& append(const bytes& b) {
    img_ += b;
    return *this;
  }

  uint64_t goto_value(unsigned flags, uint64_t target) const {
    uint64_t v = (target << 3) | (flags & 7);
    if (g_ < 8 && (v >> (8 * g_)) != 0) throw std::length_error("target does not fit the goto field");
    return v;
  }

 private:
  int g_;
  bytes img_;
};

// ----------------------------------------------------------------- graph
// An automaton as nodes of arcs; a child may be shared by several arcs
// (a DAG) or lead back (a cycle), which the layout below lays out as given.
struct arc_spec {
  unsigned char letter;
  bool final;
  int child;  // node index, or -1: no node (target 0)
};

struct graph {
  std::vector<std::vector<arc_spec>> nodes;  // node 0 is the root
  int add_node() {
    nodes.emplace_back();
    return static_cast<int>(nodes.size()) - 1;
  }
  void add_arc(int node, unsigned char letter, bool final, int child) {
    nodes[static_cast<size_t>(node)].push_back(arc_spec{letter, final, child});
  }
};

struct layout {
  int goto_length = 3;
  // The last arc of a node becomes a next-node arc whenever its child can
  // be placed right behind it.
  bool next_node = false;
  // The start arc carries the next-node flag (root at offset g + 3).
  bool start_next_node = false;
  // Root with no arcs: the start arc's target is 0 (an empty automaton).
};

// Lays the graph out; returns the image bytes. An empty root node (no arcs)
// gives a start arc with target 0.
inline bytes lay_out(const graph& gr, const layout& opt) {
  const int g = opt.goto_length;
  const size_t n = gr.nodes.size();
  std::vector<int64_t> offset(n, -1);
  std::vector<bool> nn_last(n, false);
  size_t pos = 0;
  const size_t arc_size = static_cast<size_t>(g) + 1;
  const bool empty_root = n == 0 || gr.nodes[0].empty();

  // Pass 1: place nodes in pre-order; a next-node child directly follows.
  // Iterative to allow long chains.
  auto place = [&](int root) {
    std::vector<std::pair<int, size_t>> stack;  // node, next arc to visit
    auto enter = [&](int node) {
      offset[static_cast<size_t>(node)] = static_cast<int64_t>(pos);
      const auto& arcs = gr.nodes[static_cast<size_t>(node)];
      size_t sz = arcs.size() * arc_size;
      if (opt.next_node && !arcs.empty()) {
        int c = arcs.back().child;
        if (c >= 0 && offset[static_cast<size_t>(c)] < 0 && !gr.nodes[static_cast<size_t>(c)].empty()) {
          nn_last[static_cast<size_t>(node)] = true;
          sz = sz - arc_size + 2;
        }
      }
      pos += sz;
      stack.emplace_back(node, 0);
      if (nn_last[static_cast<size_t>(node)]) {
        int c = arcs.back().child;
        return c;  // must be entered at once
      }
      return -1;
    };
    int pending = enter(root);
    while (!stack.empty()) {
      if (pending >= 0) {
        pending = enter(pending);
        continue;
      }
      auto& top = stack.back();
      const auto& arcs = gr.nodes[static_cast<size_t>(top.first)];
      if (top.second >= arcs.size()) {
        stack.pop_back();
        continue;
      }
      int c = arcs[top.second++].child;
      if (c >= 0 && offset[static_cast<size_t>(c)] < 0 && !gr.nodes[static_cast<size_t>(c)].empty())
        pending = enter(c);
    }
  };

  const size_t start_at = arc_size;
  const size_t root_at = start_at + (opt.start_next_node ? 2 : arc_size);
  pos = root_at;
  if (!empty_root) place(0);

  image_writer w(g);
  w.slot();
  if (opt.start_next_node) {
    if (empty_root) throw std::logic_error("a next-node start arc needs a root");
    w.nn_arc('*', last_arc);
  } else {
    w.arc('*', last_arc, empty_root ? 0 : static_cast<uint64_t>(offset[0]));
  }
  // Pass 2: write the nodes in offset order.
  std::vector<int> order;
  for (size_t i = 0; i < n; ++i)
    if (offset[i] >= 0) order.push_back(static_cast<int>(i));
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return offset[static_cast<size_t>(a)] < offset[static_cast<size_t>(b)]; });
  for (int node : order) {
    if (static_cast<int64_t>(w.size()) != offset[static_cast<size_t>(node)])
      throw std::logic_error("layout mismatch");
    const auto& arcs = gr.nodes[static_cast<size_t>(node)];
    for (size_t i = 0; i < arcs.size(); ++i) {
      const arc_spec& a = arcs[i];
      unsigned flags = (a.final ? final_arc : 0u) | (i + 1 == arcs.size() ? last_arc : 0u);
      if (i + 1 == arcs.size() && nn_last[static_cast<size_t>(node)]) {
        w.nn_arc(a.letter, flags);
      } else {
        uint64_t target = 0;
        if (a.child >= 0 && !gr.nodes[static_cast<size_t>(a.child)].empty())
          target = static_cast<uint64_t>(offset[static_cast<size_t>(a.child)]);
        w.arc(a.letter, flags, target);
      }
    }
  }
  return w.image();
}

// ------------------------------------------------------------------ trie
// A (non-minimised) trie of Latin-2 entry strings. Children keep the order
// in which their letters first appear, or byte order when `sorted`.
inline graph trie(const std::vector<bytes>& entries, bool sorted = false) {
  graph gr;
  gr.add_node();
  for (const bytes& e : entries) {
    int node = 0;
    for (size_t i = 0; i < e.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(e[i]);
      bool last = i + 1 == e.size();
      auto& arcs = gr.nodes[static_cast<size_t>(node)];
      auto it = std::find_if(arcs.begin(), arcs.end(), [c](const arc_spec& a) { return a.letter == c; });
      size_t idx;
      if (it == arcs.end()) {
        arcs.push_back(arc_spec{c, false, -1});
        idx = arcs.size() - 1;
      } else {
        idx = static_cast<size_t>(it - arcs.begin());
      }
      if (last) {
        gr.nodes[static_cast<size_t>(node)][idx].final = true;
        break;
      }
      int child = gr.nodes[static_cast<size_t>(node)][idx].child;
      if (child < 0) {
        child = gr.add_node();
        gr.nodes[static_cast<size_t>(node)][idx].child = child;
      }
      node = child;
    }
  }
  if (sorted)
    for (auto& arcs : gr.nodes)
      std::stable_sort(arcs.begin(), arcs.end(),
                       [](const arc_spec& a, const arc_spec& b) { return a.letter < b.letter; });
  return gr;
}

// The entries in the order a depth-first pre-order walk of the trie meets
// them (the stored order of the listing and of the completions).
inline std::vector<bytes> stored_order(const graph& gr) {
  std::vector<bytes> out;
  bytes path;
  struct frame { int node; size_t i; };
  std::vector<frame> st;
  if (!gr.nodes.empty()) st.push_back({0, 0});
  while (!st.empty()) {
    frame& f = st.back();
    const auto& arcs = gr.nodes[static_cast<size_t>(f.node)];
    if (f.i >= arcs.size()) {
      st.pop_back();
      if (!path.empty()) path.pop_back();
      continue;
    }
    const arc_spec& a = arcs[f.i++];
    path.push_back(static_cast<char>(a.letter));
    if (a.final) out.push_back(path);
    if (a.child >= 0) st.push_back({a.child, 0});
    else path.pop_back();
  }
  return out;
}

// A whole dictionary file: header then image.
inline bytes dictionary(const header& h, const bytes& image) { return h.build() + image; }

// ------------------------------------------------------ metadata block
// CRC-32C (Castagnoli, reflected), bit by bit: slow and plain, so that it
// checks the library's own rather than sharing it.
inline uint32_t crc32c(uint32_t crc, const bytes& data) {
  crc = ~crc;
  for (unsigned char c : data) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The file (header and image) with vorla's mark in version_minor (bytes 10
// and 11: 'L', 'V') and a metadata block of the pairs appended, as the
// compiler writes them: "VORLA-MD", block version 1, image length, CRC-32C
// of header (without bytes 5 and 6) and image, pair count, the pairs
// (length, text, NUL; key then value), CRC-32C of the block so far, "VMDE",
// the block's length.
inline bytes with_block(bytes file, const std::vector<std::pair<bytes, bytes>>& pairs) {
  file[10] = 'L';
  file[11] = 'V';
  bytes block = "VORLA-MD";
  put_le(block, 1, 4);
  put_le(block, file.size() - 20, 8);
  put_le(block, crc32c(crc32c(0, file.substr(0, 5)), file.substr(7)), 4);
  put_le(block, pairs.size(), 4);
  for (const auto& pair : pairs)
    for (const bytes* text : {&pair.first, &pair.second}) {
      put_le(block, text->size(), 4);
      block += *text;
      block.push_back('\0');
    }
  put_le(block, crc32c(0, block), 4);
  block += "VMDE";
  put_le(block, block.size() + 4, 4);
  return file + block;
}

// A dictionary file of the given entries: the header's goto byte is set to
// the layout's width unless `keep_goto_byte`.
inline bytes trie_file(const std::vector<bytes>& entries, unsigned type, layout opt = layout(),
                       header h = header(), bool sorted = false) {
  h.type = type;
  if ((h.goto_byte & 0x0F) != static_cast<unsigned>(opt.goto_length)) h.goto_byte = static_cast<unsigned>(opt.goto_length);
  return dictionary(h, lay_out(trie(entries, sorted), opt));
}

// ------------------------------------------------------------- temp files
inline std::string temp_dir_base() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = t && *t ? t : "/tmp";
  if (dir.back() == '/') dir.pop_back();
  return dir;
}

// A file with a unique name, holding the given bytes; removed on destruction.
class temp_file {
 public:
  explicit temp_file(const bytes& content, const std::string& stem = "vorla") {
    std::string tmpl = temp_dir_base() + "/" + stem + "_XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    size_t done = 0;
    while (done < content.size()) {
      ssize_t w = ::write(fd, content.data() + done, content.size() - done);
      if (w <= 0) {
        ::close(fd);
        throw std::runtime_error("write failed");
      }
      done += static_cast<size_t>(w);
    }
    ::close(fd);
    path_ = name.data();
  }
  ~temp_file() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  temp_file(const temp_file&) = delete;
  temp_file& operator=(const temp_file&) = delete;
  temp_file(temp_file&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }

  const std::string& path() const { return path_; }
  const char* c_str() const { return path_.c_str(); }

 private:
  std::string path_;
};

// A unique empty directory; removed (with a FIFO made by make_fifo) on destruction.
class temp_dir {
 public:
  temp_dir() {
    std::string tmpl = temp_dir_base() + "/vorla_dir_XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
  }
  ~temp_dir() {
    for (const std::string& f : inner_) ::unlink(f.c_str());
    ::rmdir(path_.c_str());
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string make_fifo(const std::string& name = "fifo") {
    std::string p = path_ + "/" + name;
    if (mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    inner_.push_back(p);
    return p;
  }

 private:
  std::string path_;
  std::vector<std::string> inner_;
};

}  // namespace vt

#endif  // VORLA_TESTS_DICT_BYTES_H
