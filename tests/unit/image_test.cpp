// Loading a dictionary: status codes and their lines, the order of the
// checks, the header fields as loaded, the start arc and the root arcs, and
// damaged files that pass the load checks.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dict_bytes.h"
#include "vorla_testing.h"

using vt::bytes;
using vt::header;
using vt::image_writer;

namespace {

// A sound minimal image for width g: slot, start arc, root {'a' -> ':' -> 'A'}.
bytes small_image(int g) {
  return vt::lay_out(vt::trie({"a:A"}), vt::layout{g, false, false});
}

bytes with_header(void (*edit)(header&), int g = 3) {
  header h;
  h.goto_byte = static_cast<unsigned>(g);
  edit(h);
  return vt::dictionary(h, small_image(g));
}

// ------------------------------------------------------------ status table
struct status_case {
  const char* name;
  std::function<bytes()> content;  // file bytes; unused when `path` is set
  std::function<std::string(vt::temp_dir&)> path;  // a non-file path, or empty
  int status;
  // Expected line with NAME for the file name. A line ending in "(...): NAME"
  // means any text inside the parentheses (codes whose wording is ours).
  std::string line;
};

void PrintTo(const status_case& c, std::ostream* os) { *os << c.name; }

std::string replace_name(std::string line, const std::string& name) {
  size_t at = line.find("NAME");
  if (at != std::string::npos) line.replace(at, 4, name);
  return line;
}

class LoadStatus : public testing::TestWithParam<status_case> {};

TEST_P(LoadStatus, StatusAndItsOneLine) {
  const status_case& c = GetParam();
  vt::temp_dir dir;
  std::unique_ptr<vt::temp_file> file;
  std::string name;
  if (c.path) {
    name = c.path(dir);
  } else {
    file.reset(new vt::temp_file(c.content()));
    name = file->path();
  }
  testing::internal::CaptureStderr();
  fsa* d = fsa_new(name.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(fsa_state(d), c.status);
  EXPECT_EQ(d->state, c.status);
  if (c.line.empty()) {
    EXPECT_EQ(err, "");
    EXPECT_EQ(fsa_buffer_size(d), d->max_results_size);
  } else {
    EXPECT_EQ(fsa_buffer_size(d), 0u) << "a failed object has no buffer size";
    const std::string dots = "(...): NAME";
    if (c.line.size() > dots.size() && c.line.compare(c.line.size() - dots.size(), dots.size(), dots) == 0) {
      std::string head = c.line.substr(0, c.line.size() - dots.size()) + "(";
      std::string tail = "): " + name + "\n";
      EXPECT_EQ(err.compare(0, head.size(), head), 0) << err;
      ASSERT_GE(err.size(), head.size() + tail.size()) << err;
      EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_GT(err.size(), head.size() + tail.size()) << "no reason given: " << err;
    } else {
      EXPECT_EQ(err, replace_name(c.line, name) + "\n");
    }
  }
  fsa_delete(d);
}

// The quiet load: the same status, nothing on standard error, and exactly
// the line the loud load writes (without its newline) in the caller's buffer.
TEST_P(LoadStatus, QuietLoadPutsTheSameLineIntoTheBuffer) {
  const status_case& c = GetParam();
  vt::temp_dir dir;
  std::unique_ptr<vt::temp_file> file;
  std::string name;
  if (c.path) {
    name = c.path(dir);
  } else {
    file.reset(new vt::temp_file(c.content()));
    name = file->path();
  }
  testing::internal::CaptureStderr();
  fsa* loud = fsa_new(name.c_str());
  std::string line = testing::internal::GetCapturedStderr();
  if (!line.empty()) line.pop_back();  // the newline
  char message[4096];
  std::memset(message, 'x', sizeof message);
  testing::internal::CaptureStderr();
  fsa* quiet = fsa_new_quiet(name.c_str(), message, sizeof message);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(fsa_state(quiet), c.status);
  EXPECT_EQ(fsa_state(quiet), fsa_state(loud));
  EXPECT_EQ(std::string(message), line);
  EXPECT_EQ(fsa_buffer_size(quiet), fsa_buffer_size(loud));
  fsa_delete(quiet);
  fsa_delete(loud);
}

bytes file_of(size_t n) { return bytes(n, 'x'); }

const uint32_t cap = vorla_max_results_size_cap;

const status_case status_cases[] = {
    {"Loaded", [] { return with_header([](header&) {}); }, nullptr, 0, ""},
    {"MissingFile", nullptr, [](vt::temp_dir& d) { return d.path() + "/no-such.dict"; }, 2,
     "Cannot open dictionary file NAME"},
    {"Directory", nullptr, [](vt::temp_dir& d) { return d.path(); }, 2, "Cannot open dictionary file NAME"},
    {"EmptyFile", [] { return file_of(0); }, nullptr, 4, "Cannot read a signature of dictionary file NAME"},
    {"NineteenBytes", [] { return header().build().substr(0, 19); }, nullptr, 4,
     "Cannot read a signature of dictionary file NAME"},
    {"MagicFormFeed",
     [] {
       header h;
       h.magic[0] = 0x0C; h.magic[1] = 0x73; h.magic[2] = 0x61; h.magic[3] = 0x00;
       return vt::dictionary(h, small_image(3));
     },
     nullptr, 5, "Invalid dictionary file (bad magic number): NAME"},
    {"MagicLastByte",
     [] { return with_header([](header& h) { h.magic[3] = 0x62; }); }, nullptr, 5,
     "Invalid dictionary file (bad magic number): NAME"},
    {"MagicCheckedBeforeVersions",
     [] { return with_header([](header& h) { h.magic[1] = 'F'; h.version_major = 7; h.ver = 9; }); }, nullptr, 5,
     "Invalid dictionary file (bad magic number): NAME"},
    {"MajorVersion2", [] { return with_header([](header& h) { h.version_major = 2; }); }, nullptr, 6,
     "Invalid vorla dictionary version (2 instead of 1) of dictionary file NAME"},
    {"MajorVersionNegative", [] { return with_header([](header& h) { h.version_major = 0x80; }); }, nullptr, 6,
     "Invalid vorla dictionary version (-128 instead of 1) of dictionary file NAME"},
    {"BothVersionsWrong", [] { return with_header([](header& h) { h.version_major = 0; h.ver = 4; }); }, nullptr, 6,
     "Invalid vorla dictionary version (0 instead of 1) of dictionary file NAME"},
    {"AutomatonVersion4", [] { return with_header([](header& h) { h.ver = 4; }); }, nullptr, 61,
     "Invalid fsa dictionary version (4 instead of 5) of dictionary file NAME"},
    {"AutomatonVersionFBIsMinus5", [] { return with_header([](header& h) { h.ver = 0xFB; }); }, nullptr, 61,
     "Invalid fsa dictionary version (-5 instead of 5) of dictionary file NAME"},
    {"VersionCheckedBeforeGoto", [] { return with_header([](header& h) { h.ver = 6; h.goto_byte = 0; }); }, nullptr, 61,
     "Invalid fsa dictionary version (6 instead of 5) of dictionary file NAME"},
    {"MajorCheckedBeforeSizes",
     [] { return vt::dictionary([] { header h; h.version_major = 3; return h; }(), ""); }, nullptr, 6,
     "Invalid vorla dictionary version (3 instead of 1) of dictionary file NAME"},
    {"GotoLength0", [] { return with_header([](header& h) { h.goto_byte = 0x00; }); }, nullptr, 8,
     "Invalid dictionary file (...): NAME"},
    {"GotoLength9", [] { return with_header([](header& h) { h.goto_byte = 0x09; }); }, nullptr, 8,
     "Invalid dictionary file (...): NAME"},
    {"GotoLength15", [] { return with_header([](header& h) { h.goto_byte = 0x0F; }); }, nullptr, 8,
     "Invalid dictionary file (...): NAME"},
    {"GotoByteF0HasLength0", [] { return with_header([](header& h) { h.goto_byte = 0xF0; }); }, nullptr, 8,
     "Invalid dictionary file (...): NAME"},
    {"HeaderOnly", [] { return header().build(); }, nullptr, 9, "Invalid dictionary file (...): NAME"},
    {"ImageOneShortOfStartArc", [] { return header().build() + bytes(7, '\0'); }, nullptr, 9,
     "Invalid dictionary file (...): NAME"},
    {"ImageOneShortOfStartArcWidth8",
     [] { header h; h.goto_byte = 8; return h.build() + bytes(17, '\0'); }, nullptr, 9,
     "Invalid dictionary file (...): NAME"},
    {"ImageJustHoldsStartArc", [] { return header().build() + bytes(8, '\0'); }, nullptr, 0, ""},
    {"ResultsSizeOverflows", [] { return with_header([](header& h) { h.max_results_size = 0xFFFFFF34u; }); }, nullptr,
     10, "Invalid dictionary file (...): NAME"},
    {"ResultsSizeAllOnes", [] { return with_header([](header& h) { h.max_results_size = 0xFFFFFFFFu; }); }, nullptr, 10,
     "Invalid dictionary file (...): NAME"},
    {"ResultsSizeLargestWithoutOverflow",
     [] { return with_header([](header& h) { h.max_results_size = 0xFFFFFF33u; }); }, nullptr, 11,
     "Invalid dictionary file (...): NAME"},
    {"ResultsSizeAboveCap", [] { return with_header([](header& h) { h.max_results_size = cap + 1; }); }, nullptr, 11,
     "Invalid dictionary file (...): NAME"},
    {"ResultsSizeAtCap", [] { return with_header([](header& h) { h.max_results_size = cap; }); }, nullptr, 0, ""},
    // A type the decoder cannot interpret is refused at load, after the
    // other checks, with the decoder's line (no file name).
    {"Type0", [] { return with_header([](header& h) { h.type = 0; }); }, nullptr, 12,
     "Invalid dictionary file (cannot interpret file of type 0)"},
    {"Type8", [] { return with_header([](header& h) { h.type = 8; }); }, nullptr, 12,
     "Invalid dictionary file (cannot interpret file of type 8)"},
    {"Type128", [] { return with_header([](header& h) { h.type = 128; }); }, nullptr, 12,
     "Invalid dictionary file (cannot interpret file of type 128)"},
    {"Type136", [] { return with_header([](header& h) { h.type = 136; }); }, nullptr, 12,
     "Invalid dictionary file (cannot interpret file of type 136)"},
    {"Type255IsUnsigned", [] { return with_header([](header& h) { h.type = 255; }); }, nullptr, 12,
     "Invalid dictionary file (cannot interpret file of type 255)"},
    {"Type7Loads", [] { return with_header([](header& h) { h.type = 7; }); }, nullptr, 0, ""},
    {"Type129Loads", [] { return with_header([](header& h) { h.type = 129; }); }, nullptr, 0, ""},
    {"Type135Loads", [] { return with_header([](header& h) { h.type = 135; }); }, nullptr, 0, ""},
    {"CapCheckedBeforeType",
     [] { return with_header([](header& h) { h.type = 0; h.max_results_size = cap + 1; }); }, nullptr, 11,
     "Invalid dictionary file (...): NAME"},
    // vorla's mark (byte 11 'V') with a kind byte this library does not
    // know: a later kind, refused before the other cheap checks.
    {"LaterVorlaKind", [] { return with_header([](header& h) { h.version_minor = 0x5641; }); }, nullptr, 13,
     "Invalid dictionary file (...): NAME"},
    {"LaterVorlaKindZero", [] { return with_header([](header& h) { h.version_minor = 0x5600; }); }, nullptr, 13,
     "Invalid dictionary file (...): NAME"},
    {"LaterVorlaKindBeforeGoto",
     [] { return with_header([](header& h) { h.version_minor = 0x56FF; h.goto_byte = 0; }); }, nullptr, 13,
     "Invalid dictionary file (...): NAME"},
    {"LaterVorlaKindAfterVersions",
     [] { return with_header([](header& h) { h.version_minor = 0x56FF; h.ver = 4; }); }, nullptr, 61,
     "Invalid fsa dictionary version (4 instead of 5) of dictionary file NAME"},
    {"VorlaLatin2Loads", [] { return with_header([](header& h) { h.version_minor = vorla_minor_latin2; }); },
     nullptr, 0, ""},
    {"VorlaUtf8Loads", [] { return with_header([](header& h) { h.version_minor = vorla_minor_utf8; }); },
     nullptr, 0, ""},
    {"VorlaUtf8GotoStillChecked",
     [] { return with_header([](header& h) { h.version_minor = vorla_minor_utf8; h.goto_byte = 0; }); }, nullptr, 8,
     "Invalid dictionary file (...): NAME"},
};

INSTANTIATE_TEST_SUITE_P(Codes, LoadStatus, testing::ValuesIn(status_cases),
                         [](const testing::TestParamInfo<status_case>& i) { return std::string(i.param.name); });

TEST(LoadStatus, FifoIsRefusedWithoutBlocking) {
  vt::temp_dir dir;
  std::string fifo = dir.make_fifo();
  testing::internal::CaptureStderr();
  std::packaged_task<int()> load([&] {
    fsa* d = fsa_new(fifo.c_str());
    int s = fsa_state(d);
    fsa_delete(d);
    return s;
  });
  std::future<int> status = load.get_future();
  std::thread t(std::move(load));
  bool blocked = status.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
  if (blocked) {
    // Release the reader so that the test ends.
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  t.join();
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(blocked) << "loading a FIFO blocked";
  EXPECT_EQ(status.get(), 2);
  EXPECT_EQ(err, "Cannot open dictionary file " + fifo + "\n");
}

TEST(LoadStatus, CppConstructorReportsLikeFsaNew) {
  vt::temp_file f(with_header([](header& h) { h.ver = 4; }));
  testing::internal::CaptureStderr();
  {
    fsa d(f.c_str());
    EXPECT_EQ(d.state, 61);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Invalid fsa dictionary version (4 instead of 5) of dictionary file " + f.path() + "\n");
}

TEST(LoadStatus, QuietLoadCutsTheLineToTheBuffer) {
  const std::string name = "/nonexistent/dir/x.dict";
  const std::string line = "Cannot open dictionary file " + name;
  // (buffer size, what it holds afterwards; "-" for a buffer left alone)
  const std::pair<size_t, std::string> cases[] = {
      {0, "-"}, {1, ""}, {2, "C"}, {line.size(), line.substr(0, line.size() - 1)},
      {line.size() + 1, line}, {line.size() + 100, line}};
  for (const auto& [size, expected] : cases) {
    std::string buffer(size + 1, '-');  // one byte more: nothing written past size
    testing::internal::CaptureStderr();
    fsa* d = fsa_new_quiet(name.c_str(), size ? &buffer[0] : nullptr, size);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << size;
    EXPECT_EQ(fsa_state(d), 2);
    fsa_delete(d);
    if (size == 0) continue;
    EXPECT_EQ(std::string(buffer.c_str()), expected) << size;
    EXPECT_EQ(buffer[size], '-') << "wrote past the buffer of " << size;
  }
  // A successful load empties the buffer; the C++ form is as quiet.
  vt::temp_file f(with_header([](header&) {}));
  char message[8] = "stale";
  fsa loaded(f.c_str(), message, sizeof message);
  EXPECT_EQ(loaded.state, 0);
  EXPECT_STREQ(message, "");
  testing::internal::CaptureStderr();
  fsa failed(name.c_str(), message, sizeof message);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(failed.state, 2);
  EXPECT_STREQ(message, "Cannot ");
}

TEST(LoadStatus, DeleteAcceptsNullAndFailedObjects) {
  fsa_delete(nullptr);
  testing::internal::CaptureStderr();
  fsa* d = fsa_new("/nonexistent/dir/x.dict");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fsa_state(d), 2);
  EXPECT_EQ(fsa_buffer_size(d), 0u);
  fsa_delete(d);
}

// --------------------------------------------------------- fields as loaded
TEST(HeaderFields, GotoByteUsesLowNibbleOnly) {
  header h;
  h.goto_byte = 0x23;
  h.type = 2;
  vt::loaded d(vt::dictionary(h, vt::lay_out(vt::trie({"abc:Ax", "abd:Ay"}), vt::layout{3})));
  ASSERT_EQ(d->state, 0) << d.load_err;
  EXPECT_EQ(vt::results(*d, "abc", 4), vt::strs({"abcx"}));
  EXPECT_EQ(vt::results(*d, "abd", 4), vt::strs({"abdy"}));
  fsa_figures f{};
  EXPECT_EQ(fsa_inspect(d.get(), &f), fsa_sound);
  EXPECT_EQ(f.goto_length, 3);
}

// version_minor is any number to the format. Only vorla's mark announces a
// metadata block (so its absence means a cut file); every other value,
// also one byte of the mark alone, is read as another builder's file.
TEST(HeaderFields, OnlyVorlasMarkAnnouncesABlock) {
  const struct {
    unsigned version_minor;
    int integrity;
  } rows[] = {{0, fsa_integrity_absent},      {1, fsa_integrity_absent},
              {0x55FF, fsa_integrity_absent}, {0x5700, fsa_integrity_absent},
              {0x4C56, fsa_integrity_absent}, {0x004C, fsa_integrity_absent},
              {0xFFFF, fsa_integrity_absent}, {vorla_minor_latin2, fsa_integrity_truncated}};
  for (const auto& row : rows) {
    header h;
    h.version_minor = row.version_minor;
    vt::loaded d(vt::dictionary(h, small_image(3)));
    ASSERT_EQ(d->state, 0) << row.version_minor << ": " << d.load_err;
    EXPECT_EQ(vt::results(*d, "a", 4), vt::strs({"a"})) << row.version_minor;
    EXPECT_EQ(fsa_check_integrity(d.get(), nullptr, 0), row.integrity) << row.version_minor;
    fsa_figures f{};
    fsa_inspect(d.get(), &f);
    EXPECT_EQ(f.version_minor, row.version_minor);
  }
}

TEST(HeaderFields, ResultsSizeIsHeaderValuePlus204) {
  header h;
  h.max_results_size = 300;
  vt::loaded d(vt::dictionary(h, small_image(3)));
  ASSERT_EQ(d->state, 0);
  EXPECT_EQ(d->max_results_size, 504u);
  EXPECT_EQ(fsa_buffer_size(d.get()), 504u);
  fsa_figures f{};
  fsa_inspect(d.get(), &f);
  EXPECT_EQ(f.max_results_size, 300u);
}

TEST(HeaderFields, OwnBufferIsUsable) {
  vt::loaded d(vt::trie_file({"a:Axyz"}, 2));
  ASSERT_EQ(d->state, 0);
  ASSERT_NE(d->results_buf, nullptr);
  EXPECT_EQ(d->find("a", d->results_buf, 0), 1);
  EXPECT_STREQ(d->results_buf, "axyz");
}

TEST(HeaderFields, LoadWritesNothingOnSuccess) {
  vt::loaded d(vt::trie_file({"a:Axyz"}, 2));
  EXPECT_EQ(d->state, 0);
  EXPECT_EQ(d.load_err, "");
}

// ------------------------------------------------------ arcs and the start
TEST(Arcs, StartArcWithNextNodeFlag) {
  for (int g = 1; g <= 8; ++g) {
    SCOPED_TRACE("goto_length " + std::to_string(g));
    vt::layout opt{g, false, true};
    bytes img = vt::lay_out(vt::trie({"ab:Ax", "b:Ay"}), opt);
    // The root starts at g + 3: its first arc is the letter 'a'.
    ASSERT_EQ(img[static_cast<size_t>(g) + 3], 'a');
    header h;
    h.goto_byte = static_cast<unsigned>(g);
    vt::loaded d(vt::dictionary(h, img));
    ASSERT_EQ(d->state, 0) << d.load_err;
    EXPECT_EQ(vt::results(*d, "ab", 0), vt::strs({"abx"}));
    EXPECT_EQ(vt::results(*d, "b", 0), vt::strs({"by"}));
  }
}

TEST(Arcs, WidthThreeExampleFinalLastTarget65) {
  // root {a} -> N {:} -> K {A: goto bytes 0B 02 00} -> node at 65 {B}.
  image_writer w(3);
  w.slot();
  w.arc('*', vt::last_arc, 8);       // start arc -> root at 8
  w.arc('a', vt::last_arc, 12);      // 8: root
  w.arc(':', vt::last_arc, 16);      // 12
  w.arc_bytes('A', bytes("\x0B\x02\x00", 3));  // 16: final, last, target 65
  // If the last flag were misread, the scan would go on into this arc.
  w.arc('A', vt::final_arc | vt::last_arc, 0);  // 20: decoy
  w.fill_to(65, '\0');
  w.arc('B', vt::final_arc | vt::last_arc, 0);  // 65
  header h;
  h.type = 2;
  vt::loaded d(vt::dictionary(h, w.image()));
  ASSERT_EQ(d->state, 0);
  EXPECT_EQ(vt::results(*d, "a", 4), vt::strs({"a", "aB"}));
}

TEST(Arcs, NextNodeArcsEverywhere) {
  for (int g = 1; g <= 8; ++g) {
    SCOPED_TRACE("goto_length " + std::to_string(g));
    header h;
    h.goto_byte = static_cast<unsigned>(g);
    vt::loaded d(vt::trie_file({"ab:Ax", "ac:Ay", "b:Az"}, 2, vt::layout{g, true, g % 2 == 0}, h));
    ASSERT_EQ(d->state, 0) << d.load_err;
    EXPECT_EQ(vt::results(*d, "ab", 0), vt::strs({"abx"}));
    EXPECT_EQ(vt::results(*d, "ac", 0), vt::strs({"acy"}));
    EXPECT_EQ(vt::results(*d, "b", 0), vt::strs({"bz"}));
  }
}

// ---------------------------------------------------- root arcs '!' and '^'
// The prefix route works only when the root holds both a '!' and a '^' arc,
// wherever they stand among the root's arcs.
struct root_case {
  const char* name;
  std::vector<bytes> entries;
  bool sorted;
  std::vector<std::string> expected;  // lookup of "nejlepsi", flags 0
  bool prefix_branch, stem_branch;
};
void PrintTo(const root_case& c, std::ostream* os) { *os << c.name; }

class RootArcs : public testing::TestWithParam<root_case> {};

TEST_P(RootArcs, PrefixRouteNeedsBothBranches) {
  const root_case& c = GetParam();
  vt::header h;
  vt::loaded d(vt::trie_file(c.entries, 2, vt::layout{3}, h, c.sorted));
  ASSERT_EQ(d->state, 0);
  EXPECT_EQ(vt::results(*d, "nejlepsi", 0), c.expected);
  fsa_figures f{};
  EXPECT_EQ(fsa_inspect(d.get(), &f), fsa_sound);
  EXPECT_EQ(f.has_prefix_branch != 0, c.prefix_branch);
  EXPECT_EQ(f.has_stem_branch != 0, c.stem_branch);
}

const root_case root_cases[] = {
    {"BothBangFirst", {"!ne:", "^jlepsi:A1", "dobry:A"}, false, {"nejlepsi1"}, true, true},
    {"BothBangLast", {"dobry:A", "^jlepsi:A1", "zly:A", "!ne:"}, false, {"nejlepsi1"}, true, true},
    {"BothSorted", {"zly:A", "^jlepsi:A1", "!ne:", "aha:A"}, true, {"nejlepsi1"}, true, true},
    {"BangOnly", {"!ne:", "jlepsi:A1", "dobry:A"}, false, {}, true, false},
    {"CaretOnly", {"ne:A", "^jlepsi:A1", "dobry:A"}, false, {}, false, true},
    {"Neither", {"ne:A", "jlepsi:A1"}, false, {}, false, false},
    {"BangNotAtRoot", {"x!ne:", "^jlepsi:A1"}, false, {}, false, true},
};

INSTANTIATE_TEST_SUITE_P(Positions, RootArcs, testing::ValuesIn(root_cases),
                         [](const testing::TestParamInfo<root_case>& i) { return std::string(i.param.name); });

TEST(RootArcsSearch, FirstBangArcWins) {
  vt::graph gr;
  int root = gr.add_node();
  int p1 = gr.add_node(), p1e = gr.add_node(), p2 = gr.add_node(), p2e = gr.add_node();
  gr.add_arc(root, '!', false, p1);
  gr.add_arc(root, '!', false, p2);
  int stem = gr.add_node();
  gr.add_arc(root, '^', false, stem);
  // first '!': prefix "n"; second '!': prefix "p"
  gr.add_arc(p1, 'n', false, p1e);
  gr.add_arc(p1e, ':', true, -1);
  gr.add_arc(p2, 'p', false, p2e);
  gr.add_arc(p2e, ':', true, -1);
  // stem "os:A1"
  int s1 = gr.add_node(), s2 = gr.add_node(), s3 = gr.add_node(), s4 = gr.add_node();
  gr.add_arc(stem, 'o', false, s1);
  gr.add_arc(s1, 's', false, s2);
  gr.add_arc(s2, ':', false, s3);
  gr.add_arc(s3, 'A', false, s4);
  gr.add_arc(s4, '1', true, -1);
  header h;
  vt::loaded d(vt::dictionary(h, vt::lay_out(gr, vt::layout{3})));
  ASSERT_EQ(d->state, 0);
  EXPECT_EQ(vt::results(*d, "nos", 0), vt::strs({"nos1"}));
  EXPECT_EQ(vt::results(*d, "pos", 0), vt::strs({})) << "the second '!' arc must not be used";
}

// ------------------------------------------- damaged files that still load
// Every lookup, in every flag value, and the listing stay inside memory. Run
// these under the sanitize preset.
struct damaged_case {
  const char* name;
  std::function<bytes()> image;
  int goto_length;
  bool costly;  // each search may run up to the arc cap
};
void PrintTo(const damaged_case& c, std::ostream* os) { *os << c.name; }

bytes chain(size_t letters, char letter = 'a') {
  return bytes(letters, letter);
}

const damaged_case damaged_cases[] = {
    {"TargetFarPastEnd",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', vt::final_arc, 1000000);
       w.arc(':', vt::last_arc, 500);
       return w.image();
     },
     3, false},
    {"TargetIntoLastBytes",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', 0, 22);   // 8: -> the last two bytes of the image
       w.arc('b', 0, 24);   // 12: -> exactly the end of the image
       w.arc('c', vt::last_arc, 27);  // 16: -> into the spare bytes
       w.arc(':', 0, 8);    // 20: an arc cut by the end: letter + 2 of 3 bytes
       w.raw().resize(23);
       return w.image();
     },
     3, false},
    {"RootWithoutLastArc",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', vt::final_arc, 0);
       w.arc('b', vt::final_arc, 8);
       w.arc(':', 0, 12);
       return w.image();
     },
     3, false},
    {"RootWithoutLastArcWidth8",
     [] {
       image_writer w(8);
       w.slot();
       w.arc('*', vt::last_arc, 18);
       w.arc('a', 0, 18);
       w.arc(':', vt::final_arc, 27);
       return w.image();
     },
     8, false},
    {"NextNodeArcAtTheEnd",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', 0, 12);
       w.nn_arc(':', vt::last_arc);  // 12: its node would start at 14, the end
       return w.image();
     },
     3, false},
    {"StartArcNextNodeAtEnd",
     [] {
       image_writer w(1);
       w.slot();
       w.nn_arc('*', 0);  // root at 4: the end of the image
       return w.image();
     },
     1, false},
    {"RootLoopsToItself",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', vt::final_arc, 8);
       w.arc(':', vt::last_arc | vt::final_arc, 8);
       return w.image();
     },
     3, false},
    {"AnnotationCycle",
     [] {
       // root {a -> N}, N {: -> K}, K {x final -> K}
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', vt::last_arc, 12);
       w.arc(':', vt::last_arc, 16);
       w.arc('x', vt::final_arc | vt::last_arc, 16);
       return w.image();
     },
     3, false},
    {"BinaryCycleWithoutFinals",
     [] {
       // K {x -> K, y -> K}: 2^100 paths, none final; only the arc cap ends it.
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', vt::last_arc, 12);
       w.arc(':', vt::last_arc, 16);
       w.arc('x', 0, 16);
       w.arc('y', vt::last_arc, 16);
       return w.image();
     },
     3, true},
    {"BinaryCycleWithFinals",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', vt::last_arc, 12);
       w.arc(':', vt::last_arc, 16);
       w.arc('x', vt::final_arc, 16);
       w.arc('y', vt::final_arc | vt::last_arc, 16);
       return w.image();
     },
     3, true},
    {"FoldingBacktracksExponentially",
     [] {
       // root {a -> root, A -> root, \xE1 -> root, \xC1 -> root}: every
       // query 'a' matches four arcs under rows 2.
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', 0, 8);
       w.arc('A', 0, 8);
       w.arc('\xE1', 0, 8);
       w.arc('\xC1', vt::last_arc, 8);
       return w.image();
     },
     3, true},
    {"PrefixAndStemCycles",
     [] {
       // root {! -> P, ^ -> S}; P {a -> P, : final}; S {a -> S, : -> T}; T {x final -> T}
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('!', 0, 16);                       // 8
       w.arc('^', vt::last_arc, 24);            // 12
       w.arc('a', 0, 16);                       // 16: P
       w.arc(':', vt::final_arc | vt::last_arc, 0);  // 20
       w.arc('a', 0, 24);                       // 24: S
       w.arc(':', vt::last_arc, 32);            // 28
       w.arc('x', vt::final_arc | vt::last_arc, 32);  // 32: T
       return w.image();
     },
     3, false},
    {"PathOf150Letters",
     [] { return vt::lay_out(vt::trie({chain(150) + ":Ax", chain(99) + ":A", chain(60) + ":" + chain(90, 'B')}), vt::layout{3}); },
     3, false},
    {"PrefixPlusStemTooLong",
     [] {
       return vt::lay_out(vt::trie({"!" + chain(60) + ":", "^" + chain(60) + ":A", "^" + chain(40) + ":" + chain(70, 'A')}),
                          vt::layout{3});
     },
     3, false},
};

