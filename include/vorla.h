/*
 * vorla.h: morphological dictionary lookup in a compressed automaton.
 *
 * THE MANUAL
 *
 * A dictionary is one file: a 20-byte header and the image of a finite-state
 * automaton whose paths spell entries "form:annotation". Load it once, look up
 * as many words as you like, free it.
 *
 * Loading.
 *   fsa* d = fsa_new("cs.dict");     (C++: fsa d("cs.dict");)
 *   Test the status once, right after construction: fsa_state(d) in C,
 *   d.state in C++. 0 means loaded; anything else means the object serves
 *   nothing but reading the status and being destroyed. A failed load writes
 *   exactly one line to standard error; fsa_new_quiet puts that line into a
 *   buffer of yours instead (for bindings that raise it). The codes:
 *
 *      0  loaded
 *      2  the file cannot be opened, or is not a regular file
 *      3  the seek to offset 0 failed
 *      4  the file is shorter than the 20-byte header
 *      5  bad magic number (not a dictionary file)
 *      6  unsupported dictionary format (major version not 1)
 *     61  unsupported automaton version (not 5)
 *      7  the image cannot be read whole
 *      8  goto_length outside 1..8
 *      9  image too short for its first arc slot and its start arc
 *     10  max_results_size + 204 does not fit in 32 bits
 *     11  max_results_size above vorla_max_results_size_cap
 *     12  the type byte is none of the fourteen dictionary types (the line
 *         reads "Invalid dictionary file (cannot interpret file of type N)")
 *     13  the header carries vorla's mark with a kind of dictionary this
 *         library does not read (one made by a later vorla; see below)
 *
 *   The file is mapped read-only, not copied: processes on one machine that
 *   load the same dictionary share one copy of it (only the page holding the
 *   image's end is the object's own). A file that cannot be mapped is read
 *   into memory instead. Replace a dictionary that may be in use by renaming
 *   a new file over it (vorla build does): a mapped file rewritten in place
 *   changes what lookups read, and one truncated under them ends the process
 *   with SIGBUS.
 *
 * Looking up. A lookup takes a UTF-8 word and one flag byte:
 *
 *     flags  mode           what is searched
 *       0    exact          the word as written, then with the rest lower-cased
 *                           (when it holds capitals after its first letter),
 *                           then with its first letter lower-cased
 *       1    accents        as 0, but accents are ignored on both sides, case
 *                           kept: c and c-caron each find c and c-caron
 *       2    case           the word lower-cased; any case in the dictionary
 *       3    accents-case   the word lower-cased; any case and any accent
 *       4    as-written     the word exactly as written, no retries
 *
 *   In a UTF-8 dictionary (fsa_encoding) the same modes fold by Unicode
 *   (see "The query limit" below).
 *
 *   Folding modes (1, 2, 3) fold the query's letters by the same row as the
 *   stored ones, so an accented query finds what its plain spelling finds
 *   (a query without accents answers exactly as in earlier releases, which
 *   folded only the stored letters).
 *
 *   Any other flag value is refused: empty result list, count 0. When nothing
 *   is found, the word is also tried as a stored prefix followed by a stored
 *   stem (dictionaries with '!' and '^' branches).
 *
 *   The query limit, for both kinds of dictionary: only the characters that
 *   start within the query's first 100 bytes are used; the rest is ignored
 *   without notice. That is 100 letters of ASCII, 50 of two-byte letters
 *   (Latin-2's, Cyrillic, Greek), 33 of three-byte ones (Devanagari) or 25
 *   beyond the BMP.
 *
 *   In a Latin-2 dictionary (fsa_encoding) a query holds ASCII and the
 *   two-byte UTF-8 letters of ISO-8859-2 (lead bytes 0xC3..0xC5); a letter
 *   starting at byte 99 keeps its second byte. A pair whose second byte
 *   makes no letter of the set reads as a space. A query holding any other
 *   non-ASCII byte, or ending in a lone lead byte, is refused (empty result
 *   list, count 0).
 *
 *   In a UTF-8 dictionary a query is any well-formed UTF-8, matched byte
 *   for byte; bytes that are not (a stray or missing continuation byte, an
 *   overlong form, a surrogate), or a last character that runs past byte
 *   100, refuse it. The case retries of flags 0 lower-case by the Unicode
 *   simple case mapping (any cased script: Cyrillic, Greek, Latin with any
 *   diacritic, letters beyond the BMP; no special casing: dotted capital I
 *   stays itself). Flags 1 to 3 fold by Unicode too: accents removed is
 *   the base letter after canonical decomposition ('ё' finds 'е', 'é' finds
 *   'e', 'å' finds 'a'), case ignored is the simple lower case.
 *
 *   In both kinds a letter followed by combining marks (decomposed, "c"
 *   U+030C) reads as its canonical composition ("č"), in every mode. In
 *   a dictionary of type 1 a query of digits only is answered at once as
 *   "DIGITS:k4" (count 1), when that fits in the buffer; a longer one is
 *   refused. Lookups never write to standard error.
 *
 *   A query holding ':' selects a label in types 3 and 131 ("word:label");
 *   in the other types it is refused (empty result list, count 0), since it
 *   would run on into the stored annotations.
 *
 *   Entries are paths of at most 101 letters (word, ':', annotation), so a
 *   query of 100 letters has no results. An entry whose annotation does not
 *   fit its dictionary type (a damaged file) gives no result and is not
 *   counted. When the next
 *   result, with the list's closing NUL, would not fit in the result area
 *   (the header's max_results_size), the lookup stops: the results so far
 *   stay, the list is closed and counted. In types 1, 4, 129 and 132 a tail
 *   without ':' is copied converted, like the other types' tails.
 *
 * The result list. NUL-terminated UTF-8 strings one after the other from the
 *   first byte of a results buffer, ended by one more NUL (an empty string).
 *   The strings stay valid until the next lookup into the same buffer. Tags of
 *   dictionary types 1, 4, 129 and 132 are copied byte for byte as stored.
 *   A result can itself be empty (type 134 can decode to ""); the count that
 *   fsa_find returns includes it, while a walk that stops at the first empty
 *   string ends there.
 *
 * Ownership. The object owns its image and its own results buffer; a buffer
 *   you pass in stays yours and must hold fsa_buffer_size() bytes. Nothing is
 *   allocated per lookup. The load also builds, in the object's own memory,
 *   indexes of the levels next to the root for the folding modes (flags 1 to
 *   3), a small fraction of the image's size; they change no answer.
 *
 * Running text. fsa_next_token cuts UTF-8 text into words (runs of letters
 *   and digits of any script) and the text between them, with byte offsets;
 *   given the dictionary it takes stored forms holding spaces or periods
 *   ("m.in.") whole. See "Running text" below.
 *
 * Threads. The library starts no threads, takes no locks and has no mutable
 *   global data. fsa_find (C) and fsa::find (C++) only read the object: any
 *   number of threads may call them at once on one object, each with its own
 *   buffer. fsa_find_first, fsa_find_first_buf and fsa_find_next write the
 *   object's cursor; print_all writes the object's listing buffer: serialise
 *   those calls on one object yourself.
 *
 * Metadata and integrity. Files built by the compiler end with a metadata
 *   block behind the image, where no arc leads (lookups never see it): UTF-8
 *   key/value pairs (kind, entries, created, builder, language, licence,
 *   ...) and a CRC-32C of the header and the image. Loading reads one pair
 *   of it (multiword-forms) in one pass over the block, which holds at most
 *   vorla_max_metadata_pairs pairs in vorla_max_metadata_bytes;
 *   fsa_check_integrity tells a sound, absent, damaged or truncated file (a
 *   file cut short still loads: check it before trusting it), and
 *   fsa_metadata_pair reads the pairs. The vorla tool and the Python binding
 *   check it at load and refuse a damaged or truncated file.
 *
 * Safety on any file. The loader makes cheap checks (codes 8 to 13, no pass
 *   over the image). Every traversal stays inside the image whatever its arcs
 *   say: a target outside the image reads as an empty node, a node cannot run
 *   past the end, no path is followed beyond 101 letters (100 in the listing),
 *   and one lookup examines at most vorla_max_arcs_per_lookup arcs, after
 *   which it stops adding results. fsa_verify runs a full structural check on
 *   request.
 *
 * Example (C):
 *   fsa* d = fsa_new("sample.dict");
 *   if (fsa_state(d) == 0)
 *     for (const char* r = fsa_find_first(d, "kočka", 0); *r; r = fsa_find_next(d))
 *       puts(r);
 *   fsa_delete(d);
 */
