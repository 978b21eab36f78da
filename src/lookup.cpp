// The lookup: query conversion, the search order with its case retries, the
// prefix route, and the two traversals of the automaton with the completion
// that enumerates the entries below a matched word.
//
// Every traversal here reads the image only through the navigation
// primitives, which never leave the image and its guard; it writes only the
// caller's buffer through its thread_specific record; and it pays for the
// arcs it examines out of res.arcs_left, so a crafted file cannot make one
// lookup run without bound. A node scan counts its arcs in a local and pays
// once, before it goes deeper or leaves; the deeper calls pay for their own.
// When arcs_left reaches 0 (also set by the decoder when the result area is
// full) every traversal returns at once.
#include <bitset>
#include <utility>

#include "fold_index.h"
#include "tag_pattern.h"
#include "unicode.h"
#include "vorla.h"

namespace {

// The candidate holds letters at positions 0..100 and a NUL behind the last.
const int last_candidate_position = max_word_length;

// Whether the tags "k4" of type 1's numbers-only record pass a generation's
// wanted tags (all pass when none are wanted).
bool numbers_record_wanted(const thread_specific& res) {
  static const char tags[] = "k4";
  if (!res.tags_wanted) return true;
  const size_t length = res.tags_wanted_length;
  if (length > 2 || std::memcmp(tags, res.tags_wanted, length) != 0) return false;
  if (!res.tags_prefix && length != 2) return false;
  return !res.tags_pattern || tag_pattern_matches(res.tags_pattern, tags);
}

// Pays for arcs examined; false once the lookup's allowance is used up.
inline bool pay_arcs(thread_specific& res, size_t arcs) {
  if (res.arcs_left < arcs) {
    res.arcs_left = 0;
    return false;
  }
  res.arcs_left -= arcs;
  return true;
}

}  // namespace

// Steps 2 and 3 of a lookup: the query into Latin-2 in copy, then every
// search. Returns -1 when the query is refused, else the count. Inlined into
// both callers, so the plain lookup pays no call for sharing it.
__attribute__((always_inline)) inline int fsa::convert_and_search(const char* sought, unsigned mode, unsigned char* copy,
                            thread_specific& res) const {
  if (letters_utf8()) return search_utf8(sought, mode, copy, res);
  // 2. UTF-8 to Latin-2, characters that start within the first 100 bytes.
  const unsigned char* in = reinterpret_cast<const unsigned char*>(sought);
  // Decision: a ':' in the query would run on into the stored annotations
  // and decode count letters that are none; only the label types, where
  // "word:label" selects the entries of one label, take it.
  const bool colon_allowed = type == 3 || type == 131;
  size_t pos = 0;
  size_t letters = 0;
  bool uppercase = false;
  while (pos < size_t(max_word_length) && in[pos] != 0) {
    unsigned char letter;
    const unsigned char byte = in[pos];
    if (byte < 0x80) {
      letter = byte;
      pos += 1;
      if (letter == ':' && !colon_allowed) return -1;
    } else if (byte >= 0xC3 && byte <= 0xC5 && in[pos + 1] != 0) {
      // The second byte is not checked: a pair outside the letter table
      // reads as a space.
      letter = table3[byte - 0xC3][in[pos + 1]];
      pos += 2;
    } else {
      // Decision: a lone lead byte at the end is refused like any other byte
      // that does not start a letter we know; a combining mark may make one
      // with the letter before it (search_composed).
      return search_composed(sought, mode, copy, res);
    }
    if (letters > 0 && (mode & 6) == 0 && tablelc[letter] != letter) uppercase = true;
    copy[letters++] = letter;
  }
  res.input_len = letters;
  copy[letters] = ':';
  copy[letters + 1] = 0;
  if (res.query) std::memcpy(const_cast<unsigned char*>(res.query), copy, letters + 1);

  // 3. The searches, in this order, all into one result list. Each retry
  //    changes the copy in place, so later steps see it lower-cased.
  if (mode & 3) {
    const unsigned char* accent_table = table + 256 * (mode - 1);
    if (mode & 2)
      for (size_t i = 0; i < letters; ++i) copy[i] = tablelc[copy[i]];
    accent_word(copy, 0, start, nullptr, accent_table, res);
    if (uppercase) {
      for (size_t i = 1; i < letters; ++i) copy[i] = tablelc[copy[i]];
      accent_word(copy, 0, start, nullptr, accent_table, res);
    }
    if (tablelc[copy[0]] != copy[0]) {
      copy[0] = tablelc[copy[0]];
      accent_word(copy, 0, start, nullptr, accent_table, res);
    }
    if (res.results_count == 0 && start1 && start2)
      accent_word(copy, 0, start1, start2, accent_table, res);
  } else {
    find_word(copy, 0, start, res);
    if (uppercase) {
      for (size_t i = 1; i < letters; ++i) copy[i] = tablelc[copy[i]];
      find_word(copy, 0, start, res);
    }
    if (tablelc[copy[0]] != copy[0] && (mode & 4) == 0) {
      copy[0] = tablelc[copy[0]];
      find_word(copy, 0, start, res);
    }
    if (res.results_count == 0 && start1 && start2) find_prefixed(copy, res);
  }
  res.prefix_len = 0;
  // The allowance ran out without the result area filling up: the arcs.
  if (res.arcs_left == 0 && (res.stopped & fsa_stopped_full) == 0) res.stopped |= fsa_stopped_arcs;
  return res.results_count;
}

namespace {

// word (length bytes of well-formed UTF-8) into lowered, the characters
// that start in [from, to) by their simple lower case, the rest as they
// are; returns the new length, or 0 when it would be longer than a query
// may be (a few capitals, such as U+023A, lower-case into more bytes).
size_t lower_utf8(const unsigned char* word, size_t length, size_t from, size_t to,
                  unsigned char* lowered) {
  std::memcpy(lowered, word, from);
  size_t out = from;
  size_t pos = from;
  while (pos < to) {
    unsigned code = 0;
    pos += utf8_decode(word + pos, &code);
    unsigned char bytes[4];
    const size_t width = utf8_encode(unicode_lower(code), bytes);
    if (out + width > size_t(max_word_length)) return 0;
    std::memcpy(lowered + out, bytes, width);
    out += width;
  }
  if (out + (length - pos) > size_t(max_word_length)) return 0;
  std::memcpy(lowered + out, word + pos, length - pos);
  return out + (length - pos);
}

}  // namespace