class DamagedFile : public testing::TestWithParam<damaged_case> {};

TEST_P(DamagedFile, LookupsAndListingStayInside) {
  const damaged_case& c = GetParam();
  // Exponential damage costs up to the arc cap per search: one type will do.
  const std::vector<unsigned> types = c.costly ? std::vector<unsigned>{130u}
                                               : std::vector<unsigned>{2u, 1u, 3u, 130u, 131u, 135u};
  for (unsigned type : types) {
    SCOPED_TRACE("type " + std::to_string(type));
    header h;
    h.goto_byte = static_cast<unsigned>(c.goto_length);
    h.type = type;
    h.max_results_size = 600;
    vt::loaded d(vt::dictionary(h, c.image()));
    ASSERT_EQ(d->state, 0) << d.load_err;
    const std::vector<std::string> queries = {
        "", "a", "b", "c", "ab", ":", "a:", "a:x", "!", "^", "!a", "^a", "x", "\xC3\xA1",
        chain(40), chain(60), chain(99), chain(100), chain(120), chain(60) + chain(39), "A" + chain(50)};
    for (int flags : {0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 127, -1, -128}) {
      for (const std::string& q : queries) {
        vt::outcome o = vt::look(*d, q, flags);
        ASSERT_TRUE(o.guard_intact) << "flags " << flags << " query " << q;
        ASSERT_TRUE(o.closed) << "flags " << flags << " query " << q;
        ASSERT_EQ(o.strings.size(), static_cast<size_t>(o.count)) << "flags " << flags << " query " << q;
        ASSERT_LE(o.list_bytes, d->max_results_size - 204u);
      }
    }
    {
      // The listing too stays inside, and ends (cycles are not re-entered).
      vt::silenced quiet;
      d->print_all();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFile, testing::ValuesIn(damaged_cases),
                         [](const testing::TestParamInfo<damaged_case>& i) { return std::string(i.param.name); });

// A cycle below the separator is followed at most to the candidate's 101
// letters: "a:" and 1 to 99 letters 'x'.
TEST(DamagedFileLimits, CycleIsCutAtTheCandidateLength) {
  image_writer w(3);
  w.slot();
  w.arc('*', vt::last_arc, 8);
  w.arc('a', vt::last_arc, 12);
  w.arc(':', vt::last_arc, 16);
  w.arc('x', vt::final_arc | vt::last_arc, 16);
  header h;
  h.type = 130;  // the word alone
  vt::loaded d(vt::dictionary(h, w.image()));
  ASSERT_EQ(d->state, 0);
  std::vector<std::string> r = vt::results(*d, "a", 4);
  EXPECT_EQ(r, std::vector<std::string>(99, "a"));
}

// The arcs cap ends an exponential walk: the lookup returns, with no result.
TEST(DamagedFileLimits, ExponentialWalkEnds) {
  image_writer w(3);
  w.slot();
  w.arc('*', vt::last_arc, 8);
  w.arc('a', vt::last_arc, 12);
  w.arc(':', vt::last_arc, 16);
  w.arc('x', 0, 16);
  w.arc('y', vt::last_arc, 16);
  header h;
  h.type = 130;
  vt::loaded d(vt::dictionary(h, w.image()));
  ASSERT_EQ(d->state, 0);
  EXPECT_EQ(vt::results(*d, "a", 0), vt::strs({}));
  EXPECT_EQ(vt::results(*d, "a", 3), vt::strs({}));
}

}  // namespace

// --- Mapped loads -------------------------------------------------------------

namespace {

// The file's mapping in this process, from /proc/self/smaps: whether the
// file is mapped, and the kB of its pages that other processes map too and
// that are this process's alone.
struct mapping_figures {
  bool mapped = false;
  long shared_kb = 0, private_kb = 0;
};

mapping_figures mapping_of(const std::string& path) {
  mapping_figures m;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16) {
      inside = line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0;
      m.mapped = m.mapped || inside;
      continue;
    }
    if (!inside) continue;
    long kb = 0;
    // A file just written has dirty pages in the page cache: shared either way.
    if (std::sscanf(line.c_str(), "Shared_Clean: %ld kB", &kb) == 1) m.shared_kb += kb;
    if (std::sscanf(line.c_str(), "Shared_Dirty: %ld kB", &kb) == 1) m.shared_kb += kb;
    if (std::sscanf(line.c_str(), "Private_Clean: %ld kB", &kb) == 1) m.private_kb += kb;
    if (std::sscanf(line.c_str(), "Private_Dirty: %ld kB", &kb) == 1) m.private_kb += kb;
  }
  return m;
}

