// The C entry points: iteration over a result list with a cursor,
// fsa_find, fsa_find_many and fsa_buffer_size; and the dictionary listing.
#include <iostream>
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "vorla_testing.h"

using vt::bytes;

namespace {

// ------------------------------------------------------------ C iteration
enum op { first, first_buf_a, first_buf_b, next };
// The values are indexes into the bases array that the Steps test builds, so the order here and
// the order there must agree.
enum where { own = 0, buf_a = 1, buf_b = 2 };

// One call and everything checked about its answer. A next step takes no word, so the cases leave
// that field as an empty string.
struct step {
  op what;
  const char* word;    // for the first-functions
  const char* expect;  // string returned
  where buffer;        // the buffer it must point into
  // Offsets count each earlier string with its terminator. After "two" the list is "twox", "twoy"
  // and the closing empty string, at offsets 0, 5 and 10.
  size_t offset;       // at this offset
};

struct iteration_case {
  const char* name;
  std::vector<step> steps;
};
// GoogleTest finds this function by argument lookup and prints the case name with a failure, where
// it would otherwise dump the raw bytes of the struct.
void PrintTo(const iteration_case& c, std::ostream* os) { *os << c.name; }

// "twox" and "twoy" (5 bytes each) for "two"; "onez" for "one".
const std::vector<bytes> iteration_entries = {"two:Ax", "two:Ay", "one:Az"};

class Iteration : public testing::TestWithParam<iteration_case> {};

// Runs the steps of one case against a single object, so that each step starts from the cursor the
// step before has left.
TEST_P(Iteration, Steps) {
  vt::temp_file file(vt::trie_file(iteration_entries, 2));
  fsa* d = fsa_new(file.c_str());
  ASSERT_EQ(fsa_state(d), 0);
  // Both buffers have the full size the object asks for, and different fill letters.
  std::vector<char> a(fsa_buffer_size(d), 'a'), b(fsa_buffer_size(d), 'b');
  // The address of results_buf is read once, before the first lookup. The checks below therefore
  // also need the object to keep its own buffer in place through all the steps.
  const char* bases[] = {d->results_buf, a.data(), b.data()};
  int n = 0;
  for (const step& s : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    // Reset for each step, so a step that assigned nothing would stop at the null check instead of
    // passing with the pointer of the step before.
    char* got = nullptr;
    switch (s.what) {
      case first: got = fsa_find_first(d, s.word, 0); break;
      case first_buf_a:
        got = fsa_find_first_buf(d, s.word, a.data(), 0);
        EXPECT_EQ(got, a.data()) << "returns buffer itself";
        break;
      case first_buf_b:
        got = fsa_find_first_buf(d, s.word, b.data(), 0);
        EXPECT_EQ(got, b.data()) << "returns buffer itself";
        break;
      case next: got = fsa_find_next(d); break;
    }
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, s.expect);
    // This compares addresses, not text. The same word gives equal strings in all three buffers,
    // so only the address shows which list the cursor is walking.
    EXPECT_EQ(got, bases[s.buffer] + s.offset) << "cursor in the wrong place";
    EXPECT_EQ(d->iter, got);
  }
  fsa_delete(d);
}