// One query character of a folding search on UTF-8 letters, folded, with
// what answers it found once, before the search: the ASCII bytes whose
// fold it is (none, one, or a letter and its capital), and the lead bytes
// (bit b - 0xC0) of longer characters that may fold to it. The search
// skips the other lead bytes' characters unread: none of them folds to it.
struct fsa::fold_letter {
  unsigned folded;  // 0 ends the query (behind its ':')
  unsigned char plain[2];
  // How many arcs of a node can answer when no longer character can (leads
  // 0): the distinct bytes of plain; 0 (no early end) otherwise.
  unsigned char ascii_answers;
  unsigned long long leads;
};

// Steps 2 and 3 of a lookup in a dictionary of UTF-8 letters: the query's
// bytes are its letters, so they are checked and copied, not converted,
// and the case retries lower-case by the Unicode simple case mapping.
// The folding modes go to fold_search_utf8, the exact ones to
// search_exact_utf8.
int fsa::search_utf8(const char* sought, unsigned mode, unsigned char* copy,
                     thread_specific& res) const {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(sought);
  const bool colon_allowed = type == 3 || type == 131;
  const bool retries = mode != 4;
  size_t length = 0;
  size_t first_width = 0;
  unsigned first_code = 0;
  bool capitals_after_first = false;
  // Decision: a query is read as in a Latin-2 dictionary, the characters
  // that start within its first 100 bytes; when the last of them runs past
  // byte 100 no stored form can be that long (a path holds 101 bytes with
  // its ':'), and the query is refused. A byte that is not well-formed
  // UTF-8 refuses the query, as a byte outside the letters does in Latin-2.
  // The bytes are copied as they are checked.
  while (length < size_t(max_word_length) && in[length] != 0) {
    const unsigned char byte = in[length];
    unsigned code = byte;
    size_t width = 1;
    if (byte < 0x80) {
      if (byte == ':' && !colon_allowed) return -1;
      copy[length] = byte;
    } else {
      width = utf8_decode(in + length, &code);
      if (width == 0 || length + width > size_t(max_word_length)) return -1;
      for (size_t i = 0; i < width; ++i) copy[length + i] = in[length + i];
    }
    if (length == 0) {
      first_width = width;
      first_code = code;
    } else if (retries && !capitals_after_first) {
      capitals_after_first = byte < 0x80 ? byte >= 'A' && byte <= 'Z' : unicode_lower(code) != code;
    }
    length += width;
  }
  // Decision: a decomposed letter ("c" followed by U+030C) is matched as its
  // canonical composition ("č"), the form word lists hold; a mark that
  // composes with nothing stays a character of its own. The capitals are
  // then those of the composed query.
  const size_t composed_length = utf8_compose(copy, length);
  if (composed_length != length) {
    length = composed_length;
    capitals_after_first = false;
    for (size_t pos = 0; pos < length;) {
      unsigned code = 0;
      const size_t width = utf8_decode(copy + pos, &code);
      if (pos == 0) {
        first_width = width;
        first_code = code;
      } else if (retries && unicode_lower(code) != code) {
        capitals_after_first = true;
      }
      pos += width;
    }
  }
  res.input_len = length;
  copy[length] = ':';
  copy[length + 1] = 0;
  if (res.query) {
    std::memcpy(const_cast<unsigned char*>(res.query), copy, length + 1);
    res.query_length = length;
  }

  if (mode & 3) {
    fold_search_utf8(copy, length, mode, res);
  } else {
    search_exact_utf8(copy, length, first_width, first_code, capitals_after_first, mode, res);
  }
  res.prefix_len = 0;
  if (res.arcs_left == 0 && (res.stopped & fsa_stopped_full) == 0) res.stopped |= fsa_stopped_arcs;
  return res.results_count;
}

// The exact modes' searches on a dictionary of UTF-8 letters: copy holds the
// query's length bytes, then ':' and a NUL.
void fsa::search_exact_utf8(unsigned char* copy, size_t length, size_t first_width, unsigned first_code,
                            bool capitals_after_first, unsigned mode, thread_specific& res) const {
  const bool retries = mode != 4;
  // 3. The searches in the order of the Latin-2 kind: as written, the rest
  //    lower-cased, the first letter lower-cased; each retry rewrites the
  //    copy (its length may change), so later steps see it lower-cased.
  unsigned char lowered[max_word_length + 2];
  auto retry_lowered = [&](size_t from, size_t to) {
    const size_t lowered_length = lower_utf8(copy, length, from, to, lowered);
    if (lowered_length == 0) return;
    length = lowered_length;
    std::memcpy(copy, lowered, length);
    copy[length] = ':';
    copy[length + 1] = 0;
    res.input_len = length;
    find_word(copy, 0, start, res);
  };
  find_word(copy, 0, start, res);
  if (capitals_after_first) retry_lowered(first_width, length);
  const bool first_capital =
      first_code < 0x80 ? first_code >= 'A' && first_code <= 'Z' : unicode_lower(first_code) != first_code;
  if (retries && length > 0 && first_capital) retry_lowered(0, first_width);
  if (res.results_count == 0 && start1 && start2) find_prefixed(copy, res);
}

// Decision: a decomposed letter in the query of a Latin-2 dictionary ("c"
// followed by U+030C) is read as its canonical composition ("č") and then
// converted, exactly as the composed character would be: the query's
// characters (those that start within its first 100 bytes) are composed,
// and the composed query is converted and searched. A query that is not
// well-formed UTF-8, or that composition leaves as it is, stays refused
// (-1): a mark that composes with nothing, or into a character beyond the
// letter table's lead bytes, is refused like that character. Out of the
// conversion loop, which every plain lookup runs.
__attribute__((noinline, cold)) int fsa::search_composed(const char* sought, unsigned mode,
                                                         unsigned char* copy, thread_specific& res) const {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(sought);
  unsigned char composed[max_word_length + 4];
  size_t length = 0;
  while (length < size_t(max_word_length) && in[length] != 0) {
    unsigned code = 0;
    const size_t width = utf8_decode(in + length, &code);
    if (width == 0) return -1;
    std::memcpy(composed + length, in + length, width);
    length += width;
  }
  const size_t composed_length = utf8_compose(composed, length);
  if (composed_length == length) return -1;
  composed[composed_length] = 0;
  return convert_and_search(reinterpret_cast<const char*>(composed), mode, copy, res);
}

int fsa::find(const char* sought, char* results_buf, char flags) const {
  int stopped;
  return find_flagged(sought, results_buf, flags, stopped);
}

