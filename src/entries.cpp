// The entry cursor: the walk of the dictionary listing, turned inside out so
// that it stops after each entry and goes on when asked. An explicit stack of
// one arc per letter replaces the listing's recursion.
#include <cstdint>
#include <cstring>
#include <new>

#include "entries.h"

int fsa::next_entry(fsa_entries& walk, bool decode) const {
  walk.record = nullptr;
  const size_t arc_size = size_t(goto_length) + 1;
  // Enters the node the arc leads to at the given level, as the listing
  // does: not beyond 100 letters, not into an empty node, not into a node on
  // the current path (a damaged file's cycle).
  auto enter = [&](int level, arc_pointer via) {
    if (level >= max_word_length) return false;
    arc_pointer node = set_next_node(via);
    if (node == dict) return false;
    for (int i = 0; i < level; ++i)
      if (walk.nodes[i] == node) return false;
    walk.nodes[level] = node;
    walk.arcs[level] = node;
    return true;
  };
  if (!walk.started) {
    walk.started = true;
    if (enter(0, start)) {
      walk.top = 1;
      walk.fresh = true;
    }
  }
  unsigned long long budget = walk.arcs_per_call;
  for (;;) {
    if (walk.top == 0) return fsa_entries_end;
    arc_pointer arc = walk.arcs[walk.top - 1];
    if (walk.fresh) {
      walk.fresh = false;
      if (walk.arcs_per_call != 0 && budget-- == 0) {
        walk.fresh = true;  // looked at on the next call
        return fsa_entries_more;
      }
      walk.candidate[walk.top - 1] = get_letter(arc);
      if (is_final(arc)) {
        walk.candidate[walk.top] = 0;
        if (decode) walk.record = decode_entry(walk);
        return fsa_entries_entry;
      }
    }
    // Then the entries that continue this one, then the next sibling, going
    // up past every node whose last arc is done.
    if (enter(walk.top, arc)) {
      ++walk.top;
      walk.fresh = true;
      continue;
    }
    while (walk.top > 0 && is_last(walk.arcs[walk.top - 1])) --walk.top;
    if (walk.top == 0) return fsa_entries_end;
    walk.arcs[walk.top - 1] += arc_size;
    walk.fresh = true;
  }
}

// The decoder of the lookups on the entry as a whole: the word form is
// everything before the first ':', as a lookup of that form would match it.
fsa_record* fsa::decode_entry(fsa_entries& walk) const {
  unsigned char* cand = walk.candidate;
  size_t length = size_t(walk.top);
  // Decision: a prefix entry ("!prefix:") has no annotation to decode.
  if (cand[0] == '!') return nullptr;
  const bool stem = cand[0] == '^';
  if (stem) ++cand, --length;
  const void* colon = std::memchr(cand, ':', length);
  if (!colon) return nullptr;
  thread_specific res;
  res.candidate = cand;
  res.result = walk.space.strings;
  res.results_count = 0;
  res.input_len = size_t(static_cast<const unsigned char*>(colon) - cand);
  res.result_end = walk.space.strings;  // unused: records only
  res.arcs_left = 1;
  res.stopped = 0;
  res.prefix_len = 0;
  res.query = cand;  // the form as given: how is fsa_how_as_written
  res.query_length = res.input_len;
  res.records = &walk.space.slot + 1;
  res.area_left = SIZE_MAX;  // one entry, not an answer in a result area
  if (!process_result(res, length)) return nullptr;
  fsa_record* record = res.records;
  if (stem) {
    record->prefix = record->form + std::strlen(record->form);  // ""
    record->stem = record->form;
    record->how = fsa_how_prefix;
  }
  return record;
}

extern "C" {

fsa_entries* fsa_entries_open(const fsa* aut, unsigned long long arcs_per_call) {
  if (!aut || aut->state != 0) return nullptr;
  return new (std::nothrow) fsa_entries(aut, arcs_per_call);
}

void fsa_entries_close(fsa_entries* it) { delete it; }

int fsa_entries_next(fsa_entries* it, const char** entry, size_t* length,
                     const fsa_record** record) {
  *entry = nullptr;
  *length = 0;
  if (record) *record = nullptr;
  if (!it) return fsa_entries_end;
  int got = it->aut->next_entry(*it, record != nullptr);
  if (got != fsa_entries_entry) return got;
  *entry = reinterpret_cast<const char*>(it->candidate);
  *length = size_t(it->top);
  if (record) *record = it->record;
  return got;
}

}  // extern "C"
