// The C entry points, the result iteration and the dictionary listing.
#include <algorithm>
#include <cstdint>
#include <iostream>

#include "entries.h"
#include "tag_pattern.h"
#include "vorla.h"

extern "C" {

fsa* fsa_new(const char* dict_name) { return new fsa(dict_name); }

fsa* fsa_new_quiet(const char* dict_name, char* message, size_t message_size) {
  return new fsa(dict_name, message, message_size);
}

int fsa_state(const fsa* aut) { return aut ? aut->state : -1; }

int fsa_dictionary_type(const fsa* aut) { return aut && aut->state == 0 ? aut->type : -1; }

int fsa_encoding(const fsa* aut) {
  if (!aut || aut->state != 0) return -1;
  return aut->letters_utf8() ? fsa_encoding_utf8 : fsa_encoding_latin2;
}

void fsa_delete(fsa* aut) { delete aut; }

unsigned fsa_buffer_size(const fsa* aut) {
  return aut && aut->state == 0 ? aut->max_results_size : 0;
}

int fsa_find(fsa* aut, const char* word, char* buffer, char flags) {
  // Decision: an object whose load failed answers nothing and touches
  // nothing, since its buffer size is unknown.
  if (!aut || aut->state != 0) return 0;
  return aut->find(word, buffer, flags);
}

int fsa_find_flagged(const fsa* aut, const char* word, char* buffer, char flags, int* stopped) {
  *stopped = 0;
  if (!aut || aut->state != 0) return 0;
  return aut->find_flagged(word, buffer, flags, *stopped);
}

size_t fsa_find_many(const fsa* aut, const char* words, size_t word_count, char flags,
                     char separator, char* buffer, size_t buffer_size, int* counts,
                     size_t* written) {
  size_t used = 0;
  size_t answered = 0;
  if (aut && aut->state == 0) {
    // One lookup writes at most max_results_size bytes (its result area and
    // its working space behind it), so with that much free it runs exactly
    // as fsa_find does.
    const size_t need = aut->max_results_size;
    for (const char* word = words; answered < word_count && buffer_size - used >= need;
         word += std::strlen(word) + 1) {
      char* end = buffer + used;
      const int count = aut->find(word, end, flags);
      // The list's closing NUL, inside the lookup's area, becomes the
      // separator.
      for (int i = 0; i < count; ++i) end += std::strlen(end) + 1;
      *end++ = separator;
      used = size_t(end - buffer);
      counts[answered++] = count;
    }
  }
  if (written) *written = used;
  return answered;
}

char* fsa_find_first(fsa* aut, const char* sought, const char flags) {
  return fsa_find_first_buf(aut, sought, aut->results_buf, flags);
}

char* fsa_find_first_buf(fsa* aut, const char* sought, char* buffer, const char flags) {
  // A failed object's cursor never leaves the object's own empty string.
  if (aut->state != 0) return aut->iter;
  aut->find(sought, buffer, flags);
  aut->iter = buffer;
  return buffer;
}

char* fsa_find_next(fsa* aut) {
  if (*aut->iter != 0) aut->iter += std::strlen(aut->iter) + 1;
  return aut->iter;
}

size_t fsa_records_buffer_size(const fsa* aut) {
  if (!aut || aut->state != 0) return 0;
  // Each result string takes at least its NUL in the result area, so an
  // answer that fits it has at most that many records; each adds its record,
  // a form and a prefix and stem of at most 100 letters (two bytes each) and
  // their NULs to the bytes of its string.
  const size_t area = aut->max_results_size - 2 * (max_word_length + 2);
  const size_t per_record = sizeof(fsa_record) + 2 * (2 * max_word_length + 1) + 8;
  const size_t whole = area * (1 + per_record) + alignof(fsa_record);
  return whole < vorla_max_records_buffer_size ? whole : vorla_max_records_buffer_size;
}

namespace {

// The free space of a records call: strings from the bottom up, records
// from the (aligned) top down; they meet when it is full.
void set_space(thread_specific& res, void* buffer, size_t size) {
  unsigned char* bottom = static_cast<unsigned char*>(buffer);
  uintptr_t top = reinterpret_cast<uintptr_t>(bottom + size);
  top -= top % alignof(fsa_record);
  res.result = bottom;
  res.records = reinterpret_cast<fsa_record*>(top);
  if (reinterpret_cast<unsigned char*>(res.records) < bottom) res.records = reinterpret_cast<fsa_record*>(bottom);
}

// The records came out top down: turn them into reading order.
void reverse_records(fsa_record* first, fsa_record* last) {
  while (first < last) {
    --last;
    fsa_record swap = *first;
    *first++ = *last;
    *last = swap;
  }
}

}  // namespace

int fsa_find_records(const fsa* aut, const char* word, char flags, void* buffer,
                     size_t buffer_size, const fsa_record** records, int* stopped) {
  *records = nullptr;
  if (stopped) *stopped = 0;
  if (!aut || aut->state != 0) return 0;
  thread_specific res;
  set_space(res, buffer, buffer_size);
  fsa_record* top = res.records;
  int count = aut->find_records(word, flags, res);
  reverse_records(res.records, top);
  *records = res.records;
  if (stopped) *stopped = res.stopped;
  return count;
}

}  // extern "C"