// Two rules run through these cases. The cursor stays on the closing empty string however often
// next is called, as with the repeated offset 10. And a new lookup moves the cursor to the start
// of the buffer it was given: after "two" and then "one" in the same buffer, offset 5 holds the
// end of the list "onez" and no longer "twoy".
const iteration_case iteration_cases[] = {
    {"EmptyList", {{first, "none", "", own, 0}, {next, "", "", own, 0}, {next, "", "", own, 0}}},
    {"RefusedQuery", {{first, "ab\xE2\x82\xAC", "", own, 0}, {next, "", "", own, 0}}},
    {"TwoStringsThenSameEmptyString",
     {{first, "two", "twox", own, 0},
      {next, "", "twoy", own, 5},
      {next, "", "", own, 10},
      {next, "", "", own, 10},
      {next, "", "", own, 10}}},
    {"SecondLookupResetsCursor",
     {{first, "two", "twox", own, 0},
      {next, "", "twoy", own, 5},
      {first, "one", "onez", own, 0},
      {next, "", "", own, 5},
      {next, "", "", own, 5}}},
    {"OwnBufferReturnsResultsBuf", {{first, "one", "onez", own, 0}}},
    {"CallersBuffer",
     {{first_buf_a, "two", "twox", buf_a, 0}, {next, "", "twoy", buf_a, 5}, {next, "", "", buf_a, 10}}},
    {"EmptyListInCallersBuffer", {{first_buf_a, "none", "", buf_a, 0}, {next, "", "", buf_a, 0}}},
    {"FromCallersBufferToOwn",
     {{first_buf_a, "two", "twox", buf_a, 0}, {first, "one", "onez", own, 0}, {next, "", "", own, 5}}},
    {"BackAndForthBetweenBuffers",
     {{first, "two", "twox", own, 0},
      {next, "", "twoy", own, 5},
      {first_buf_a, "one", "onez", buf_a, 0},
      {first_buf_b, "two", "twox", buf_b, 0},
      {next, "", "twoy", buf_b, 5},
      {first, "two", "twox", own, 0},
      {first_buf_a, "two", "twox", buf_a, 0},
      {next, "", "twoy", buf_a, 5},
      {next, "", "", buf_a, 10}}},
};
// The case name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Cases, Iteration, testing::ValuesIn(iteration_cases),
                         [](const testing::TestParamInfo<iteration_case>& i) { return std::string(i.param.name); });

// Before any lookup the cursor already points at an empty string, so a caller may call next first
// and gets neither null nor leftover text.
TEST(IterationStart, NextBeforeAnyLookupIsEmpty) {
  vt::temp_file file(vt::trie_file(iteration_entries, 2));
  fsa* d = fsa_new(file.c_str());
  ASSERT_EQ(fsa_state(d), 0);
  char* p = fsa_find_next(d);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "");
  EXPECT_EQ(fsa_find_next(d), p);
  // A lookup afterwards works as usual.
  EXPECT_STREQ(fsa_find_first(d, "two", 0), "twox");
  fsa_delete(d);
}

// An empty result looks just like the end of a list. Of three results the second is empty, so next
// stops there and does not reach the third. A caller who needs them all has to go by the count
// from fsa_find.
TEST(IterationStart, WalkStopsAtAnEmptyResult) {
  vt::temp_file file(vt::trie_file({"walks:AAx", "walks:CD", "walks:BAy"}, 134));
  fsa* d = fsa_new(file.c_str());
  std::vector<char> buf(fsa_buffer_size(d));
  EXPECT_EQ(fsa_find(d, "walks", buf.data(), 0), 3) << "the count includes the empty result";
  char* r = fsa_find_first(d, "walks", 0);
  EXPECT_STREQ(r, "walksx");
  char* e = fsa_find_next(d);
  // "walksx" and its terminator take 7 bytes, so the empty result lies at offset 7.
  EXPECT_EQ(e, d->results_buf + 7);
  EXPECT_STREQ(e, "");
  EXPECT_EQ(fsa_find_next(d), e);
  fsa_delete(d);
}

TEST(FsaFind, CountAndList) {
  vt::temp_file file(vt::trie_file(iteration_entries, 2));
  fsa* d = fsa_new(file.c_str());
  ASSERT_EQ(fsa_buffer_size(d), d->max_results_size);
  std::vector<char> buf(fsa_buffer_size(d), 'z');
  EXPECT_EQ(fsa_find(d, "two", buf.data(), 0), 2);
  // The 11 bytes are two strings of 5 with their terminators, plus one byte for the empty string
  // that closes the list. The length is given explicitly because the text contains zero bytes.
  EXPECT_EQ(vt::show(bytes(buf.data(), 11)), vt::show(bytes("twox\0twoy\0\0", 11)));
  EXPECT_EQ(fsa_find(d, "TWO", buf.data(), 2), 2);
  // Without a match the first byte is still written, so the buffer reads as an empty list and the
  // "twox" of the call before is gone.
  EXPECT_EQ(fsa_find(d, "none", buf.data(), 0), 0);
  EXPECT_EQ(buf[0], '\0');
  // With 9 as the flags the lookup finds nothing, though the word is in the dictionary, and it too
  // leaves an empty list.
  EXPECT_EQ(fsa_find(d, "two", buf.data(), 9), 0);
  EXPECT_EQ(buf[0], '\0');
  // fsa_find leaves the cursor alone.
  char* p = fsa_find_first(d, "two", 0);
  // The lookup of "one" goes to the caller's buffer and falls between first and next. The next
  // call still gives the second string of "two", 5 bytes on.
  fsa_find(d, "one", buf.data(), 0);
  EXPECT_EQ(fsa_find_next(d), p + 5);
  fsa_delete(d);
}

