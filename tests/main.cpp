// The suite's entry point. It runs against one target, given on its command
// line after GoogleTest's own flags:
//   trakcut_test [--windows | --dos | --wasi] [--faultpoints] [--sanitized]
//     [--sweep-locale=LOCALE] -- [EMULATOR WORD...] TOOL
// For each row of the build's table of targets (cmake/targets.cmake),
// suite() in tests/CMakeLists.txt has gtest_discover_tests register every
// case as a test of its own, with such a line as its arguments.

#include "harness.h"

namespace {

// Takes the target's options out of argv; what is left is GoogleTest's.
bool readtarget(int &argc, char **argv) {
  using trakcuttest::target;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      target.command.assign(argv + i + 1, argv + argc);
      break;
    }
    if (arg == "--windows")
      target.windows = true;
    else if (arg == "--dos")
      target.dos = true;
    else if (arg == "--wasi")
      target.wasi = true;
    else if (arg == "--faultpoints")
      target.faultpoints = true;
    else if (arg == "--sanitized")
      target.sanitized = true;
    else if (arg.rfind("--sweep-locale=", 0) == 0)
      target.sweeplocale = arg.substr(15);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  const bool listing = std::any_of(argv + 1, argv + argc, [](const char *a) {
    return std::string(a) == "--gtest_list_tests";
  });
  return listing || !target.command.empty();
}

} // namespace

int main(int argc, char **argv) {
  // The cases are made after this, for the target it reads.
  if (!readtarget(argc, argv)) {
    std::fprintf(stderr, "trakcut_test: no tool to test: give its command "
                         "after --\n");
    return 2;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
