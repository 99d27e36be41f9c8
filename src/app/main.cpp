// zkvor: the GUI when a display exists, headless otherwise.
#include <cstdio>

int main(int, char**) {
  std::fprintf(stderr, "zkvor: not yet assembled\n");
  return 2;
}