// The batch of plain lookups gives, word for word and in order, the result
// list fsa_find gives, closed by the separator: over buffers that take every
// word, a word at a time (the least that answers), and a result area that
// cuts a long answer short.
TEST(FsaFindMany, AnswersAsOneByOne) {
  // Each of the 40 "mnoho" entries gives a string of 16 letters, 17 bytes with the terminator.
  // Together they need 680 bytes, which fits an area of 1000 but is far beyond 120.
  std::vector<bytes> entries = {"two:Ax", "two:Ay", "one:Az", "Kra:Ab"};
  for (int i = 0; i < 40; ++i) entries.push_back("mnoho:A" + std::to_string(100 + i) + "xxxxxxxx");
  const std::vector<std::string> words = {"two", "", "mnoho", "none", "one", "", "kra", "TWO",
                                          "ab\xE2\x82\xAC", "mnoho", "two"};
  // The words lie one after the other, each closed by a zero byte, and an empty word is a lone
  // zero byte. Only the word count tells fsa_find_many where the input ends.
  std::string joined;
  for (const std::string& w : words) joined += w + '\0';
  for (uint32_t area : {1000u, 120u}) {
    vt::header h;
    h.max_results_size = area;
    vt::loaded d(vt::trie_file(entries, 2, vt::layout(), h));
    ASSERT_EQ(d->state, 0) << d.load_err;
    const size_t one = fsa_buffer_size(d.get());
    std::vector<char> single(one);
    for (int flags : {0, 2}) {
      for (size_t size : {size_t(1) << 16, one, one + 7}) {
       for (char separator : {'\0', '\x01'}) {
        SCOPED_TRACE("area " + std::to_string(area) + ", flags " + std::to_string(flags) +
                     ", buffer " + std::to_string(size) + ", separator " + std::to_string(separator));
        std::vector<char> buf(size, 'q');
        std::vector<int> counts(words.size(), -1);
        size_t done = 0;
        const char* next = joined.data();
        // One call may answer fewer words than asked. The loop then calls again with the first
        // unanswered word, and it ends because each call must answer at least one.
        while (done < words.size()) {
          // A value no call here should leave behind, so a call that forgot to set it would fail
          // the comparison with the end of the lists.
          size_t written = 12345;
          const size_t n = fsa_find_many(d.get(), next, words.size() - done, char(flags), separator,
                                         buf.data(), buf.size(), counts.data(), &written);
          ASSERT_GE(n, 1u) << "a buffer of fsa_buffer_size() bytes answers a word";
          ASSERT_LE(n, words.size() - done);
          ASSERT_LE(written, size);
          const char* at = buf.data();
          for (size_t i = 0; i < n; ++i, ++done) {
            const int expected = fsa_find(d.get(), words[done].c_str(), single.data(), char(flags));
            ASSERT_EQ(counts[i], expected) << vt::show(words[done]);
            const char* s = single.data();
            // Steps over as many strings as were counted, which leaves s on the closing empty
            // string. For "two" that is 10 bytes, and the separator makes 11. A word without
            // results leaves only the separator.
            for (int k = 0; k < expected; ++k) s += std::strlen(s) + 1;
            std::string list(single.data(), size_t(s - single.data()));
            list += separator;  // where fsa_find closes the list with an empty string
            EXPECT_EQ(vt::show(std::string(at, list.size())), vt::show(list)) << vt::show(words[done]);
            at += list.size();
            // Moves past the word and its zero byte, in step with done, so both name the same word
            // when the next call starts.
            next += words[done].size() + 1;
          }
          EXPECT_EQ(at, buf.data() + written) << "nothing between the words' lists";
        }
       }
        if (area == 120u) {
          EXPECT_LT(fsa_find(d.get(), "mnoho", single.data(), 0), 40) << "the area cuts it short";
        }
      }
    }
    // A buffer smaller than one lookup needs answers nothing and writes nothing.
    std::vector<char> small(one - 1, 'q');
    // Both outputs start with values that show a write. The call must set written to 0, but must
    // leave the count alone because no word was answered.
    int count = -1;
    size_t written = 9;
    EXPECT_EQ(fsa_find_many(d.get(), "two\0", 1, 0, 0, small.data(), small.size(), &count, &written),
              0u);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(std::string(small.data(), small.size()), std::string(one - 1, 'q'));
    // Asking for zero words is allowed, and so is a null pointer in place of written.
    EXPECT_EQ(fsa_find_many(d.get(), "two\0", 0, 0, 0, small.data(), small.size(), &count, nullptr),
              0u);
  }
}

