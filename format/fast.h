// fast.h: the fast versions of the answer formats that `vorla lookup`
// uses, one inline function a format, so that the lookup loop of each
// format (tools/lookup.cpp) is compiled whole around it: the tool's own
// work per word is a few dozen instructions beside the library's lookup.
// format_word (format.h) is the same formats chosen at run time.
//
// Each has a plain twin in plain.h that writes the same bytes; tests/format
// compares them on a table of tricky answers. Change the plain one first,
// then this one, and let the test show that they still agree.
//
// Each format makes room once for a line (or a whole answer) and writes it
// through a pointer; the strings' lengths come from where the next string
// starts (word_answer.records_packed) rather than from scanning them. Every
// string read has 16 bytes to spare behind it (buffer.h).
#ifndef VORLA_FORMAT_FAST_H
#define VORLA_FORMAT_FAST_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "format/format.h"
#include "format/plain.h"

#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
#include <emmintrin.h>
#endif

namespace vorla_format {
namespace fast {

// The formats are compiled into their loops whole, whatever the compiler
// would choose on its own.
#define VORLA_INLINE inline __attribute__((always_inline))

// What the formats' escaping loops read, one byte at a time, from a table
// rather than through a switch.
// The kinds of byte in a JSON string (escape_tables::json_kind).
enum : unsigned char {
  json_ascii = 1,         // printable ASCII but '"' and '\\': stays as it is
  json_lead = 2,          // 0xC2..0xDF: leads a two-byte character
  json_continuation = 4,  // 0x80..0xBF
  json_other = 8          // needs an escape, or a longer character, or not UTF-8
};

struct escape_tables {
  unsigned char apertium[2][256];  // [in_word][byte]: 1 when reserved
  unsigned char json_kind[256];    // json_ascii ...
  unsigned char cg_quoted[256];    // 1 when escaped inside a reading's quotes
  escape_tables() {
    for (unsigned b = 0; b < 256; ++b) {
      apertium[0][b] = apertium_reserved(static_cast<unsigned char>(b), false);
      apertium[1][b] = apertium_reserved(static_cast<unsigned char>(b), true);
      json_kind[b] = b >= 0x20 && b < 0x80 && b != '"' && b != '\\' ? json_ascii
                     : b >= 0xC2 && b <= 0xDF                        ? json_lead
                     : b >= 0x80 && b <= 0xBF                        ? json_continuation
                                                                     : json_other;
      cg_quoted[b] = cg_quoted_byte(static_cast<unsigned char>(b));
    }
  }
};
inline const escape_tables escapes;

// Each byte of text, with a '\' before those marked in table, written at d
// (room for twice the text); returns the end.
inline char* put_escaped(char* d, std::string_view text, const unsigned char* table) {
  for (const char c : text) {
    *d = '\\';
    d += table[static_cast<unsigned char>(c)];
    *d++ = c;
  }
  return d;
}

// The reserved bytes of the stream formats, sixteen at a time: the bits of
// the bytes of x that put_escaped may escape with its table (a field with
// none marked is copied whole, else it goes through the byte loop).
#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
// Apertium: a superset of them, cheaper than a compare for each: with bit 5 set ('['
// '\\' ']' '^' become '{' '|' '}' '~', '@' becomes '`'), every reserved byte
// is one of 0x24 0x2A 0x2F 0x3C 0x3E 0x60 and 0x7B..0x7E. It also marks
// '`', '|', '~' and a few controls, which then go through the byte loop.
inline unsigned apertium_maybe_bits(__m128i x) {
  const __m128i y = _mm_or_si128(x, _mm_set1_epi8(0x20));
  const auto is = [y](char c) { return _mm_cmpeq_epi8(y, _mm_set1_epi8(c)); };
  const __m128i braces = _mm_and_si128(_mm_cmpgt_epi8(y, _mm_set1_epi8(0x7A)), _mm_cmplt_epi8(y, _mm_set1_epi8(0x7F)));
  const __m128i m = _mm_or_si128(_mm_or_si128(_mm_or_si128(is(0x24), is(0x2A)), _mm_or_si128(is(0x2F), is(0x3C))),
                                 _mm_or_si128(_mm_or_si128(is(0x3E), is(0x60)), braces));
  return unsigned(_mm_movemask_epi8(m));
}
inline unsigned cg_quoted_bits(__m128i x) {
  return unsigned(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\\')))));
}
#endif

// put_escaped for text in a buffer with 16 bytes to spare (word_answer):
// text of up to 16 bytes with nothing to escape (nearly all) is copied
// whole, without a branch on each byte (the byte loop mispredicts its end
// once a string, which costs more time than its instructions).
inline char* put_escaped_spare(char* d, std::string_view text, const unsigned char* table) {
#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
  if (text.size() <= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const unsigned marked = table == escapes.cg_quoted ? cg_quoted_bits(x) : apertium_maybe_bits(x);
    if ((marked & ((1u << text.size()) - 1)) == 0) return put_spare(d, text);
  }
#endif
  return put_escaped(d, text, table);
}

inline void append_escaped(text_buffer& out, std::string_view text, const unsigned char* table) {
  out.set_end(put_escaped(out.room(2 * text.size()), text, table));
}

inline void append_apertium(text_buffer& out, std::string_view text, bool in_word) {
  append_escaped(out, text, escapes.apertium[in_word]);
}

// The lemma of a reading, inside its quotes.
inline void append_cg_quoted(text_buffer& out, std::string_view text) {
  append_escaped(out, text, escapes.cg_quoted);
}

// how_name's text, its length known.
inline std::string_view how_text(int how) {
  static const std::string_view names[] = {"as-written", "case", "accents", "prefix", "guess"};
  return unsigned(how) < 5 ? names[how] : "unknown";
}

// The end of a TSV line: TAB, how_text, the line end, each in 16 bytes for
// put_spare.
struct how_ending {
  char text[16];
  size_t size;
};
inline const how_ending* tsv_how_ending(int how) {
  static const how_ending endings[] = {{"\tas-written\n", 12}, {"\tcase\n", 6},  {"\taccents\n", 9},
                                       {"\tprefix\n", 8},      {"\tguess\n", 7}, {"\tunknown\n", 9}};
  return &endings[unsigned(how) < 5 ? unsigned(how) : 5];
}

// The how field of a JSON analysis, whole (its values need no escapes),
// in 32 bytes for put_spare.
struct how_field {
  char text[32];
  size_t size;
};
inline const how_field* how_json(int how) {
  static const how_field fields[] = {{", \"how\": \"as-written\"", 21}, {", \"how\": \"case\"", 15},
                                     {", \"how\": \"accents\"", 18},    {", \"how\": \"prefix\"", 17},
                                     {", \"how\": \"guess\"", 16},      {", \"how\": \"unknown\"", 18}};
  return &fields[unsigned(how) < 5 ? unsigned(how) : 5];
}

// Lines of one word in text and old TSV style: "word<TAB>result".
inline void append_word_line(text_buffer& out, std::string_view word, std::string_view rest) {
  char* d = out.room(word.size() + rest.size() + 2);
  d = put_spare(d, word);
  *d++ = '\t';
  d = put_bytes(d, rest);
  *d++ = '\n';
  out.set_end(d);
}

// ------------------------------------------------------------- records
// A record's strings as the formats show them, with their lengths; lemma
// and tags also as stored (JSON shows those).
struct record_text {
  std::string_view form, lemma, tags;  // lemma: lemma_of; tags: tags_of
  std::string_view stored_lemma, stored_tags;
};

inline std::string_view measured(const char* s, const char* next) {
  return next ? std::string_view(s, size_t(next - s - 1)) : std::string_view(s, spare_length(s));
}

// Record i of the answer: in a packed answer each length is where the next
// string starts (only the last record's last string is measured).
VORLA_INLINE record_text text_of(const word_answer& a, int i) {
  const fsa_record& r = a.records[i];
  if (!a.records_packed) return {r.form, lemma_of(r), tags_of(r), r.lemma, r.tags};
  const char* const following = i + 1 < a.record_count ? a.records[i + 1].form : nullptr;
  const char* const after_label = r.prefix ? r.prefix : following;
  const std::string_view form(r.form, size_t(r.lemma - r.form - 1));
  const std::string_view lemma(r.lemma, size_t(r.tags - r.lemma - 1));
  const std::string_view tags = measured(r.tags, r.label ? r.label : after_label);
  return {form, lemma.empty() ? form : lemma,
          !tags.empty() || !r.label ? tags : measured(r.label, after_label), lemma, tags};
}

// Where the tags of record i end (their NUL) when the record is packed and
// plain: a lemma of its own and nothing after the tags but the next
// record's form (no label, prefix or stem), so that its lemma and tags lie
// back to back as "lemma\0tags" and a format can copy them at once; else
// nullptr.
VORLA_INLINE const char* packed_tags_end(const word_answer& a, int i) {
  const fsa_record& r = a.records[i];
  // One test for the three pointers (nearly always all NULL).
  const bool more = (reinterpret_cast<std::uintptr_t>(r.label) | reinterpret_cast<std::uintptr_t>(r.prefix) |
                     reinterpret_cast<std::uintptr_t>(r.stem)) != 0;
  if (!a.records_packed || more || r.tags - r.lemma < 2) return nullptr;
  return i + 1 < a.record_count ? a.records[i + 1].form - 1 : r.tags + spare_length(r.tags);
}

// Copies n bytes of two strings lying back to back ("lemma\0tags") to d
// with the NUL between them made sep; returns d + n. Sixteen bytes at a
// time, as put_spare (the same bytes to spare behind s and d).
inline char* put_joined(char* d, const char* s, size_t n, char sep) {
#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
  const __m128i with = _mm_set1_epi8(sep);
  for (size_t i = 0;; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    x = _mm_or_si128(x, _mm_and_si128(_mm_cmpeq_epi8(x, _mm_setzero_si128()), with));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), x);
    if (i + 16 >= n) break;
  }
#else
  put_spare(d, s, n);
  for (size_t i = 0; i < n; ++i)
    if (d[i] == 0) d[i] = sep;
#endif
  return d + n;
}

// ---------------------------------------------------------------- JSON
// A JSON string is copied first and the copy checked; only text that needs
// more than a copy (escapes, bytes that are not UTF-8) goes through
// append_json_string. Room is made for the worst case first.

// Whether [text, stop) can stand in a JSON string as it is: printable
// ASCII but '"' and '\\', and well-formed two-byte characters (every letter
// of Latin-2); anything else (escapes, longer characters, bytes that are
// not UTF-8) is left to append_json_string. A byte at a time from a table
// of byte kinds.
inline bool json_plain_bytes(const char* text, const char* stop) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = reinterpret_cast<const unsigned char*>(stop);
  const unsigned char* const kind = escapes.json_kind;
  while (s < end) {
    if (kind[*s] == json_ascii)
      ++s;
    else if (kind[*s] == json_lead && end - s >= 2 && kind[s[1]] == json_continuation)
      s += 2;
    else
      return false;
  }
  return true;
}

