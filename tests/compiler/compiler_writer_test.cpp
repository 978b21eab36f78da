// compiler_writer_test.cpp: header and image bytes, the goto_length choice,
// next-node placement and the atomic file write.
#include <dirent.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "automaton.h"
#include "compiler_testing.h"
#include "writer.h"

namespace vb = vorla_build;

namespace {

vb::automaton build(const std::set<std::string>& entries) {
  vb::automaton_builder b;
  for (const std::string& e : entries) b.add(e);
  return b.finish();
}

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(Header, FieldsLittleEndianInTheirPlaces) {
  vb::header_fields h;
  h.type = 131;
  h.goto_length = 3;
  h.version_minor = 0x0102;
  h.max_result = 0x0304;
  h.max_results_count = 0x0506;
  h.max_results_size = 0x0708090A;
  EXPECT_EQ(hex(vb::header_bytes(h)), "5c 66 73 61 05 5f 2b 03 83 01 02 01 04 03 06 05 0a 09 08 07");
}

struct layout_row {
  const char* name;
  std::set<std::string> entries;
  int goto_length;  // 0: choose
  std::string image;
};

void PrintTo(const layout_row& row, std::ostream* os) { *os << row.name; }

class Layout : public testing::TestWithParam<layout_row> {};

TEST_P(Layout, ExactBytes) {
  const layout_row& row = GetParam();
  vb::image_stats st;
  EXPECT_EQ(hex(vb::image_bytes(build(row.entries), row.goto_length, &st)), row.image);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    testing::Values(
        // slot | start arc, next-node | 'a' next-node, last | 'b' final, last, no node
        layout_row{"chain_of_last_arcs", {"ab"}, 0, "00 00 00 04 61 06 62 03"},
        // The same at width 3: only arcs without next-node grow.
        layout_row{"forced_width", {"ab"}, 3, "00 00 00 00 00 04 61 06 62 03 00 00"},
        // 'a' and 'b' share the node {c}; it follows 'b', the last arc, and
        // 'a' points to it: offset 8, goto 8 << 3 = 0x40.
        layout_row{"shared_node_behind_last_arc", {"ac", "bc"}, 0, "00 00 00 04 61 40 62 06 63 03"},
        // An entry inside another: 'a' is final and leads on.
        layout_row{"final_arc_with_node_below", {"a", "ab"}, 0, "00 00 00 04 61 07 62 03"},
        // Nothing stored: a full-width start arc to no node.
        layout_row{"no_entries", {}, 0, "00 00 00 00"}),
    [](const testing::TestParamInfo<layout_row>& i) { return std::string(i.param.name); });

std::set<std::string> random_list(unsigned seed, int count, int longest) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> length(1, longest);
  std::uniform_int_distribution<int> letter('a', 'p');
  std::set<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string s;
    for (int n = length(gen); n > 0; --n) s += static_cast<char>(letter(gen));
    out.insert(s);
  }
  return out;
}

// Lists whose images need goto fields of 1, 2 and 3 bytes.
class Width : public testing::TestWithParam<int> {};

TEST_P(Width, SmallestWidthThatHoldsEveryTarget) {
  std::set<std::string> entries = random_list(GetParam(), GetParam(), 12);
  vb::automaton a = build(entries);
  vb::image_stats st;
  std::string image = vb::image_bytes(a, 0, &st);
  if (st.goto_length > 1) {
    EXPECT_THROW(vb::image_bytes(a, st.goto_length - 1, nullptr), std::runtime_error);
  }
  // Read back by the file format alone: the same entries, in byte order.
  vb::header_fields h;
  h.goto_length = st.goto_length;
  ct::image_reader r(vb::header_bytes(h) + image);
  std::vector<std::string> stored = r.entries();
  EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), entries);
  EXPECT_TRUE(std::is_sorted(stored.begin(), stored.end()));
  // A wider field than needed is just as readable.
  std::string wide = vb::image_bytes(a, st.goto_length + 1, nullptr);
  h.goto_length = st.goto_length + 1;
  ct::image_reader wide_reader(vb::header_bytes(h) + wide);
  EXPECT_EQ(wide_reader.entries(), stored);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Width, testing::Values(1, 3, 60, 2000, 20000),
                         [](const testing::TestParamInfo<int>& i) { return "entries_" + std::to_string(i.param); });

TEST(Width, EveryWidthIsReachedByTheListsAbove) {
  std::set<int> widths;
  for (int n : {1, 60, 20000}) {
    vb::image_stats st;
    vb::image_bytes(build(random_list(n, n, 12)), 0, &st);
    widths.insert(st.goto_length);
  }
  EXPECT_EQ(widths, (std::set<int>{1, 2, 3}));
}

