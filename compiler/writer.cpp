// writer.cpp: node placement, goto_length choice and file writing.
#include "writer.h"

#include <vorla.h>

#include "common/utf8.h"
#include "vorla_compiler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <unordered_set>

namespace vorla_build {

std::string header_bytes(const header_fields& h) {
  std::string out(20, '\0');
  auto put = [&out](size_t at, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
  };
  out[0] = '\\';
  out[1] = 'f';
  out[2] = 's';
  out[3] = 'a';
  out[4] = 5;    // automaton format version
  // Bytes 5 and 6 (filler, annotation separator) mean nothing to a reader;
  // they hold what other builders write there.
  out[5] = '_';
  out[6] = '+';
  out[7] = static_cast<char>(h.goto_length);
  out[8] = static_cast<char>(h.type);
  out[9] = 1;  // dictionary format major version
  put(10, h.version_minor, 2);
  put(12, h.max_result, 2);
  put(14, h.max_results_count, 2);
  put(16, h.max_results_size, 4);
  return out;
}

namespace {

// The order in which nodes are written, and which of them sit directly
// behind their parent's last arc (reached through the next-node flag).
struct placement {
  std::vector<uint32_t> order;
  std::vector<char> chained;  // by node id: placed right after its parent's last arc
};

// Depth first from the root. After a node, its last arc's target follows at
// once, so chains of last arcs cost 2 bytes an arc; the other children start
// chains of their own later. A node that some parent reaches through its last
// arc never starts a chain: it waits for the first such parent to be written
// and follows it. So every node that can sit behind a next-node arc does.
placement place(const automaton& a) {
  const size_t ids = a.first.size() - 1;
  placement p;
  p.chained.assign(ids, 0);
  std::vector<char> placed(ids, 0), behind_last_arc(ids, 0);
  for (uint32_t node = 1; node < ids; ++node) behind_last_arc[a.begin_of(node)[a.arcs_of(node) - 1].target] = 1;
  placed[0] = 1;  // the empty node is never written
  std::vector<uint32_t> pending;
  if (a.root != 0) pending.push_back(a.root);
  p.order.reserve(a.node_count());
  while (!pending.empty()) {
    uint32_t node = pending.back();
    pending.pop_back();
    if (placed[node]) continue;
    for (;;) {
      placed[node] = 1;
      p.order.push_back(node);
      const automaton::arc* arcs = a.begin_of(node);
      size_t n = a.arcs_of(node);
      // Pushed in reverse so that the first letter's subtree comes first.
      for (size_t i = n - 1; i-- > 0;) {
        uint32_t t = arcs[i].target;
        if (!placed[t] && !behind_last_arc[t]) pending.push_back(t);
      }
      uint32_t last = arcs[n - 1].target;
      if (placed[last]) break;
      p.chained[last] = 1;
      node = last;
    }
  }
  if (p.order.size() != a.node_count()) throw std::logic_error("place: a node was not reached");
  return p;
}

// Whether node i of the order ends with a next-node arc: its last arc leads
// to the node placed right behind it, which waits there for it.
bool ends_in_next_node(const automaton& a, const placement& p, size_t i) {
  if (i + 1 >= p.order.size() || !p.chained[p.order[i + 1]]) return false;
  uint32_t node = p.order[i];
  return a.begin_of(node)[a.arcs_of(node) - 1].target == p.order[i + 1];
}

// The position in the order of the last node that some full-width arc
// leads to (offsets grow along the order, so its offset is the largest
// target of any width), or the order's size when there is none.
size_t last_full_target(const automaton& a, const placement& p) {
  std::vector<uint32_t> position(a.first.size() - 1, 0);
  for (size_t i = 0; i < p.order.size(); ++i) position[p.order[i]] = static_cast<uint32_t>(i);
  size_t last = p.order.size();
  for (size_t i = 0; i < p.order.size(); ++i) {
    uint32_t node = p.order[i];
    const automaton::arc* arcs = a.begin_of(node);
    size_t n = a.arcs_of(node);
    size_t full = ends_in_next_node(a, p, i) ? n - 1 : n;
    for (size_t k = 0; k < full; ++k) {
      uint32_t t = arcs[k].target;
      if (t != 0 && (last == p.order.size() || position[t] > last)) last = position[t];
    }
  }
  return last;
}

// Offsets of every node for one width; the largest target written into a
// goto field, and the image size.
struct offsets {
  std::vector<uint64_t> at;  // by node id
  uint64_t size = 0;
  uint64_t largest_target = 0;
};

offsets compute_offsets(const automaton& a, const placement& p, size_t last_target, int goto_length) {
  offsets o;
  o.at.assign(a.first.size() - 1, 0);
  const uint64_t arc_size = goto_length + 1;
  uint64_t cur = 2 * arc_size;  // the unused slot and a full-width start arc
  // The root follows the start arc through its next-node flag, which makes
  // the start arc 2 bytes long.
  if (a.root != 0) cur = arc_size + 2;
  for (size_t i = 0; i < p.order.size(); ++i) {
    uint32_t node = p.order[i];
    o.at[node] = cur;
    size_t n = a.arcs_of(node);
    cur += n * arc_size - (ends_in_next_node(a, p, i) ? arc_size - 2 : 0);
  }
  o.size = cur;
  if (last_target < p.order.size()) o.largest_target = o.at[p.order[last_target]];
  return o;
}

bool fits(uint64_t target, int goto_length) {
  // target << 3 with three flag bits must fit in goto_length bytes.
  return goto_length >= 8 || target < (uint64_t(1) << (8 * goto_length - 3));
}

}  // namespace

std::string image_bytes(const automaton& a, int goto_length, image_stats* stats) {
  placement p = place(a);
  const size_t last_target = last_full_target(a, p);
  offsets o;
  int g = goto_length;
  if (g == 0) {
    // Wider fields make a larger image and larger offsets, so try each width
    // from the narrowest and keep the first that holds its own targets.
    for (g = 1; g <= 8; ++g) {
      o = compute_offsets(a, p, last_target, g);
      if (fits(o.largest_target, g)) break;
    }
    if (g > 8) throw std::runtime_error("the automaton is too large for any goto_length");
  } else {
    if (g < 1 || g > 8) throw std::runtime_error("goto_length must be between 1 and 8");
    o = compute_offsets(a, p, last_target, g);
    if (!fits(o.largest_target, g))
      throw std::runtime_error("goto_length " + std::to_string(g) +
                               " cannot hold the largest target offset " +
                               std::to_string(o.largest_target) + "; use " +
                               std::to_string(g + 1) + " or more, or 0 to choose");
  }

  std::string img;
  img.reserve(o.size);
  auto put_arc = [&img, g](uint8_t letter, uint64_t value) {
    img += static_cast<char>(letter);
    for (int i = 0; i < g; ++i) img += static_cast<char>(value >> (8 * i));
  };
  img.append(g + 1, '\0');  // the unused first slot
  if (a.root != 0) {
    // Decision: the start arc's letter is 0; only its next-node flag is read.
    img += '\0';
    img += '\4';
  } else {
    put_arc(0, 0);  // no entries: the start arc leads to no node
  }
  uint64_t next_node_arcs = 0;
  for (size_t i = 0; i < p.order.size(); ++i) {
    uint32_t node = p.order[i];
    const automaton::arc* arcs = a.begin_of(node);
    size_t n = a.arcs_of(node);
    for (size_t k = 0; k < n; ++k) {
      uint64_t flags = (arcs[k].final ? 1 : 0) | (k == n - 1 ? 2 : 0);
      bool next_node = k == n - 1 && ends_in_next_node(a, p, i);
      if (next_node) {
        img += static_cast<char>(arcs[k].letter);
        img += static_cast<char>(flags | 4);
        ++next_node_arcs;
      } else {
        put_arc(arcs[k].letter, o.at[arcs[k].target] << 3 | flags);
      }
    }
  }
  if (img.size() != o.size) throw std::logic_error("image_bytes: layout and bytes disagree");
  if (stats) {
    stats->goto_length = g;
    stats->next_node_arcs = next_node_arcs;
    stats->image_size = img.size();
  }
  return img;
}

namespace {

using vorla_common::is_utf8;

void put_le(std::string& out, uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>(v >> (8 * i));
}

}  // namespace

void check_metadata_pair(const std::string& key, const std::string& value) {
  if (key.empty()) throw std::runtime_error("a metadata key must not be empty");
  for (unsigned char c : key)
    if (c == '=' || c < 0x20 || c == 0x7F)
      throw std::runtime_error("the metadata key \"" + key +
                               "\" holds '=' or a control character");
  if (!is_utf8(key)) throw std::runtime_error("the metadata key \"" + key + "\" is not UTF-8");
  if (value.find('\0') != std::string::npos || !is_utf8(value))
    throw std::runtime_error("the value of metadata key \"" + key +
                             "\" is not UTF-8 text (or holds a NUL)");
}

// Decision: SOURCE_DATE_EPOCH, when set, gives the time instead of the
// clock, so that a build can be repeated byte for byte (reproducible
// builds); a value that is not a number of seconds is an error.
std::string created_time() {
  time_t when = time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    errno = 0;
    long long seconds = std::strtoll(epoch, &end, 10);
    if (!*epoch || *end || errno || seconds < 0)
      throw build_error("", 0, std::string("SOURCE_DATE_EPOCH is not a number of seconds: \"") + epoch + "\"");
    when = time_t(seconds);
  }
  struct tm utc;
  char text[32];
  if (!gmtime_r(&when, &utc) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc))
    throw build_error("", 0, "cannot write the creation time");
  return text;
}

