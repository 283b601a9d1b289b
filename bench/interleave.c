/* The interleaved runner for bench/run: times commands against each other on
 * a machine whose load comes and goes. Each cycle runs every command once, in
 * an order shuffled afresh, so that a spell of load falls on all of them
 * alike; a ratio of two commands' times taken within one cycle then speaks of
 * the commands, not of the moment. It prints one line a cycle: each command's
 * wall time in nanoseconds, in the order the commands were given.
 *
 *   interleave [-c cycles] [-w warmup] [-r glob] [-s seed] command...
 *
 * A command is one argument, its words split at spaces and run without a
 * shell. Before each run (outside the timing) the files matching -r's glob in
 * the current directory are removed. Its output goes to /dev/null; a command
 * that fails stops the runner with status 1, since its time would mean
 * nothing. Pinning and priority are the caller's (taskset, chrt): the runner
 * and every command it starts inherit them. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { most_commands = 16, most_words = 32 };
static const long nanoseconds_per_second = 1000000000L;

struct command {
  char *words[most_words + 1];
};

static _Noreturn void fail(const char *what) {
  fprintf(stderr, "interleave: %s\n", what);
  exit(1);
}

/* Splits text at spaces, in place, into the command's words. */
static void split_words(char *text, struct command *command) {
  int count = 0;
  for (char *word = strtok(text, " "); word; word = strtok(NULL, " ")) {
    if (count == most_words)
      fail("a command has too many words");
    command->words[count++] = word;
  }
  if (count == 0)
    fail("a command is empty");
  command->words[count] = NULL;
}

/* splitmix64: a small generator, good enough to shuffle a handful. */
static uint64_t next_random(uint64_t *state) {
  uint64_t z = (*state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

static void shuffle(int *order, int count, uint64_t *state) {
  for (int i = count - 1; i > 0; --i) {
    const int j = (int)(next_random(state) % (uint64_t)(i + 1));
    const int kept = order[i];
    order[i] = order[j];
    order[j] = kept;
  }
}

static void remove_matching(const char *pattern) {
  glob_t found;
  if (glob(pattern, 0, NULL, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i)
      if (unlink(found.gl_pathv[i]) != 0)
        fail("can't remove a file before a run");
  globfree(&found);
}

static long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * nanoseconds_per_second + t.tv_nsec;
}

/* Runs one command to its end and returns its wall time: from before the
 * spawn to after the wait. */
static long timed_run(const struct command *command,
                      const posix_spawn_file_actions_t *quiet) {
  pid_t child;
  int status;
  const long start = now_ns();
  if (posix_spawnp(&child, command->words[0], quiet, NULL, command->words,
                   environ) != 0)
    fail("can't start a command");
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR)
      fail("can't wait for a command");
  const long elapsed = now_ns() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "interleave: %s failed\n", command->words[0]);
    exit(1);
  }
  return elapsed;
}

static long whole_number(const char *text) {
  char *end;
  errno = 0;
  const long value = strtol(text, &end, 10);
  if (errno || *end || end == text || value < 0)
    fail("an option takes a whole number");
  return value;
}

int main(int argc, char *argv[]) {
  long cycles = 2000, warmup = 10;
  const char *pattern = NULL;
  uint64_t state = (uint64_t)now_ns();
  int option;
  while ((option = getopt(argc, argv, "+c:w:r:s:")) != -1) {
    switch (option) {
    case 'c':
      cycles = whole_number(optarg);
      break;
    case 'w':
      warmup = whole_number(optarg);
      break;
    case 'r':
      pattern = optarg;
      break;
    case 's':
      state = (uint64_t)whole_number(optarg);
      break;
    default:
      fail("usage: interleave [-c cycles] [-w warmup] [-r glob] [-s seed] "
           "command...");
    }
  }
  const int count = argc - optind;
  if (count < 1 || count > most_commands)
    fail("give from 1 to 16 commands");

  static struct command commands[most_commands];
  int order[most_commands];
  long times[most_commands];
  for (int i = 0; i < count; ++i) {
    split_words(argv[optind + i], &commands[i]);
    order[i] = i;
  }
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                   0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY,
                                   0);

  for (long cycle = -warmup; cycle < cycles; ++cycle) {
    shuffle(order, count, &state);
    for (int k = 0; k < count; ++k) {
      if (pattern)
        remove_matching(pattern);
      times[order[k]] = timed_run(&commands[order[k]], &quiet);
    }
    if (cycle < 0)
      continue;
    for (int i = 0; i < count; ++i)
      printf(i ? " %ld" : "%ld", times[i]);
    putchar('\n');
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
