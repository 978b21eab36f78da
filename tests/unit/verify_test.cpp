// The full structural check (fsa_verify) and the figures of fsa_inspect.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "vorla_testing.h"

using vt::bytes;
using vt::image_writer;

namespace {

struct verify_case {
  const char* name;
  std::function<bytes()> image;
  int goto_length;
  int expected;
};
void PrintTo(const verify_case& c, std::ostream* os) { *os << c.name; }

class Verify : public testing::TestWithParam<verify_case> {};

TEST_P(Verify, FirstFault) {
  const verify_case& c = GetParam();
  vt::header h;
  h.goto_byte = static_cast<unsigned>(c.goto_length);
  vt::loaded d(vt::dictionary(h, c.image()));
  ASSERT_EQ(d->state, 0) << d.load_err;
  EXPECT_EQ(fsa_verify(d.get()), c.expected);
  fsa_figures f{};
  EXPECT_EQ(fsa_inspect(d.get(), &f), c.expected);
  if (c.expected != fsa_sound) {
    EXPECT_EQ(f.nodes, 0u);
    EXPECT_EQ(f.arcs, 0u);
    EXPECT_EQ(f.entries, 0u);
    EXPECT_EQ(f.longest_path, 0);
  }
  // The header figures are there whatever the structure.
  EXPECT_EQ(f.goto_length, c.goto_length);
  EXPECT_EQ(f.type, 2);
  EXPECT_EQ(f.image_bytes, c.image().size());
}

bytes trie_image(const std::vector<bytes>& entries, vt::layout opt = vt::layout()) {
  return vt::lay_out(vt::trie(entries), opt);
}

// root {a -> N, b -> P}, P {c -> N}; N {':' -> M}; M {X final}: N is shared,
// reached at depth 1 and at depth 2.
vt::graph shared_graph(size_t chain_before_n, size_t chain_after_n) {
  vt::graph gr;
  int root = gr.add_node();
  int n = gr.add_node();
  gr.add_arc(root, 'a', false, n);
  int at = root;
  // b, then a chain of letters, then N
  int p = gr.add_node();
  gr.add_arc(at, 'b', false, p);
  for (size_t i = 0; i < chain_before_n; ++i) {
    int q = gr.add_node();
    gr.add_arc(p, 'c', false, q);
    p = q;
  }
  gr.add_arc(p, 'c', false, n);
  int m = n;
  for (size_t i = 0; i < chain_after_n; ++i) {
    int q = gr.add_node();
    gr.add_arc(m, 'd', false, q);
    m = q;
  }
  int end = gr.add_node();
  gr.add_arc(m, ':', false, end);
  gr.add_arc(end, 'X', true, -1);
  return gr;
}

const verify_case verify_cases[] = {
    {"SoundTrie", [] { return trie_image({"walks:Bed:past", "walk:A:x", "!ne:", "^kot:A"}); }, 3, fsa_sound},
    {"SoundNextNode", [] { return trie_image({"walks:Bed:past", "walk:A:x"}, vt::layout{3, true, true}); }, 3,
     fsa_sound},
    {"SoundWidth1", [] { return trie_image({"ab:A", "b:B"}, vt::layout{1, true, false}); }, 1, fsa_sound},
    {"SoundWidth8", [] { return trie_image({"ab:A", "b:B"}, vt::layout{8, false, false}); }, 8, fsa_sound},
    {"SoundEmptyAutomaton",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 0);
       return w.image();
     },
     3, fsa_sound},
    {"SoundSharedNode", [] { return vt::lay_out(shared_graph(3, 3), vt::layout()); }, 3, fsa_sound},
    {"SoundPathOf100Letters", [] { return trie_image({bytes(98, 'a') + ":A"}); }, 3, fsa_sound},
    {"NodeRunsPastEnd",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', vt::final_arc, 0);
       w.arc('b', vt::final_arc, 0);  // no last arc before the end
       return w.image();
     },
     3, fsa_fault_arc_outside},
    {"ArcCutByTheEnd",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', vt::final_arc, 0);
       w.arc('b', vt::final_arc | vt::last_arc, 0);
       w.raw().resize(w.size() - 1);
       return w.image();
     },
     3, fsa_fault_arc_outside},
    {"TargetPastTheEnd",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', vt::final_arc | vt::last_arc, 4000);
       return w.image();
     },
     3, fsa_fault_target_outside},
    {"StartTargetPastTheEnd",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 100);
       w.arc('a', vt::final_arc | vt::last_arc, 0);
       return w.image();
     },
     3, fsa_fault_target_outside},
    {"NextNodeArcNotLast",
     [] {
       // width 1: a next-node arc is as long as any other, so the node
       // {a (next-node, not last), b (last)} is otherwise sound.
       image_writer w(1);
       w.slot();
       w.arc('*', vt::last_arc, 4);
       w.nn_arc('a', 0);                       // 4
       w.arc('b', vt::final_arc | vt::last_arc, 0);  // 6
       return w.image();
     },
     1, fsa_fault_next_node_not_last},
    {"CycleToRoot",
     [] {
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', vt::final_arc | vt::last_arc, 8);
       return w.image();
     },
     3, fsa_fault_cycle},
    {"CycleBelowSharedNode",
     [] {
       // root {a -> N, b -> N}; N {x -> K}; K {y final, z -> N}
       image_writer w(3);
       w.slot();
       w.arc('*', vt::last_arc, 8);
       w.arc('a', 0, 16);                       // 8
       w.arc('b', vt::last_arc, 16);            // 12
       w.arc('x', vt::last_arc, 20);            // 16: N
       w.arc('y', vt::final_arc, 0);            // 20: K
       w.arc('z', vt::last_arc, 16);            // 24
       return w.image();
     },
     3, fsa_fault_cycle},
    {"PathOf101Letters", [] { return trie_image({bytes(99, 'a') + ":A"}); }, 3, fsa_fault_path_too_long},
    {"LongPathThroughSharedNode", [] { return vt::lay_out(shared_graph(60, 50), vt::layout()); }, 3,
     fsa_fault_path_too_long},
};
INSTANTIATE_TEST_SUITE_P(Files, Verify, testing::ValuesIn(verify_cases),
                         [](const testing::TestParamInfo<verify_case>& i) { return std::string(i.param.name); });