// The same. A string of up to 16 bytes (nearly all: 8 on average) is
// checked at once from the bits of each kind of byte, without a branch on
// its bytes or its length: the loop above mispredicts its end and its
// letters about twice a string, which costs more time than the few more
// instructions here. Reads 16 bytes from text (a copy in a text_buffer's
// room, with its slack); those past stop are masked off.
inline bool json_plain(const char* text, const char* stop) {
#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
  const size_t size = size_t(stop - text);
  if (size <= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const auto bits = [](__m128i m) { return unsigned(_mm_movemask_epi8(m)); };
    const auto byte = [](int b) { return _mm_set1_epi8(static_cast<char>(b)); };
    const unsigned valid = (1u << size) - 1;
    // Signed compares: the bytes above 0x7F are the negative ones.
    const __m128i low = _mm_cmplt_epi8(x, byte(0x20));           // controls and every byte above 0x7F
    const __m128i continuation = _mm_cmplt_epi8(x, byte(0xC0));  // 0x80..0xBF
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(x, byte(0xC1)), _mm_cmplt_epi8(x, byte(0xE0)));  // 0xC2..0xDF
    // Controls, '"', '\\', and bytes above 0x7F that neither lead nor follow.
    const __m128i escaped =
        _mm_or_si128(_mm_andnot_si128(_mm_or_si128(continuation, lead), low),
                     _mm_or_si128(_mm_cmpeq_epi8(x, byte('"')), _mm_cmpeq_epi8(x, byte('\\'))));
    const unsigned leads = bits(lead) & valid;
    // Each lead followed by a continuation and each continuation after a
    // lead (a lead at the end has none).
    return ((bits(escaped) & valid) | ((bits(continuation) & valid) ^ (leads << 1))) == 0;
  }
