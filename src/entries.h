// entries.h: the state of one walk over the stored entries, shared by the
// entry cursor (entries.cpp) and the callback walk (interface.cpp).
#ifndef VORLA_SRC_ENTRIES_H
#define VORLA_SRC_ENTRIES_H

#include "vorla.h"

struct fsa_entries {
  fsa_entries(const fsa* d, unsigned long long allowance) : aut(d), arcs_per_call(allowance) {}
  const fsa* aut;
  unsigned long long arcs_per_call;  // 0: no bound
  bool started = false;
  int top = 0;         // levels on the stack; the current arc is arcs[top - 1]
  bool fresh = false;  // the top arc is reached but not yet looked at
  arc_pointer arcs[max_word_length];   // the current arc of each level
  arc_pointer nodes[max_word_length];  // the first arc of each level's node
  unsigned char candidate[max_word_length + 2];  // the path, NUL-terminated
  // One record's strings (form, lemma, tags and label of at most 101
  // letters each, two bytes a letter, and their NULs) and the record above
  // them: the decoder writes strings upwards and records downwards.
  struct {
    unsigned char strings[4 * (2 * (max_word_length + 1) + 1) + 16];
    fsa_record slot;
  } space;
  fsa_record* record = nullptr;  // the last entry's record, or null
};

#endif
