// compiler_testing.h: reading compiled dictionaries back in the compiler's
// tests, independently of both the compiler's writer and the library.
#ifndef VORLA_TESTS_COMPILER_TESTING_H
#define VORLA_TESTS_COMPILER_TESTING_H

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ct {

inline uint64_t little_endian(const std::string& b, size_t at, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}

// One dictionary file's bytes, walked by the arc layout of the file format.
struct image_reader {
  std::string file;
  int g = 0;  // goto_length

  explicit image_reader(const std::string& bytes) : file(bytes), g(bytes.size() > 7 ? bytes[7] & 0x0F : 0) {}

  const char* image() const { return file.data() + 20; }
  size_t image_size() const { return file.size() - 20; }
  unsigned char letter(size_t arc) const { return static_cast<unsigned char>(file.at(20 + arc)); }
  unsigned flags(size_t arc) const { return static_cast<unsigned char>(file.at(20 + arc + 1)) & 7; }
  // Image offset of the node the arc leads to; 0 is "no node".
  size_t target(size_t arc) const {
    if (flags(arc) & 4) return arc + 2;
    return static_cast<size_t>(little_endian(file, 20 + arc + 1, g) >> 3);
  }
  size_t start_arc() const { return g + 1; }
  // Offsets of the arcs of the node at `node`.
  std::vector<size_t> arcs_at(size_t node) const {
    std::vector<size_t> out;
    if (node == 0) return out;
    for (size_t arc = node;; arc += g + 1) {
      out.push_back(arc);
      if (flags(arc) & 2) break;
    }
    return out;
  }

  // Every stored path (entry), in stored order.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    std::string path;
    walk(target(start_arc()), path, out);
    return out;
  }

 private:
  void walk(size_t node, std::string& path, std::vector<std::string>& out) const {
    for (size_t arc : arcs_at(node)) {
      path.push_back(static_cast<char>(letter(arc)));
      if (flags(arc) & 1) out.push_back(path);
      walk(target(arc), path, out);
      path.pop_back();
    }
  }
};

// A fresh folder under the test's temporary directory, removed with its
// files at the end of the test.
struct scratch_dir {
  std::string path;
  scratch_dir() {
    std::string t = testing::TempDir() + "vorla_compiler_XXXXXX";
    path = mkdtemp(&t[0]);
  }
  ~scratch_dir() {
    for (const std::string& f : files()) unlink((path + "/" + f).c_str());
    rmdir(path.c_str());
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(path + "/" + name, std::ios::binary) << content;
    return path + "/" + name;
  }
  // The names of the files in it, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    DIR* d = opendir(path.c_str());
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
  }
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace ct

#endif