#endif
  return json_plain_bytes(text, stop);
}

// Writes text as a JSON string at d, inside out's room (room for 6 bytes a
// byte of text and 2 more); returns the end. The copy is checked, and only
// text that needs more than a copy (escapes, bytes that are not UTF-8)
// goes through append_json_string.
VORLA_INLINE char* put_json_string(text_buffer& out, char* d, std::string_view text) {
  *d = '"';
  char* const end = put_spare(d + 1, text);
  if (json_plain(d + 1, end)) {
    *end = '"';
    return end + 1;
  }
  out.set_end(d);
  append_json_string(out, text);
  return out.data() + out.size();  // within the room made for it
}

// The decimal digits of n at d; returns the end. Two digits at a time from
// a table, written from the last.
inline char* put_number(char* d, unsigned long long n) {
  static const char pairs[] =
      "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
      "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
  size_t digits = 1;
  for (unsigned long long rest = n; rest >= 10; rest /= 10) ++digits;
  char* p = d + digits;
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, pairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10)
    std::memcpy(p - 2, pairs + 2 * n, 2);
  else
    p[-1] = char('0' + n);
  return d + digits;
}

inline void append_json_field(text_buffer& out, const char* name, std::string_view value) {
  out.append(", \"");
  out.append(name);
  out.append("\": ");
  append_json_string(out, value);
}