int fsa::find_flagged(const char* sought, char* results_buf, char flags, int& stopped) const {
  stopped = 0;
  unsigned char* out = reinterpret_cast<unsigned char*>(results_buf);
  const unsigned mode = static_cast<unsigned char>(flags);
  // Decision: only the five defined flag values are served. Others would pick
  // a "folding row" among the conversion tables; they get an empty list.
  if (mode > 4) {
    out[0] = 0;
    return 0;
  }

  // Numbers-only shortcut of type 1: the digits and ":k4", no automaton.
  if (type == 1 && sought[0] != 0) {
    size_t digits = 0;
    while (sought[digits] >= '0' && sought[digits] <= '9') ++digits;
    if (sought[digits] == 0) {
      // Decision: the copy, ":k4" and two NULs must fit in the buffer; the
      // query copy and candidate areas are not in use on this path.
      if (digits + 5 > max_results_size) {
        out[0] = 0;
        return 0;
      }
      std::memcpy(out, sought, digits);
      std::memcpy(out + digits, ":k4\0", 5);  // ":k4", its NUL, the closing NUL
      return 1;
    }
  }

  // 1. Lay out the buffer: result area, query copy, candidate.
  unsigned char* copy = out + _max_results_size;
  thread_specific res;
  res.candidate = copy + max_word_length + 2;
  res.result = out;
  res.results_count = 0;
  res.result_end = copy;
  res.arcs_left = vorla_max_arcs_per_lookup;
  res.stopped = 0;
  res.prefix_len = 0;
  res.query = nullptr;
  res.records = nullptr;

  if (convert_and_search(sought, mode, copy, res) < 0) {
    out[0] = 0;
    return 0;
  }
  // 4. Close the list.
  *res.result = 0;
  stopped = res.stopped;
  return res.results_count;
}

// The records lookup: the same searches, each entry written by the decoder as
// a record. The query copy and the candidate live on the stack, so the whole
// caller's space serves the records.
int fsa::find_records(const char* sought, char flags, thread_specific& res) const {
  const unsigned mode = static_cast<unsigned char>(flags);
  // The records stop where the strings would (append_record).
  res.area_left = _max_results_size;
  res.results_count = 0;
  res.arcs_left = vorla_max_arcs_per_lookup;
  res.stopped = 0;
  res.prefix_len = 0;
  if (mode > 4) return 0;

  unsigned char work[3 * (max_word_length + 2)];
  unsigned char* copy = work;
  unsigned char* query = work + 2 * (max_word_length + 2);
  res.candidate = work + max_word_length + 2;
  res.query = query;

  // The numbers-only shortcut, as one record: form and lemma the digits,
  // tags "k4", whatever their length (as the string result).
  if (type == 1 && sought[0] != 0) {
    size_t digits = 0;
    while (sought[digits] >= '0' && sought[digits] <= '9') ++digits;
    if (sought[digits] == 0) {
      // Decision: a generation that wants other tags gets nothing here, as
      // a record of the automaton with other tags would be left out.
      if (!numbers_record_wanted(res)) return 0;
      unsigned char* records_low = reinterpret_cast<unsigned char*>(res.records);
      const size_t room = records_low > res.result ? size_t(records_low - res.result) : 0;
      if (2 * digits + 5 + sizeof(fsa_record) > room) {
        res.stopped = fsa_stopped_full;
        return 0;
      }
      fsa_record* record = --res.records;
      char* text = reinterpret_cast<char*>(res.result);
      record->form = text;
      std::memcpy(text, sought, digits + 1);
      record->lemma = text + digits + 1;
      std::memcpy(text + digits + 1, sought, digits + 1);
      record->tags = text + 2 * digits + 2;
      std::memcpy(text + 2 * digits + 2, "k4", 3);
      record->label = record->prefix = record->stem = nullptr;
      record->how = fsa_how_as_written;
      record->score = 1.0;
      res.result += 2 * digits + 5;
      return res.results_count = 1;
    }
  }
  if (convert_and_search(sought, mode, copy, res) < 0) return 0;
  return res.results_count;
}

// Follows word exactly from the node next_node leads to; a plain loop, since
// only the first matching arc of each node is followed.
void fsa::find_word(const unsigned char* word, int level, arc_pointer next_node,
                    thread_specific& res) const {
  // Locals: writes through the candidate could alias the object's fields.
  const size_t arc_size = size_t(goto_length) + 1;
  arc_pointer node;
  int k = 0;
  if (next_node == start) {
    // The root is the widest node; its first arc for each letter is known.
    arc_pointer arc = root_arc[word[0]];
    if (!arc || !pay_arcs(res, 1)) return;
    res.candidate[level] = word[0];
    if (word[1] == 0) {
      compl_rest(level + 1, arc, res);
      return;
    }
    node = set_next_node(arc);
    k = 1;
  } else {
    node = set_next_node(next_node);
  }
  for (;; ++k) {
    if (node == dict || level + k > last_candidate_position) return;
    const unsigned char letter = word[k];
    arc_pointer arc = node;
    size_t scanned = 1;
    for (; get_letter(arc) != letter; arc += arc_size, ++scanned) {
      if (is_last(arc)) {
        pay_arcs(res, scanned);
        return;
      }
    }
    if (!pay_arcs(res, scanned)) return;
    res.candidate[level + k] = letter;
    if (word[k + 1] == 0) {
      compl_rest(level + k + 1, arc, res);
      return;
    }
    node = set_next_node(arc);
  }
}

// Every entry below next_node, depth first, arcs in stored order; an entry
// that ends at an arc comes before the entries that continue through it.
void fsa::compl_rest(int depth, arc_pointer next_node, thread_specific& res) const {
  complete(depth, set_next_node(next_node), res);
}

// The one place where a completion chooses: a generation with wanted tags
// walks only towards them, every other lookup walks everything.
void fsa::complete(int depth, arc_pointer node, thread_specific& res) const {
  // The first ':' behind the separator starts the tags only where the
  // letters between them are count letters (never ':', which is below
  // 'A'): the endings' types, not the front-adding ones, whose added
  // letters come first, nor a file whose lemmas may hold ':', nor the
  // prefix route's candidates. Elsewhere the decoder's test alone filters.
  // A prefix of no bytes wants every record, as a plain completion finds them.
  if (res.tags_wanted && res.prefix_len == 0 && !lemma_colon_last &&
      (res.tags_wanted_length > 0 || !res.tags_prefix) &&
      ((type >= 1 && type <= 7 && type != 3) || type == 129 || type == 134)) {
    complete_tagged(depth, node, res);
    return;
  }
  complete_node(depth, node, res);
}

