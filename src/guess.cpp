// Guessing: lemma and tags for a word from its ending, read from a guesser
// dictionary (built by `vorla build --guesser`; its entries are described in
// docs/guessing.md and compiler/guesser.cpp).
//
// A guesser's entry is CLASS, the reversed ending, ':', then
//     CUT ADD ':' TAGS ':' COUNT CASE FRONT
// so one walk from the root, first the case class, then the word's letters
// from its last one, passes every stored ending of the word; the ':' arc at
// depth 1 + k leads to the candidates of the ending of k letters.
//
// The guess, step by step:
//  1. Convert the word to Latin-2 and take its case class.
//  2. Walk the class arc and then the word's letters backwards (lower-cased),
//     noting the ':' arc of every stored ending length on the way.
//  3. From the longest stored ending down, enumerate its candidates, keep
//     those whose rule fits the word (it cuts no more letters than the word
//     has, and the word starts with its FRONT letters), and rank them by
//     count. The longest ending with one fitting candidate gives the first
//     guesses; shorter endings fill the list up to max_guesses with what is
//     not yet in it (measured: fills the tags of ambiguous endings that the
//     longest ending has not seen, without changing the first guess).
//  4. When the class of a capitalised word yields nothing, the word is
//     guessed again lower-cased in the lower-case class.
//  5. Write the records: lemma = the kept letters (first one lower-cased for
//     CASE 'L') followed by ADD, the tags, the word as the form.
//
// No allocation: the candidates and the ranking live in the caller's buffer
// (the front part, sized by max_guesses), the strings behind them; work is
// bounded by guess_arc_budget arcs.
#include <cmath>

#include "vorla.h"

namespace {

// Arcs one guess may examine. A guess on a real guesser examines a few
// hundred to a few thousand; this bounds a crafted or huge file.
const size_t guess_arc_budget = 200000;

// Deepest key: class letter, up to 100 ending letters, ':' and annotation.
const int max_path = max_word_length + 1;

// The strings of one guess at most: the form and the kept letters of up to
// 100 letters, ADD and the tags within one path, two UTF-8 bytes a letter.
const size_t strings_per_guess = 2 * (2 * size_t(max_word_length) + max_path) + 3;

// One ranked candidate: the annotation's bytes (NUL-terminated) and weight.
struct slot {
  double weight;  // at the ending that proposes it
  double second;  // at the next shorter stored ending: breaks ties
  unsigned char annotation[max_path + 1];
};

struct annotation_parts {
  int cut;
  const unsigned char* add;
  size_t add_len;
  const unsigned char* tags;
  size_t tags_len;
  int count;
  unsigned char case_op;
  const unsigned char* front;
  size_t front_len;
};

// Splits CUT ADD ':' TAGS ':' COUNT CASE FRONT; false when it does not fit.
bool split_annotation(const unsigned char* a, annotation_parts& p) {
  size_t n = std::strlen(reinterpret_cast<const char*>(a));
  if (n < 5 || a[0] < 'A') return false;
  p.cut = a[0] - 'A';
  const unsigned char* first = static_cast<const unsigned char*>(std::memchr(a + 1, ':', n - 1));
  const unsigned char* last = nullptr;
  for (const unsigned char* c = a + n; c-- > a + 1;)
    if (*c == ':') {
      last = c;
      break;
    }
  if (!first || last == first || a + n - last < 3) return false;
  if (last[1] < 'A' || (last[2] != '=' && last[2] != 'L')) return false;
  p.add = a + 1;
  p.add_len = size_t(first - (a + 1));
  p.tags = first + 1;
  p.tags_len = size_t(last - first - 1);
  p.count = last[1] - 'A';
  p.case_op = last[2];
  p.front = last + 3;
  p.front_len = size_t(a + n - p.front);
  return true;
}

// Two annotations name the same guess when they differ at most in COUNT.
bool same_rule(const unsigned char* x, const unsigned char* y) {
  annotation_parts px, py;
  if (!split_annotation(x, px) || !split_annotation(y, py)) return false;
  return px.cut == py.cut && px.case_op == py.case_op && px.add_len == py.add_len &&
         px.tags_len == py.tags_len && px.front_len == py.front_len &&
         std::memcmp(px.add, py.add, px.add_len) == 0 &&
         std::memcmp(px.tags, py.tags, px.tags_len) == 0 &&
         std::memcmp(px.front, py.front, px.front_len) == 0;
}

}  // namespace

