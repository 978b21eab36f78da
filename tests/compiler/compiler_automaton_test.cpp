// compiler_automaton_test.cpp: the incremental construction gives exactly
// the entries, in the fewest nodes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "automaton.h"

namespace vb = vorla_build;

namespace {

// The reference: the whole trie, then its nodes merged bottom up by their
// arcs (letter, final flag, class of the target). Returns the number of
// distinct non-empty nodes.
size_t minimal_node_count(const std::set<std::string>& entries) {
  struct trie_arc {
    bool final = false;
    int child = -1;
  };
  std::vector<std::map<unsigned char, trie_arc>> trie(1);
  for (const std::string& e : entries) {
    int node = 0;
    for (size_t i = 0; i < e.size(); ++i) {
      trie_arc& arc = trie[node][static_cast<unsigned char>(e[i])];
      if (i + 1 == e.size()) arc.final = true;
      if (arc.child < 0) {
        arc.child = static_cast<int>(trie.size());
        trie.emplace_back();
      }
      node = trie[node][static_cast<unsigned char>(e[i])].child;
    }
  }
  using signature = std::vector<std::tuple<unsigned char, bool, int>>;
  std::map<signature, int> classes;
  std::function<int(int)> class_of = [&](int node) {
    if (trie[node].empty()) return 0;  // the empty node
    signature sig;
    for (const auto& [letter, arc] : trie[node]) sig.emplace_back(letter, arc.final, class_of(arc.child));
    return classes.emplace(sig, static_cast<int>(classes.size()) + 1).first->second;
  };
  class_of(0);
  return classes.size();
}

std::set<std::string> language(const vb::automaton& a) {
  std::set<std::string> out;
  std::string path;
  std::function<void(uint32_t)> walk = [&](uint32_t node) {
    for (const vb::automaton::arc* p = a.begin_of(node); p != a.begin_of(node) + a.arcs_of(node); ++p) {
      path.push_back(static_cast<char>(p->letter));
      if (p->final) out.insert(path);
      walk(p->target);
      path.pop_back();
    }
  };
  walk(a.root);
  return out;
}

vb::automaton build(const std::set<std::string>& entries) {
  vb::automaton_builder b;
  for (const std::string& e : entries) b.add(e);
  return b.finish();
}

struct list_row {
  const char* name;
  std::set<std::string> entries;
};

void PrintTo(const list_row& row, std::ostream* os) { *os << row.name; }

class Minimal : public testing::TestWithParam<list_row> {};

TEST_P(Minimal, SameEntriesAndNodesAsTheMinimisedTrie) {
  const std::set<std::string>& entries = GetParam().entries;
  vb::automaton a = build(entries);
  EXPECT_EQ(language(a), entries);
  EXPECT_EQ(a.node_count(), minimal_node_count(entries));
  // Arcs of every node in ascending letter order.
  for (uint32_t n = 1; n <= a.node_count(); ++n)
    for (size_t i = 1; i < a.arcs_of(n); ++i) EXPECT_LT(a.begin_of(n)[i - 1].letter, a.begin_of(n)[i].letter);
}

std::set<std::string> random_list(unsigned seed, int count, const std::string& alphabet, int longest) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> length(1, longest);
  std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
  std::set<std::string> out;
  for (int i = 0; i < count; ++i) {
    std::string s;
    for (int n = length(gen); n > 0; --n) s += alphabet[letter(gen)];
    out.insert(s);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Minimal,
    testing::Values(
        list_row{"nothing", {}},
        list_row{"one_letter", {"a"}},
        list_row{"shared_ending", {"abc", "bbc", "cbc"}},
        list_row{"entries_inside_entries", {"a", "ab", "abc", "b", "bc"}},
        list_row{"same_annotation_shared", {"talks:Bed:past", "walks:Bed:past", "walks:A:pres"}},
        list_row{"final_arc_splits_equal_shapes", {"ab", "abc", "xbc"}},
        list_row{"high_bytes", {"\xE8" "a", "\xFF", "\x01\xE8" "a"}},
        list_row{"random_small_alphabet", random_list(1, 300, "ab:", 9)},
        list_row{"random_wider_alphabet", random_list(2, 500, "abcde:", 7)},
        list_row{"random_long_entries", random_list(3, 200, "xy", 20)}),
    [](const testing::TestParamInfo<list_row>& i) { return std::string(i.param.name); });

TEST(Builder, RefusesEntriesOutOfOrder) {
  vb::automaton_builder b;
  b.add("b");
  EXPECT_THROW(b.add("a"), std::logic_error);
  EXPECT_THROW(b.add("b"), std::logic_error);  // repeated
  EXPECT_THROW(b.add(""), std::logic_error);
  b.add("\xE8");  // bytes compare unsigned: 0xE8 after 'b'
  EXPECT_EQ(language(b.finish()), (std::set<std::string>{"b", "\xE8"}));
}

// The entries in the order an automaton stores them: depth first, each
// node's arcs in stored order.
std::vector<std::string> stored_order(const vb::automaton& a) {
  std::vector<std::string> out;
  std::string path;
  std::function<void(uint32_t)> walk = [&](uint32_t node) {
    for (const vb::automaton::arc* p = a.begin_of(node); p != a.begin_of(node) + a.arcs_of(node); ++p) {
      path.push_back(static_cast<char>(p->letter));
      if (p->final) out.push_back(path);
      walk(p->target);
      path.pop_back();
    }
  };
  walk(a.root);
  return out;
}

// In any order, nodes with the same arcs in another order are different
// nodes: "xab" and "xba" hold the same two arcs under 'x', each in its
// order, so the two 'x' nodes stay apart (one more node than in byte order)
// and each list comes back as given.
TEST(Builder, AnyOrderKeepsTheOrderOfTheEntries) {
  const std::vector<std::string> entries = {"zb", "zbc", "za", "ya", "yb", "c"};
  vb::automaton_builder b(true);
  for (const std::string& e : entries) b.add(e);
  EXPECT_EQ(stored_order(b.finish()), entries);
  vb::automaton_builder apart(true), together;
  for (const char* e : {"pa", "pb", "qb", "qa"}) apart.add(e);
  for (const char* e : {"pa", "pb", "qa", "qb"}) together.add(e);
  EXPECT_EQ(apart.finish().node_count(), together.finish().node_count() + 1);
}

TEST(Builder, AnyOrderRefusesWhatNoTrieHolds) {
  struct row {
    const char* name;
    std::vector<std::string> entries;  // the last one is refused
  } rows[] = {
      {"a beginning left and come back to", {"ab", "b", "ac"}},
      {"a letter of a node taken again", {"ab", "ac", "ab"}},
      {"an entry after a longer one it begins", {"abc", "ab"}},
      {"repeated", {"ab", "ab"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    vb::automaton_builder b(true);
    for (size_t i = 0; i + 1 < r.entries.size(); ++i) b.add(r.entries[i]);
    EXPECT_THROW(b.add(r.entries.back()), std::logic_error);
  }
}

}  // namespace