// The layout of append_metadata: mark, version, image length, CRC and
// count; each pair's two lengths, texts and NULs; the block's CRC, end mark
// and length.
size_t metadata_pair_bytes(const std::string& key, const std::string& value) {
  return 4 + key.size() + 1 + 4 + value.size() + 1;
}

size_t metadata_block_bytes(const std::vector<std::pair<std::string, std::string>>& pairs) {
  size_t bytes = 8 + 4 + 8 + 4 + 4 + 4 + 4 + 4;
  for (const auto& pair : pairs) bytes += metadata_pair_bytes(pair.first, pair.second);
  return bytes;
}

void append_metadata(std::string& file,
                     const std::vector<std::pair<std::string, std::string>>& pairs,
                     unsigned char kind) {
  if (file.size() < 20) throw std::logic_error("append_metadata: no header");
  if (pairs.size() > vorla_max_metadata_pairs)
    throw std::runtime_error("the metadata block would hold " + std::to_string(pairs.size()) +
                             " pairs, above the " + std::to_string(vorla_max_metadata_pairs) +
                             " a block may hold");
  file[10] = static_cast<char>(kind);  // version_minor: the letters, and a block ends this file
  file[11] = static_cast<char>(vorla_mark);
  std::string block = "VORLA-MD";
  put_le(block, 1, 4);                    // block version
  put_le(block, file.size() - 20, 8);     // image length
  // The header without bytes 5 and 6, which mean nothing, then the image.
  put_le(block, fsa_crc32c(fsa_crc32c(0, file.data(), 5), file.data() + 7, file.size() - 7), 4);
  put_le(block, pairs.size(), 4);
  for (const auto& pair : pairs) {
    check_metadata_pair(pair.first, pair.second);
    for (const std::string* text : {&pair.first, &pair.second}) {
      put_le(block, text->size(), 4);
      block += *text;
      block += '\0';
    }
  }
  put_le(block, fsa_crc32c(0, block.data(), block.size()), 4);
  block += "VMDE";
  put_le(block, block.size() + 4, 4);
  if (block.size() > vorla_max_metadata_bytes)
    throw std::runtime_error("the metadata block would take " + std::to_string(block.size()) +
                             " bytes, above the " + std::to_string(vorla_max_metadata_bytes) +
                             " a block may hold");
  file += block;
}




