/* A C caller of the library: writes a small dictionary byte by byte, then
 * uses every C entry point on it. Exits non-zero on any mismatch. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vorla.h"

static int failures = 0;

#define CHECK(cond)                                                   \
  do {                                                                \
    if (!(cond)) {                                                    \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

/* fsa_for_each_entry's callback: counts the entries, stops at the second. */
static int count_two(void* context, const char* entry, size_t length) {
  int* seen = (int*)context;
  (void)entry;
  (void)length;
  return ++*seen == 2 ? 9 : 0;
}

/* Appends one arc of goto width 3: letter, then (target << 3 | flags) LE. */
static size_t put_arc(unsigned char* img, size_t at, unsigned char letter, unsigned flags, unsigned target) {
  unsigned value = (target << 3) | flags;
  img[at] = letter;
  img[at + 1] = (unsigned char)(value & 0xFF);
  img[at + 2] = (unsigned char)((value >> 8) & 0xFF);
  img[at + 3] = (unsigned char)((value >> 16) & 0xFF);
  return at + 4;
}

enum { FINAL = 1, LAST = 2 };

/* Type 2 entries "ko:Ax" and "ko:Ay" and "Ko:Az" (results "kox", "koy" and
 * "Koz"), width 3. */
static int write_dictionary(char* path, unsigned max_results_size) {
  unsigned char file[200];
  unsigned char* img = file + 20;
  size_t at = 0;
  FILE* f;
  int fd;
  memset(file, 0, sizeof file);
  memcpy(file, "\\fsa", 4);
  file[4] = 5;   /* automaton version */
  file[6] = '+';
  file[7] = 3;   /* goto_length */
  file[8] = 2;   /* type */
  file[9] = 1;   /* major version */
  file[16] = (unsigned char)(max_results_size & 0xFF);
  file[17] = (unsigned char)((max_results_size >> 8) & 0xFF);
  file[18] = (unsigned char)((max_results_size >> 16) & 0xFF);
  file[19] = (unsigned char)((max_results_size >> 24) & 0xFF);

  at = 4;                                   /* first arc slot */
  at = put_arc(img, at, '*', LAST, 8);      /* 4: start arc -> root */
  at = put_arc(img, at, 'k', 0, 16);        /* 8: root */
  at = put_arc(img, at, 'K', LAST, 36);     /* 12 */
  at = put_arc(img, at, 'o', LAST, 20);     /* 16: k */
  at = put_arc(img, at, ':', LAST, 24);     /* 20: ko */
  at = put_arc(img, at, 'A', LAST, 28);     /* 24: ko: */
  at = put_arc(img, at, 'x', FINAL, 0);     /* 28: ko:A */
  at = put_arc(img, at, 'y', FINAL | LAST, 0); /* 32 */
  at = put_arc(img, at, 'o', LAST, 40);     /* 36: K */
  at = put_arc(img, at, ':', LAST, 44);     /* 40 */
  at = put_arc(img, at, 'A', LAST, 48);     /* 44 */
  at = put_arc(img, at, 'z', FINAL | LAST, 0); /* 48 */

  fd = mkstemp(path);
  if (fd < 0) return -1;
  f = fdopen(fd, "wb");
  if (!f) return -1;
  if (fwrite(file, 1, 20 + at, f) != 20 + at) {
    fclose(f);
    return -1;
  }
  return fclose(f);
}