#ifndef VORLA_H
#define VORLA_H

#include <stddef.h>

#if defined(VORLA_BUILDING)
#define VORLA_API __attribute__((visibility("default")))
#define VORLA_LOCAL __attribute__((visibility("hidden")))
#else
#define VORLA_API
#define VORLA_LOCAL
#endif

#define VORLA_VERSION_MAJOR 0
#define VORLA_VERSION_MINOR 1
#define VORLA_VERSION_PATCH 0
#define VORLA_STRINGIFY_(x) #x
#define VORLA_STRINGIFY(x) VORLA_STRINGIFY_(x)
/* "0.1.0": what the compiler records as the builder of a dictionary. */
#define VORLA_VERSION                                                 \
  VORLA_STRINGIFY(VORLA_VERSION_MAJOR) "." VORLA_STRINGIFY(VORLA_VERSION_MINOR) "." \
      VORLA_STRINGIFY(VORLA_VERSION_PATCH)

/* Largest header max_results_size the loader accepts (status 11 above it):
 * 16 MiB, thousands of times what the largest real dictionary asks for. It
 * keeps a hostile header from making every load allocate gigabytes. */
#define vorla_max_results_size_cap 16777216u

/* Most arcs one lookup examines before it stops adding results. A valid
 * dictionary needs a few thousand at most; the cap bounds the backtracking a
 * crafted file could force on the folding search. */
#define vorla_max_arcs_per_lookup 4000000u

/* Most a metadata block may hold: 1,024 pairs in 256 KiB. A larger block
 * reads as damaged and the compiler refuses to write one. Each metadata call
 * checks the block afresh in one pass, so these bound every call's work
 * (reading all pairs of a full block costs well under a second). */
#define vorla_max_metadata_pairs 1024u
#define vorla_max_metadata_bytes 262144u

/* Most fsa_records_buffer_size ever gives: 4 MiB, which holds about 30,000
 * records of one answer. */
#define vorla_max_records_buffer_size 4194304u

/* vorla's mark in the header's version_minor (bytes 10 and 11), which the
 * format defines as a minor version and accepts with any value. Every file
 * vorla build writes has byte 11 = vorla_mark 'V' and byte 10 = its kind:
 *   vorla_kind_latin2 'L'  Latin-2 letters, and a metadata block ends the file
 *   vorla_kind_utf8   'U'  the UTF-8 bytes of the letters (any script; vorla
 *                          build chooses it for a list that Latin-2 cannot
 *                          hold), and a metadata block ends the file
 * A file with the mark and another kind byte is refused (status 13): it was
 * written by a later vorla for a kind this library does not read. A file
 * without the mark is read as the format says, whatever its bytes 10 and 11.
 * No builder's own minor version reaches 0x5600 (22016 revisions of format
 * 1). Header bytes 5 and 6 are never read. */
#define vorla_mark 0x56u
#define vorla_kind_latin2 0x4Cu
#define vorla_minor_latin2 ((vorla_mark << 8) | vorla_kind_latin2) /* 22092 */
#define vorla_kind_utf8 0x55u
#define vorla_minor_utf8 ((vorla_mark << 8) | vorla_kind_utf8) /* 22101 */