namespace {

// The loop of the batch records calls: each query in turn through
// look_up(query, res), which returns its count; the records of all of them
// in one array.
template <typename LookUp>
size_t records_many(const fsa* aut, const char* queries, size_t query_count, void* buffer,
                    size_t buffer_size, const fsa_record** records, fsa_word_answer* answers,
                    LookUp look_up) {
  *records = nullptr;
  if (!aut || aut->state != 0) return 0;
  thread_specific res;
  set_space(res, buffer, buffer_size);
  fsa_record* top = res.records;
  size_t answered = 0;
  int total = 0;
  for (const char* query = queries; answered < query_count; query += std::strlen(query) + 1) {
    unsigned char* strings_before = res.result;
    fsa_record* records_before = res.records;
    int count = look_up(query, res);
    // Decision: a later query that does not fit whole is left for the next
    // call, so every query but a lone first one is answered completely.
    if ((res.stopped & fsa_stopped_full) && answered > 0) {
      res.result = strings_before;
      res.records = records_before;
      break;
    }
    answers[answered].first = total;
    answers[answered].count = count;
    answers[answered].stopped = res.stopped;
    total += count;
    ++answered;
  }
  reverse_records(res.records, top);
  *records = res.records;
  return answered;
}

}  // namespace

extern "C" {

size_t fsa_find_records_many(const fsa* aut, const char* words, size_t word_count, char flags,
                             void* buffer, size_t buffer_size, const fsa_record** records,
                             fsa_word_answer* answers) {
  return records_many(aut, words, word_count, buffer, buffer_size, records, answers,
                      [&](const char* word, thread_specific& res) {
                        return aut->find_records(word, flags, res);
                      });
}

size_t fsa_generate_many(const fsa* gen, const char* queries, size_t query_count, char flags,
                         int tags_rule, void* buffer, size_t buffer_size,
                         const fsa_record** records, fsa_word_answer* answers) {
  // Decision: a rule this library does not know answers nothing, as an
  // unknown flag value does.
  if (tags_rule != fsa_tags_equal && tags_rule != fsa_tags_prefix && tags_rule != fsa_tags_glob) {
    *records = nullptr;
    return 0;
  }
  return records_many(gen, queries, query_count, buffer, buffer_size, records, answers,
                      [&](const char* query, thread_specific& res) {
    const char* tab = std::strchr(query, '\t');
    if (!tab) {
      res.tags_wanted = nullptr;
      return gen->find_records(query, flags, res);
    }
    // The lemma alone, NUL-terminated: a lookup reads no byte of a query
    // past its 101st, so a copy of that many is the same query.
    char lemma[max_word_length + 2];
    const size_t length = std::min(size_t(tab - query), size_t(max_word_length) + 1);
    std::memcpy(lemma, query, length);
    lemma[length] = 0;
    const char* tags = tab + 1;
    res.tags_wanted = reinterpret_cast<const unsigned char*>(tags);
    res.tags_wanted_length = std::strlen(tags);
    res.tags_prefix = tags_rule == fsa_tags_prefix;
    res.tags_pattern = nullptr;
    if (tags_rule == fsa_tags_glob) {
      if (!tag_pattern_valid(tags)) {
        res.stopped = 0;
        return 0;
      }
      // The walk keeps the tags that start with the literal start; the
      // decoder tests the rest of the pattern on each record.
      res.tags_wanted_length = tag_pattern_literal_length(tags);
      res.tags_prefix = tags[res.tags_wanted_length] != 0;
      if (res.tags_prefix) res.tags_pattern = tags;
    }
    const int count = gen->find_records(lemma, flags, res);
    res.tags_wanted = nullptr;
    res.tags_pattern = nullptr;
    return count;
  });
}

int fsa_verify(const fsa* aut) { return aut ? aut->inspect(nullptr) : fsa_fault_not_loaded; }

int fsa_for_each_entry(const fsa* aut, fsa_entry_fn fn, void* context) {
  return aut ? aut->for_each_entry(fn, context) : 0;
}

int fsa_inspect(const fsa* aut, fsa_figures* figures) {
  if (!aut) {
    *figures = fsa_figures();
    return fsa_fault_not_loaded;
  }
  return aut->inspect(figures);
}

}  // extern "C"

void fsa::print_all() {
  // Decision: an object whose load failed has no image; list nothing.
  if (state != 0) return;
  std::cerr << "first line:" << std::endl;
  std::cerr << version_minor << ' ' << max_result << ' ' << max_results_count << ' '
            << _max_results_size << std::endl;
  candidate = new unsigned char[max_word_length + 1];
  listing_path = new arc_pointer[max_word_length + 1];
  print_all_compl_rest(0, start);
  delete[] listing_path;
  delete[] candidate;
  listing_path = nullptr;
  candidate = nullptr;
}

// The callback walk is the entry cursor's walk (src/entries.cpp), with the
// cursor on the stack: nothing allocated, and one walk to keep right.
int fsa::for_each_entry(fsa_entry_fn fn, void* context) const {
  if (state != 0 || !fn) return 0;
  fsa_entries walk(this, 0);
  while (next_entry(walk, false) == fsa_entries_entry) {
    const int stop = fn(context, reinterpret_cast<const char*>(walk.candidate), size_t(walk.top));
    if (stop) return stop;
  }
  return 0;
}

// Pre-order: a path is written when its final arc is reached, before the
// longer paths through it; siblings in stored order.
void fsa::print_all_compl_rest(int depth, arc_pointer next_node) const {
  // Decision: the buffer holds 100 letters and a NUL; longer paths are not
  // followed.
  if (depth >= max_word_length) return;
  arc_pointer arc = set_next_node(next_node);
  if (arc == dict) return;
  // Decision: a node already on the current path (a damaged file's cycle) is
  // not entered again, so the walk's cost stays that of its output.
  for (int i = 0; i < depth; ++i)
    if (listing_path[i] == arc) return;
  listing_path[depth] = arc;
  for (;; arc += goto_length + 1) {
    candidate[depth] = get_letter(arc);
    if (is_final(arc)) {
      candidate[depth + 1] = 0;
      std::cout << reinterpret_cast<const char*>(candidate) << '\n';
    }
    print_all_compl_rest(depth + 1, arc);
    if (is_last(arc)) return;
  }
}
