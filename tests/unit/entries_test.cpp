// The entry cursor: the same entries in the same order as the listing of
// print_all on every kind of fixture (also damaged ones), stopping when
// asked, pausing within its allowance, and the records it decodes.
#include <iostream>
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "vorla_testing.h"

namespace {

using vt::bytes;

std::string print_all_output(fsa& d) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  d.print_all();
  std::cout.flush();
  testing::internal::GetCapturedStderr();
  return testing::internal::GetCapturedStdout();
}

// Every entry of the cursor, one a line; with arcs_per_call 1 the cursor
// pauses before every arc, and the pauses are counted.
std::string cursor_output(const fsa* d, unsigned long long arcs_per_call = 0, size_t* pauses = nullptr) {
  fsa_entries* it = fsa_entries_open(d, arcs_per_call);
  EXPECT_NE(it, nullptr);
  std::string out;
  const char* entry;
  size_t length;
  for (int got; (got = fsa_entries_next(it, &entry, &length, nullptr)) != fsa_entries_end;) {
    if (got == fsa_entries_more) {
      EXPECT_EQ(entry, nullptr);
      if (pauses) ++*pauses;
      continue;
    }
    EXPECT_EQ(std::strlen(entry), length);
    out.append(entry, length);
    out += '\n';
  }
  EXPECT_EQ(fsa_entries_next(it, &entry, &length, nullptr), fsa_entries_end) << "the end stays";
  fsa_entries_close(it);
  return out;
}

vt::header plain_header() {
  vt::header h;
  h.max_results_size = 1000;
  return h;
}

struct walk_case {
  const char* name;
  bytes (*file)();
};

bytes image_file(void (*lay)(vt::image_writer&)) {
  vt::image_writer w(3);
  w.slot();
  lay(w);
  return vt::dictionary(plain_header(), w.image());
}

const walk_case walk_cases[] = {
    {"pre_order_stored_order",
     [] {
       return vt::trie_file({"ab:A", "ab:AB", "ab", "\xE8" "a:C", "!ne:", "^x:A", "b:Q"}, 2,
                            vt::layout(), plain_header(), true);
     }},
    {"next_node_arcs_width_1",
     [] { return vt::trie_file({"ab:A", "ab:AB", "b:Q", "abc:D"}, 2, vt::layout{1, true, true}); }},
    {"next_node_arcs_width_8",
     [] { return vt::trie_file({"ab:A", "ab:AB", "b:Q"}, 2, vt::layout{8, true, false}); }},
    {"longer_than_100_letters",
     [] {
       const bytes x100 = "x" + bytes(99, 'a');
       return vt::trie_file({x100, x100 + "a", x100 + "bcd", "y"}, 2);
     }},
    {"empty_automaton", [] { return image_file([](vt::image_writer& w) { w.arc('*', vt::last_arc, 0); }); }},
    {"self_cycle",
     [] {
       return image_file([](vt::image_writer& w) {
         w.arc('*', vt::last_arc, 8);
         w.arc('a', vt::last_arc | vt::final_arc, 8);
       });
     }},
    {"binary_cycle",
     [] {
       return image_file([](vt::image_writer& w) {
         w.arc('*', vt::last_arc, 8);
         w.arc('a', vt::final_arc, 8);
         w.arc('b', vt::last_arc | vt::final_arc, 8);
       });
     }},
    {"targets_outside_and_truncated",
     [] {
       return image_file([](vt::image_writer& w) {
         w.arc('*', vt::last_arc, 8);
         w.arc('a', vt::final_arc, 1u << 20);  // far outside: an empty node
         w.arc('b', vt::final_arc, 16);         // the next arc as a node
         w.arc('c', vt::final_arc, 8);
         w.raw() += "d";                        // a last arc cut off by the end
       });
     }},
    {"shared_node_and_deeper_cycle",
     [] {
       vt::graph gr;
       int root = gr.add_node(), n = gr.add_node(), p = gr.add_node(), e = gr.add_node();
       gr.add_arc(root, 'a', false, n);
       gr.add_arc(root, 'b', false, p);
       gr.add_arc(p, 'c', true, n);
       gr.add_arc(n, ':', false, e);
       gr.add_arc(e, 'X', true, -1);
       gr.add_arc(e, 'Y', true, p);  // back into p: a cycle on the path "bc:Y"
       return vt::dictionary(plain_header(), vt::lay_out(gr, vt::layout()));
     }},
};