#ifdef __cplusplus
class fsa;
extern "C" {
#else
typedef struct fsa fsa;
#endif

/* Creates an object on the heap and loads dict_name into it; returns it
 * whether or not the load succeeded: test fsa_state() before any other use.
 * A failed load writes one line to standard error. Free with fsa_delete(). */
VORLA_API fsa* fsa_new(const char* dict_name);

/* As fsa_new, but quiet: a failed load writes nothing to standard error and
 * puts its line (the same text, without the newline) into message instead,
 * NUL-terminated, cut to message_size - 1 bytes when longer; a successful
 * load leaves "" there. message is the caller's; it may be NULL when
 * message_size is 0 (the line is then dropped). The statuses are those of
 * fsa_new. Free with fsa_delete(). */
VORLA_API fsa* fsa_new_quiet(const char* dict_name, char* message, size_t message_size);

/* The load status of the object (table above); 0 means loaded. NULL gives -1. */
VORLA_API int fsa_state(const fsa* aut);

/* The dictionary type of a loaded object: its header's type byte, one of
 * 1..7 and 129..135 (it decides what the results hold: see "The result
 * list"). -1 for NULL or an object whose load failed. Reads nothing but the
 * object; safe across threads. */
VORLA_API int fsa_dictionary_type(const fsa* aut);

/* How a loaded dictionary stores its letters (fsa_encoding). */
enum {
  fsa_encoding_latin2 = 1, /* one byte a letter, ISO-8859-2 (kind 'L', and files without the mark) */
  fsa_encoding_utf8 = 2    /* the UTF-8 bytes of each letter (kind 'U') */
};

/* The letters' encoding of a loaded object: fsa_encoding_latin2 or
 * fsa_encoding_utf8. It tells what the raw entries of the listing and of
 * fsa_for_each_entry hold, and what a count of letters in an annotation
 * counts (bytes, in a UTF-8 dictionary); queries and results are UTF-8 in
 * both. -1 for NULL or an object whose load failed. Reads nothing but the
 * object; safe across threads. */
VORLA_API int fsa_encoding(const fsa* aut);

/* Destroys an object made by fsa_new, loaded or not. Accepts NULL. */
VORLA_API void fsa_delete(fsa* aut);

/* Size in bytes a caller's results buffer must have: the header's
 * max_results_size + 204. 0 for an object whose load failed. */
VORLA_API unsigned fsa_buffer_size(const fsa* aut);

/* One lookup of the UTF-8 word into the caller's buffer (fsa_buffer_size()
 * bytes); returns the number of results, 0 when nothing was found or the
 * query was refused. The buffer then holds the result list. Writes nothing
 * into the object: threads may call it at once on one object, each with its
 * own buffer. An object whose load failed, or NULL, gives 0 and the buffer is
 * not touched. */
VORLA_API int fsa_find(fsa* aut, const char* word, char* buffer, char flags);

/* fsa_find that also tells whether the list is whole: *stopped (must not be
 * NULL) gets 0 for a complete list, else fsa_stopped_full (the result area
 * had no room for the next string) and fsa_stopped_arcs (the lookup spent
 * its vorla_max_arcs_per_lookup arcs); the list then holds the first
 * strings of the answer, the same ones fsa_find_records gives. Otherwise as
 * fsa_find. */
VORLA_API int fsa_find_flagged(const fsa* aut, const char* word, char* buffer, char flags,
                               int* stopped);

/* Many plain lookups in one call, for bindings, where a call costs more than
 * a lookup: word_count NUL-terminated UTF-8 words back to back from words
 * ("ženy\0hrad\0"; an empty word is a word), each looked up as fsa_find
 * does with the same flags. Each word's result list follows the previous
 * one's in the caller's buffer as fsa_find writes it (each string
 * NUL-terminated), except that the byte closing the list is separator
 * instead of the empty string: with separator 0 each word's part is exactly
 * fsa_find's result list; with a byte no result holds, the whole call reads
 * as one run of text to split at the separators. counts[i] (the caller's,
 * word_count entries) gets the number of results of word i (what fsa_find
 * returns), and *written (when not NULL) the bytes used, separators
 * included. A lookup starts only while fsa_buffer_size() bytes are free, so
 * a word's results are always those of fsa_find, never cut by the batch.
 * Returns how many words were answered, from the first on: fewer than
 * word_count when the buffer filled up (call again with the rest), 0 when
 * buffer_size is smaller than fsa_buffer_size(), and for NULL or an object
 * whose load failed. Allocates nothing, writes nothing to standard error and
 * nothing into the object: threads may call it at once on one object, each
 * with its own buffer and counts. */
VORLA_API size_t fsa_find_many(const fsa* aut, const char* words, size_t word_count, char flags,
                               char separator, char* buffer, size_t buffer_size, int* counts,
                               size_t* written);

/* One lookup into the object's own buffer; returns the first string of the
 * result list (the empty string when there is none) and puts the cursor on
 * it. The strings stay valid until the next lookup on the object. Writes the
 * object: not for several threads on one object. The object must be loaded. */
VORLA_API char* fsa_find_first(fsa* aut, const char* sought, const char flags);

/* As fsa_find_first, into the caller's buffer of fsa_buffer_size() bytes;
 * returns buffer itself. Keep the buffer unchanged while walking the list. */
VORLA_API char* fsa_find_first_buf(fsa* aut, const char* sought, char* buffer,
                                   const char flags);

/* The next string of the list handed out last; at the end, the same empty
 * string forever. Before any lookup on the object: an empty string owned by
 * the object. Writes the object's cursor. */
VORLA_API char* fsa_find_next(fsa* aut);

/* Results of fsa_verify: 0 sound, or the first fault found. */
enum {
  fsa_sound = 0,
  fsa_fault_not_loaded = 1,      /* the object's load failed */
  fsa_fault_arc_outside = 2,     /* an arc runs past the end of the image */
  fsa_fault_target_outside = 3,  /* an arc's target lies outside the image */
  fsa_fault_next_node_not_last = 4, /* a next-node arc is not last in its node */
  fsa_fault_cycle = 5,           /* a path leads back to a node on it */
  fsa_fault_path_too_long = 6    /* a path longer than 100 letters */
};

/* What fsa_inspect reports of a dictionary. */
typedef struct fsa_figures {
  int type;                         /* dictionary type byte, 0..255 */
  unsigned version_minor;           /* header fields as stored */
  unsigned max_result;
  unsigned max_results_count;
  unsigned max_results_size;        /* the header's result area size */
  int goto_length;                  /* width of an arc's goto field */
  unsigned long long image_bytes;   /* file size less the header (metadata block included) */
  int has_prefix_branch;            /* the root holds a '!' arc */
  int has_stem_branch;              /* the root holds a '^' arc */
  /* Filled only when the structural check passes (else 0): */
  unsigned long long nodes;         /* distinct non-empty nodes reachable */
  unsigned long long arcs;          /* arcs of those nodes */
  unsigned long long entries;       /* paths ending in a final arc (saturates) */
  int longest_path;                 /* letters of the longest path (bytes, UTF-8 kind) */
} fsa_figures;

/* Results of fsa_check_integrity. */
enum {
  fsa_integrity_sound = 0,      /* the block is whole and both checksums match */
  fsa_integrity_absent = 1,     /* the file has no metadata block (and no vorla mark) */
  fsa_integrity_damaged = 2,    /* a checksum, length or mark does not match */
  fsa_integrity_truncated = 3,  /* the header's mark announces a block the file does not end with */
  fsa_integrity_not_loaded = 4  /* the object's load failed, or NULL */
};

/* Checks the metadata block that the compiler appends to a dictionary file
 * (after the image, where no arc leads; lookups ignore it): its marks and
 * length, its own checksum, and the CRC-32C of the header and the image it
 * records. A file cut short is told by the header's mark (vorla_minor_latin2
 * or vorla_minor_utf8 in version_minor), which the compiler writes when it appends a block. Returns one of the
 * values above and, when what is not NULL, writes one line (no newline,
 * NUL-terminated, cut to what_size bytes) saying what was found: "checksum
 * of header and image matches", "no metadata block", or what failed. Reads
 * the whole image once (a CRC-32C pass: SSE4.2 when the processor has it).
 * Only reads the object; safe while other threads look up. Writes nothing
 * to standard error. A file without a block loads and works as before:
 * absent is not a fault. */
VORLA_API int fsa_check_integrity(const fsa* aut, char* what, size_t what_size);

/* The number of key/value pairs in the metadata block; 0 when there is no
 * block, or when its structure or its own checksum does not hold (then
 * fsa_check_integrity says why). Does not check the image's checksum. */
VORLA_API size_t fsa_metadata_count(const fsa* aut);

/* Pair index (0 .. count-1) of the metadata block: sets *key and *value to
 * NUL-terminated UTF-8 strings inside the loaded object (valid while it
 * lives; they may hold tabs and newlines but no NUL) and returns 1; returns
 * 0 and sets both to NULL for an index out of range. key or value may be
 * NULL when not wanted. The compiler writes kind (analyser, generator,
 * guesser), entries, created (UTC, ISO 8601), builder (library version) and
 * the pairs its user gives (language, licence, source, tagset, ...). */
VORLA_API int fsa_metadata_pair(const fsa* aut, size_t index, const char** key,
                                const char** value);

/* The value of the first pair whose key is key, or NULL. */
VORLA_API const char* fsa_metadata_value(const fsa* aut, const char* key);

/* CRC-32C (Castagnoli, reflected, the iSCSI one) of size bytes at data,
 * continuing from crc: start with 0, pass each result on to chain pieces
 * ("123456789" gives 0xE3069283). The checksum the metadata block records. */
VORLA_API unsigned fsa_crc32c(unsigned crc, const void* data, size_t size);

/* Full structural check: walks every node reachable from the start arc once,
 * without recursion, and returns fsa_sound or the first fault (enum above).
 * Allocates memory linear in the image and frees it before returning;
 * changes nothing in the object, so it may run at any time, also while other
 * threads look up. NULL or a failed object gives fsa_fault_not_loaded. */
VORLA_API int fsa_verify(const fsa* aut);

/* fsa_verify, and the header figures and counts into *figures (which must
 * not be NULL). Returns what fsa_verify returns. */
VORLA_API int fsa_inspect(const fsa* aut, fsa_figures* figures);

/* Called with each stored entry: its letters as stored (ISO-8859-2, or the
 * UTF-8 bytes of a UTF-8 dictionary: fsa_encoding), NUL
 * terminated (length bytes before the NUL). Returns 0 to go on, anything
 * else to stop the walk. */
typedef int (*fsa_entry_fn)(void* context, const char* entry, size_t length);

/* Hands every stored entry to fn, in the order and with the limits of the
 * listing (print_all): pre-order, siblings in stored order, paths up to 100
 * letters, no arc back into a node on the current path. Returns 0 when the
 * walk ends, or the first nonzero value fn returned, at once: a caller stops
 * the walk of a dictionary of billions of entries when it has what it
 * wants. Only reads the object (its buffers are on the stack): any number
 * of walks and lookups may run at once. Writes nothing. NULL, a failed
 * object or a NULL fn gives 0 without a call. fsa_entries_open (below) is
 * the same walk as a cursor, with each entry's record and a bound on the
 * arcs one step examines. */
VORLA_API int fsa_for_each_entry(const fsa* aut, fsa_entry_fn fn, void* context);

/*
 * Records: each analysis with its parts apart.
 *
 * fsa_find_records looks a word up exactly as fsa_find does (the same
 * searches in the same order, the same flags) and hands each result over as
 * an fsa_record: the stored form that matched, the lemma, the tags, the label
 * (types 3 and 131), the prefix and stem (prefix route) and how the analysis
 * was found. Its strings are NUL-terminated UTF-8 inside the caller's buffer;
 * the string result of fsa_find for the same entry is, in the layouts with
 * tags, label ":" lemma ":" tags (types 3 and 131), lemma ":" tags (the
 * others), the form alone in type 130.
 *
 * Layout, which bindings rely on to decode a call's strings in one pass: the
 * strings lie back to back from the buffer's first byte, in record order,
 * each NUL-terminated: a record's form, lemma and tags, then its label
 * (types 3 and 131), then its prefix and stem (when not NULL). The records
 * array lies above them.
 *
 * The lemma ends at the first ':' of the entry's tail, since tags often hold
 * ':' ("subst:sg:nom"). A dictionary whose lemmas hold ':' and whose tags
 * hold none has bit 0 of header byte 5 set by the compiler: the lemma then
 * ends at the last ':', so "ko:t" stays whole.
 *
 * Example (C):
 *   char buffer[65536];
 *   const fsa_record* r;
 *   int n = fsa_find_records(d, "ženy", 0, buffer, sizeof buffer, &r, NULL);
 *   for (int i = 0; i < n; ++i)
 *     printf("%s %s %s\n", r[i].form, r[i].lemma, r[i].tags);
 *
 * Generators. A dictionary built with `vorla build --generator` holds the
 * same word list keyed by the lemma: a lookup of a lemma gives one record
 * per form, with record.form the stored lemma that matched, record.lemma
 * the form and record.tags its tags (fsa_find gives "form:tags"). Filter
 * by tags yourself, or let fsa_generate_many keep the records of one tag
 * string; the flags choose how the lemma is matched, as for words:
 *   size_t size = fsa_records_buffer_size(gen);
 *   void* buf = malloc(size);
 *   const fsa_record* r;
 *   int n = fsa_find_records(gen, "žena", 4, buf, size, &r, NULL);
 *   for (int i = 0; i < n; ++i) printf("%s\t%s\n", r[i].lemma, r[i].tags);
 */

/* How an analysis was found (fsa_record.how). */
enum {
  fsa_how_as_written = 0, /* the stored form is the query's letters as given */
  fsa_how_case = 1,       /* it differs from the query in case only */
  fsa_how_accents = 2,    /* it differs in accents (and perhaps case) */
  fsa_how_prefix = 3,     /* a stored prefix followed by a stored stem */
  fsa_how_guess = 4       /* proposed from the word's ending (a guesser) */
};

/* Why an answer is incomplete (the bits of *stopped). */
enum {
  fsa_stopped_full = 1,  /* the buffer (or the result area) had no room for more */
  fsa_stopped_arcs = 2   /* the lookup spent its vorla_max_arcs_per_lookup arcs */
};

/* One analysis. Every pointer points into the buffer given to the call that
 * filled it and stays valid until that buffer is reused. */
typedef struct fsa_record {
  const char* form;   /* the stored form that matched */
  const char* lemma;  /* the lemma (type 130, which stores none: the form) */
  const char* tags;   /* the tags: raw bytes as stored in types 1, 4, 129 and 132,
                         converted in the others; "" when the entry has none */
  const char* label;  /* types 3 and 131: the label; NULL in the other types */
  const char* prefix; /* how == fsa_how_prefix: the stored prefix; else NULL */
  const char* stem;   /* how == fsa_how_prefix: the stored stem; else NULL */
  int how;            /* fsa_how_... */
  double score;       /* 1 for an analysis found; a guess's score in (0, 1] */
} fsa_record;

/* A buffer size that holds the records of any answer whose string results
 * fit the dictionary's result area, for dictionaries this library's compiler
 * built, but never more than vorla_max_records_buffer_size: a record takes
 * several times its string, and a header's area times that could ask for
 * gigabytes. An answer that does not fit is cut and flagged
 * (fsa_stopped_full). Most answers need a few kilobytes: a caller that
 * looks up many words can start far smaller and grow the buffer when an
 * answer comes back flagged full, as the vorla tool does. 0 for an object
 * whose load failed or NULL. */
VORLA_API size_t fsa_records_buffer_size(const fsa* aut);

/* One lookup of the UTF-8 word, as fsa_find with the same flags, into the
 * caller's buffer of buffer_size bytes (any size and alignment;
 * fsa_records_buffer_size() bytes hold every complete answer). Returns the
 * number of records and sets *records (must not be NULL) to an array of that
 * many inside the buffer, in the order of fsa_find's result list; 0 when
 * nothing was found or the query was refused. The records stop where
 * fsa_find's strings would stop (an answer too large for the dictionary's
 * result area), so both give the same analyses. When stopped is not NULL,
 * *stopped gets 0 for a complete answer, else fsa_stopped_... bits: the
 * records returned are then the first ones of the answer. Allocates nothing
 * and writes nothing to standard error. Only reads the object: threads may
 * call it at once on one object, each with its own buffer. NULL or an object
 * whose load failed gives 0 and *records NULL. */
VORLA_API int fsa_find_records(const fsa* aut, const char* word, char flags, void* buffer,
                               size_t buffer_size, const fsa_record** records, int* stopped);

/* Where one word's records stand in the array of fsa_find_records_many. */
typedef struct fsa_word_answer {
  int first;   /* index of the word's first record */
  int count;   /* the word's number of records */
  int stopped; /* as *stopped of fsa_find_records */
} fsa_word_answer;

/* Many lookups in one call: word_count NUL-terminated UTF-8 words back to
 * back from words ("ženy\0hrad\0"), each looked up as fsa_find_records does
 * with the same flags, all records into one array in the caller's buffer,
 * *records set to it; answers (word_count entries, caller's) tells which are
 * whose. Returns how many words were answered, from the first on: fewer than
 * word_count when the buffer filled up (call again with the rest). A first
 * word whose answer alone does not fit is answered in part and flagged
 * fsa_stopped_full, so every call with word_count > 0 answers at least one
 * word. Allocates nothing, writes nothing to standard error; thread safety
 * as fsa_find_records. NULL or an object whose load failed answers no word. */
VORLA_API size_t fsa_find_records_many(const fsa* aut, const char* words, size_t word_count,
                                       char flags, void* buffer, size_t buffer_size,
                                       const fsa_record** records, fsa_word_answer* answers);

/* How fsa_generate_many reads the tag string of a query. */
enum {
  fsa_tags_equal = 0, /* the records whose tags are that string */
  fsa_tags_prefix = 1, /* the records whose tags start with it ("" keeps all) */
  fsa_tags_glob = 2    /* the records whose tags match it as a tag pattern */
};

/* Many generations in one call, for a generator (vorla build --generator):
 * query_count NUL-terminated UTF-8 queries back to back from queries, each
 * a lemma, or a lemma, a TAB and a tag string ("žena\tZ21\0dobrý\0"). Each
 * lemma is looked up as fsa_find_records does with the same flags. A query
 * without a TAB keeps every record: the whole paradigm. A query with one
 * keeps, by tags_rule, the records whose tags are exactly the bytes after
 * it, as record.tags holds them ("" keeps the records without tags), or
 * whose tags start with those bytes (a pattern's literal start: "Z2" for
 * "Z2?"), or whose tags match them as a tag pattern (fsa_tags_glob, below).
 * Records, answers, the return value and a buffer that fills up as
 * fsa_find_records_many, query for word; an unknown tags_rule answers no
 * query. A query with tags costs about one exact lookup of the lemma: the
 * walk below it follows only the paths that spell the wanted tags, and the
 * forms of other tags are never decoded.
 *
 * Tag patterns (fsa_tags_glob), as `vorla generate` reads them: '*' any
 * run of characters, '?' one character, "[abc]" and "[a-z]" one of a set,
 * "[!abc]" or "[^abc]" one not in it (a ']' first in the set and a '-'
 * first or last are members), "\c" the character c; characters are UTF-8
 * code points, and a byte that starts none is one character of its own.
 * Tags equal to the pattern match too. The walk follows the pattern's
 * literal start (its bytes before the first '*', '?', '[' or '\'), so
 * "Z2?" costs about as much as "Z2" with fsa_tags_prefix; a pattern without
 * those signs is a tag string, read as fsa_tags_equal reads it. A query
 * whose pattern is not one (a '[' without its ']', a range that runs
 * backwards, a '\' at the end) gets no records: check patterns before
 * asking when that must be told apart from no match.
 * Allocates nothing, writes nothing to standard error; thread safety as
 * fsa_find_records. NULL or an object whose load failed answers no query.
 *
 * Example (C):
 *   const char queries[] = "žena\tZ21\0žena\0";
 *   fsa_word_answer answers[2];
 *   const fsa_record* r;
 *   size_t done = fsa_generate_many(gen, queries, 2, 4, fsa_tags_equal, buf, size, &r, answers);
 *   r[answers[0].first].lemma is "ženou"; answers[1] counts every form of žena. */
VORLA_API size_t fsa_generate_many(const fsa* gen, const char* queries, size_t query_count,
                                   char flags, int tags_rule, void* buffer, size_t buffer_size,
                                   const fsa_record** records, fsa_word_answer* answers);

/*
 * The entries, one by one: a cursor over every stored entry, in the order of
 * the listing of fsa::print_all (depth first, an entry before the longer ones
 * that continue it, siblings in stored order), the same entries: paths of at
 * most 100 letters, arcs back into a node on the current path not followed.
 * It stops whenever its caller does, so a listing can end as soon as its
 * reader goes away.
 *
 * Example (C):
 *   fsa_entries* it = fsa_entries_open(d, 0);
 *   const char* entry;
 *   size_t length;
 *   const fsa_record* r;
 *   while (fsa_entries_next(it, &entry, &length, &r) == fsa_entries_entry)
 *     if (r) printf("%s\t%s\t%s\n", r->form, r->lemma, r->tags);
 *   fsa_entries_close(it);
 */
typedef struct fsa_entries fsa_entries;

/* What fsa_entries_next returns. */
enum {
  fsa_entries_end = 0,   /* no more entries (and every later call says so) */
  fsa_entries_entry = 1, /* an entry was handed over */
  fsa_entries_more = 2   /* no entry within the call's allowance of arcs; call again */
};

/* Opens a cursor on the loaded object aut, before its first entry. The
 * cursor borrows aut, which must outlive it, and owns all the space the walk
 * needs (a path of 101 levels and one record's strings), allocated here once:
 * nothing is allocated per entry. arcs_per_call bounds the arcs one call of
 * fsa_entries_next examines before it returns fsa_entries_more (0: no bound),
 * so that a caller stays in control on a file whose paths are many and whose
 * entries are few. The cursor only reads the object: any number of cursors
 * and lookups may run at once on one object, each cursor in one thread at a
 * time. Returns NULL for NULL, an object whose load failed, or when memory
 * runs out. Writes nothing to standard error. */
VORLA_API fsa_entries* fsa_entries_open(const fsa* aut, unsigned long long arcs_per_call);

/* Moves the cursor to the next entry. Returns fsa_entries_entry and sets
 * *entry to the entry's bytes as stored (raw ISO-8859-2, or UTF-8 in a
 * UTF-8 dictionary: the word form, ':'
 * and the encoded annotation; NUL-terminated) and *length to its letters
 * (every letter, also a NUL letter of a damaged file);
 * both stay valid until the next call on the cursor. Returns fsa_entries_end
 * after the last entry, fsa_entries_more when the call spent its allowance
 * (*entry NULL, *length 0, the cursor keeps its place).
 *
 * When record is not NULL, *record gets the entry decoded by the decoder of
 * the lookups (fsa_find_records; the pointers stay valid until the next
 * call), with how fsa_how_as_written, or NULL for an entry that does not
 * decode: one without ':', one whose annotation does not fit its type (the
 * entries a lookup drops), and the entries of the '!' prefix branch ("!prefix:", no annotation). An entry
 * of the '^' stem branch ("^stem:annotation") decodes as the prefix route
 * decodes a stem behind an empty prefix: form and stem are the stem without
 * its '^', prefix is "", how is fsa_how_prefix.
 *
 * NULL gives fsa_entries_end. */
VORLA_API int fsa_entries_next(fsa_entries* it, const char** entry, size_t* length,
                               const fsa_record** record);

/* Frees a cursor of fsa_entries_open. Accepts NULL. */
VORLA_API void fsa_entries_close(fsa_entries* it);

/*
 * Running text: the tokenizer.
 *
 * fsa_next_token cuts UTF-8 text into tokens that cover it without gaps:
 * words, and the other text between them (spaces, punctuation, line ends).
 *
 * A word is a maximal run of word characters: letters of any script
 * (Unicode general category L), combining marks (M) after its first
 * character, and decimal digits (Nd). Decision: digits belong to words, so
 * "3x" and "r2d2" are one word each and a number is a word of its own,
 * which type 1 dictionaries answer ("123" -> "123:k4"). Bytes that are not
 * well-formed UTF-8 join the word they touch (or form one of their own): they
 * are never read as other characters, so Latin-2 bytes cannot turn
 * "\xAF\xF3\xB3w" into the word "w". Unicode 14.0 character classes.
 *
 * With a dictionary, a word may reach further than its letter run: at the
 * word's start, the longest stored form that the text spells from there
 * (as written, or with its first letter lower-cased) is taken when it ends
 * beyond the run and does not end inside a word, so stored forms holding
 * spaces, apostrophes, hyphens or periods ("Dąbrowie Górniczej", "AIM'em",
 * "m.in.") are found in running text. Such a walk never crosses a control
 * character (a line end, a tab) and stops at the 100 bytes a query may
 * have. It costs about one exact lookup of the word.
 */

/* Token kinds: what fsa_next_token returns. */
enum {
  fsa_token_end = 0,   /* no token: offset is at (or past) the end */
  fsa_token_word = 1,  /* a word */
  fsa_token_other = 2  /* text between words: a run of other characters */
};

/* Bits of fsa_token.flags, for words. A word whose flags hold any of
 * fsa_token_unsearchable cannot be looked up as written, so it has no
 * analyses. */
enum {
  fsa_token_not_utf8 = 1,   /* it holds bytes that are not well-formed UTF-8 */
  fsa_token_foreign = 2,    /* a character the dictionary cannot hold: outside
                               ASCII and the 80 letters of ISO-8859-2 (a mark
                               that composes with the letter before into one
                               of them is not; never with a dictionary of
                               UTF-8 letters) */
  fsa_token_too_long = 4,   /* a character starts beyond its first 100 bytes
                               (with a dictionary of UTF-8 letters: ends
                               beyond them) */
  fsa_token_extended = 8,   /* a stored form longer than the letter run */
  fsa_token_unsearchable = 7
};

/* One token: text[start..end) in bytes. */
typedef struct fsa_token {
  size_t start;  /* offset of its first byte */
  size_t end;    /* offset just behind its last byte */
  int kind;      /* fsa_token_word or fsa_token_other */
  int flags;     /* words: fsa_token_... bits; 0 for other text */
} fsa_token;

/* The token of text (length bytes, UTF-8, need not end in NUL; a NUL byte
 * is other text) that starts at offset: fills *token (must not be NULL) and
 * returns its kind; fsa_token_end, with start = end = offset, when offset >=
 * length. The next token starts at token->end. aut: a loaded dictionary for
 * the longest-match rule above, or NULL (or an object whose load failed)
 * for plain word runs. Allocates nothing, writes nothing to standard error,
 * only reads the object: threads may call it at once. */
VORLA_API int fsa_next_token(const fsa* aut, const char* text, size_t length, size_t offset,
                             fsa_token* token);

/* The tokens of text from offset on, as fsa_next_token gives them one by
 * one, into tokens[0..max) (the caller's); returns how many were written:
 * max, or fewer when the text ends (0 at its end). Continue at the last
 * one's end. For bindings, where a call costs more than a token. */
VORLA_API size_t fsa_next_tokens(const fsa* aut, const char* text, size_t length, size_t offset,
                                 fsa_token* tokens, size_t max);

/* The words of text from offset on, as fsa_next_token cuts them (the other
 * text left out), copied back to back into out (out_size bytes, the
 * caller's), each followed by a NUL, which no word holds: "Dospělí\0si\0".
 * Returns how many were copied and sets *next (must not be NULL) to the
 * offset to continue from: length when all were, else the start of the
 * first word that did not fit whole. Words never touch and each is at
 * least one byte, so length - offset + 1 bytes of out always hold them
 * all. *written (when not NULL) gets the bytes used. For bindings, which
 * then split the run at its NULs in one step instead of cutting a token a
 * call. Allocates nothing, writes nothing to standard error, only reads the
 * object (NULL or a failed object: plain word runs, as fsa_next_token):
 * threads may call it at once. */
VORLA_API size_t fsa_next_words(const fsa* aut, const char* text, size_t length, size_t offset,
                                char* out, size_t out_size, size_t* next, size_t* written);

/* The coverage of running text: its words (as fsa_next_token cuts text,
 * length bytes of UTF-8, with aut's stored forms) into *words, and into
 * *found those that a lookup with flags, as fsa_find makes it, finds
 * (at least one result). A word that cannot be looked up as written
 * (fsa_token_unsearchable) counts as not found. buffer (buffer_size bytes,
 * at least fsa_buffer_size(), the caller's) serves the lookups. Returns 0;
 * -1, with both counts 0, for NULL, an object whose load failed or a
 * buffer too small. A corpus counted without a result handed out: for
 * bindings, where a call per word costs more than the lookup. Allocates
 * nothing, writes nothing to standard error, only reads the object:
 * threads may call it at once, each with its own buffer. */
VORLA_API int fsa_count_found(const fsa* aut, const char* text, size_t length, char flags,
                              char* buffer, size_t buffer_size, size_t* words, size_t* found);

/*
 * Guessing: lemma and tags for a word no dictionary holds, from its ending.
 *
 * A guesser is a dictionary file built by `vorla build --guesser` from word
 * lists: for word endings, the lemma rules and tags seen with them, counted.
 * Load it with fsa_new like any dictionary (it is an ordinary type 2 file;
 * an ordinary lookup in it finds ending keys, not words). fsa_guess proposes
 * analyses for a word, best first. Guesses are for words a dictionary does
 * not find: look the word up with fsa_find_records first and guess only when
 * it gives 0 records (the tool and the Python binding do so).
 *
 *   char buf[...];  (fsa_guess_buffer_size(10) bytes)
 *   const fsa_record* r;
 *   int n = fsa_guess(g, "Piotra", 10, buf, sizeof buf, &r, NULL);
 *   n guesses r[0..n): how fsa_how_guess, form the word, lemma "Piotr",
 *   tags, score in (0, 1], scores not rising down the list.
 */

/* Up to max_guesses guesses for the UTF-8 word into the caller's buffer of
 * buffer_size bytes (any alignment; fsa_guess_buffer_size(max_guesses) bytes
 * always suffice). Returns the number of records and sets *records (must not
 * be NULL) to them, best first: how = fsa_how_guess, form = the word as read
 * (Latin-2 letters back in UTF-8), lemma, tags (converted), label, prefix and
 * stem NULL, score = the guess's share of the training forms with the
 * ending that gave it (for a rule that removes front letters, of those that
 * start with them), guesses from shorter endings scaled down so that scores
 * never rise. A capitalised word also gets the guesses of its lower-case
 * spelling (lemmas in lower case), both lists' scores weighted by the
 * shares of capitalised and lower-case training forms with its ending, and
 * merged; only a rule learnt from capitalised forms keeps the capital in
 * the lemma. 0 and *records NULL when nothing fits the word, the word has
 * no letter ("2024"), is empty or not Latin-2 (for a guesser of UTF-8
 * letters: not well-formed UTF-8, or its last character ends past byte
 * 100), or holds ':'. In a guesser of UTF-8 letters endings and cuts count
 * characters. When stopped
 * is not NULL it gets 0, or fsa_stopped_full when the buffer held fewer
 * than max_guesses (or fewer strings), fsa_stopped_arcs when the guess
 * spent its allowance of arcs (30,000 and 200 more for each guess asked
 * for, at most 200,000: several times what a compiler-built guesser needs);
 * the guesses found by then are returned.
 * Allocates nothing, writes nothing to standard error, only reads the
 * object: threads may guess at once on one guesser, each with its own
 * buffer. NULL or an object whose load failed gives 0. */
VORLA_API int fsa_guess(const fsa* guesser, const char* word, int max_guesses, void* buffer,
                        size_t buffer_size, const fsa_record** records, int* stopped);

/* Bytes of a buffer that holds any max_guesses guesses (0 for max_guesses
 * <= 0): about 1 KB a guess. */
VORLA_API size_t fsa_guess_buffer_size(int max_guesses);

#ifdef __cplusplus
} /* extern "C" */