// Every annotation below one ':' arc, depth first in stored order, handed to
// visit. False when the arc budget ran out.
bool fsa::walk_level(arc_pointer colon, void (*visit)(const unsigned char*, void*),
                     void* context, size_t* arcs_left) const {
  const size_t arc_size = size_t(goto_length) + 1;
  unsigned char path[max_path + 1];
  arc_pointer stack[max_path + 1];
  int depth = 0;
  stack[0] = set_next_node(colon);
  if (stack[0] == dict) return true;
  for (;;) {
    arc_pointer arc = stack[depth];
    if (*arcs_left == 0) return false;
    --*arcs_left;
    path[depth] = get_letter(arc);
    if (is_final(arc) && path[depth] != 0) {
      path[depth + 1] = 0;
      visit(path, context);
    }
    arc_pointer below = set_next_node(arc);
    if (below != dict && path[depth] != 0 && depth < max_path - 1) {
      stack[++depth] = below;
      continue;
    }
    // Next sibling, climbing while the arc was the last of its node.
    while (is_last(stack[depth])) {
      if (depth == 0) return true;
      --depth;
    }
    stack[depth] += arc_size;
  }
}

namespace {

// What ranking one ending's candidates needs: the word, the guesses taken
// from longer endings (not proposed again), and the ranked list being built.
struct ranking {
  const unsigned char* word;
  size_t letters;
  const slot* taken;
  int taken_count;
  slot* ranked;
  int capacity;
  int count;
  double total;
};

bool fits(const annotation_parts& p, const unsigned char* word, size_t letters) {
  return size_t(p.cut) + p.front_len <= letters && std::memcmp(word, p.front, p.front_len) == 0;
}

// Keeps the best candidates that fit the word, by weight, ties in stored
// order; sums the weights of all that fit.
void rank_candidate(const unsigned char* annotation, void* context) {
  ranking& r = *static_cast<ranking*>(context);
  annotation_parts p;
  if (!split_annotation(annotation, p) || !fits(p, r.word, r.letters)) return;
  const double weight = std::exp2(p.count / 4.0);
  r.total += weight;
  for (int i = 0; i < r.taken_count; ++i)
    if (same_rule(r.taken[i].annotation, annotation)) return;
  int at = r.count;
  while (at > 0 && r.ranked[at - 1].weight < weight) --at;
  if (at >= r.capacity) return;
  const int last = r.count < r.capacity ? r.count : r.capacity - 1;
  for (int i = last; i > at; --i) r.ranked[i] = r.ranked[i - 1];
  r.ranked[at].weight = weight;
  r.ranked[at].second = 0;
  std::strcpy(reinterpret_cast<char*>(r.ranked[at].annotation),
              reinterpret_cast<const char*>(annotation));
  if (r.count < r.capacity) ++r.count;
}

// The weight each ranked candidate has at a shorter ending.
void second_weight(const unsigned char* annotation, void* context) {
  ranking& r = *static_cast<ranking*>(context);
  annotation_parts p;
  if (!split_annotation(annotation, p)) return;
  for (int i = 0; i < r.count; ++i)
    if (same_rule(r.ranked[i].annotation, annotation)) r.ranked[i].second = std::exp2(p.count / 4.0);
}

}  // namespace

