// Guessing: lemma and tags for a word from its ending, read from a guesser
// dictionary (built by `vorla build --guesser`; its entries are described in
// docs/guessing.md and compiler/guesser.cpp).
//
// A guesser's entry is CLASS, the reversed ending, ':', then one candidate
//     RANK CUT ADD ':' TAGS ':' CASE FRONT
// with RANK = 'A' + round(-8 * log2(share)), so that the candidates of an
// ending come in stored order best first. One walk from the root, the case
// class and then the word's letters from its last one, passes every stored
// ending of the word; the ':' arc at depth 1 + k leads to the ending of k
// letters.
//
// The guess, step by step:
//  1. Convert the word to Latin-2 and take its case class.
//  2. Walk the class arc and then the word's letters backwards (lower-cased),
//     noting the ':' arc of every stored ending length on the way.
//  3. From the longest stored ending down, take its candidates in stored
//     order (best first) whose rule fits the word (it cuts no more letters
//     than the word has, and the word starts with its FRONT letters), until
//     the list is full. The longest ending with one fitting candidate gives
//     the first guesses; shorter endings fill the list with what is not yet
//     in it (measured: fills the tags of ambiguous endings that the longest
//     ending has not seen, without changing the first guess), from at most
//     fill_levels letters below it.
//  4. When the class of a capitalised word yields nothing, the lower-case
//     class's rules are tried on the word as it is.
//  5. Write the records: lemma = the kept letters (first one lower-cased for
//     CASE 'L') followed by ADD, the tags, the word as the form.
//
// No allocation: the candidates live in the caller's buffer (the front part,
// sized by max_guesses), the strings behind them; work is bounded by
// guess_arc_budget arcs, and a level's walk stops once it has given what the
// list still lacks.
#include <cmath>

#include "vorla.h"

namespace {

// Arcs one guess may examine. Decision: the allowance grows with the guesses
// asked for, since a guess for more of them walks more candidates; a guess
// on a compiler-built guesser of a whole language needs a few hundred arcs,
// a few thousand for a word that fits few rules (measured figures in
// bench/FINDINGS.md), so the allowance leaves several times that and a
// crafted file's endless candidates cost a guess no more.
size_t guess_arc_budget(int max_guesses) {
  const size_t budget = 20000 + 200 * size_t(max_guesses);
  return budget < 200000 ? budget : 200000;
}

// Decision: shorter endings fill the list from at most this many letters
// below the ending that gave the first guess. Measured on Polish: 3 keeps
// every point of the unlimited fill (forms with lemma + tags in the first
// ten 0.956) at 0.7 of its cost; 1 loses 0.018, 2 loses 0.002.
const int fill_levels = 3;

// Deepest key: class letter, up to 100 ending letters, ':' and annotation.
const int max_path = max_word_length + 1;

// The strings of one guess at most: the form and the kept letters of up to
// 100 letters, ADD and the tags within one path, two UTF-8 bytes a letter.
const size_t strings_per_guess = 2 * (2 * size_t(max_word_length) + max_path) + 3;

// One ranked candidate: the annotation's bytes (NUL-terminated) and weight.
struct slot {
  double weight;
  unsigned char annotation[max_path + 1];
};

// The share a RANK stands for: 2 to the power -q / 8, as the compiler
// quantises (eight steps an octave), without a call to exp2.
double share_of(int q) {
  static const double eighth[8] = {1.0,
                                   0.917004043204671,
                                   0.840896415253715,
                                   0.771105412703970,
                                   0.707106781186548,
                                   0.648419777325505,
                                   0.594603557501361,
                                   0.545253866332629};
  return eighth[q & 7] / double(uint64_t(1) << (q >> 3));
}

struct annotation_parts {
  int rank;  // q of the share 2^(-q/8)
  int cut;
  const unsigned char* add;
  size_t add_len;
  const unsigned char* tags;
  size_t tags_len;
  unsigned char case_op;
  const unsigned char* front;
  size_t front_len;
};

// Splits RANK CUT ADD ':' TAGS ':' CASE FRONT; false when it does not fit.
bool split_annotation(const unsigned char* a, annotation_parts& p) {
  size_t n = std::strlen(reinterpret_cast<const char*>(a));
  if (n < 5 || a[0] < 'A' || a[1] < 'A') return false;
  p.rank = a[0] - 'A';
  if (p.rank > 190) return false;
  p.cut = a[1] - 'A';
  const unsigned char* first = static_cast<const unsigned char*>(std::memchr(a + 2, ':', n - 2));
  const unsigned char* last = nullptr;
  for (const unsigned char* c = a + n; c-- > a + 2;)
    if (*c == ':') {
      last = c;
      break;
    }
  if (!first || last == first || a + n - last < 2) return false;
  if (last[1] != '=' && last[1] != 'L') return false;
  p.add = a + 2;
  p.add_len = size_t(first - (a + 2));
  p.tags = first + 1;
  p.tags_len = size_t(last - first - 1);
  p.case_op = last[1];
  p.front = last + 2;
  p.front_len = size_t(a + n - p.front);
  return true;
}

// Two annotations name the same guess when they differ at most in RANK.
bool same_rule(const unsigned char* x, const unsigned char* y) {
  return std::strcmp(reinterpret_cast<const char*>(x + 1), reinterpret_cast<const char*>(y + 1)) == 0;
}

}  // namespace