#include <cstddef>
#include <cstdint>
#include <cstring>

/* Offset of the goto field within an arc, and the longest query in letters
 * (bytes, in a UTF-8 dictionary). */
const int goto_offset = 1;
const int max_word_length = 100;

/*
 * An arc in the image: one letter byte, then a goto field of goto_length
 * bytes, a little-endian integer:
 *
 *     +--------+---------------------------------------+
 *     | letter |  goto field (goto_length bytes, LE)   |
 *     +--------+---------------------------------------+
 *                bit 0  final: an entry ends at this letter
 *                bit 1  last: the last arc of its node
 *                bit 2  next-node: the target node starts right after this
 *                       arc's second byte (the arc is 2 bytes long)
 *                >> 3   target: image offset of the target node's first arc
 *
 *   Example, goto_length 3, goto bytes 0B 02 00: value 0x020B = 523: final,
 *   last, no next-node flag, target 523 >> 3 = 65.
 *
 * Behind the image the object keeps guard bytes that read as last arcs
 * without a final flag, so no node scan leaves the allocated block.
 */
typedef const unsigned char* arc_pointer;

/* The len bytes at addr (1..8) as a little-endian unsigned integer, with one
 * unaligned 8-byte load; addr must have 8 readable bytes. */
inline size_t bytes2int(const unsigned char* addr, size_t len) {
  uint64_t value;
  std::memcpy(&value, addr, sizeof value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  value = __builtin_bswap64(value);
#endif
  return static_cast<size_t>(value & (~uint64_t(0) >> (8 * (8 - len))));
}

/* The state of one lookup: a local of fsa::find, passed by reference to the
 * traversals and the decoder. All its pointers point into the caller's
 * results buffer; it owns nothing. */
struct thread_specific {
  unsigned char* candidate;   /* the path being built (102 bytes) */
  unsigned char* result;      /* where the next result string goes */
  int results_count;          /* results appended so far */
  size_t input_len;           /* letters of the converted query, without ':' */
  unsigned char* result_end;  /* end of the result area */
  size_t arcs_left;           /* arcs this lookup may still examine; 0 stops it */
  int stopped;                /* fsa_stopped_... bits once the lookup stopped early */
  int prefix_len;             /* letters of the stored prefix on the prefix route, else 0 */
  /* Records only (fsa_find_records): the query's letters as given, and the
   * records, which grow down from the buffer's end towards res.result. Null
   * query: the lookup writes result strings. */
  const unsigned char* query;
  struct fsa_record* records;
  size_t area_left; /* records only: bytes of the result area the strings would still have */
  size_t query_length = 0; /* records only, UTF-8 dictionaries: bytes of query before its ':' */
  /* Generation only (fsa_generate_many): a record is kept when and only
   * when its tags are these tags_wanted_length bytes, as record.tags would
   * hold them (with tags_prefix: when they start with them). Null keeps
   * every record. */
  const unsigned char* tags_wanted = nullptr;
  size_t tags_wanted_length = 0;
  bool tags_prefix = false;  /* the tags need only start with those bytes */
  /* With the glob rule: the tag pattern (NUL-terminated) that a record's
   * tags must match besides; null for none. */
  const char* tags_pattern = nullptr;
};

/*
 * One loaded dictionary. Not copyable. Construct, test state once, then use.
 *
 * Thread safety: find() and the const members only read the object; several
 * threads may call find() at once, each with its own buffer. The C iteration
 * (cursor iter) and print_all() write the object: serialise them.
 *
 * The public fields are part of the ABI.
 */
class VORLA_API fsa {
 public:
  uint32_t max_results_size;  /* bytes of a results buffer: header value + 204 */
  int state;                  /* load status (table at the top); 0 = loaded */
  char* results_buf;          /* own results buffer, max_results_size bytes; owned */
  char* iter;                 /* cursor of the C iteration */

  /* Loads dict_name. Reports failure only through state and one line on
   * standard error, never by an exception (allocation failures propagate). */
  explicit fsa(const char* dict_name);
  /* As above, but quiet: the failure line goes into message as fsa_new_quiet
   * describes, not to standard error. */
  fsa(const char* dict_name, char* message, size_t message_size);
  /* Frees the image and the results buffer. */
  virtual ~fsa();
  fsa(const fsa&) = delete;
  fsa& operator=(const fsa&) = delete;

  /* Looks sought up (UTF-8, NUL-terminated) into results_buf (at least
   * max_results_size bytes, the caller's or the object's own) with the flags
   * of the table at the top; returns the number of results and leaves the
   * closed result list at the start of results_buf. Only reads the object.
   * The object must be loaded. Writes nothing to standard error. */
  int find(const char* sought, char* results_buf, char flags) const;

  /* Writes four header figures to standard error, then every stored entry,
   * raw as stored (Latin-2, or UTF-8: fsa_encoding), one per line, to
   * standard output. Writes nothing on an
   * object whose load failed. Paths longer than 100 letters are not followed,
   * nor arcs back into a node on the current path (a damaged file's cycle).
   * Its cost is that of its output: fsa_inspect's entries tells it first.
   * Writes the object's listing buffer: one listing at a time per object. */
  void print_all();

  /* Used by fsa_inspect; see there. */
  int inspect(fsa_figures* figures) const;

  /* fsa_for_each_entry; see there. */
  int for_each_entry(fsa_entry_fn fn, void* context) const;

  /* The library's own (src/fold_index.h), not part of the interface: named
   * here so that the library's tests can reach its off switch. */
  struct fold_index;

 private:
  arc_pointer dict;             /* the image, then guard bytes; owned (mapped or on the heap) */
  unsigned char type;           /* dictionary type */
  int goto_length;              /* width of the goto field, 1..8 once loaded */
  unsigned char* candidate;     /* path buffer of the listing, while it runs */
  signed char version_major;
  uint16_t version_minor;
  uint16_t max_result;
  uint16_t max_results_count;
  uint32_t _max_results_size;   /* size of the result area (header value) */
  arc_pointer start;            /* the start arc; its target is the root node */
  arc_pointer start1;           /* root arc '!' (prefix branch), or null */
  arc_pointer start2;           /* root arc '^' (stem branch), or null */
  unsigned char table[768];     /* folding rows: 0 accents off, 1 lower, 2 both */
  unsigned char tablelc[256];   /* lower-casing */
  unsigned char table1[256];    /* first UTF-8 byte of each Latin-2 byte */
  unsigned char table2[256];    /* second UTF-8 byte of each Latin-2 byte */
  unsigned char table3[3][256]; /* Latin-2 byte of each pair C3..C5 xx */
  size_t image_size;            /* bytes of the image, without the guard */
  bool forms_are_words;         /* every stored form is one word of running text
                                   (metadata "multiword-forms" 0): no longest match */
  bool lemma_colon_last;         /* lemmas may hold ':' and tags none (metadata
                                   "colon-in-lemma" 1): a lemma ends at the tail's last ':' */
  char empty_list;              /* the empty string the cursor starts on */
  arc_pointer* listing_path;    /* nodes on the listing's current path, while it runs */
  arc_pointer root_arc[256];    /* first root arc for each letter, or null */
  size_t mapped_bytes;          /* length of the file's mapping; 0: dict is on the heap */
  /* How many letters answer a query letter q under folding row r (q itself
   * and every L with table[r][L] == table[r][q]): a node has one arc per
   * letter, so the folding search stops once it has met that many. */
  unsigned char fold_answers[3][256];
  /* Indexes of the levels next to the root, built at load for the folding
   * search (src/fold_index.h); they change no answer. Owned; null when there
   * are none: the search then reads every node from the image. */
  const fold_index* fold;

  /* While the loader runs: where its failure line goes. load_quiet false:
   * standard error; true: load_message (load_message_size bytes, may be 0).
   * Cleared when the constructor is done. */
  bool load_quiet;
  char* load_message;
  size_t load_message_size;

  /* What both public constructors run; quiet says where the failure line goes. */
  VORLA_LOCAL fsa(const char* dict_name, char* message, size_t message_size, bool quiet);

  unsigned char header_bytes[20]; /* the file's header as read (the block's checksum covers it) */

  friend struct metadata_reader;  /* src/metadata.cpp: the metadata block */

  VORLA_LOCAL int read_fsa(const char* dict_file_name);
  /* The loader's one failure line: before, name, after. */
  VORLA_LOCAL void report(const char* before, const char* name, const char* after = "");
  VORLA_LOCAL void release_image();
  VORLA_LOCAL void fill_tables();
  VORLA_LOCAL void index_root();
  VORLA_LOCAL void index_utf8_leads(unsigned long long (*leads)[128]) const;

  VORLA_LOCAL void find_word(const unsigned char* word, int level, arc_pointer next_node,
                 thread_specific& res) const;
  VORLA_LOCAL void compl_rest(int depth, arc_pointer next_node, thread_specific& res) const;
  VORLA_LOCAL void complete_node(int depth, arc_pointer node, thread_specific& res) const;
  /* complete_node, or, when res.tags_wanted is set, complete_tagged. */
  VORLA_LOCAL void complete(int depth, arc_pointer node, thread_specific& res) const;
  /* complete_node for a generation with wanted tags: the endings all, then
   * from each tags' ':' follow_tags. */
  VORLA_LOCAL void complete_tagged(int depth, arc_pointer node, thread_specific& res) const;
  VORLA_LOCAL void follow_tags(int depth, arc_pointer colon, thread_specific& res,
                               size_t matched = 0) const;
  VORLA_LOCAL void accent_word(const unsigned char* word, int level, arc_pointer next_node,
                   arc_pointer start_node2, const unsigned char* accent_table,
                   thread_specific& res) const;
  VORLA_LOCAL void accent_breadth(const unsigned char* word, int level, arc_pointer node, bool at_root,
                                  const unsigned char* accent_table, thread_specific& res) const;
  VORLA_LOCAL void answer(const unsigned char* word, int level, arc_pointer arc,
                          arc_pointer start_node2, const unsigned char* accent_table,
                          thread_specific& res) const;
  VORLA_LOCAL void find_prefixed(unsigned char* copy, thread_specific& res) const;
  /* Dictionaries of UTF-8 letters (lookup.cpp): the exact modes' searches,
   * the folding modes' searches and their traversal. */
  VORLA_LOCAL void search_exact_utf8(unsigned char* copy, size_t length, size_t first_width,
                                     unsigned first_code, bool capitals_after_first, unsigned mode,
                                     thread_specific& res) const;
  VORLA_LOCAL void fold_search_utf8(const unsigned char* copy, size_t bytes, unsigned mode,
                                    thread_specific& res) const;
  struct fold_letter;  /* one query character of a folding search (lookup.cpp) */
  VORLA_LOCAL void fold_word_utf8(const fold_letter* word, int level, arc_pointer next_node,
                                  arc_pointer start_node2, unsigned row, thread_specific& res) const;
  VORLA_LOCAL void fold_root_utf8(const fold_letter* word, unsigned row, thread_specific& res) const;
  VORLA_LOCAL void fold_rest(const fold_letter* word, int level, arc_pointer arc, unsigned code,
                             int pending, arc_pointer start_node2, unsigned row,
                             thread_specific& res) const;
  VORLA_LOCAL void fold_matched(const fold_letter* word, int level, arc_pointer arc,
                                arc_pointer start_node2, unsigned row, thread_specific& res) const;
  /* convert_and_search of the query's composition, when it holds a
   * combining mark; -1 when it is refused. */
  VORLA_LOCAL int search_composed(const char* sought, unsigned mode, unsigned char* copy,
                                  thread_specific& res) const;
  VORLA_LOCAL int convert_and_search(const char* sought, unsigned mode, unsigned char* copy,
                                     thread_specific& res) const;
  /* convert_and_search for a dictionary of UTF-8 letters (lookup.cpp). */
  VORLA_LOCAL int search_utf8(const char* sought, unsigned mode, unsigned char* copy,
                              thread_specific& res) const;
  struct layout;  /* one entry's pieces, as the decoder reads them */
  /* Whether the tags of a layout's entry are res.tags_wanted (decode.cpp). */
  VORLA_LOCAL bool tags_are_wanted(const thread_specific& res, const layout& out,
                                   const unsigned char* tail_end) const;
  VORLA_LOCAL bool process_result(thread_specific& res, size_t candidate_length) const;
  VORLA_LOCAL bool append_record(thread_specific& res, const layout& out,
                                 const unsigned char* tail_end) const;
 public:
  /* Used by fsa_find_flagged and find(); stopped gets the fsa_stopped_ bits. */
  VORLA_LOCAL int find_flagged(const char* sought, char* results_buf, char flags, int& stopped) const;
  /* Used by fsa_find_records and fsa_find_records_many; see there. Looks
   * sought up into the free space [res.result, res.records) that the caller
   * set in res, leaving the records below res.records and res.stopped set. */
  VORLA_LOCAL int find_records(const char* sought, char flags, thread_specific& res) const;
  /* Used by fsa_entries_next; see there. */
  VORLA_LOCAL int next_entry(fsa_entries& walk, bool decode) const;
  VORLA_LOCAL fsa_record* decode_entry(fsa_entries& walk) const;
  /* Used by fsa_next_token and fsa_next_tokens (text.cpp): where the word
   * of text that runs from start to run_end ends once the longest stored
   * form from start is taken in (see fsa_next_token); run_end when none
   * reaches further or the object's load failed. */
  VORLA_LOCAL size_t word_end(const unsigned char* text, size_t length, size_t start,
                              size_t run_end) const;

 private:
  VORLA_LOCAL void print_all_compl_rest(int depth, arc_pointer next_node) const;
  /* The tokenizer's longest-match walk (text.cpp): the end of the longest
   * stored form spelled by text from start that ends beyond run_end, or 0. */
  VORLA_LOCAL size_t longest_form(const unsigned char* text, size_t length, size_t start,
                                  size_t run_end, bool lower_first) const;

  /* The type byte, read out by fsa_dictionary_type (interface.cpp). */
  friend int fsa_dictionary_type(const fsa*);

  /* The letters of the image are UTF-8 bytes (header kind 'U'), not
   * Latin-2. Decision: the kind is read from the version_minor the loader
   * keeps, so the object needs no field of its own for it. */
  bool letters_utf8() const { return version_minor == vorla_minor_utf8; }
  friend int fsa_encoding(const fsa*);

  /* Guessing (guess.cpp), reached through fsa_guess. */
  friend int fsa_guess(const fsa*, const char*, int, void*, size_t, const fsa_record**, int*);
  VORLA_LOCAL int guess(const char* word, int max_guesses, void* buffer, size_t buffer_size,
                        const fsa_record** records, int* stopped) const;
  VORLA_LOCAL bool walk_level(arc_pointer colon, bool (*visit)(const unsigned char*, void*),
                              void* context, size_t* arcs_left) const;

  /* Navigation primitives: every traversal reads the image through these. */
  arc_pointer first_node() const { return dict + goto_length + 1; }
  /* The first arc of the node arc leads to. A target outside the image reads
   * as the empty node at offset 0. */
  arc_pointer set_next_node(arc_pointer arc) const {
    if (arc[goto_offset] & 4) return arc + goto_offset + 1;
    size_t target = bytes2int(arc + goto_offset, goto_length) >> 3;
    return target < image_size ? dict + target : dict;
  }
  unsigned char get_letter(arc_pointer arc) const { return arc[0]; }
  int is_final(arc_pointer arc) const { return arc[goto_offset] & 1; }
  static bool is_last(arc_pointer arc) { return arc[goto_offset] & 2; }

  /* Copy routines of the decoder: Latin-2 to UTF-8 while copying (a UTF-8
   * dictionary's bytes as they are); each leaves dest behind what it wrote. */
  void put_converted(unsigned char*& dest, unsigned char b) const {
    if (b < 0x80 || letters_utf8()) {
      *dest++ = b;
    } else {
      *dest++ = table1[b];
      *dest++ = table2[b];
    }
  }
  /* exactly n bytes, converted; no NUL */
  void my_strncpy(unsigned char*& dest, const unsigned char* src, size_t n) const {
    if (letters_utf8()) {  /* the letters are UTF-8 already */
      if (n) std::memcpy(dest, src, n);
      dest += n;
      return;
    }
    for (size_t i = 0; i < n; ++i) put_converted(dest, src[i]);
  }
};

#endif /* __cplusplus */
#endif /* VORLA_H */
