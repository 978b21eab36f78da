// fuzz_budget.h: forced into the fuzz build's copy of the library
// (-include), ahead of its own include of vorla.h, which is then a no-op.
//
// Decision: fuzzing runs the library with an arc budget of 25,000 per
// lookup instead of 4,000,000. A mutated dictionary very often holds a cycle
// or a dense DAG below a word, and a lookup then spends its whole budget:
// about a second under the sanitizers and coverage counters, which would
// slow fuzzing to a few inputs a second. The budget logic is the same for
// any value; only the number of arcs before the stop differs.
#include "vorla.h"
#undef vorla_max_arcs_per_lookup
#define vorla_max_arcs_per_lookup 25000u