TEST(VerifyObject, FailedObjectIsNotLoaded) {
  testing::internal::CaptureStderr();
  fsa* d = fsa_new("/nonexistent/x.dict");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fsa_verify(d), fsa_fault_not_loaded);
  fsa_figures f{};
  EXPECT_EQ(fsa_inspect(d, &f), fsa_fault_not_loaded);
  fsa_delete(d);
}

TEST(VerifyObject, LookupsStillWorkAfterVerify) {
  vt::loaded d(vt::trie_file({"ab:Ax"}, 2));
  EXPECT_EQ(fsa_verify(d.get()), fsa_sound);
  EXPECT_EQ(fsa_verify(d.get()), fsa_sound);
  EXPECT_EQ(vt::results(*d, "ab", 0), vt::strs({"abx"}));
}

// ------------------------------------------------------------------ figures
TEST(Inspect, FiguresOfASmallTrie) {
  vt::header h;
  h.goto_byte = 0x23;
  h.type = 132;
  h.version_minor = 9;
  h.max_result = 77;
  h.max_results_count = 12;
  h.max_results_size = 300;
  // root {a, !, ^}; a {b, c}; ab {:}; ac {:}; ab: {A}; ac: {B};
  // ! {n}; !n {:}; ^ {x}; ^x {:}; ^x: {C}
  bytes img = vt::lay_out(vt::trie({"ab:A", "ac:B", "!n:", "^x:C"}), vt::layout{3});
  vt::loaded d(vt::dictionary(h, img));
  ASSERT_EQ(d->state, 0);
  fsa_figures f{};
  ASSERT_EQ(fsa_inspect(d.get(), &f), fsa_sound);
  EXPECT_EQ(f.type, 132);
  EXPECT_EQ(f.version_minor, 9u);
  EXPECT_EQ(f.max_result, 77u);
  EXPECT_EQ(f.max_results_count, 12u);
  EXPECT_EQ(f.max_results_size, 300u);
  EXPECT_EQ(f.goto_length, 3);
  EXPECT_EQ(f.image_bytes, img.size());
  EXPECT_EQ(f.has_prefix_branch, 1);
  EXPECT_EQ(f.has_stem_branch, 1);
  EXPECT_EQ(f.nodes, 11u);
  EXPECT_EQ(f.arcs, 14u);
  EXPECT_EQ(f.entries, 4u);
  EXPECT_EQ(f.longest_path, 4);
}

TEST(Inspect, FinalArcInsidePathCountsAsEntry) {
  vt::loaded d(vt::trie_file({"ab", "ab:A", "ab:AB"}, 2));
  fsa_figures f{};
  ASSERT_EQ(fsa_inspect(d.get(), &f), fsa_sound);
  EXPECT_EQ(f.entries, 3u);
  EXPECT_EQ(f.nodes, 5u);
  EXPECT_EQ(f.arcs, 5u);
  EXPECT_EQ(f.longest_path, 5);
  EXPECT_EQ(f.has_prefix_branch, 0);
  EXPECT_EQ(f.has_stem_branch, 0);
}