const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// A root node of non-last arcs 'a' that runs to the end of the file: a
// search for another letter scans it into the guard behind the image.
bytes root_to_the_end(size_t file_size) {
  image_writer w(3);
  w.slot();
  w.arc('*', vt::last_arc, 8);
  while (20 + w.size() + 4 <= file_size) w.arc('a', vt::final_arc, 8);
  w.raw().resize(file_size - 20, 'a');  // a part arc at the very end
  header h;
  return vt::dictionary(h, w.image());
}

struct mapped_case {
  const char* name;
  size_t file_size;
};

class MappedLoad : public testing::TestWithParam<mapped_case> {};

// The guard stays behind the image wherever the file ends in its last page.
TEST_P(MappedLoad, GuardBehindTheImageWhereverTheFileEnds) {
  const mapped_case& c = GetParam();
  vt::loaded d(root_to_the_end(c.file_size));
  ASSERT_EQ(d->state, 0) << d.load_err;
  // A file within one page is all in the private page: nothing to share.
  EXPECT_EQ(mapping_of(d.file.c_str()).mapped, c.file_size >= page);
  for (int flags : {0, 1, 2, 3, 4})
    for (const char* q : {"b", "ab", "\xC3\xA1", "a"}) {
      vt::outcome o = vt::look(*d, q, flags);
      ASSERT_TRUE(o.closed && o.guard_intact) << q << " flags " << flags;
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, MappedLoad,
                         testing::Values(mapped_case{"within_the_first_page", 100},
                                         mapped_case{"one_byte_before_a_page_end", 2 * page - 1},
                                         mapped_case{"exactly_on_a_page_end", 2 * page},
                                         mapped_case{"one_byte_into_a_page", 2 * page + 1},
                                         mapped_case{"guard_across_a_page_end", 3 * page - 5}),
                         [](const testing::TestParamInfo<mapped_case>& i) { return std::string(i.param.name); });

// Two processes that load one dictionary share its pages: the second load's
// mapping holds the file's pages as shared, all but the private last page.
TEST(MappedLoad, TwoProcessesShareOneCopy) {
  bytes file = root_to_the_end(64 * page + 100);
  vt::loaded first(file);
  ASSERT_EQ(first->state, 0);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    first.d.reset();  // the inherited mapping goes: only the new load remains
    fsa second(first.file.c_str());
    mapping_figures m = mapping_of(first.file.c_str());
    long report[3] = {second.state, m.shared_kb, m.private_kb};
    ssize_t ignored = write(channel[1], report, sizeof report);
    (void)ignored;
    _exit(0);
  }
  long report[3] = {-1, 0, 0};
  ASSERT_EQ(read(channel[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
  waitpid(child, nullptr, 0);
  close(channel[0]);
  close(channel[1]);
  EXPECT_EQ(report[0], 0) << report[1] << " " << report[2];
  EXPECT_EQ(report[1], static_cast<long>(64 * page / 1024));  // every whole page of the file
  EXPECT_EQ(report[2], 0);  // the private last page is anonymous, not the file's
}

}  // namespace
