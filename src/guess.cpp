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
//  1. Convert the word to Latin-2 (a UTF-8 guesser's letters: check it) and
//     take its case class.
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
//  4. A capitalised word is guessed twice: by its own class's rules (the
//     only ones that keep the capital) and by the lower-case class's rules
//     on its lower-case spelling. The two lists are weighed by the shares of
//     capitalised and lower-case training forms with its ending and merged
//     (the rules for where those shares are read, their weight and a name
//     that is only a common lemma with a capital are the Decision: comments
//     in fsa::guess below; docs/guessing.md tells why).
//  5. Write the records: lemma = the kept letters (first one lower-cased for
//     CASE 'L') followed by ADD, the tags, the word as the form.
//
// No allocation: the candidates live in the caller's buffer (the front part,
// sized by max_guesses), the strings behind them; work is bounded by
// guess_arc_budget arcs, and a level's walk stops once it has given what the
// list still lacks.
#include <cmath>

#include "unicode.h"
#include "vorla.h"

namespace {

// Arcs one guess may examine. Decision: the allowance grows with the guesses
// asked for, since a guess for more of them walks more candidates; a guess
// on a compiler-built guesser of a whole language needs a few hundred arcs,
// a few thousand for a word that fits few rules (measured figures in
// bench/notes/2027-01-04-bounds.md), so the allowance leaves several times
// that and a crafted file's endless candidates cost a guess no more.
size_t guess_arc_budget(int max_guesses) {
  const size_t budget = 30000 + 200 * size_t(max_guesses);
  return budget < 200000 ? budget : 200000;
}

// Decision: shorter endings fill the list from at most this many letters
// below the ending that gave the first guess. Measured on Polish, 3 keeps
// what the unlimited fill finds at less cost, and fewer lose some of it
// (bench/notes/2026-12-21-guessing.md).
const int fill_levels = 3;

// Deepest key: class letter, up to 100 ending letters, ':' and annotation.
const int max_path = max_word_length + 1;

// The strings of one guess at most: the form and the kept letters of up to
// 100 letters, ADD and the tags within one path, two UTF-8 bytes a letter.
const size_t strings_per_guess = 2 * (2 * size_t(max_word_length) + max_path) + 3;

// How much the capitalised class's share counts against the lower-case
// class's when a capitalised word's two lists are merged (see guess()).
const double capitalised_weight = 0.8;

// One ranked candidate: the annotation's bytes (NUL-terminated) and weight.
struct slot {
  double weight;  // the stored share
  double score;   // the guess's score in its list
  bool lowered;   // a lower-case class's rule, for the word's lower-case spelling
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
  const unsigned char* starts;  // where each letter starts, and the end
  size_t letters;
  const slot* taken;
  int taken_count;
  slot* ranked;
  int capacity;
  int count;
};

// The rule cuts no more letters than the word has, and the word starts with
// its front letters before what it cuts.
bool fits(const annotation_parts& p, const unsigned char* word, const unsigned char* starts, size_t letters) {
  return size_t(p.cut) <= letters && p.front_len <= starts[letters - size_t(p.cut)] &&
         std::memcmp(word, p.front, p.front_len) == 0;
}

// Candidates come best first: keep those that fit the word and are new,
// until the list is full.
bool rank_candidate(const unsigned char* annotation, void* context) {
  ranking& r = *static_cast<ranking*>(context);
  annotation_parts p;
  if (!split_annotation(annotation, p) || !fits(p, r.word, r.starts, r.letters)) return true;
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

namespace {

// A letter of Latin-2: an ASCII letter or one of the 80 accented letters
// (row 0 of the folding table takes those to their ASCII base letter), or
// sharp s.
bool is_letter(const unsigned char* fold_row, unsigned char b) {
  const unsigned char base = fold_row[b];
  return (base >= 'a' && base <= 'z') || (base >= 'A' && base <= 'Z') || b == 0xDF;
}

// What the training list says about capitalised forms of one ending: the
// share that the capitalised class's forms and the lower-case class's forms
// have among all forms with that ending, read from the ending's "#" entry
// (it sorts before every candidate). False when the ending has none (a
// guesser built before such entries were written).
struct class_shares {
  bool known;
  double capitalised;
  double lower;
};

bool read_shares(const unsigned char* annotation, void* context) {
  class_shares& c = *static_cast<class_shares*>(context);
  if (annotation[0] == '#' && annotation[1] >= 'A' && annotation[2] >= 'A' &&
      annotation[1] - 'A' <= 190 && annotation[2] - 'A' <= 190) {
    c.known = true;
    c.capitalised = share_of(annotation[1] - 'A');
    c.lower = share_of(annotation[2] - 'A');
  }
  return false;  // the first annotation is the only one that can be it
}

}  // namespace

int fsa::guess(const char* word, int max_guesses, void* buffer, size_t buffer_size,
               const fsa_record** records, int* stopped) const {
  if (stopped) *stopped = 0;
  *records = nullptr;
  if (max_guesses <= 0 || !buffer) return 0;

  // 1. UTF-8 to Latin-2, as a lookup converts its query; a UTF-8 guesser's
  //    letters are the word's bytes, read as a lookup reads them (the word
  //    refused when not well-formed or when its last letter ends past byte
  //    100). starts[i] is where letter i starts, starts[letter_count] the end.
  const bool utf8 = letters_utf8();
  const unsigned char* in = reinterpret_cast<const unsigned char*>(word);
  unsigned char letters[max_word_length + 1];
  unsigned char starts[max_word_length + 1];
  size_t length = 0, letter_count = 0, pos = 0;
  while (pos < size_t(max_word_length) && in[pos] != 0) {
    const unsigned char byte = in[pos];
    starts[letter_count++] = static_cast<unsigned char>(length);
    if (utf8) {
      unsigned code = 0;
      const size_t width = utf8_decode(in + pos, &code);
      if (width == 0 || pos + width > size_t(max_word_length)) return 0;
      std::memcpy(letters + length, in + pos, width);
      length += width;
      pos += width;
    } else if (byte < 0x80) {
      letters[length++] = byte;
      pos += 1;
    } else if (byte >= 0xC3 && byte <= 0xC5 && in[pos + 1] != 0) {
      letters[length++] = table3[byte - 0xC3][in[pos + 1]];
      pos += 2;
    } else {
      return 0;
    }
  }
  starts[letter_count] = static_cast<unsigned char>(length);
  if (length == 0) return 0;
  // Decision: in a UTF-8 guesser every character beyond ASCII counts as a
  // letter (the guesser's own letters are whatever its list held).
  auto is_letter_at = [&](const unsigned char* w, size_t i) {
    return utf8 ? w[starts[i]] >= 0x80 || is_letter(table, w[starts[i]]) : is_letter(table, w[i]);
  };
  bool has_letter = false;
  for (size_t i = 0; i < length; ++i)
    if (letters[i] == ':') return 0;  // a key never holds one
  for (size_t i = 0; i < letter_count; ++i)
    if (is_letter_at(letters, i)) has_letter = true;
  // Decision: a token without a letter ("2024", "601-234-567") is never
  // guessed: endings of words say nothing about numbers, and every rule
  // would make up a lemma for one.
  if (!has_letter) return 0;
  letters[length] = 0;
  // Letter i of w lower-cased into out (4 bytes); returns its width. Decision:
  // a UTF-8 letter whose lower case has another width (U+023A) is matched
  // as written, so that a lowered word's letters start where the word's do.
  auto lowered_letter = [&](const unsigned char* w, size_t i, unsigned char* out) -> size_t {
    if (!utf8) {
      out[0] = tablelc[w[i]];
      return 1;
    }
    const size_t width = size_t(starts[i + 1] - starts[i]);
    unsigned code = 0;
    utf8_decode(w + starts[i], &code);
    if (utf8_encode(unicode_lower(code), out) != width) std::memcpy(out, w + starts[i], width);
    return width;
  };
  auto upper = [&](size_t i) {
    unsigned char lower[4];
    const size_t width = lowered_letter(letters, i, lower);
    return std::memcmp(lower, letters + starts[i], width) != 0;
  };
  // The lemma a candidate's rule makes of a word, its first letter
  // lower-cased, so that the two classes' first guesses can be compared.
  auto folded_lemma = [&](const slot& s, const unsigned char* w, unsigned char* lemma) -> size_t {
    annotation_parts p;
    if (!split_annotation(s.annotation, p)) return 0;
    size_t n = 0;
    for (size_t j = p.front_len; j < starts[letter_count - size_t(p.cut)]; ++j) lemma[n++] = w[j];
    for (size_t j = 0; j < p.add_len; ++j) lemma[n++] = p.add[j];
    if (n == 0) return 0;
    if (!utf8) {
      lemma[0] = tablelc[lemma[0]];
    } else {
      unsigned code = 0;
      const size_t width = utf8_decode(lemma, &code);
      unsigned char lower[4];
      if (width > 0 && utf8_encode(unicode_lower(code), lower) == width) std::memcpy(lemma, lower, width);
    }
    return n;
  };
  unsigned char word_class = '0';
  if (upper(0)) word_class = letter_count >= 2 && upper(1) ? '2' : '1';

  // The buffer: records first, then 3 slots a guess (two lists of
  // candidates and the scratch of one ending), then the strings; as many
  // guesses as the buffer holds whole.
  uintptr_t base = reinterpret_cast<uintptr_t>(buffer);
  uintptr_t aligned = (base + alignof(double) - 1) & ~uintptr_t(alignof(double) - 1);
  size_t front = aligned - base;
  const size_t per_guess = sizeof(fsa_record) + 3 * sizeof(slot) + strings_per_guess;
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
  slot* taken = reinterpret_cast<slot*>(out + capacity);  // 2 * capacity
  slot* ranked = taken + 2 * capacity;
  unsigned char* text = reinterpret_cast<unsigned char*>(ranked + capacity);
  unsigned char* text_end = static_cast<unsigned char*>(buffer) + buffer_size;

  size_t arcs_left = guess_arc_budget(capacity);
  const size_t arc_size = size_t(goto_length) + 1;
  // 2. The walk: colons[k] is the ':' arc of the stored ending of k letters;
  //    returns the longest stored ending's length, -1 for none.
  auto walk = [&](unsigned char cls, arc_pointer* colons) {
    int deepest = -1;
    arc_pointer arc = root_arc[cls];
    arc_pointer node = arc ? set_next_node(arc) : dict;
    for (size_t k = 0; node != dict; ++k) {
      colons[k] = nullptr;
      unsigned char want[4] = {0, 0, 0, 0};
      const size_t want_width = k < letter_count ? lowered_letter(letters, letter_count - 1 - k, want) : 0;
      arc_pointer next = nullptr;
      for (arc_pointer a = node;; a += arc_size) {
        if (arcs_left == 0) break;
        --arcs_left;
        if (get_letter(a) == ':') colons[k] = a;
        if (want[0] != 0 && get_letter(a) == want[0]) next = a;
        if (is_last(a)) break;
      }
      if (colons[k]) deepest = int(k);
      if (!next || k + 1 > letter_count || k + 1 >= size_t(max_word_length)) break;
      node = set_next_node(next);
      // The further bytes of a UTF-8 letter: no ending stops inside one.
      for (size_t b = 1; b < want_width && node != dict; ++b) {
        next = nullptr;
        for (arc_pointer a = node; arcs_left > 0; a += arc_size) {
          --arcs_left;
          if (get_letter(a) == want[b]) next = a;
          if (next || is_last(a)) break;
        }
        node = next ? set_next_node(next) : dict;
      }
    }
    return deepest;
  };

  // 3. One class's guesses into taken, best first: from the longest ending
  //    down, until capacity. first_level gets the ending that gave the first.
  auto guess_class = [&](const arc_pointer* colons, int deepest, const unsigned char* word,
                           slot* taken, int capacity, int* first_level) {
    int count = 0;
    double floor = 1;
    *first_level = -1;  // the ending that gave the first guess
    for (int k = deepest;
         k >= 0 && count < capacity && (*first_level < 0 || k >= *first_level - fill_levels); --k) {
      if (!colons[k]) continue;
      ranking r{word, starts, letter_count, taken, count, ranked, capacity - count, 0};
      if (!walk_level(colons[k], rank_candidate, &r, &arcs_left) && stopped)
        *stopped |= fsa_stopped_arcs;
      if (r.count == 0) continue;
      if (*first_level < 0) *first_level = k;
      // Decision: a tie at the top of the longest ending (often 1 against 1)
      // goes to the tied candidate that ranks first at the next shorter
      // stored ending, which has seen more words (measured on Polish: see
      // bench/notes/2027-01-04-figures-from-comments.md).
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
      const double scale = count == 0 ? 1 : floor;
      for (int i = 0; i < r.count; ++i) {
        taken[count] = ranked[i];
        double score = scale * ranked[i].weight;
        if (count > 0 && score > taken[count - 1].score) score = taken[count - 1].score;
        taken[count].score = score;
        ++count;
      }
      floor = taken[count - 1].score;
      if (arcs_left == 0) break;
    }
    return count;
  };

  // 4. A capitalised word is a name or a common word written with a capital
  //    (a sentence's first word). The lower-case class's rules go to its
  //    lower-case spelling (the first letter lower-cased; every letter for
  //    a word in capitals), so their lemmas are lower-case; the
  //    capitalised class's rules go to the word as written and keep its
  //    capital where the training lemma did (proper-noun rules). The two
  //    lists are merged, each guess's score weighted by the share its
  //    class has among the training forms with the ending that gave the
  //    capitalised class's first guess.
  arc_pointer own_colons[max_word_length + 1] = {}, lower_colons[max_word_length + 1] = {};
  int own_first = -1, lower_first = -1;
  int lower_count = 0, own_count = 0;
  unsigned char lowered[max_word_length + 1];
  const unsigned char* lower_word = letters;
  if (word_class != '0') {
    bool all_capitals = true;
    for (size_t i = 0; i < letter_count; ++i)
      if (is_letter_at(letters, i) && !upper(i)) all_capitals = false;
    std::memcpy(lowered, letters, length + 1);
    for (size_t i = 0; i < letter_count && (i == 0 || all_capitals); ++i)
      lowered_letter(letters, i, lowered + starts[i]);
    lower_word = lowered;
    const int lower_deepest = walk('0', lower_colons);
    lower_count = guess_class(lower_colons, lower_deepest, lowered, taken, capacity, &lower_first);
  }
  slot* own = taken + lower_count;
  const int own_deepest = walk(word_class, own_colons);
  own_count = guess_class(own_colons, own_deepest, letters, own, capacity, &own_first);

  // The merged list, best first, in ranked (capacity slots); own guesses
  // are marked so that their rules go to the word as written.
  int count = 0;
  if (word_class == '0') {
    count = own_count;
    for (int i = 0; i < count; ++i) ranked[i] = own[i], ranked[i].lowered = false;
  } else {
    for (int i = 0; i < lower_count; ++i) taken[i].lowered = true;
    for (int i = 0; i < own_count; ++i) own[i].lowered = false;
    // The two lists are weighed by the shares that the capitalised class's
    // "#" entry of one ending holds: of the training forms with that ending,
    // how many are capitalised and how many lower-case.
    // Decision: a guesser without the shares (an older file) lets the class
    // that knows the longer ending lead, as such files were meant.
    class_shares shares{false, 0.5, 0.5};
    const double no_share = share_of(190);
    // Decision: the shares are read at the ending that gave the lower-case
    // class's first guess when the capitalised class's is longer. A longer
    // capitalised ending has mostly seen one name (`Kasztan` for
    // `Kasztanami`), so its shares say "all capitalised" for any word with
    // that ending; the shorter ending has seen the forms of both classes.
    // The empty ending's shares are those of the whole list, so a word that
    // the lower-case class guesses from there reads them at its last letter.
    int share_level = own_first;
    if (own_first > lower_first) {
      const int common = lower_first > 1 ? lower_first : 1;
      if (own_colons[common]) share_level = common;
    }
    if (share_level >= 0) walk_level(own_colons[share_level], read_shares, &shares, &arcs_left);
    // Decision: the capitalised share counts four fifths, an allowance for
    // the sentence starts that the list cannot count. Measured on held-out
    // Polish with the two rules beside it, four fifths is the largest weight
    // at which capitalised common words get their lemma first as often as
    // in lower case; names pay for it
    // (bench/notes/2027-01-04-guesser-capitals.md).
    shares.capitalised *= capitalised_weight;
    slot* lead = own;
    slot* follow = taken;
    int lead_count = own_count, follow_count = lower_count;
    // Decision: when the capitalised class's first guess has the lower-case
    // class's first lemma but for the capital (`Kasztan` beside `kasztan`),
    // the word is the common word or a name made of it, and the common
    // word's guess goes first with the name's right behind: the list's
    // names of that kind outweigh the sentence starts it cannot count
    // (measured: bench/notes/2027-01-04-guesser-capitals.md). Not where the
    // ending is one only names have, nor in older files.
    bool same_first_lemma = false;
    if (shares.known && shares.lower > no_share && lower_count > 0 && own_count > 0) {
      unsigned char a[2 * max_path + 2], b[2 * max_path + 2];
      const size_t na = folded_lemma(taken[0], lowered, a);
      const size_t nb = folded_lemma(own[0], letters, b);
      same_first_lemma = na == nb && std::memcmp(a, b, na) == 0;
    }
    if (own_count == 0 ||
        (lower_count > 0 && !shares.known && lower_first > own_first)) {
      lead = taken, lead_count = lower_count, follow = own, follow_count = own_count;
    } else if (lower_count > 0 && shares.known && shares.lower > no_share) {
      // Both lists weighted, best first: merged, the lower-case class first
      // on equal scores.
      const double both = shares.lower + shares.capitalised;
      for (int i = 0; i < lower_count; ++i) taken[i].score *= shares.lower / both;
      for (int i = 0; i < own_count; ++i) own[i].score *= shares.capitalised / both;
      int a = 0, b = 0;
      while (count < capacity && (a < lower_count || b < own_count)) {
        const bool take_lower = b == own_count || (a < lower_count && taken[a].score >= own[b].score);
        ranked[count++] = take_lower ? taken[a++] : own[b++];
      }
      lead_count = follow_count = 0;
    }
    // One list leads: the other follows it, scaled by its last score, as a
    // shorter ending's guesses follow a longer one's.
    for (int i = 0; i < lead_count && count < capacity; ++i) ranked[count++] = lead[i];
    const double floor = count > 0 ? ranked[count - 1].score : 1;
    for (int i = 0; i < follow_count && count < capacity; ++i) {
      ranked[count] = follow[i];
      ranked[count].score *= floor;
      ++count;
    }
    if (same_first_lemma && count > 1 && !ranked[0].lowered) {
      int first_lower = 1;
      while (first_lower < count && !ranked[first_lower].lowered) ++first_lower;
      if (first_lower < count) {
        slot moved = ranked[first_lower];
        moved.score = ranked[0].score;
        for (int i = first_lower; i > 0; --i) ranked[i] = ranked[i - 1];
        ranked[0] = moved;
      }
    }
  }
  // Any walk may have spent the allowance: the ending walk, a level, a tie.
  if (arcs_left == 0 && stopped) *stopped |= fsa_stopped_arcs;
  if (count == capacity && capacity < max_guesses && stopped) *stopped |= fsa_stopped_full;

  // 5. The records and their strings; a guess that repeats an earlier one's
  //    lemma and tags (one rule from both classes) is left out.
  int written = 0;
  for (int i = 0; i < count; ++i) {
    annotation_parts p;
    split_annotation(ranked[i].annotation, p);
    const unsigned char* source = ranked[i].lowered ? lower_word : letters;
    // Room for the form, the lemma and the tags, converted, with NULs.
    const size_t need = 2 * (length + length + p.add_len + p.tags_len) + 3;
    if (size_t(text_end - text) < need) {
      if (stopped) *stopped |= fsa_stopped_full;
      break;
    }
    unsigned char* const start = text;
    fsa_record& r = out[written];
    r.form = reinterpret_cast<const char*>(text);
    my_strncpy(text, letters, length);
    *text++ = 0;
    r.lemma = reinterpret_cast<const char*>(text);
    const size_t kept_begin = p.front_len, kept_end = starts[letter_count - size_t(p.cut)];
    size_t j = kept_begin;
    unsigned first_code = 0;
    const size_t first_width =
        utf8 && p.case_op == 'L' && j < kept_end ? utf8_decode(source + j, &first_code) : 0;
    if (first_width > 0) {
      // The first kept letter lower-cased, whatever its width becomes (a
      // damaged file's front may end inside a letter: then nothing is).
      j += first_width;
      text += utf8_encode(unicode_lower(first_code), text);
    }
    for (; j < kept_end; ++j) {
      unsigned char b = source[j];
      if (j == kept_begin && p.case_op == 'L' && !utf8) b = tablelc[b];
      put_converted(text, b);
    }
    my_strncpy(text, p.add, p.add_len);
    *text++ = 0;
    r.tags = reinterpret_cast<const char*>(text);
    my_strncpy(text, p.tags, p.tags_len);
    *text++ = 0;
    bool repeated = false;
    for (int j = 0; j < written && !repeated; ++j)
      repeated = std::strcmp(out[j].lemma, r.lemma) == 0 && std::strcmp(out[j].tags, r.tags) == 0;
    if (repeated) {
      text = start;
      continue;
    }
    r.label = nullptr;
    r.prefix = nullptr;
    r.stem = nullptr;
    r.how = fsa_how_guess;
    r.score = ranked[i].score > 1 ? 1 : ranked[i].score;
    ++written;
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
  return alignof(double) + size_t(max_guesses) * (sizeof(fsa_record) + 3 * sizeof(slot) + strings_per_guess);
}