TEST(Inspect, SharedNodesCountOnceLongestPathThroughThem) {
  // root {a, b}, P {c} (chain of 1 before N), N {:} , end {X}
  vt::loaded d(vt::dictionary(vt::header(), vt::lay_out(shared_graph(0, 0), vt::layout())));
  fsa_figures f{};
  ASSERT_EQ(fsa_inspect(d.get(), &f), fsa_sound);
  EXPECT_EQ(f.nodes, 4u);   // root, P, N, end
  EXPECT_EQ(f.arcs, 5u);    // a b | c | : | X
  EXPECT_EQ(f.entries, 2u);  // a:X, bc:X
  EXPECT_EQ(f.longest_path, 4);
}

TEST(Inspect, EmptyAutomaton) {
  image_writer w(3);
  w.slot();
  w.arc('*', vt::last_arc, 0);
  vt::loaded d(vt::dictionary(vt::header(), w.image()));
  fsa_figures f{};
  ASSERT_EQ(fsa_inspect(d.get(), &f), fsa_sound);
  EXPECT_EQ(f.nodes, 0u);
  EXPECT_EQ(f.arcs, 0u);
  EXPECT_EQ(f.entries, 0u);
  EXPECT_EQ(f.longest_path, 0);
  EXPECT_EQ(f.image_bytes, 8u);
}

// A chain of k two-way choices shared at every step: 2^k entries. The walk
// must visit each node once, and the count saturates past 64 bits.
vt::graph diamonds(int k) {
  vt::graph gr;
  int node = gr.add_node();
  for (int i = 0; i < k; ++i) {
    int nextn = gr.add_node();
    gr.add_arc(node, 'a', false, nextn);
    gr.add_arc(node, 'b', false, nextn);
    node = nextn;
  }
  int end = gr.add_node();
  gr.add_arc(node, ':', false, end);
  gr.add_arc(end, 'X', true, -1);
  return gr;
}

TEST(Inspect, EntriesOfASharedDag) {
  vt::loaded d63(vt::dictionary(vt::header(), vt::lay_out(diamonds(63), vt::layout())));
  fsa_figures f{};
  ASSERT_EQ(fsa_inspect(d63.get(), &f), fsa_sound);
  EXPECT_EQ(f.entries, 1ull << 63);
  EXPECT_EQ(f.nodes, 65u);
  EXPECT_EQ(f.arcs, 128u);
  EXPECT_EQ(f.longest_path, 65);

  vt::loaded d70(vt::dictionary(vt::header(), vt::lay_out(diamonds(70), vt::layout())));
  ASSERT_EQ(fsa_inspect(d70.get(), &f), fsa_sound);
  EXPECT_EQ(f.entries, ULLONG_MAX) << "saturates";
}

}  // namespace

namespace {

// Overlapping nodes: the root is a run of n final arcs, and each arc i of its
// first half leads to the node that starts at arc i + n/2, the tail of the
// root. A walk that rescans every tail costs n^2/8 arcs; the figures are
// those of the tails all the same.
bytes overlapping_tails(size_t n) {
  image_writer w(3);
  w.slot();
  w.arc('*', vt::last_arc, 8);
  for (size_t i = 0; i < n; ++i) {
    const size_t target = i < n / 2 ? 8 + 4 * (i + n / 2) : 0;
    const unsigned flags = vt::final_arc | (i + 1 == n ? vt::last_arc : 0u);
    w.arc(static_cast<unsigned char>('a' + i % 20), flags, target);
  }
  return w.image();
}

}  // namespace

TEST(Inspect, OverlappingNodesKeepTheirFigures) {
  const size_t n = 2000;
  vt::loaded d(vt::dictionary(vt::header(), overlapping_tails(n)));
  fsa_figures f{};
  ASSERT_EQ(fsa_inspect(d.get(), &f), fsa_sound);
  EXPECT_EQ(f.nodes, n / 2 + 1);  // the root and every tail a first-half arc leads to
  EXPECT_EQ(f.arcs, n);           // distinct arcs
  // Root arcs: n paths of one letter; first-half arc i: the n/2 - i arcs of
  // its tail below it.
  unsigned long long entries = n;
  for (size_t i = 0; i < n / 2; ++i) entries += n / 2 - i;
  EXPECT_EQ(f.entries, entries);
  EXPECT_EQ(f.longest_path, 2);
}
