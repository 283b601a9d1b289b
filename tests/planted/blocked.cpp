// A planted fault, for the hang verdict's own test: a tool that never ends.
// It blocks reading a pipe that nothing writes to, while a process it starts
// outside its process group keeps the processor busy, as the machine's other
// work would. The harness must call the run hung once the tool's own group
// has used no processor time for a time limit, whatever the busy process
// does (harness_judges_blocked_tool_hung in tests/CMakeLists.txt). Built for
// the suite alone, never installed or packaged.

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Uses the processor until the tool is gone.
[[noreturn]] void keepbusy(pid_t tool) {
  if (setpgid(0, 0) != 0 || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
    _exit(EXIT_FAILURE);
  volatile unsigned long spins = 0;
  while (getppid() == tool)
    ++spins;
  _exit(EXIT_SUCCESS);
}

} // namespace

int main() {
  const pid_t tool = getpid();
  const pid_t busy = fork();
  if (busy < 0) {
    std::perror("blocked: fork");
    return EXIT_FAILURE;
  }
  if (busy == 0)
    keepbusy(tool);
  int ends[2];
  if (pipe(ends) != 0) {
    std::perror("blocked: pipe");
    return EXIT_FAILURE;
  }
  char byte = 0;
  // The write end stays open here, so the read waits for ever.
  const ssize_t got = read(ends[0], &byte, 1);
  return got == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}
