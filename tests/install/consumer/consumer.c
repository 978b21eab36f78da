/* A C program built against an installed vorla through pkg-config only:
 * prints every result of looking argv[2] up in the dictionary argv[1]. */
#include <stdio.h>
#include <vorla.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  fsa* d = fsa_new(argv[1]);
  if (fsa_state(d) != 0) {
    fsa_delete(d);
    return 1;
  }
  for (const char* r = fsa_find_first(d, argv[2], 0); *r; r = fsa_find_next(d)) puts(r);
  fsa_delete(d);
  return 0;
}