// compl_rest on a node rather than on the arc leading to it, so that an arc
// without a target costs no call.
void fsa::complete_node(int depth, arc_pointer node, thread_specific& res) const {
  // Decision: a path longer than the candidate's 101 letters is not followed.
  if (node == dict || depth > last_candidate_position) return;
  const size_t arc_size = size_t(goto_length) + 1;
  for (arc_pointer arc = node;; arc += arc_size) {
    if (!pay_arcs(res, 1)) return;
    const unsigned char letter = get_letter(arc);
    // Decision: an arc labelled NUL cannot be part of a text entry; skipping
    // it keeps every candidate free of an early NUL.
    if (letter != 0) {
      res.candidate[depth] = letter;
      if (is_final(arc)) {
        res.candidate[depth + 1] = 0;
        if (process_result(res, size_t(depth) + 1)) ++res.results_count;
      }
      arc_pointer below = set_next_node(arc);
      if (below != dict) complete_node(depth + 1, below, res);
    }
    if (is_last(arc)) return;
  }
}

// complete_node's walk for a generation with wanted tags. Tags are the last
// letters of an entry: the walk branches over the forms' endings as
// complete_node does, and from the tags' ':' on it follows the wanted tags
// alone, one arc a letter, so that a paradigm of a hundred forms costs
// about the arcs of its endings. The decoder still tests every entry
// reached (tags_are_wanted), so the walk only has to reach every entry
// whose tags are the wanted ones.
void fsa::complete_tagged(int depth, arc_pointer node, thread_specific& res) const {
  if (node == dict || depth > last_candidate_position) return;
  const size_t arc_size = size_t(goto_length) + 1;
  const long separator = long(res.input_len);
  for (arc_pointer arc = node;; arc += arc_size) {
    if (!pay_arcs(res, 1)) return;
    const unsigned char letter = get_letter(arc);
    if (letter != 0) {
      res.candidate[depth] = letter;
      if (letter == ':' && depth > separator) {
        follow_tags(depth, arc, res);
      } else {
        // An entry without tags (no ':' behind its ending) has the tags "".
        if (is_final(arc) && res.tags_wanted_length == 0) {
          res.candidate[depth + 1] = 0;
          if (process_result(res, size_t(depth) + 1)) ++res.results_count;
        }
        arc_pointer below = set_next_node(arc);
        if (below != dict) complete_tagged(depth + 1, below, res);
      }
    }
    if (is_last(arc)) return;
  }
}

// From the tags' ':' (at depth, already in the candidate) along the wanted
// tags; with tags_prefix, once they are spelt, everything below. Decision:
// a node holds one arc per letter, as every exact search here takes it, so
// the first arc whose letter spells the next wanted bytes is the only one
// followed; in a damaged file with two arcs of one letter in a node the
// later one is not followed, as find_word never follows it. matched: the
// wanted bytes already spelt on the way to colon.
void fsa::follow_tags(int depth, arc_pointer colon, thread_specific& res, size_t matched) const {
  const unsigned char* wanted = res.tags_wanted;
  const size_t wanted_length = res.tags_wanted_length;
  const size_t arc_size = size_t(goto_length) + 1;
  // The letters' bytes in record.tags: themselves when raw or ASCII, else
  // two UTF-8 bytes each.
  const bool raw = type == 1 || type == 4 || type == 129;
  arc_pointer arc = colon;
  for (;;) {
    if (matched >= wanted_length) {
      if (is_final(arc)) {
        res.candidate[depth + 1] = 0;
        if (process_result(res, size_t(depth) + 1)) ++res.results_count;
      }
      if (res.tags_prefix) complete_node(depth + 1, set_next_node(arc), res);
      return;
    }
    arc_pointer node = set_next_node(arc);
    if (node == dict || ++depth > last_candidate_position) return;
    const unsigned char next = wanted[matched];
    // The letter that spells next: next itself, or one whose UTF-8 form
    // starts with next and goes on with the wanted byte after it (or, in a
    // prefix, where the wanted bytes end).
    const bool plain = raw || next < 0x80 || letters_utf8();
    const bool last_byte = matched + 1 == wanted_length;
    // Decision: where more than one letter may spell the next wanted
    // bytes, every arc that does is followed, in stored order: a stored
    // byte that is no letter is written as two spaces, so a wanted space
    // is spelt by it as well as by a stored space; and wanted bytes of a
    // prefix that end inside a letter are spelt by every letter whose
    // UTF-8 form starts with them. (The walk used to follow the first
    // such arc alone and lost the others' records.) A letter that a
    // damaged node holds twice is followed once, as below. (UTF-8 letters
    // are written as they are stored: one arc a byte, no such choice.)
    if (!raw && !letters_utf8() && (next == ' ' || (next >= 0x80 && last_byte && res.tags_prefix))) {
      std::bitset<256> followed;
      for (arc = node;; arc += arc_size) {
        if (!pay_arcs(res, 1)) return;
        const unsigned char letter = get_letter(arc);
        const bool itself = next < 0x80 && letter == next;
        const bool converted = letter >= 0x80 && table1[letter] == next &&
                               (last_byte ? res.tags_prefix : table2[letter] == wanted[matched + 1]);
        if ((itself || converted) && !followed[letter]) {
          followed[letter] = true;
          res.candidate[depth] = letter;
          follow_tags(depth, arc, res, matched + (itself ? 1 : 2));
        }
        if (is_last(arc)) return;
      }
    }
    size_t scanned = 1;
    for (arc = node;; arc += arc_size, ++scanned) {
      const unsigned char letter = get_letter(arc);
      if (plain ? letter == next
                : letter >= 0x80 && table1[letter] == next &&
                      (last_byte ? res.tags_prefix : table2[letter] == wanted[matched + 1]))
        break;
      if (is_last(arc)) {
        pay_arcs(res, scanned);
        return;
      }
    }
    if (!pay_arcs(res, scanned)) return;
    res.candidate[depth] = get_letter(arc);
    matched += plain ? 1 : 2;
  }
}

