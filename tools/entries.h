// entries.h: the library's entry cursor for the subcommands that walk a
// dictionary's entries (list, verify), closed when it goes out of scope.
//
// The cursor hands over one entry (and on request its record) per step and
// pauses within an allowance of arcs: a listing whose reader has gone away,
// or a check that has reached its limit, ends there, also on a file of many
// paths and few entries.
#ifndef VORLA_TOOLS_ENTRIES_H
#define VORLA_TOOLS_ENTRIES_H

#include <new>

#include "vorla.h"

namespace vorla_cli {

// The cursor, closed when it goes out of scope.
struct entry_cursor {
  entry_cursor(fsa* d, unsigned long long arcs_per_call) : it(fsa_entries_open(d, arcs_per_call)) {
    if (!it) throw std::bad_alloc();
  }
  ~entry_cursor() { fsa_entries_close(it); }
  entry_cursor(const entry_cursor&) = delete;
  entry_cursor& operator=(const entry_cursor&) = delete;
  fsa_entries* it;
};

}  // namespace vorla_cli

#endif