// Every annotation below one ':' arc, depth first in stored order, handed to
// visit until it returns false. False when the arc budget ran out.
bool fsa::walk_level(arc_pointer colon, bool (*visit)(const unsigned char*, void*),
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
      if (!visit(path, context)) return true;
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
// from longer endings (not proposed again), and the list being built.
struct ranking {
  const unsigned char* word;
  size_t letters;
  const slot* taken;
  int taken_count;
  slot* ranked;
  int capacity;
  int count;
};

bool fits(const annotation_parts& p, const unsigned char* word, size_t letters) {
  return size_t(p.cut) + p.front_len <= letters && std::memcmp(word, p.front, p.front_len) == 0;
}

// Candidates come best first: keep those that fit the word and are new,
// until the list is full.
bool rank_candidate(const unsigned char* annotation, void* context) {
  ranking& r = *static_cast<ranking*>(context);
  annotation_parts p;
  if (!split_annotation(annotation, p) || !fits(p, r.word, r.letters)) return true;
  for (int i = 0; i < r.taken_count; ++i)
    if (same_rule(r.taken[i].annotation, annotation)) return true;
  slot& s = r.ranked[r.count++];
  s.weight = share_of(p.rank);
  std::strcpy(reinterpret_cast<char*>(s.annotation), reinterpret_cast<const char*>(annotation));
  return r.count < r.capacity;
}

// Breaking a tie at the top: the first candidate of a shorter ending that is
// one of the tied ones.
struct tie_break {
  const slot* ranked;
  int tied;
  int winner;
};

bool find_tied(const unsigned char* annotation, void* context) {
  tie_break& t = *static_cast<tie_break*>(context);
  for (int i = 0; i < t.tied; ++i)
    if (same_rule(t.ranked[i].annotation, annotation)) {
      t.winner = i;
      return false;
    }
  return true;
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

  size_t arcs_left = guess_arc_budget(capacity);
  int count = 0;
  const size_t arc_size = size_t(goto_length) + 1;
  // 2. The walk: colons[k] is the ':' arc of the stored ending of k letters;
  //    returns the longest stored ending's length, -1 for none.
  auto walk = [&](unsigned char cls, arc_pointer* colons) {
    int deepest = -1;
    arc_pointer arc = root_arc[cls];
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
    return deepest;
  };
  arc_pointer own_colons[max_word_length + 1], lower_colons[max_word_length + 1];
  const int own_deepest = walk(word_class, own_colons);
  const int lower_deepest = word_class != '0' ? walk('0', lower_colons) : -1;
  // 4. A capitalised word: its own class, unless the lower-case class knows
  //    a longer ending of it (a sentence's first word, or a name ending like
  //    common words); the other one when the first gives nothing. The
  //    word's letters stay as they are either way.
  // Decision: the longer ending wins, measured on held-out capitalised
  // forms; lemmas keep the word's capital (names), so a capitalised common
  // word gets a capitalised lemma.
  const bool lower_first = lower_deepest > own_deepest;
  for (int attempt = 0; attempt < 2 && count == 0; ++attempt) {
    const bool use_lower = attempt == 0 ? lower_first : !lower_first;
    if (use_lower && word_class == '0') break;
    arc_pointer* colons = use_lower ? lower_colons : own_colons;
    const int deepest = use_lower ? lower_deepest : own_deepest;
    // 3. From the longest ending down, until the list is full.
    double floor = 1;
    int first_level = -1;  // the ending that gave the first guess
    for (int k = deepest;
         k >= 0 && count < capacity && (first_level < 0 || k >= first_level - fill_levels); --k) {
      if (!colons[k]) continue;
      ranking r{letters, length, taken, count, ranked, capacity - count, 0};
      walk_level(colons[k], rank_candidate, &r, &arcs_left);
      if (r.count == 0) continue;
      if (first_level < 0) first_level = k;
      // Decision: a tie at the top of the longest ending (often 1 against 1)
      // goes to the tied candidate that ranks first at the next shorter
      // stored ending, which has seen more words (measured: +0.3 points of
      // top-1 lemma on Polish).
      if (count == 0 && r.count > 1 && ranked[1].weight == ranked[0].weight) {
        tie_break t{ranked, 1, 0};
        while (t.tied < r.count && ranked[t.tied].weight == ranked[0].weight) ++t.tied;
        int j = k - 1;
        while (j >= 0 && !colons[j]) --j;
        if (j >= 0) walk_level(colons[j], find_tied, &t, &arcs_left);
        for (int i = t.winner; i > 0; --i) {
          slot swap = ranked[i];
          ranked[i] = ranked[i - 1];
          ranked[i - 1] = swap;
        }
      }
      // Decision: scores are the stored shares at the ending that gave the
      // guess; a guess from a shorter ending is scaled by the score of the
      // last guess before it, so scores never rise down the list.
      // Decision: the compiler stores each ending's rules best first; in a
      // file that does not (a damaged or foreign one), the stored order
      // stays and a score is held to the one before it.
      // A taken guess's weight becomes its score (there can be more guesses
      // than letters, so they are kept with the guesses).
      const double scale = count == 0 ? 1 : floor;
      for (int i = 0; i < r.count; ++i) {
        taken[count] = ranked[i];
        double score = scale * ranked[i].weight;
        if (count > 0 && score > taken[count - 1].weight) score = taken[count - 1].weight;
        taken[count].weight = score;
        ++count;
      }
      floor = taken[count - 1].weight;
      if (arcs_left == 0) break;
    }
  }
  // Any walk may have spent the allowance: the ending walk, a level, a tie.
  if (arcs_left == 0 && stopped) *stopped |= fsa_stopped_arcs;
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
    r.score = taken[i].weight > 1 ? 1 : taken[i].weight;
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