// The type is the header's byte of a loaded object, and -1 whenever the
// object serves nothing, also when the byte itself is what the loader
// refused.
TEST(FsaDictionaryType, TheTypeByteOfALoadedObjectOnly) {
  // Types above 127 are included because they must come back as positive numbers. Read as a signed
  // byte, 129 would be -127.
  for (int type : {1, 2, 3, 7, 129, 130, 135}) {
    vt::temp_file file(vt::trie_file(iteration_entries, type));
    fsa* d = fsa_new(file.c_str());
    ASSERT_EQ(fsa_state(d), 0) << type;
    EXPECT_EQ(fsa_dictionary_type(d), type);
    fsa_delete(d);
  }
  vt::temp_file unknown(vt::trie_file(iteration_entries, 8));
  // A refused file still yields an object. It carries the reason in its state and has to be
  // deleted like any other.
  fsa* refused = fsa_new_quiet(unknown.c_str(), nullptr, 0);
  ASSERT_EQ(fsa_state(refused), 12);
  EXPECT_EQ(fsa_dictionary_type(refused), -1);
  fsa_delete(refused);
  EXPECT_EQ(fsa_dictionary_type(nullptr), -1);
}

// The encoding follows the header's kind byte under vorla's mark; a file
// without the mark is Latin-2.
TEST(FsaEncoding, TheKindOfALoadedObjectOnly) {
  vt::bytes file = vt::trie_file(iteration_entries, 2);
  const std::pair<unsigned, int> cases[] = {
      {0, fsa_encoding_latin2}, {vorla_minor_latin2, fsa_encoding_latin2},
      {vorla_minor_utf8, fsa_encoding_utf8}, {0x0055, fsa_encoding_latin2}};
  for (const auto& [minor, encoding] : cases) {
    // The minor version is stored low byte first, so byte 10 is the kind and byte 11 the place of
    // the mark. The value 0x0055 puts zero in byte 11, and the file counts as Latin-2 whatever
    // byte 10 says.
    file[10] = static_cast<char>(minor & 0xFF);
    file[11] = static_cast<char>(minor >> 8);
    vt::loaded d(file);
    ASSERT_EQ(d->state, 0) << minor;
    EXPECT_EQ(fsa_encoding(d.get()), encoding) << minor;
  }
  // With the mark present, a kind the loader does not know makes the load fail with state 13
  // instead of falling back to Latin-2.
  file[10] = 'W';
  file[11] = vorla_mark;
  vt::loaded later(file);
  EXPECT_EQ(later->state, 13);
  EXPECT_EQ(fsa_encoding(later.get()), -1);
  EXPECT_EQ(fsa_encoding(nullptr), -1);
}