// ------------------------------------------------------------- formats
// "word<TAB>result" per analysis, "word<TAB>+?" for none, a blank line after
// each word. A result may be empty, so the walk goes by count. Guesses (how
// "guess", records only): "word<TAB>lemma:tags<TAB>guess<TAB>score".
VORLA_INLINE void put_text(text_buffer& out, const word_answer& a) {
  const std::string_view word = a.word;
  if (a.string_count == 0 && a.record_count > 0 && a.records[0].how == fsa_how_guess) {
    char score[32];
    for (int i = 0; i < a.record_count; ++i) {
      const fsa_record& r = a.records[i];
      std::snprintf(score, sizeof score, "\tguess\t%.4g", r.score);
      append_word_line(out, word, std::string(r.lemma) + ":" + r.tags + score);
    }
    out.push_back('\n');
    return;
  }
  // One check of room for all the lines: the results fill at most the
  // buffer they came in.
  char* d = out.room(size_t(a.string_count + 1) * (word.size() + 3) + a.strings_size);
  if (a.string_count == 0) {
    d = put_spare(d, word);
    d = put_bytes(d, "\t+?\n", 4);
  }
  const char* result = a.strings;
  for (int i = 0; i < a.string_count; ++i) {
    d = put_spare(d, word);
    *d++ = '\t';
    d = put_string(d, result);
    *d++ = '\n';
  }
  *d++ = '\n';
  out.set_end(d);
}

// Five fields on every line: WORD, LEMMA, TAGS, FORM, HOW.
VORLA_INLINE void put_tsv(text_buffer& out, const word_answer& a) {
  const std::string_view word = a.word;
  if (a.record_count == 0) {
    char* d = out.room(word.size() + 7);
    d = put_spare(d, word);
    out.set_end(put_bytes(d, "\t+?\t\t\t\n", 7));
    return;
  }
  for (int i = 0; i < a.record_count; ++i) {
    const fsa_record& rec = a.records[i];
    const how_ending* const how = tsv_how_ending(rec.how);
    if (const char* const tags_end = packed_tags_end(a, i)) {
      // LEMMA<TAB>TAGS whole from the record's "lemma\0tags".
      const size_t form_size = size_t(rec.lemma - rec.form - 1);
      const size_t joined = size_t(tags_end - rec.lemma);
      char* d = out.room(word.size() + joined + form_size + 16 + 2);
      d = put_spare(d, word);
      *d++ = '\t';
      d = put_joined(d, rec.lemma, joined, '\t');
      *d++ = '\t';
      d = put_spare(d, rec.form, form_size);
      std::memcpy(d, how->text, 16);
      out.set_end(d + how->size);
      continue;
    }
    const record_text r = text_of(a, i);
    char* d = out.room(word.size() + r.lemma.size() + r.tags.size() + r.form.size() + 16 + 3);
    d = put_spare(d, word);
    *d++ = '\t';
    d = put_spare(d, r.lemma);
    *d++ = '\t';
    d = put_spare(d, r.tags);
    *d++ = '\t';
    d = put_spare(d, r.form);
    std::memcpy(d, how->text, 16);
    out.set_end(d + how->size);
  }
}

// WORD, then its distinct lemmas in stored order; guesses (a word the
// dictionary lacks) behind the unknown word's "+?".
VORLA_INLINE void put_lemma(text_buffer& out, const word_answer& a) {
  out.append(a.word);
  if (a.record_count == 0 || a.records[0].how == fsa_how_guess) out.append("\t+?");
  for (int i = 0; i < a.record_count; ++i) {
    const std::string_view lemma = text_of(a, i).lemma;
    bool seen = false;
    for (int j = 0; j < i && !seen; ++j) seen = text_of(a, j).lemma == lemma;
    if (seen) continue;
    char* d = out.room(lemma.size() + 1);
    *d++ = '\t';
    out.set_end(put_spare(d, lemma));
  }
  out.push_back('\n');
}