// The folding search: an arc letter L answers the query letter q when
// L == q or accent_table[L] == accent_table[q], and every answering arc is
// explored. Decision: the query's own accented letters fold by the same row
// as the stored ones, so "Śląsk" finds "Śląsk" and "Slask" alike under
// flags 1; for a letter without accents (accent_table[q] == q) the rule is
// the plain one, L == q or accent_table[L] == q, with the same arcs in the
// same order. With
// start_node2 set (the prefix branch) a ':' arc that does not match marks a
// complete prefix: the rest of the query is then matched in the stem branch.
void fsa::accent_word(const unsigned char* word, int level, arc_pointer next_node,
                      arc_pointer start_node2, const unsigned char* accent_table,
                      thread_specific& res) const {
  if (word[0] == 0 || level > last_candidate_position) return;
  if (!start_node2) {
    accent_breadth(word, level, set_next_node(next_node), next_node == start, accent_table, res);
    return;
  }
  const unsigned char query_letter = word[0];
  const unsigned char folded_query = accent_table[query_letter];
  arc_pointer arc = set_next_node(next_node);
  if (arc == dict) return;
  const size_t arc_size = size_t(goto_length) + 1;
  // Decision: a node holds one arc per letter, so the scan ends once every
  // letter that can answer has been met (for ':' and for letters without
  // variants, at the first match, as in the exact search). In a damaged
  // file with two arcs of one letter in a node, the later one is then not
  // followed, as the exact search never follows it either. The prefix
  // branch scans whole nodes: it looks for ':' arcs as well.
  unsigned answers_left = start_node2 ? 0 : fold_answers[(accent_table - table) / 256][query_letter];
  // The answering arcs of the node are gathered first and their targets
  // fetched at once, so that the memory waits of the branches overlap; then
  // they are followed in stored order, each paying for the arcs scanned up
  // to it, as a scan that follows each at once would.
  const unsigned batch = 8;
  arc_pointer found[batch];
  size_t paid_before[batch];
  unsigned count = 0;
  size_t scanned = 0;
  auto follow = [&]() {
    for (unsigned i = 0; i < count; ++i) {
      if (!pay_arcs(res, paid_before[i])) return false;
      answer(word, level, found[i], start_node2, accent_table, res);
    }
    count = 0;
    return true;
  };
  for (;; arc += arc_size) {
    ++scanned;
    const unsigned char letter = get_letter(arc);
    if (accent_table[letter] == folded_query) {
      __builtin_prefetch(set_next_node(arc));
      found[count] = arc;
      paid_before[count++] = scanned;
      scanned = 0;
      if (answers_left != 0 && --answers_left == 0) break;
      if (count == batch && !follow()) return;
    } else if (letter == ':' && start_node2) {
      if (!follow() || !pay_arcs(res, scanned)) return;
      scanned = 0;
      res.prefix_len = level;
      accent_word(word, level, start_node2, nullptr, accent_table, res);
    }
    if (is_last(arc)) break;
  }
  if (!follow()) return;
  pay_arcs(res, scanned);
}

