/* lookup.c: look words up in a dictionary from C.
 *
 *   lookup [-m MODE] DICTIONARY WORD...
 *
 * MODE is the lookup flag: 0 exact (the default), 1 accents, 2 case,
 * 3 accents-case, 4 as-written. Prints one line per result, "WORD<TAB>result",
 * or "WORD<TAB>-" when the word has none. Build it against an installed
 * library with
 *
 *   cc lookup.c -o lookup $(pkg-config --cflags --libs vorla)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vorla.h>

int main(int argc, char** argv) {
  int arg = 1;
  char mode = 0;
  if (argc > 2 && strcmp(argv[1], "-m") == 0) {
    mode = (char)atoi(argv[2]);
    arg = 3;
  }
  if (argc - arg < 2) {
    fprintf(stderr, "usage: lookup [-m MODE] DICTIONARY WORD...\n");
    return 2;
  }

  /* Load once. A failed load has already written its reason to stderr; the
   * object then serves nothing but fsa_state and fsa_delete. */
  fsa* dictionary = fsa_new(argv[arg]);
  int status = fsa_state(dictionary);
  if (status != 0) {
    fprintf(stderr, "lookup: %s not loaded (status %d)\n", argv[arg], status);
    fsa_delete(dictionary);
    return 1;
  }

  for (int i = arg + 1; i < argc; ++i) {
    /* The strings live in the object's own buffer until its next lookup.
     * The list ends at the first empty string. */
    int results = 0;
    for (const char* r = fsa_find_first(dictionary, argv[i], mode); *r; r = fsa_find_next(dictionary)) {
      printf("%s\t%s\n", argv[i], r);
      ++results;
    }
    if (results == 0) printf("%s\t-\n", argv[i]);
  }

  fsa_delete(dictionary);
  return 0;
}