// One JSON object a line: the word (with its place in running text), the
// string results, the records. One room for each piece, made for the worst
// case (six bytes a byte of text).
VORLA_INLINE void put_json(text_buffer& out, const word_answer& a) {
  char* d = out.room(6 * a.word.size() + 128);
  d = put_bytes(d, "{\"word\": ", 9);
  d = put_json_string(out, d, a.word);
  if (a.placed) {
    d = put_bytes(d, ", \"line\": ", 10);
    d = put_number(d, a.line);
    d = put_bytes(d, ", \"start\": ", 11);
    d = put_number(d, a.start);
    d = put_bytes(d, ", \"end\": ", 9);
    d = put_number(d, a.end);
  }
  d = put_bytes(d, ", \"results\": [", 14);
  out.set_end(d);
  const char* result = a.strings;
  for (int i = 0; i < a.string_count; ++i) {
    // Copied first, then checked: the copy gives the result's length.
    const char* const from = result;
    d = out.room(6 * a.strings_size + 4);
    if (i) d = put_bytes(d, ", ", 2);
    *d++ = '"';
    char* const end = put_string(d, result);
    if (json_plain(d, end)) {
      *end = '"';
      out.set_end(end + 1);
    } else {
      out.set_end(d - 1);
      append_json_string(out, std::string_view(from, size_t(result - from - 1)));
    }
  }
  d = out.room(16);
  out.set_end(put_bytes(d, "], \"analyses\": [", 16));
  for (int i = 0; i < a.record_count; ++i) {
    const fsa_record& r = a.records[i];
    const record_text t = text_of(a, i);
    d = out.room(6 * (t.form.size() + t.stored_lemma.size() + t.stored_tags.size()) + 64);
    d = i ? put_bytes(d, ", {\"form\": ", 11) : put_bytes(d, "{\"form\": ", 9);
    d = put_json_string(out, d, t.form);
    d = put_bytes(d, ", \"lemma\": ", 11);
    d = put_json_string(out, d, t.stored_lemma);
    d = put_bytes(d, ", \"tags\": ", 10);
    d = put_json_string(out, d, t.stored_tags);
    const how_field* const how = how_json(r.how);
    d = put_spare(d, how->text, how->size);
    out.set_end(d);
    if (r.label) append_json_field(out, "label", r.label);
    if (r.prefix) append_json_field(out, "prefix", r.prefix);
    if (r.stem) append_json_field(out, "stem", r.stem);
    if (r.how == fsa_how_guess) {
      char score[32];
      std::snprintf(score, sizeof score, ", \"score\": %.4g", r.score);
      out.append(score);
    }
    out.push_back('}');
  }
  d = out.room(3);
  out.set_end(put_bytes(d, "]}\n", 3));
}

// ^surface/lemma<tags>/...$, ^surface/*surface$ when unknown.
VORLA_INLINE void put_apertium(text_buffer& out, const word_answer& a) {
  const std::string_view word = a.word;
  const unsigned char* const reserved = escapes.apertium[1];
  char* d = out.room(4 * word.size() + 3);
  *d++ = '^';
  d = put_escaped_spare(d, word, reserved);
  if (a.record_count == 0) {
    *d++ = '/';
    *d++ = '*';
    d = put_escaped_spare(d, word, reserved);
  }
  out.set_end(d);
  for (int i = 0; i < a.record_count; ++i) {
#if defined(__SSE2__) && !defined(VORLA_PORTABLE)
    // "lemma\0tags" of up to 16 bytes with tags not in brackets and
    // nothing to escape (nearly all): checked and copied at once, the NUL
    // made the '<' before the tags.
    const fsa_record& rec = a.records[i];
    if (const char* const tags_end = packed_tags_end(a, i)) {
      const size_t joined = size_t(tags_end - rec.lemma);
      if (joined <= 16 && tags_end > rec.tags && *rec.tags != '<' && rec.how != fsa_how_guess) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec.lemma));
        if ((apertium_maybe_bits(x) & ((1u << joined) - 1)) == 0) {
          d = out.room(joined + 2);
          *d++ = '/';
          d = put_joined(d, rec.lemma, joined, '<');
          *d++ = '>';
          out.set_end(d);
          continue;
        }
      }
    }