// The folding search outside the prefix branch, depth by depth: the arcs
// answering each query letter are found for every branch still alive
// before the next letter is tried, and the nodes of the next depth are
// fetched from memory together, so that the branches' memory waits
// overlap instead of adding up. The matches of the last letter come out in
// the order of a depth-first search (the branches are kept in stored
// order), and each is completed in that order, so the results are those of
// the depth-first search, in its order. The arcs are paid for as they are
// scanned, all depths before the completions. Nodes in the folding index
// (fold_index.h) are read from it instead of the image: the same arcs, paid
// for alike, so that without the index (fold null) the same search reads
// every node from the image and gives the same answers.
void fsa::accent_breadth(const unsigned char* word, int level, arc_pointer node, bool at_root,
                         const unsigned char* accent_table, thread_specific& res) const {
  fold_step steps[fold_steps_max];
  int path_depth = -1;  // the depth of the prefix table's paths, when taken
  // The letters of step i and of the steps it comes from, depth down to 0,
  // into the candidate from position level.
  auto fill_path = [&](unsigned i, int depth) {
    for (; depth > path_depth; --depth, i = steps[i].parent)
      res.candidate[level + depth] = steps[i].letter;
    if (depth < 0) return;
    res.candidate[level + depth] = steps[i].letter;
    res.candidate[level + depth - 1] = static_cast<unsigned char>(steps[i].parent >> 8);
    res.candidate[level + depth - 2] = static_cast<unsigned char>(steps[i].parent);
  };
  const size_t arc_size = size_t(goto_length) + 1;
  const unsigned row = unsigned(accent_table - table) / 256;
  const fold_index* const index = fold && fold->indexed ? fold : nullptr;
  const unsigned char* const records = index ? index->block : nullptr;
  unsigned next = 0;  // where the next step goes
  // The arcs of a node in the image that answer folded_query, as steps from
  // parent; returns the arcs scanned.
  auto scan_image = [&](arc_pointer arc, unsigned parent, unsigned char folded_query,
                        unsigned answers_left) {
    size_t scanned = 0;
    for (;; arc += arc_size) {
      ++scanned;
      const unsigned char letter = get_letter(arc);
      if (accent_table[letter] == folded_query) {
        if (next < fold_steps_max) {
          arc_pointer target = set_next_node(arc);
          __builtin_prefetch(target);
          steps[next++] = {target, uint16_t(parent), letter, 0, 0};
        } else {
          next = fold_steps_max + 1;  // overflow
        }
        if (--answers_left == 0) break;
      }
      if (is_last(arc)) break;
    }
    return scanned;
  };
  // The same for a node of the folding index, read from the index.
  auto scan_index = [&](const unsigned char* record, unsigned parent, unsigned char folded_query,
                        unsigned answers_left) {
    fold_index::record_head node;
    std::memcpy(&node, record, sizeof node);
    const unsigned char* row_letters = fold_index::letters_of(record, node.arcs, row);
    const unsigned char* raw_letters = fold_index::letters_of(record, node.arcs, 3);
    const unsigned char* targets = fold_index::targets_of(record, node.arcs);
    const unsigned char* places = fold_index::places_of(record, node.arcs);
    for (uint32_t chunk = 0; chunk < node.arcs; chunk += 16) {
      unsigned bits = fold_matches16(row_letters + chunk, folded_query);
      if (node.arcs - chunk < 16) bits &= (1u << (node.arcs - chunk)) - 1;
      for (; bits != 0; bits &= bits - 1) {
        const uint32_t k = chunk + uint32_t(__builtin_ctz(bits));
        if (next < fold_steps_max) {
          uint32_t target, place;
          std::memcpy(&target, targets + 4 * k, sizeof target);
          std::memcpy(&place, places + 4 * k, sizeof place);
          // An indexed target is read from its record, others from the image.
          __builtin_prefetch(target ? records + target : dict + place);
          steps[next++] = {dict + place, uint16_t(parent), raw_letters[k], 0, target};
        } else {
          next = fold_steps_max + 1;
        }
        if (--answers_left == 0) return size_t(k) + 1;
      }
    }
    return size_t(node.arcs);
  };
  // The same for a path of the prefix table that carries its target's
  // letters: only the answering arcs are read from the image.
  auto scan_strip = [&](const unsigned char* strip, unsigned arcs, arc_pointer node, unsigned parent,
                        unsigned char folded_query, unsigned answers_left) {
    for (unsigned chunk = 0; chunk < arcs; chunk += 16) {
      unsigned bits = fold_matches16(strip + chunk, folded_query);
      if (arcs - chunk < 16) bits &= (1u << (arcs - chunk)) - 1;
      for (; bits != 0; bits &= bits - 1) {
        const unsigned k = chunk + unsigned(__builtin_ctz(bits));
        if (next < fold_steps_max) {
          arc_pointer arc = node + k * arc_size;
          arc_pointer target = set_next_node(arc);
          __builtin_prefetch(target);
          steps[next++] = {target, uint16_t(parent), get_letter(arc), 0, 0};
        } else {
          next = fold_steps_max + 1;
        }
        if (--answers_left == 0) return size_t(k) + 1;
      }
    }
    return size_t(arcs);
  };
  // A count of 0 in fold_answers stands for no limit.
  auto answers_of = [&](unsigned char query_letter) {
    const unsigned answers = fold_answers[row][query_letter];
    return answers ? answers : 0x10000u;
  };

  unsigned begin = 0, end = 0;  // the steps of the depth just matched
  int depth = 1;                // the depth to match next
  // The entry of the query's first letters in the prefix table, if any.
  const unsigned char* prefix =
      at_root && index ? index->find_prefix(word, accent_table, row) : nullptr;
  if (prefix) {
    fold_index::prefix_head head;
    std::memcpy(&head, prefix, sizeof head);
    if (!pay_arcs(res, head.paid)) return;
    // The steps before reserved are never read: each path holds the
    // letters its steps would give.
    using path_type = fold_index::prefix_path;
    static_assert(offsetof(fold_step, node) - offsetof(fold_step, parent) ==
                      offsetof(path_type, node) - offsetof(path_type, parent),
                  "a path's fields lie as its step's");
    const unsigned char* paths = prefix + sizeof head;
    const size_t fields = sizeof(path_type) - offsetof(path_type, parent);
    for (unsigned i = 0; i < head.paths; ++i) {
      const unsigned char* path = paths + i * sizeof(path_type);
      uint32_t place;
      std::memcpy(&place, path, sizeof place);
      steps[head.reserved + i].target = dict + place;
      std::memcpy(&steps[head.reserved + i].parent, path + offsetof(path_type, parent), fields);
    }
    path_depth = fold_index::prefix_letters - 1;
    begin = head.reserved;
    end = next = begin + head.paths;
    depth = fold_index::prefix_letters;
  } else {
    // Depth 0: the root through its index (the arcs a scan follows, in the
    // same order, paid for alike), or the given node.
    const unsigned char first_folded = accent_table[word[0]];
    if (at_root && index) {
      const uint32_t first = index->root_begin[row][first_folded];
      const uint32_t last = index->root_begin[row][first_folded + 1];
      if (!pay_arcs(res, index->root_paid[row][first_folded])) return;
      for (uint32_t i = first; i < last; ++i) {
        arc_pointer arc = index->root_arcs[i];
        const uint32_t indexed = records ? index->root_child[i] : 0;
        arc_pointer target = set_next_node(arc);
        if (indexed == 0) __builtin_prefetch(target);
        steps[next++] = {target, 0, get_letter(arc), 0, indexed};
      }
    } else {
      if (node == dict) return;
      // One node gives at most 255 answering arcs: no overflow here.
      if (!pay_arcs(res, scan_image(node, 0, first_folded, answers_of(word[0])))) return;
    }
    end = next;
    if (begin == end) return;
  }

  // Every further depth: the branches alive, each node scanned for the arcs
  // answering the depth's letter. The depth's arcs are paid for together:
  // a search that paid node by node would stop at the same depth.
  for (;; ++depth) {
    if (word[depth] == 0) {
      // The last letter (the ':' behind the word) matched: complete each.
      for (unsigned i = begin; i < end; ++i) {
        fill_path(i, depth - 1);
        complete(level + depth, steps[i].target, res);
        if (res.arcs_left == 0) return;
      }
      return;
    }
    if (level + depth > last_candidate_position) return;
    const unsigned char folded_query = accent_table[word[depth]];
    const unsigned answers = answers_of(word[depth]);
    size_t scanned = 0;
    for (unsigned parent = begin; parent < end && next <= fold_steps_max; ++parent) {
      const uint32_t indexed = steps[parent].node;
      if (steps[parent].strip_arcs) {
        scanned += scan_strip(prefix + indexed, steps[parent].strip_arcs, steps[parent].target,
                              parent, folded_query, answers);
      } else if (indexed) {
        scanned += scan_index(records + indexed, parent, folded_query, answers);
      } else {
        if (steps[parent].target != dict)
          scanned += scan_image(steps[parent].target, parent, folded_query, answers);
      }
    }
    if (!pay_arcs(res, scanned)) return;
    if (next > fold_steps_max) {
      // Too many branches: each step of the depth before goes on depth
      // first, in order, as the depth-first search would have.
      for (unsigned i = begin; i < end; ++i) {
        fill_path(i, depth - 1);
        accent_breadth(word + depth, level + depth, steps[i].target, false, accent_table, res);
        if (res.arcs_left == 0) return;
      }
      return;
    }
    if (next == end) return;  // no branch answers this letter
    begin = end;
    end = next;
  }
}

// An arc of accent_word that answers word[0]: record its letter and go on.
void fsa::answer(const unsigned char* word, int level, arc_pointer arc, arc_pointer start_node2,
                 const unsigned char* accent_table, thread_specific& res) const {
  res.candidate[level] = get_letter(arc);
  if (start_node2 || word[1] != 0)
    accent_word(word + 1, level + 1, arc, start_node2, accent_table, res);
  else
    compl_rest(level + 1, arc, res);
}