int main(void) {
  char path[4096];
  fsa* d;
  fsa* bad;
  char* buffer;
  char* r;
  unsigned size;
  const char* tmp = getenv("TMPDIR");

  snprintf(path, sizeof path, "%s/vorla_c_caller_XXXXXX", tmp && *tmp ? tmp : "/tmp");
  if (write_dictionary(path, 100) != 0) {
    fprintf(stderr, "cannot write the dictionary\n");
    return 2;
  }

  d = fsa_new(path);
  CHECK(d != NULL);
  CHECK(fsa_state(d) == 0);
  CHECK(fsa_dictionary_type(d) == 2);
  size = fsa_buffer_size(d);
  CHECK(size == 304);
  CHECK(fsa_verify(d) == fsa_sound);
  {
    fsa_figures fig;
    memset(&fig, 0, sizeof fig);
    CHECK(fsa_inspect(d, &fig) == fsa_sound);
    CHECK(fig.type == 2);
    CHECK(fig.goto_length == 3);
    CHECK(fig.max_results_size == 100);
    CHECK(fig.entries == 3);
    CHECK(fig.has_prefix_branch == 0);
  }
  {
    /* A file written without a metadata block: absent, no pairs. */
    char what[64];
    const char *key = "x", *value = "x";
    int seen = 0;
    CHECK(fsa_check_integrity(d, what, sizeof what) == fsa_integrity_absent);
    CHECK(strcmp(what, "no metadata block") == 0);
    CHECK(fsa_metadata_count(d) == 0);
    CHECK(fsa_metadata_pair(d, 0, &key, &value) == 0 && key == NULL && value == NULL);
    CHECK(fsa_metadata_value(d, "kind") == NULL);
    CHECK(fsa_crc32c(0, "123456789", 9) == 0xE3069283u);
    CHECK(fsa_for_each_entry(d, count_two, &seen) == 9 && seen == 2);
  }
  {
    /* The entry cursor from C: three entries with their records, then the end. */
    fsa_entries* it = fsa_entries_open(d, 0);
    const char* entry;
    size_t length;
    const fsa_record* rec;
    int n = 0;
    CHECK(it != NULL);
    while (fsa_entries_next(it, &entry, &length, &rec) == fsa_entries_entry) {
      CHECK(strlen(entry) == length && rec != NULL && rec->label == NULL);
      ++n;
    }
    CHECK(n == 3);
    CHECK(fsa_entries_next(it, &entry, &length, NULL) == fsa_entries_end && entry == NULL);
    fsa_entries_close(it);
  }

  /* The cursor starts on an empty string. */
  r = fsa_find_next(d);
  CHECK(r != NULL && *r == '\0');

  /* Walk a list in the object's own buffer: "Ko" then its lower-cased form. */
  r = fsa_find_first(d, "Ko", 0);
  CHECK(strcmp(r, "Koz") == 0);
  r = fsa_find_next(d);
  CHECK(strcmp(r, "kox") == 0);
  r = fsa_find_next(d);
  CHECK(strcmp(r, "koy") == 0);
  r = fsa_find_next(d);
  CHECK(*r == '\0');
  CHECK(fsa_find_next(d) == r);

  /* Into a caller's buffer. */
  buffer = malloc(size);
  CHECK(buffer != NULL);
  r = fsa_find_first_buf(d, "ko", buffer, 4);
  CHECK(r == buffer);
  CHECK(strcmp(r, "kox") == 0);
  r = fsa_find_next(d);
  CHECK(r == buffer + 4);
  CHECK(strcmp(r, "koy") == 0);
  r = fsa_find_next(d);
  CHECK(r == buffer + 8 && *r == '\0');

  /* fsa_find: the count and the list. */
  CHECK(fsa_find(d, "KO", buffer, 2) == 3);
  CHECK(strcmp(buffer, "kox") == 0);
  CHECK(strcmp(buffer + 4, "koy") == 0);
  CHECK(strcmp(buffer + 8, "Koz") == 0);
  CHECK(buffer[12] == '\0');
  CHECK(fsa_find(d, "nic", buffer, 0) == 0 && buffer[0] == '\0');
  CHECK(fsa_find(d, "ko", buffer, 7) == 0 && buffer[0] == '\0');
  CHECK(fsa_find(d, "k\xE2\x82\xAC", buffer, 0) == 0 && buffer[0] == '\0');

  /* Nothing found: the empty string. */
  r = fsa_find_first(d, "nic", 3);
  CHECK(*r == '\0');
  CHECK(fsa_find_next(d) == r);

  /* Records, one word and a batch: lemma and tags apart, how found. */
  {
    static char space[8192];
    const fsa_record* rec = NULL;
    fsa_word_answer answers[3];
    int stopped = -1;
    CHECK(fsa_find_records(d, "Ko", 0, space, sizeof space, &rec, &stopped) == 3);
    CHECK(stopped == 0);
    CHECK(strcmp(rec[0].form, "Ko") == 0 && strcmp(rec[0].lemma, "Koz") == 0);
    CHECK(rec[0].how == fsa_how_as_written && rec[1].how == fsa_how_case);
    CHECK(rec[0].label == NULL && rec[0].prefix == NULL && rec[0].stem == NULL);
    CHECK(fsa_find_records_many(d, "ko\0nic\0KO\0", 3, 4, space, sizeof space, &rec, answers) == 3);
    CHECK(answers[0].first == 0 && answers[0].count == 2);
    CHECK(answers[1].count == 0 && answers[2].count == 0);
    CHECK(strcmp(rec[1].lemma, "koy") == 0);
    CHECK(fsa_records_buffer_size(d) > sizeof(fsa_record));
  }

  /* Plain lookups, a batch: the result lists one after the other, each
     closed by the separator, a count a word. */
  {
    static char space[8192];
    int counts[3];
    size_t written = 0;
    CHECK(fsa_find_many(d, "ko\0nic\0KO\0", 3, 4, '\n', space, sizeof space, counts, &written) == 3);
    CHECK(counts[0] == 2 && counts[1] == 0 && counts[2] == 0);
    CHECK(written == 8 + 3 && memcmp(space, "kox\0koy\0\n\n\n", 11) == 0);
  }

  free(buffer);
  fsa_delete(d);

  /* A failed load: a status, no buffer size, not loaded for fsa_verify. */
  bad = fsa_new("/nonexistent/vorla/none.dict");
  CHECK(bad != NULL);
  CHECK(fsa_state(bad) == 2);
  CHECK(fsa_buffer_size(bad) == 0);
  CHECK(fsa_verify(bad) == fsa_fault_not_loaded);
  {
    char untouched[16];
    memset(untouched, 'q', sizeof untouched);
    CHECK(fsa_find(bad, "ko", untouched, 0) == 0);
    CHECK(fsa_find(NULL, "ko", untouched, 0) == 0);
    CHECK(untouched[0] == 'q' && untouched[15] == 'q');
  }
  CHECK(fsa_state(NULL) == -1);
  CHECK(fsa_dictionary_type(bad) == -1);
  CHECK(fsa_verify(NULL) == fsa_fault_not_loaded);
  fsa_delete(bad);
  fsa_delete(NULL);

  unlink(path);
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