// NULL and objects whose load failed, where the C functions accept them.
TEST(FailedObjects, CFunctionsAnswerWithoutTouchingTheBuffer) {
  // The output is captured and dropped, so that a message about the failed load does not clutter
  // the test log.
  testing::internal::CaptureStderr();
  fsa* bad = fsa_new("/nonexistent/vorla/x.dict");
  testing::internal::GetCapturedStderr();
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(fsa_state(bad), 2);
  EXPECT_EQ(fsa_state(nullptr), -1);
  EXPECT_EQ(fsa_buffer_size(bad), 0u);
  std::vector<char> buf(64, 'q');
  EXPECT_EQ(fsa_find(bad, "two", buf.data(), 0), 0);
  EXPECT_EQ(fsa_find(nullptr, "two", buf.data(), 0), 0);
  // This differs from a loaded object without a match, which writes an empty list. After a call on
  // a failed object the buffer holds whatever it held before, so callers must go by the count.
  EXPECT_EQ(std::string(buf.data(), buf.size()), std::string(64, 'q')) << "the buffer is not touched";
  int count = -1;
  size_t written = 9;
  EXPECT_EQ(fsa_find_many(bad, "two\0", 1, 0, 0, buf.data(), buf.size(), &count, &written), 0u);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(fsa_find_many(nullptr, "two\0", 1, 0, 0, buf.data(), buf.size(), &count, nullptr), 0u);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(fsa_verify(bad), fsa_fault_not_loaded);
  EXPECT_EQ(fsa_verify(nullptr), fsa_fault_not_loaded);
  fsa_delete(bad);
  fsa_delete(nullptr);
}

// ---------------------------------------------------------------- listing
struct listing {
  // The entries go to standard output, one per line, and the header lines to standard error.
  std::string out, err;
};

// Lists a dictionary through print_all and returns both streams. Each test that uses it also
// checks that fsa_for_each_entry gives the same entries.
listing list(fsa& d) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  d.print_all();
  // Text still held in the stream buffers would be missing from the capture, so both are flushed
  // before it is read.
  std::cout.flush();
  std::cerr.flush();
  listing l;
  l.out = testing::internal::GetCapturedStdout();
  l.err = testing::internal::GetCapturedStderr();
  // The stoppable walk hands out the same entries in the same order.
  std::string walked;
  EXPECT_EQ(fsa_for_each_entry(&d,
                               [](void* out, const char* entry, size_t length) {
                                 // The entry is zero-terminated as well as measured, and the two
                                 // must agree.
                                 EXPECT_EQ(std::strlen(entry), length);
                                 static_cast<std::string*>(out)->append(entry, length).push_back('\n');
                                 // Zero tells the walk to go on. Any other value would end it and
                                 // become its result.
                                 return 0;
                               },
                               &walked),
            0);
  EXPECT_EQ(vt::show(walked), vt::show(l.out)) << "fsa_for_each_entry and print_all differ";
  return l;
}

// The four numbers differ from each other, so a header line that printed them in the wrong order
// would not match "7 300 65535 1000".
vt::header listing_header() {
  vt::header h;
  h.version_minor = 7;
  h.max_result = 300;
  h.max_results_count = 65535;
  h.max_results_size = 1000;
  return h;
}

// The literal is split after \xE8 because a hex escape takes in all hex digits that follow, and
// the letter a is one of them. "ab" stands after its own extensions to show that the listing puts
// it first anyway.
const std::vector<bytes> listing_entries = {"ab:A", "ab:AB", "ab", "\xE8" "a:C", "!ne:", "^x:A", "b:Q"};

TEST(Listing, PreOrderRawBytesStoredOrder) {
  vt::loaded d(vt::trie_file(listing_entries, 2, vt::layout(), listing_header()));
  ASSERT_EQ(d->state, 0);
  listing l = list(*d);
  EXPECT_EQ(vt::show(l.out), vt::show("ab\nab:A\nab:AB\n\xE8" "a:C\n!ne:\n^x:A\nb:Q\n"));
  EXPECT_EQ(l.err, "first line:\n7 300 65535 1000\n");
}

// The last argument has the arcs laid out by unsigned byte value, which puts 0xE8 last. The same
// entries now list in another order, so the listing follows the file and not the order of
// insertion.
TEST(Listing, SiblingsInStoredNotSortedOrder) {
  vt::loaded d(vt::trie_file(listing_entries, 2, vt::layout(), listing_header(), true));
  listing l = list(*d);
  EXPECT_EQ(vt::show(l.out), vt::show("!ne:\n^x:A\nab\nab:A\nab:AB\nb:Q\n\xE8" "a:C\n"));
}

