/* A planted fault, for the benchmark's own test: bench/floor.c, slowed by
 * a busy wait of PLANTED_DELAY_NS nanoseconds of wall time before it starts,
 * which tests/planted/bench.sh sets to 5% of the floor's own time. The
 * benchmark's comparison must judge it slower than the floor. Built by that
 * test alone, never installed or packaged. */
#define _POSIX_C_SOURCE 200809L
#include <stdlib.h>
#include <time.h>

static int floormain(int argc, char *argv[]);
#define main floormain
#include "../../bench/floor.c"
#undef main

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char *argv[]) {
  const char *delay = getenv("PLANTED_DELAY_NS");
  const long long until = now_ns() + (delay ? atoll(delay) : 0);
  while (now_ns() < until)
    ;
  return floormain(argc, argv);
}
