// Guessing on hand-made guesser files: a crafted file whose candidates never
// fit spends the guess's allowance of arcs and says so.
#include <string>
#include <vector>

#include "dict_bytes.h"
#include "vorla_testing.h"

namespace {

// Class '0', the ending of no letters (':'), and below it 40 nodes of two
// arcs to the next: 2^40 candidate paths in a few hundred bytes, none of
// them an annotation a word fits.
vt::bytes endless_guesser() {
  vt::graph g;
  const int root = g.add_node();
  const int cls = g.add_node();
  g.add_arc(root, '0', false, cls);
  int node = g.add_node();
  g.add_arc(cls, ':', false, node);
  for (int level = 0; level < 40; ++level) {
    const int next = g.add_node();
    g.add_arc(node, 'a', level == 39, next);
    g.add_arc(node, 'b', level == 39, next);
    node = next;
  }
  g.add_arc(node, 'z', true, -1);
  vt::header h;
  return vt::dictionary(h, vt::lay_out(g, vt::layout()));
}

TEST(Guess, EndlessCandidatesSpendTheAllowanceAndSaySo) {
  vt::loaded d(endless_guesser());
  ASSERT_EQ(d->state, 0) << d.load_err;
  for (int asked : {1, 10, 1000}) {
    SCOPED_TRACE(asked);
    std::vector<char> buffer(fsa_guess_buffer_size(asked));
    const fsa_record* r = nullptr;
    int stopped = 0;
    EXPECT_EQ(fsa_guess(d.get(), "lasu", asked, buffer.data(), buffer.size(), &r, &stopped), 0);
    EXPECT_EQ(stopped, fsa_stopped_arcs);
  }
}

}  // namespace
