// The line reader over one or more input files: a file's end ends its last
// line, a CR before a line end is dropped (only there), empty files and
// empty lines are kept apart, lines longer than a read are whole, and the
// lines are numbered across the files; the answers are flushed before it
// waits for input, and only then.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "dict_bytes.h"
#include "input.h"

namespace {

using vorla_cli::input_files;
using vorla_cli::line_reader;

struct lines_case {
  const char* what;
  std::vector<std::string> files;
  std::vector<std::string> lines;
};

TEST(LineReader, LinesAcrossFiles) {
  const std::string long_line(100000, 'x');
  const lines_case cases[] = {
      {"one file, last line ended", {"a\nb\n"}, {"a", "b"}},
      {"one file, last line not ended", {"a\nb"}, {"a", "b"}},
      {"a file's end ends its line", {"a", "b\n", "c"}, {"a", "b", "c"}},
      {"empty files give no lines", {"", "a\n", ""}, {"a"}},
      {"empty lines are lines", {"\n\na\n"}, {"", "", "a"}},
      {"CR only before a line end", {"a\r\nb\rc\r\n", "d\r"}, {"a", "b\rc", "d"}},
      {"a line longer than a read", {long_line + "\nz\n"}, {long_line, "z"}},
      {"no files' lines", {"", ""}, {}},
  };
  for (const lines_case& c : cases) {
    std::vector<std::unique_ptr<vt::temp_file>> files;
    std::vector<std::string> paths;
    for (const std::string& content : c.files) {
      files.emplace_back(new vt::temp_file(vt::bytes(content.begin(), content.end())));
      paths.push_back(files.back()->c_str());
    }
    input_files input(paths);
    line_reader reader(input);
    std::vector<std::string> got;
    std::string line;
    int waits = 0;
    while (reader.next(line, [&waits] { ++waits; })) {
      got.push_back(line);
      EXPECT_EQ(reader.number(), got.size()) << c.what;
    }
    EXPECT_EQ(got, c.lines) << c.what;
    EXPECT_EQ(waits, 0) << c.what << ": a file never makes the reader wait";
  }
}

// Standard input as a pipe whose writer is slow (a user typing): the line
// that is there is read without a flush; before the reader waits for the
// next, the answers so far are flushed.
TEST(LineReader, FlushesBeforeItWaits) {
  // A reader that waits without flushing first would wait for ever: the
  // alarm ends the test then.
  alarm(20);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int saved = dup(0);
  ASSERT_EQ(dup2(ends[0], 0), 0);
  close(ends[0]);
  ASSERT_EQ(write(ends[1], "a\n", 2), 2);
  {
    input_files input({});
    line_reader reader(input);
    std::string line;
    std::vector<std::string> flushed_after;  // the lines read when a flush came
    std::vector<std::string> got;
    auto flush = [&] {
      flushed_after.push_back(got.empty() ? "" : got.back());
      // The user types the last line, and ends the input.
      if (flushed_after.size() == 1) {
        EXPECT_EQ(write(ends[1], "b\n", 2), 2);
        close(ends[1]);
      }
    };
    while (reader.next(line, flush)) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b"}));
    // Once, after "a": the end of the input is there at once after "b".
    EXPECT_EQ(flushed_after, (std::vector<std::string>{"a"}));
  }
  dup2(saved, 0);
  close(saved);
  alarm(0);
}

TEST(InputFiles, AMissingFileStopsBeforeAnyRead) {
  vt::temp_file present(vt::bytes{'a', '\n'});
  try {
    input_files input({present.c_str(), "/nonexistent/vorla/in.txt"});
    FAIL() << "opened";
  } catch (const vorla_cli::tool_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot open /nonexistent/vorla/in.txt: No such file or directory");
  }
}

}  // namespace

namespace {

// The apertium reader's pieces: "T:" text, "V:" passed through, "F" a flush.
std::vector<std::string> pieces_of(const std::vector<std::string>& contents, bool null_flush) {
  std::vector<std::unique_ptr<vt::temp_file>> files;
  std::vector<std::string> paths;
  for (const std::string& content : contents) {
    files.emplace_back(new vt::temp_file(vt::bytes(content.begin(), content.end())));
    paths.push_back(files.back()->c_str());
  }
  input_files input(paths);
  vorla_cli::apertium_reader reader(input, null_flush);
  vorla_cli::apertium_reader::kind what;
  std::string bytes;
  std::vector<std::string> got;
  while (reader.next(what, bytes))
    got.push_back(what == vorla_cli::apertium_reader::flush  ? std::string("F")
                  : what == vorla_cli::apertium_reader::text ? "T:" + bytes
                                                             : "V:" + bytes);
  return got;
}

TEST(ApertiumReader, PiecesOfTheStream) {
  struct row {
    const char* what;
    std::vector<std::string> files;
    bool null_flush;
    std::vector<std::string> pieces;
  };
  const std::string nul(1, '\0');
  const row rows[] = {
      {"text and superblanks", {"kot[<b>]pies.[][\n]"}, false, {"T:kot", "V:[<b>]", "T:pies.", "V:[]", "V:[\n]"}},
      {"escapes, a UTF-8 one whole", {"a\\@b\\\\\\ąc"}, false, {"T:a", "V:\\@", "T:b", "V:\\\\", "V:\\ą", "T:c"}},
      {"an escaped bracket inside a superblank", {"[a\\]b]c"}, false, {"V:[a\\]b]", "T:c"}},
      {"an open superblank runs to the end", {"x[ab"}, false, {"T:x", "V:[ab"}},
      {"a NUL flushes with -z", {"kot" + nul + "pies" + nul}, true, {"T:kot", "F", "T:pies", "F"}},
      {"a NUL is text without -z", {"a" + nul + "b"}, false, {"T:a" + nul + "b"}},
      {"files follow one another", {"ko", "t[x]"}, false, {"T:kot", "V:[x]"}},
      {"a final backslash", {"a\\"}, false, {"T:a", "V:\\"}},
  };
  for (const row& r : rows) EXPECT_EQ(pieces_of(r.files, r.null_flush), r.pieces) << r.what;
}

// Text without escapes is cut, so that memory stays bounded: at white space
// once past the limit.
TEST(ApertiumReader, LongTextIsCutAtWhiteSpace) {
  const size_t limit = vorla_cli::apertium_reader::max_text_bytes;
  const std::string text = std::string(limit + 10, 'a') + " b";
  const std::vector<std::string> got = pieces_of({text}, false);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "T:" + std::string(limit + 10, 'a'));
  EXPECT_EQ(got[1], "T: b");
}

}  // namespace