TEST(NextNode, EveryNodeReachedByALastArcSitsBehindOne) {
  vb::automaton a = build(random_list(7, 3000, 10));
  std::set<uint32_t> behind_last;
  for (uint32_t n = 1; n <= a.node_count(); ++n) {
    uint32_t t = a.begin_of(n)[a.arcs_of(n) - 1].target;
    if (t != 0) behind_last.insert(t);
  }
  vb::image_stats st;
  std::string image = vb::image_bytes(a, 0, &st);
  EXPECT_EQ(st.next_node_arcs, behind_last.size());
  // In the bytes: a next-node arc is always the last of its node.
  vb::header_fields h;
  h.goto_length = st.goto_length;
  ct::image_reader r(vb::header_bytes(h) + image);
  std::vector<size_t> todo{r.target(r.start_arc())};
  std::set<size_t> seen;
  uint64_t next_node = 0;
  while (!todo.empty()) {
    size_t node = todo.back();
    todo.pop_back();
    if (node == 0 || !seen.insert(node).second) continue;
    for (size_t arc : r.arcs_at(node)) {
      if (r.flags(arc) & 4) {
        ++next_node;
        EXPECT_TRUE(r.flags(arc) & 2) << "next-node arc not last, at " << arc;
      }
      todo.push_back(r.target(arc));
    }
  }
  EXPECT_EQ(next_node, behind_last.size());
}

// --- Atomic write ----------------------------------------------------------------

using ct::read_file;
using ct::scratch_dir;

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit) {
  scratch_dir dir;
  std::string target = dir.path + "/x.dict";
  std::ofstream(target) << "old";
  {
    vb::atomic_file f(target);
    f.write("new contents");
    EXPECT_EQ(read_file(target), "old");
    // The file being written has no name: a killed build leaves nothing.
    EXPECT_EQ(dir.files(), std::vector<std::string>{"x.dict"});
    f.commit();
  }
  EXPECT_EQ(read_file(target), "new contents");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"x.dict"});
}

TEST(AtomicFile, AbandonedWriteLeavesNothingBehind) {
  scratch_dir dir;
  std::string target = dir.path + "/x.dict";
  std::ofstream(target) << "old";
  { vb::atomic_file(target).write("half"); }
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"x.dict"});
}

TEST(AtomicFile, NewFileIsReadableByOthers) {
  scratch_dir dir;
  std::string target = dir.path + "/x.dict";
  mode_t old = umask(022);
  {
    vb::atomic_file f(target);
    f.commit();
  }
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The named file (no unnamed files, or no /proc to name one by) lies beside
// the target while it is written, replaces it on commit, and is removed when
// abandoned or when a signal ends the process.
TEST(AtomicFile, NamedFallbackReplacesOrLeavesNothing) {
  scratch_dir dir;
  const std::string target = dir.path + "/x.dict";
  std::ofstream(target) << "old";
  {
    vb::atomic_file f(target, vb::atomic_file::kind::named);
    EXPECT_FALSE(f.unnamed());
    f.write("half");
    EXPECT_EQ(dir.files().size(), 2u);
  }
  EXPECT_EQ(dir.files(), std::vector<std::string>{"x.dict"});
  {
    vb::atomic_file f(target, vb::atomic_file::kind::named);
    f.write("new contents");
    f.commit();
  }
  EXPECT_EQ(read_file(target), "new contents");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"x.dict"});
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
    SCOPED_TRACE(sig);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      vb::atomic_file f(target, vb::atomic_file::kind::named);
      f.write("half");
      raise(sig);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(dir.files(), std::vector<std::string>{"x.dict"});
  }
  EXPECT_EQ(read_file(target), "new contents");
}

// Targets that cannot be written fail at construction, before any work.
TEST(AtomicFile, UnwritableTargetsFailAtOnce) {
  scratch_dir dir;
  EXPECT_THROW(vb::atomic_file(dir.path + "/no/such/x.dict"), std::runtime_error);
  EXPECT_THROW(vb::atomic_file{dir.path}, std::runtime_error);  // a folder
  if (geteuid() == 0) GTEST_SKIP() << "root writes write-protected files";
  std::string target = dir.path + "/ro.dict";
  std::ofstream(target) << "old";
  chmod(target.c_str(), 0444);
  EXPECT_THROW(vb::atomic_file{target}, std::runtime_error);
}

// A device or a FIFO is never replaced by the rename: run as root, an
// output of /dev/null made the machine's /dev/null a regular file.
TEST(AtomicFile, TargetsThatAreNoRegularFilesAreRefused) {
  scratch_dir dir;
  const std::string fifo = dir.path + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_THROW(vb::atomic_file{fifo}, std::runtime_error);
  struct stat st;
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace

// The size the compiler reckons a block at, to decide what still fits, is
// the size append_metadata writes.
TEST(MetadataBlockSize, ReckonedAsWritten) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
      {},
      {{"kind", "analyser"}},
      {{"kind", "analyser"}, {"special-forms", "w celu\np.\n"}, {"patterns", std::string(1000, 'x')}},
  };
  for (const auto& pairs : cases) {
    std::string file(20, '\0');
    file += "image";
    const size_t before = file.size();
    vorla_build::append_metadata(file, pairs);
    EXPECT_EQ(file.size() - before, vorla_build::metadata_block_bytes(pairs));
  }
}