#endif
    const record_text r = text_of(a, i);
    d = out.room(2 * (r.lemma.size() + r.tags.size()) + 3 + guess_tag_size);
    *d++ = '/';
    size_t hash, part_end;
    std::string part_room;  // used only for a multiword's invariable part
    if (invariable_part(r.lemma, r.tags, hash, part_end) && bracketed(tags_without_part(r.lemma, r.tags, part_room))) {
      // "take out" with "<vblex># out": "take<vblex># out", as the stream has it.
      const std::string_view part = r.tags.substr(hash + 1, part_end - hash - 1);
      const std::string_view head = r.lemma.substr(0, r.lemma.size() - part.size());
      for (char c : head) {
        if (reserved[static_cast<unsigned char>(c)]) *d++ = '\\';
        *d++ = c;
      }
      for (char c : r.tags.substr(0, hash)) *d++ = c;
      *d++ = '#';
      for (char c : part) {
        if (reserved[static_cast<unsigned char>(c)]) *d++ = '\\';
        *d++ = c;
      }
      for (char c : r.tags.substr(part_end)) *d++ = c;
    } else if (d = put_escaped_spare(d, r.lemma, reserved), bracketed(r.tags)) {
      d = put_spare(d, r.tags);
    } else if (!r.tags.empty()) {
      *d++ = '<';
      d = put_escaped_spare(d, r.tags, reserved);
      *d++ = '>';
    }
    if (a.records[i].how == fsa_how_guess) d = put_bytes(d, guess_tag, guess_tag_size);
    out.set_end(d);
  }
  out.push_back('$');
}

// "<surface>", then TAB "lemma" tag tag ... per reading; the lemma's '\\'
// and '"' escaped, as the reading's quotes require.
VORLA_INLINE void put_cg(text_buffer& out, const word_answer& a) {
  const std::string_view word = a.word;
  char* d = out.room(3 * word.size() + 12);
  d = put_bytes(d, "\"<", 2);
  d = put_spare(d, word);
  d = put_bytes(d, ">\"\n", 3);
  if (a.record_count == 0) {
    d = put_bytes(d, "\t\"", 2);
    d = put_escaped_spare(d, word, escapes.cg_quoted);
    d = put_bytes(d, "\" ?\n", 4);
  }
  out.set_end(d);
  for (int i = 0; i < a.record_count; ++i) {
    const record_text r = text_of(a, i);
    size_t hash, part_end;
    if ((r.tags.find('+') != std::string_view::npos && bracketed(r.tags)) ||
        invariable_part(r.lemma, r.tags, hash, part_end)) {
      // Sub-readings or a multiword (few): the plain twin's lines.
      std::string lines;
      plain::cg_reading(lines, r.lemma, r.tags, a.records[i].how == fsa_how_guess);
      out.append(lines);
      continue;
    }
    std::string_view tags = r.tags;
    // Room for the tags with a space for every byte (each "><" becomes one).
    d = out.room(2 * r.lemma.size() + tags.size() + 6 + 1 + guess_tag_size);
    d = put_bytes(d, "\t\"", 2);
    d = put_escaped_spare(d, r.lemma, escapes.cg_quoted);
    *d++ = '"';
    if (bracketed(tags)) {
      // <n><ma><sg> -> n ma sg
      tags = tags.substr(1, tags.size() - 2);
      for (size_t at; (at = tags.find("><")) != std::string_view::npos; tags.remove_prefix(at + 2)) {
        *d++ = ' ';
        d = put_spare(d, tags.data(), at);
      }
      *d++ = ' ';
      d = put_spare(d, tags);
    } else if (!tags.empty()) {
      *d++ = ' ';
      d = put_spare(d, tags);
    }
    if (a.records[i].how == fsa_how_guess) {
      *d++ = ' ';
      d = put_bytes(d, guess_tag, guess_tag_size);
    }
    *d++ = '\n';
    out.set_end(d);
  }
}

// The format F, chosen when compiled.
template <answer_format F>
VORLA_INLINE void put_answer(text_buffer& out, const word_answer& a) {
  if constexpr (F == answer_format::text) put_text(out, a);
  if constexpr (F == answer_format::tsv) put_tsv(out, a);
  if constexpr (F == answer_format::lemma) put_lemma(out, a);
  if constexpr (F == answer_format::json) put_json(out, a);
  if constexpr (F == answer_format::apertium) put_apertium(out, a);
  if constexpr (F == answer_format::cg) put_cg(out, a);
}

}  // namespace fast
}  // namespace vorla_format

#endif