// The exact prefix route: for each prefix of the query stored in the '!'
// branch (shortest first), look the rest up exactly in the '^' branch, its
// letters placed behind the prefix in the candidate.
void fsa::find_prefixed(unsigned char* copy, thread_specific& res) const {
  arc_pointer node = set_next_node(start1);
  const unsigned char* word = copy;
  for (int level = 0;; ++level) {
    // 1. The arc for the next query letter.
    if (node == dict || level > last_candidate_position) return;
    arc_pointer arc = node;
    size_t scanned = 1;
    for (; get_letter(arc) != *word; arc += goto_length + 1, ++scanned) {
      if (is_last(arc)) {
        pay_arcs(res, scanned);
        return;
      }
    }
    if (!pay_arcs(res, scanned)) return;
    res.candidate[level] = *word;
    if (*++word == 0) return;
    // 2. A ':' arc below it ends a complete prefix.
    node = set_next_node(arc);
    if (node == dict) return;
    scanned = 1;
    arc_pointer sibling = node;
    for (; get_letter(sibling) != ':' && !is_last(sibling); sibling += goto_length + 1) ++scanned;
    if (!pay_arcs(res, scanned)) return;
    if (get_letter(sibling) == ':') {
      res.prefix_len = level + 1;
      find_word(word, level + 1, start2, res);
    }
  }
}

// ------------------------------------------------ dictionaries of UTF-8 letters

// The folding modes on a dictionary of UTF-8 letters: the searches of the
// Latin-2 folding modes, in the same order, over characters. A stored
// character answers a query character when both fold to the same one by
// the mode's row (fold_code): the query's own accents and capitals fold by
// the same rule as the stored ones.
void fsa::fold_search_utf8(const unsigned char* copy, size_t bytes, unsigned mode,
                           thread_specific& res) const {
  // The characters, decoded and (modes 2 and 3) lower-cased in one pass;
  // fold_code's row 1 is unicode_lower, with ASCII and the two-byte
  // characters read inline.
  unsigned codes[max_word_length + 1];
  size_t count = 0;
  const unsigned row = mode - 1;
  bool uppercase = false;
  for (size_t pos = 0; pos < bytes; ++count) {
    unsigned code = 0;
    pos += utf8_decode(copy + pos, &code);
    const unsigned lower = fold_code(1, code);
    if (mode & 2)
      code = lower;
    else if (count > 0 && lower != code)
      uppercase = true;
    codes[count] = code;
  }
  fold_letter letters[max_word_length + 3];
  const unsigned long long* const row_leads = fold ? fold->utf8_leads[row] : nullptr;
  auto search = [&](arc_pointer from, arc_pointer stems) {
    for (size_t i = 0; i <= count; ++i) {
      fold_letter& letter = letters[i];
      letter.folded = i < count ? fold_code(row, codes[i]) : ':';
      letter.plain[0] = letter.plain[1] = 0;  // NUL arcs answer nothing
      letter.leads = ~0ull;
      letter.ascii_answers = 0;
      if (letter.folded < 0x80) {
        // folded is no NUL: the query holds none, and ':' ends it.
        letter.plain[0] = static_cast<unsigned char>(letter.folded);
        if (row != 0 && letter.folded >= 'a' && letter.folded <= 'z')
          letter.plain[1] = static_cast<unsigned char>(letter.folded - 32);
        letter.leads = row_leads ? row_leads[letter.folded] : unicode_ascii_fold_leads(row, letter.folded);
        if (letter.leads == 0) letter.ascii_answers = 1 + (letter.plain[1] != 0);
      }
    }
    letters[count + 1].folded = 0;
    fold_word_utf8(letters, 0, from, stems, row, res);
  };
  // 1. As written (modes 2 and 3: lower-cased); 2. the rest lower-cased;
  // 3. the first letter too; 4. the prefix route, when nothing was found.
  search(start, nullptr);
  if (uppercase) {
    for (size_t i = 1; i < count; ++i) codes[i] = fold_code(1, codes[i]);
    search(start, nullptr);
  }
  if (count > 0 && fold_code(1, codes[0]) != codes[0]) {
    codes[0] = fold_code(1, codes[0]);
    search(start, nullptr);
  }
  if (res.results_count == 0 && start1 && start2) search(start1, start2);
}

// accent_word for UTF-8 letters. word holds the query's characters folded
// by row, then ':' and 0. An arc holds one byte, so a query character is
// matched against every run of arcs that spells one whole character: an
// ASCII arc, or a lead byte and the continuation bytes below it
// (fold_rest), decoded, folded and compared. The candidate gets the stored
// bytes, so the ':' of a match stands where the stored form ends, which
// res.input_len is set to before the completion. With start_node2 (the
// prefix branch) a ':' arc that does not match ends a complete prefix: the
// rest of the query is then matched in the stem branch. A node's arcs are
// paid for as scanned, before each deeper call.
void fsa::fold_word_utf8(const fold_letter* word, int level, arc_pointer next_node,
                         arc_pointer start_node2, unsigned row, thread_specific& res) const {
  if (word[0].folded == 0 || level > last_candidate_position) return;
  if (next_node == start && !start_node2) {
    fold_root_utf8(word, row, res);
    return;
  }
  arc_pointer arc = set_next_node(next_node);
  if (arc == dict) return;
  const size_t arc_size = size_t(goto_length) + 1;
  const fold_letter wanted = word[0];
  // Decision: a node holds one arc per byte, so when no longer character
  // can answer (the lead bytes' mask is empty: ':', digits, most letters
  // under the lower case alone) the scan ends once the ASCII bytes that
  // answer have been met, as the Latin-2 search does. The prefix branch
  // scans whole nodes: it looks for ':' arcs as well.
  unsigned answers_left = start_node2 ? 0 : wanted.ascii_answers;
  // The arc at a, its byte byte, the last of scanned arcs not yet paid for:
  // act on it; true when the scan is to end here.
  auto visit = [&](arc_pointer a, unsigned char byte, size_t& scanned) {
    if (byte < 0x80) {
      if (byte != 0 && (byte == wanted.plain[0] || byte == wanted.plain[1])) {
        if (!pay_arcs(res, scanned)) return true;
        scanned = 0;
        res.candidate[level] = byte;
        fold_matched(word, level, a, start_node2, row, res);
        if (res.arcs_left == 0 || (answers_left != 0 && --answers_left == 0)) return true;
      } else if (byte == ':' && start_node2) {
        if (!pay_arcs(res, scanned)) return true;
        scanned = 0;
        res.prefix_len = level;
        fold_word_utf8(word, level, start_node2, nullptr, row, res);
        if (res.arcs_left == 0) return true;
      }
    } else if (byte >= 0xC2 && byte <= 0xF4 && ((wanted.leads >> (byte - 0xC0)) & 1)) {
      // A lead byte: 110xxxxx, 1110xxxx or 11110xxx, then 1 to 3 more.
      if (!pay_arcs(res, scanned)) return true;
      scanned = 0;
      res.candidate[level] = byte;
      const int more = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
      fold_rest(word, level + 1, a, byte & (0x3F >> more), more, start_node2, row, res);
      if (res.arcs_left == 0) return true;
    }
    return false;
  };
  size_t scanned = 0;
  const fold_index::node_key* indexed =
      fold && level <= fold_index::node_depth ? fold->find_node(size_t(arc - dict)) : nullptr;
  if (indexed) {
    // The indexed twin of the scan below: the node's bytes side by side
    // pick out the arcs that scan acts on (and a few more that it passes
    // over), sixteen at a time; the others are only counted, so the same
    // arcs are paid for at the same points.
    const unsigned char* bytes = fold->node_letters + indexed->letters;
    const uint32_t arcs = indexed->arcs;
    const bool any_lead = (wanted.leads & (((1ull << 51) - 1) << 2)) != 0;
    uint32_t counted = 0;
    for (uint32_t base = 0; base < arcs; base += 16) {
      unsigned picked = 0;
      if (wanted.plain[0] != 0) picked |= fold_matches16(bytes + base, wanted.plain[0]);
      if (wanted.plain[1] != 0) picked |= fold_matches16(bytes + base, wanted.plain[1]);
      if (start_node2) picked |= fold_matches16(bytes + base, ':');
      if (any_lead) picked |= fold_high16(bytes + base);
      if (arcs - base < 16) picked &= (1u << (arcs - base)) - 1;
      for (; picked != 0; picked &= picked - 1) {
        const uint32_t k = base + unsigned(__builtin_ctz(picked));
        scanned += k + 1 - counted;
        counted = k + 1;
        if (visit(arc + k * arc_size, bytes[k], scanned)) return;
      }
    }
    pay_arcs(res, scanned + (arcs - counted));
    return;
  }
  for (;; arc += arc_size) {
    ++scanned;
    if (visit(arc, get_letter(arc), scanned)) return;
    if (is_last(arc)) break;
  }
  pay_arcs(res, scanned);
}