// The layout changes how the arcs are stored, but the listing must be the same for each value of
// g.
TEST(Listing, SameWithNextNodeArcsAndWidths) {
  for (int g = 1; g <= 8; ++g) {
    SCOPED_TRACE(g);
    vt::loaded d(vt::trie_file({"ab:A", "ab:AB", "b:Q"}, 2, vt::layout{g, true, true}, listing_header()));
    ASSERT_EQ(d->state, 0);
    EXPECT_EQ(list(*d).out, "ab:A\nab:AB\nb:Q\n");
  }
}

TEST(Listing, HeaderLineShowsStoredResultsSize) {
  vt::header h;
  h.version_minor = 65535;
  h.max_result = 0;
  h.max_results_count = 1;
  h.max_results_size = 123456;
  vt::loaded d(vt::trie_file({"a:A"}, 2, vt::layout(), h));
  // The loaded object holds a larger size than the header, 123660 against 123456. The listing
  // below must print the number from the header.
  ASSERT_EQ(d->max_results_size, 123660u);
  EXPECT_EQ(list(*d).err, "first line:\n65535 0 1 123456\n");
}

TEST(Listing, EmptyAutomatonWritesOnlyTheHeaderLines) {
  vt::image_writer w(3);
  w.slot();
  // The '*' arc leads to the root. Its target 0 means there is none, so the load succeeds but
  // neither the listing nor a lookup finds an entry.
  w.arc('*', vt::last_arc, 0);
  vt::loaded d(vt::dictionary(listing_header(), w.image()));
  ASSERT_EQ(d->state, 0);
  listing l = list(*d);
  EXPECT_EQ(l.out, "");
  EXPECT_EQ(l.err, "first line:\n7 300 65535 1000\n");
  EXPECT_EQ(vt::results(*d, "a", 3), vt::strs({}));
  EXPECT_EQ(vt::results(*d, "", 0), vt::strs({}));
}

TEST(Listing, FailedObjectWritesNothing) {
  vt::header h;
  h.ver = 4;
  vt::loaded d(vt::dictionary(h, ""));
  ASSERT_NE(d->state, 0);
  listing l = list(*d);
  EXPECT_EQ(l.out, "");
  EXPECT_EQ(l.err, "");
}

// The limit is inclusive. x100 has exactly 100 letters and is listed, while the entries of 101 and
// 103 letters are dropped. The walk then goes on with the next sibling, so "y" still appears.
TEST(Listing, PathsLongerThan100LettersAreNotFollowed) {
  const bytes x100 = "x" + bytes(99, 'a');
  vt::loaded d(vt::trie_file({x100, x100 + "a", x100 + "bcd", "y"}, 2));
  listing l = list(*d);
  EXPECT_EQ(l.out, x100 + "\ny\n");
}

TEST(Listing, CycleIsNotEnteredAgain) {
  // root {a final -> root}: the arc back into the root, a node already on
  // the path, is not followed, so a damaged file lists in linear time.
  vt::image_writer w(3);
  w.slot();
  w.arc('*', vt::last_arc, 8);
  // Target 8 is the root, which the '*' arc enters and this arc returns to. The arc is final, so
  // "a" is listed before its target is turned down.
  w.arc('a', vt::last_arc | vt::final_arc, 8);
  vt::loaded d(vt::dictionary(listing_header(), w.image()));
  EXPECT_EQ(list(*d).out, "a\n");
}

TEST(Listing, BinaryCycleEndsQuickly) {
  // root {a final -> root, b final -> root}: followed to every depth this
  // would be 2^100 lines.
  vt::image_writer w(3);
  w.slot();
  w.arc('*', vt::last_arc, 8);
  w.arc('a', vt::final_arc, 8);
  w.arc('b', vt::last_arc | vt::final_arc, 8);
  vt::loaded d(vt::dictionary(listing_header(), w.image()));
  EXPECT_EQ(list(*d).out, "a\nb\n");
}

// Only arcs back into a node on the current path are skipped: a node shared
// by two paths (a minimised automaton) is listed below each of them.
TEST(Listing, SharedNodeListedOnEveryPath) {
  vt::graph gr;
  int root = gr.add_node(), n = gr.add_node(), p = gr.add_node(), e = gr.add_node();
  gr.add_arc(root, 'a', false, n);
  gr.add_arc(root, 'b', false, p);
  gr.add_arc(p, 'c', false, n);
  gr.add_arc(n, ':', false, e);
  // The target -1 stands for an arc with no node below it, so the entry ends here.
  gr.add_arc(e, 'X', true, -1);
  gr.add_arc(e, 'Y', true, -1);
  vt::loaded d(vt::dictionary(listing_header(), vt::lay_out(gr, vt::layout())));
  EXPECT_EQ(list(*d).out, "a:X\na:Y\nbc:X\nbc:Y\n");
}