class Walk : public testing::TestWithParam<walk_case> {};

TEST_P(Walk, SameEntriesAsTheListingAlsoPausing) {
  vt::loaded d(GetParam().file());
  ASSERT_EQ(d->state, 0);
  const std::string expected = print_all_output(*d);
  EXPECT_EQ(vt::show(cursor_output(d.d.get())), vt::show(expected));
  EXPECT_EQ(vt::show(cursor_output(d.d.get(), 1)), vt::show(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, Walk, testing::ValuesIn(walk_cases),
                         [](const testing::TestParamInfo<walk_case>& i) { return std::string(i.param.name); });

// A chain of 61 nodes of two arcs each ('a' and 'b' to the next node), then
// ":Ax": 2^61 entries in 400 bytes. The cursor hands out the first ones at
// once and stops when its caller does.
bytes two_arc_chain(int nodes) {
  vt::graph gr;
  std::vector<int> n;
  for (int i = 0; i <= nodes + 2; ++i) n.push_back(gr.add_node());
  for (int i = 0; i < nodes; ++i) {
    gr.add_arc(n[i], 'a', false, n[i + 1]);
    gr.add_arc(n[i], 'b', false, n[i + 1]);
  }
  gr.add_arc(n[nodes], ':', false, n[nodes + 1]);
  gr.add_arc(n[nodes + 1], 'A', false, n[nodes + 2]);
  gr.add_arc(n[nodes + 2], 'x', true, -1);
  vt::header h = plain_header();
  h.goto_byte = 2;
  return vt::dictionary(h, vt::lay_out(gr, vt::layout{2, true, false}));
}

TEST(Stop, TheFirstEntriesOfAHugeFileAndCloseMidWay) {
  vt::loaded d(two_arc_chain(61));
  ASSERT_EQ(d->state, 0);
  fsa_figures f;
  ASSERT_EQ(fsa_inspect(d.d.get(), &f), fsa_sound);
  EXPECT_EQ(f.entries, 1ULL << 61);
  fsa_entries* it = fsa_entries_open(d.d.get(), 0);
  const char* entry;
  size_t length;
  const fsa_record* r;
  std::vector<std::string> got;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(fsa_entries_next(it, &entry, &length, &r), fsa_entries_entry);
    got.emplace_back(entry, length);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->form), got.back().substr(0, 61));
  }
  const std::string a60(60, 'a');
  EXPECT_EQ(got, (std::vector<std::string>{a60 + "a:Ax", a60 + "b:Ax", bytes(59, 'a') + "ba:Ax"}));
  fsa_entries_close(it);  // mid-way: frees everything

  // Within an allowance of 10 arcs a call, the first entry (64 arcs) comes
  // after 6 pauses that keep the place.
  it = fsa_entries_open(d.d.get(), 10);
  int pauses = 0, status;
  while ((status = fsa_entries_next(it, &entry, &length, nullptr)) == fsa_entries_more) ++pauses;
  EXPECT_EQ(status, fsa_entries_entry);
  EXPECT_EQ(pauses, 6);
  EXPECT_EQ(std::string(entry, length), a60 + "a:Ax");
  fsa_entries_close(it);
}

TEST(Stop, NullAndFailedObjects) {
  EXPECT_EQ(fsa_entries_open(nullptr, 0), nullptr);
  vt::header h;
  h.ver = 4;
  vt::loaded bad(vt::dictionary(h, ""));
  ASSERT_NE(bad->state, 0);
  EXPECT_EQ(fsa_entries_open(bad.d.get(), 0), nullptr);
  const char* entry = "x";
  size_t length = 9;
  EXPECT_EQ(fsa_entries_next(nullptr, &entry, &length, nullptr), fsa_entries_end);
  EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(length, 0u);
  fsa_entries_close(nullptr);
}

