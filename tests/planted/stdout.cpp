// A planted fault, for the harness's own test: the tool itself, but one that
// says "ok" on standard output when it succeeds. Every case the harness runs
// against it must fail (harness_rejects_stdout in tests/CMakeLists.txt).
// Built for the suite alone, never installed or packaged.

#include <cstdio>

#define main trakcutmain
#include "../../src/trakcut.cpp"
#undef main

int main(int argc, char *argv[]) {
  const int status = trakcutmain(argc, argv);
  if (status == EXIT_SUCCESS && std::fputs("ok\n", stdout) == EOF)
    return EXIT_FAILURE;
  return status;
}