TEST(Listing, DeeperCycleStopsAtTheRepeatedNode) {
  // root {a -> N}; N {b final -> M}; M {c final -> N, d final}
  vt::graph gr;
  int root = gr.add_node(), n = gr.add_node(), m = gr.add_node();
  gr.add_arc(root, 'a', false, n);
  gr.add_arc(n, 'b', true, m);
  // This arc leads back to N, which is already on the path. "abc" is listed because the arc is
  // final, but nothing below it is, and the walk continues with the sibling 'd'.
  gr.add_arc(m, 'c', true, n);
  gr.add_arc(m, 'd', true, -1);
  vt::loaded d(vt::dictionary(listing_header(), vt::lay_out(gr, vt::layout())));
  EXPECT_EQ(list(*d).out, "ab\nabc\nabd\n");
}

// A listing must leave nothing behind in the object that would change the next one.
TEST(Listing, TwoListingsInARow) {
  vt::loaded d(vt::trie_file({"a:A", "b:B"}, 2, vt::layout(), listing_header()));
  listing one = list(*d);
  listing two = list(*d);
  EXPECT_EQ(one.out, two.out);
  EXPECT_EQ(one.err, two.err);
}

// A chain of 60 nodes of two arcs each, both to the next node: 2^60
// entries in a few hundred bytes. The walk stops at the first nonzero
// answer and passes it on; NULL and failed objects give 0 without a call.
TEST(EntryWalk, StopsAtOnceWithTheCallersValue) {
  vt::graph gr;
  std::vector<int> nodes;
  for (int i = 0; i <= 60; ++i) nodes.push_back(gr.add_node());
  for (int i = 0; i < 60; ++i) {
    gr.add_arc(nodes[i], 'a', false, nodes[i + 1]);
    gr.add_arc(nodes[i], 'b', false, nodes[i + 1]);
  }
  gr.add_arc(nodes[60], ':', true, -1);
  vt::loaded d(vt::dictionary(listing_header(), vt::lay_out(gr, vt::layout())));
  ASSERT_EQ(d->state, 0);
  fsa_figures f;
  ASSERT_EQ(fsa_inspect(d.get(), &f), fsa_sound);
  // The count comes from fsa_inspect, not from visiting the entries, which would not finish in
  // useful time. The constant is 64 bits wide because a plain int cannot be shifted by 60.
  EXPECT_EQ(f.entries, 1ULL << 60);
  struct seen {
    std::vector<std::string> entries;
  } s;
  // Keeps each entry and answers 42 on the third. That value must come back unchanged from the
  // walk.
  auto third_stops = [](void* context, const char* entry, size_t length) {
    auto& got = static_cast<seen*>(context)->entries;
    got.emplace_back(entry, length);
    return got.size() == 3 ? 42 : 0;
  };
  EXPECT_EQ(fsa_for_each_entry(d.get(), third_stops, &s), 42);
  const std::string a60(60, 'a');
  // The last letter changes first: 60 times a, then 59 times a and b, then 58 times a and "ba",
  // each closed by the ':' of the last node.
  EXPECT_EQ(s.entries, (std::vector<std::string>{a60 + ":", a60.substr(1) + "b:",
                                                  a60.substr(2) + "ba:"}));
  EXPECT_EQ(fsa_for_each_entry(nullptr, third_stops, &s), 0);
  EXPECT_EQ(fsa_for_each_entry(d.get(), nullptr, &s), 0);
  vt::header bad;
  bad.ver = 4;
  vt::loaded failed(vt::dictionary(bad, ""));
  EXPECT_EQ(fsa_for_each_entry(failed.get(), third_stops, &s), 0);
  // A further call would have added a fourth entry. The size still being 3 proves that the null
  // and failed objects led to no call.
  EXPECT_EQ(s.entries.size(), 3u);
}

}  // namespace