// ------------------------------------------------------------------ records
struct decoded {
  std::string entry, form, lemma, tags, label, prefix, stem;
  int how;
  bool null;
};

std::vector<decoded> records_of(const fsa* d) {
  std::vector<decoded> out;
  fsa_entries* it = fsa_entries_open(d, 0);
  const char* entry;
  size_t length;
  const fsa_record* r;
  auto s = [](const char* p) { return p ? std::string(p) : std::string("(null)"); };
  while (fsa_entries_next(it, &entry, &length, &r) == fsa_entries_entry) {
    if (!r)
      out.push_back({entry, "", "", "", "", "", "", -1, true});
    else
      out.push_back({entry, r->form, r->lemma, r->tags, s(r->label), s(r->prefix), s(r->stem), r->how, false});
  }
  fsa_entries_close(it);
  return out;
}

std::string show(const std::vector<decoded>& v) {
  std::string out;
  for (const decoded& x : v) {
    out += x.entry + " -> ";
    if (x.null) {
      out += "(no record)\n";
      continue;
    }
    out += x.form + " | " + x.lemma + " | " + x.tags + " | " + x.label +
           " | " + x.prefix + " | " + x.stem + " | how " + std::to_string(x.how) + "\n";
  }
  return out;
}

struct record_case {
  const char* name;
  unsigned type;
  std::vector<bytes> entries;
  const char* expected;
};

const record_case record_cases[] = {
    {"type2_prefix_stem_undecodable", 2,
     {"walks:Bed:verb:past", "\xE8" "a:A\xE8:x", "pes", "pes:", "pes:Z", "!un:", "^do:Aing"},
     "walks:Bed:verb:past -> walks | walked | verb:past | (null) | (null) | (null) | how 0\n"
     "\xE8" "a:A\xE8:x -> \xC4\x8D" "a | \xC4\x8D" "a\xC4\x8D | x | (null) | (null) | (null) | how 0\n"
     "pes -> (no record)\n"
     "pes: -> (no record)\n"
     "pes:Z -> (no record)\n"
     "!un: -> (no record)\n"
     "^do:Aing -> do | doing |  | (null) |  | do | how 3\n"},
    {"type3_label", 3,
     {"walks:verb:Bed", "walks:noun:A"},
     "walks:verb:Bed -> walks | walked |  | verb | (null) | (null) | how 0\n"
     "walks:noun:A -> walks | walks |  | noun | (null) | (null) | how 0\n"},
    {"type1_raw_tags", 1, {"a:A:\xE8"}, "a:A:\xE8 -> a | a | \xE8 | (null) | (null) | (null) | how 0\n"},
};

class Records : public testing::TestWithParam<record_case> {};

TEST_P(Records, DecodedAsTheLookupsDo) {
  const record_case& c = GetParam();
  vt::loaded d(vt::trie_file(c.entries, c.type));
  ASSERT_EQ(d->state, 0);
  EXPECT_EQ(vt::show(show(records_of(d.d.get()))), vt::show(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, Records, testing::ValuesIn(record_cases),
                         [](const testing::TestParamInfo<record_case>& i) { return std::string(i.param.name); });

// The record of an entry matches what a lookup of its form gives.
TEST(Records, SameAsFindRecords) {
  vt::loaded d(vt::trie_file({"kocka:A:N1", "kocky:Ba:N2", "pes:A:subst:sg"}, 2));
  for (const decoded& x : records_of(d.d.get())) {
    ASSERT_FALSE(x.null) << x.entry;
    std::vector<char> buffer(fsa_records_buffer_size(d.d.get()));
    const fsa_record* r;
    ASSERT_EQ(fsa_find_records(d.d.get(), x.form.c_str(), 4, buffer.data(), buffer.size(), &r, nullptr), 1);
    EXPECT_EQ(x.lemma, r->lemma);
    EXPECT_EQ(x.tags, r->tags);
  }
}

}  // namespace