int fsa::guess(const char* word, int max_guesses, void* buffer, size_t buffer_size,
               const fsa_record** records, int* stopped) const {
  if (stopped) *stopped = 0;
  *records = nullptr;
  if (max_guesses <= 0 || !buffer) return 0;

  // 1. UTF-8 to Latin-2, as a lookup converts its query.
  const unsigned char* in = reinterpret_cast<const unsigned char*>(word);
  unsigned char letters[max_word_length + 1];
  size_t length = 0, pos = 0;
  while (pos < size_t(max_word_length) && in[pos] != 0) {
    const unsigned char byte = in[pos];
    if (byte < 0x80) {
      letters[length++] = byte;
      pos += 1;
    } else if (byte >= 0xC3 && byte <= 0xC5 && in[pos + 1] != 0) {
      letters[length++] = table3[byte - 0xC3][in[pos + 1]];
      pos += 2;
    } else {
      return 0;
    }
  }
  if (length == 0) return 0;
  for (size_t i = 0; i < length; ++i)
    if (letters[i] == ':') return 0;  // a key never holds one
  letters[length] = 0;
  auto upper = [this](unsigned char b) { return tablelc[b] != b; };
  unsigned char word_class = '0';
  if (upper(letters[0])) word_class = length >= 2 && upper(letters[1]) ? '2' : '1';

  // The buffer: records first, then 2 slots a guess, then the strings; as
  // many guesses as the buffer holds whole.
  uintptr_t base = reinterpret_cast<uintptr_t>(buffer);
  uintptr_t aligned = (base + alignof(double) - 1) & ~uintptr_t(alignof(double) - 1);
  size_t front = aligned - base;
  const size_t per_guess = sizeof(fsa_record) + 2 * sizeof(slot) + strings_per_guess;
  if (buffer_size <= front) {
    if (stopped) *stopped = fsa_stopped_full;
    return 0;
  }
  int capacity = max_guesses;
  if ((buffer_size - front) / per_guess < size_t(capacity))
    capacity = int((buffer_size - front) / per_guess);
  if (capacity == 0) {
    if (stopped) *stopped = fsa_stopped_full;
    return 0;
  }
  fsa_record* out = reinterpret_cast<fsa_record*>(aligned);
  slot* taken = reinterpret_cast<slot*>(out + capacity);
  slot* ranked = taken + capacity;
  unsigned char* text = reinterpret_cast<unsigned char*>(ranked + capacity);
  unsigned char* text_end = static_cast<unsigned char*>(buffer) + buffer_size;

  size_t arcs_left = guess_arc_budget;
  int count = 0;
  double scores[max_word_length + 1];
  const size_t arc_size = size_t(goto_length) + 1;
  for (int attempt = 0; attempt < 2 && count == 0; ++attempt) {
    if (attempt == 1) {
      // 4. A capitalised word its own class cannot guess (or a guesser
      //    built without case classes): the lower-case class's rules, the
      //    word's letters kept as they are.
      if (word_class == '0') break;
      word_class = '0';
    }
    // 2. The walk: colons[k] is the ':' arc of the stored ending of k letters.
    arc_pointer colons[max_word_length + 1];
    int deepest = -1;
    arc_pointer arc = root_arc[word_class];
    arc_pointer node = arc ? set_next_node(arc) : dict;
    for (size_t k = 0; node != dict; ++k) {
      colons[k] = nullptr;
      const unsigned char want = k < length ? tablelc[letters[length - 1 - k]] : 0;
      arc_pointer next = nullptr;
      for (arc_pointer a = node;; a += arc_size) {
        if (arcs_left == 0) break;
        --arcs_left;
        if (get_letter(a) == ':') colons[k] = a;
        if (want != 0 && get_letter(a) == want) next = a;
        if (is_last(a)) break;
      }
      if (colons[k]) deepest = int(k);
      if (!next || k + 1 > length || k + 1 >= size_t(max_word_length)) break;
      node = set_next_node(next);
    }
    // 3. From the longest ending down, until the list is full.
    double floor = 1;
    for (int k = deepest; k >= 0 && count < capacity; --k) {
      if (!colons[k]) continue;
      ranking r{letters, length, taken, count, ranked, capacity - count, 0, 0};
      if (!walk_level(colons[k], rank_candidate, &r, &arcs_left) && stopped)
        *stopped |= fsa_stopped_arcs;
      if (r.count == 0) continue;
      // Decision: equal counts at the longest ending (often 1 against 1) are
      // ordered by the counts at the next shorter stored ending, which has
      // seen more words (measured: +0.3 points of top-1 lemma on Polish).
      if (count == 0 && r.count > 1) {
        int j = k - 1;
        while (j >= 0 && !colons[j]) --j;
        if (j >= 0) {
          walk_level(colons[j], second_weight, &r, &arcs_left);
          for (int i = 1; i < r.count; ++i)
            for (int m = i; m > 0 && ranked[m - 1].weight == ranked[m].weight &&
                            ranked[m - 1].second < ranked[m].second;
                 --m) {
              slot t = ranked[m];
              ranked[m] = ranked[m - 1];
              ranked[m - 1] = t;
            }
        }
      }
      // Decision: scores are shares of the count at the ending that gave the
      // guess; a guess from a shorter ending is scaled by the score of the
      // last guess before it, so scores never rise down the list.
      const double scale = count == 0 ? 1 : floor;
      for (int i = 0; i < r.count; ++i) {
        taken[count] = ranked[i];
        scores[count] = scale * ranked[i].weight / r.total;
        ++count;
      }
      floor = scores[count - 1];
      if (arcs_left == 0) break;
    }
  }
  if (count == capacity && capacity < max_guesses && stopped) *stopped |= fsa_stopped_full;

  // 5. The records and their strings.
  int written = 0;
  for (int i = 0; i < count; ++i) {
    annotation_parts p;
    split_annotation(taken[i].annotation, p);
    // Room for the form, the lemma and the tags, converted, with NULs.
    const size_t need = 2 * (length + length + p.add_len + p.tags_len) + 3;
    if (size_t(text_end - text) < need) {
      if (stopped) *stopped |= fsa_stopped_full;
      break;
    }
    fsa_record& r = out[written++];
    r.form = reinterpret_cast<const char*>(text);
    my_strncpy(text, letters, length);
    *text++ = 0;
    r.lemma = reinterpret_cast<const char*>(text);
    const size_t kept_begin = p.front_len, kept_end = length - size_t(p.cut);
    for (size_t j = kept_begin; j < kept_end; ++j) {
      unsigned char b = letters[j];
      if (j == kept_begin && p.case_op == 'L') b = tablelc[b];
      put_converted(text, b);
    }
    my_strncpy(text, p.add, p.add_len);
    *text++ = 0;
    r.tags = reinterpret_cast<const char*>(text);
    my_strncpy(text, p.tags, p.tags_len);
    *text++ = 0;
    r.label = nullptr;
    r.prefix = nullptr;
    r.stem = nullptr;
    r.how = fsa_how_guess;
    r.score = scores[i] > 1 ? 1 : scores[i];
  }
  *records = written ? out : nullptr;
  return written;
}

extern "C" int fsa_guess(const fsa* guesser, const char* word, int max_guesses, void* buffer,
                         size_t buffer_size, const fsa_record** records, int* stopped) {
  if (!guesser || guesser->state != 0 || !word) {
    if (stopped) *stopped = 0;
    *records = nullptr;
    return 0;
  }
  return guesser->guess(word, max_guesses, buffer, buffer_size, records, stopped);
}

extern "C" size_t fsa_guess_buffer_size(int max_guesses) {
  if (max_guesses <= 0) return 0;
  return alignof(double) + size_t(max_guesses) * (sizeof(fsa_record) + 2 * sizeof(slot) + strings_per_guess);
}