bool is_reserved_metadata_key(const std::string& key) {
  for (const char* own : {"kind", "entries", "created", "builder", "multiword-forms", "colon-in-lemma",
                          "word-characters", "unstorable-entries", "patterns", "special-forms"})
    if (key == own) return true;
  return false;
}

void check_user_metadata(const metadata_pairs& pairs) {
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const std::string& key = pairs[i].first;
    try {
      check_metadata_pair(key, pairs[i].second);
    } catch (const std::runtime_error& e) {
      throw build_error("", 0, e.what());
    }
    if (is_reserved_metadata_key(key))
      throw build_error("", 0, "the metadata key \"" + key + "\" is written by the compiler");
    // A set, not a look back over the pairs before: that was quadratic in
    // a long --meta-file.
    if (!seen.insert(key).second) throw build_error("", 0, "the metadata key \"" + key + "\" is given twice");
  }
}

std::string dictionary_bytes(const automaton& a, header_fields& header, const metadata_pairs& pairs,
                             image_stats* stats) {
  image_stats laid_out;
  std::string image;
  try {
    image = image_bytes(a, header.goto_length, &laid_out);
  } catch (const std::runtime_error& e) {
    throw build_error("", 0, e.what());
  }
  header.goto_length = laid_out.goto_length;
  std::string file = header_bytes(header) + image;
  try {
    append_metadata(file, pairs, header.kind);
  } catch (const std::runtime_error& e) {
    throw build_error("", 0, e.what());
  }
  if (stats) *stats = laid_out;
  return file;
}

void refuse_output_among_inputs(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat out;
  if (::stat(output.c_str(), &out) != 0) return;  // a new file is no input
  for (const std::string& name : inputs) {
    struct stat in;
    if (!name.empty() && ::stat(name.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
      throw build_error("", 0, "the output " + output + " is the input " + name +
                                   "; the build would replace the list it reads");
  }
}

}  // namespace vorla_build
