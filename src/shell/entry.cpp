#include <cstdio>
int SYSWIN_Main(int, char**) {
  fprintf(stderr, "prismar: not built yet\n");
  return 1;
}
