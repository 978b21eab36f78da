// A C++ program built against an installed vorla through find_package(vorla)
// and the target vorla::vorla: prints the count and the results of looking
// argv[2] up in the dictionary argv[1], through the class fsa.
#include <vorla.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  fsa d(argv[1]);
  if (d.state != 0) return 1;
  std::vector<char> buffer(d.max_results_size);
  int count = d.find(argv[2], buffer.data(), 0);
  std::printf("%d\n", count);
  for (const char* r = buffer.data(); *r; r += std::strlen(r) + 1)
    std::puts(r);
  return 0;
}
