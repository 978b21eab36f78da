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
#include "fold_index.h"
#include "unicode.h"
#include "vorla.h"

namespace {

// The candidate holds letters at positions 0..100 and a NUL behind the last.
const int last_candidate_position = max_word_length;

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
      // that does not start a letter we know.
      return -1;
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

// The simple lower case of the characters of word (length bytes of
// well-formed UTF-8) from byte from on, into lowered; returns its length,
// or 0 when it would be longer than a query may be (a few capitals, such
// as U+023A, lower-case into more bytes).
size_t lower_utf8(const unsigned char* word, size_t length, size_t from, unsigned char* lowered) {
  std::memcpy(lowered, word, from);
  size_t out = from;
  for (size_t pos = from; pos < length;) {
    unsigned code;
    pos += utf8_decode(word + pos, &code);
    unsigned char bytes[4];
    const size_t width = utf8_encode(unicode_lower(code), bytes);
    if (out + width > size_t(max_word_length)) return 0;
    std::memcpy(lowered + out, bytes, width);
    out += width;
  }
  return out;
}

}  // namespace

// Steps 2 and 3 of a lookup in a dictionary of UTF-8 letters: the query's
// bytes are its letters, so they are checked and copied, not converted,
// and the case retries lower-case by the Unicode simple case mapping.
//
// Decision: until the folding searches read UTF-8 letters, flags 1 to 3
// search as flags 0 (the word as written, then its case retries): every
// answer is one the folding mode gives too, and none is missed that the
// exact mode finds.
int fsa::search_utf8(const char* sought, unsigned mode, unsigned char* copy,
                     thread_specific& res) const {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(sought);
  const bool colon_allowed = type == 3 || type == 131;
  const bool retries = mode != 4;
  size_t length = 0;
  size_t first_width = 0;
  bool capitals_after_first = false;
  // Decision: a query is read as in a Latin-2 dictionary, the characters
  // that start within its first 100 bytes; when the last of them runs past
  // byte 100 no stored form can be that long (a path holds 101 bytes with
  // its ':'), and the query is refused. A byte that is not well-formed
  // UTF-8 refuses the query, as a byte outside the letters does in Latin-2.
  while (length < size_t(max_word_length) && in[length] != 0) {
    const unsigned char byte = in[length];
    size_t width = 1;
    bool capital;
    if (byte < 0x80) {
      if (byte == ':' && !colon_allowed) return -1;
      capital = byte >= 'A' && byte <= 'Z';
    } else {
      unsigned code;
      width = utf8_decode(in + length, &code);
      if (width == 0 || length + width > size_t(max_word_length)) return -1;
      capital = !capitals_after_first && unicode_lower(code) != code;
    }
    if (length == 0)
      first_width = width;
    else if (retries && capital)
      capitals_after_first = true;
    length += width;
  }
  std::memcpy(copy, in, length);
  res.input_len = length;
  copy[length] = ':';
  copy[length + 1] = 0;
  if (res.query) {
    std::memcpy(const_cast<unsigned char*>(res.query), copy, length + 1);
    res.query_length = length;
  }

  // 3. The searches in the order of the Latin-2 kind: as written, the rest
  //    lower-cased, the first letter lower-cased; each retry rewrites the
  //    copy (its length may change), so later steps see it lower-cased.
  unsigned char lowered[max_word_length + 2];
  auto retry_lowered = [&](size_t from) {
    const size_t lowered_length = lower_utf8(copy, length, from, lowered);
    if (lowered_length == 0 || (lowered_length == length && std::memcmp(lowered, copy, length) == 0))
      return;
    length = lowered_length;
    std::memcpy(copy, lowered, length);
    copy[length] = ':';
    copy[length + 1] = 0;
    res.input_len = length;
    find_word(copy, 0, start, res);
  };
  find_word(copy, 0, start, res);
  if (capitals_after_first) retry_lowered(first_width);
  if (retries && length > 0) retry_lowered(0);
  if (res.results_count == 0 && start1 && start2) find_prefixed(copy, res);
  res.prefix_len = 0;
  if (res.arcs_left == 0 && (res.stopped & fsa_stopped_full) == 0) res.stopped |= fsa_stopped_arcs;
  return res.results_count;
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
// later one is not followed, as find_word never follows it.
void fsa::follow_tags(int depth, arc_pointer colon, thread_specific& res) const {
  const unsigned char* wanted = res.tags_wanted;
  const size_t wanted_length = res.tags_wanted_length;
  const size_t arc_size = size_t(goto_length) + 1;
  // The letters' bytes in record.tags: themselves when raw or ASCII, else
  // two UTF-8 bytes each.
  const bool raw = type == 1 || type == 4 || type == 129;
  arc_pointer arc = colon;
  size_t matched = 0;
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
  const fold_index* const index = fold;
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