// fold_word_utf8 at the root, the widest node, whose first arc for each
// byte is known (root_arc): the arcs that can answer word[0] are taken from
// there and followed in stored order, each paid for as one arc. Decision:
// as in the exact search, a damaged root holding two arcs of one byte has
// only the first followed.
void fsa::fold_root_utf8(const fold_letter* word, unsigned row, thread_specific& res) const {
  const fold_letter wanted = word[0];
  arc_pointer arcs[2 + (0xF4 - 0xC2 + 1)];
  unsigned count = 0;
  for (unsigned char plain : wanted.plain)
    if (plain != 0 && root_arc[plain]) arcs[count++] = root_arc[plain];
  // The lead bytes 0xC2..0xF4 of the mask, lowest first.
  for (unsigned long long leads = wanted.leads & (((1ull << 51) - 1) << 2); leads != 0; leads &= leads - 1) {
    const unsigned byte = 0xC0 + unsigned(__builtin_ctzll(leads));
    if (root_arc[byte]) arcs[count++] = root_arc[byte];
  }
  // Stored order is the order in the image.
  for (unsigned i = 1; i < count; ++i)
    for (unsigned k = i; k > 0 && arcs[k] < arcs[k - 1]; --k) std::swap(arcs[k], arcs[k - 1]);
  for (unsigned i = 0; i < count; ++i) {
    if (!pay_arcs(res, 1)) return;
    const unsigned char byte = get_letter(arcs[i]);
    res.candidate[0] = byte;
    if (byte < 0x80) {
      fold_matched(word, 0, arcs[i], nullptr, row, res);
    } else {
      const int more = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
      fold_rest(word, 1, arcs[i], byte & (0x3F >> more), more, nullptr, row, res);
    }
    if (res.arcs_left == 0) return;
  }
}

// The continuation bytes of a character below arc, whose bits so far are
// code and which needs pending more bytes: each run of them that ends the
// character is folded and compared with word[0]. A byte that is no
// continuation byte ends nothing (a damaged file's).
void fsa::fold_rest(const fold_letter* word, int level, arc_pointer arc, unsigned code, int pending,
                    arc_pointer start_node2, unsigned row, thread_specific& res) const {
  arc = set_next_node(arc);
  if (arc == dict || level > last_candidate_position) return;
  const size_t arc_size = size_t(goto_length) + 1;
  size_t scanned = 0;
  const unsigned letter = word[0].folded - 'a';
  if (letter < 26 && pending == 1 && code >= 2 && code < 0x20 && fold && fold->indexed) {
    // The indexed twin of the scan below for the last byte of a two-byte
    // character: which continuation bytes answer is a bit of the index.
    const uint64_t answers = fold->letter_continuations[row][letter][code - 2];
    for (;; arc += arc_size) {
      ++scanned;
      const unsigned char byte = get_letter(arc);
      if ((byte & 0xC0) == 0x80 && ((answers >> (byte & 0x3F)) & 1)) {
        if (!pay_arcs(res, scanned)) return;
        scanned = 0;
        res.candidate[level] = byte;
        fold_matched(word, level, arc, start_node2, row, res);
      }
      if (res.arcs_left == 0 || is_last(arc)) break;
    }
    pay_arcs(res, scanned);
    return;
  }
  for (;; arc += arc_size) {
    ++scanned;
    const unsigned char byte = get_letter(arc);
    if ((byte & 0xC0) == 0x80) {
      const unsigned next = (code << 6) | (byte & 0x3F);
      if (pending > 1) {
        if (!pay_arcs(res, scanned)) return;
        scanned = 0;
        res.candidate[level] = byte;
        fold_rest(word, level + 1, arc, next, pending - 1, start_node2, row, res);
      } else if (fold_code(row, next) == word[0].folded) {
        if (!pay_arcs(res, scanned)) return;
        scanned = 0;
        res.candidate[level] = byte;
        fold_matched(word, level, arc, start_node2, row, res);
      }
    }
    if (res.arcs_left == 0 || is_last(arc)) break;
  }
  pay_arcs(res, scanned);
}

// A stored character (its last byte at level, on arc) answered word[0]: go
// on with the next query character, or, after the ':', complete.
void fsa::fold_matched(const fold_letter* word, int level, arc_pointer arc, arc_pointer start_node2,
                       unsigned row, thread_specific& res) const {
  if (start_node2 || word[1].folded != 0) {
    fold_word_utf8(word + 1, level + 1, arc, start_node2, row, res);
  } else {
    res.input_len = size_t(level);  // the ':' stands here
    compl_rest(level + 1, arc, res);
  }
}
