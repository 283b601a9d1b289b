// The suite's entry point. It runs against one target, given on its command
// line after GoogleTest's own flags:
//   trakcut_test [--windows | --dos | --wasi] [--faultpoints] [--sanitized]
//     [--sweep-locale=LOCALE] [--everything] [--planted-leftout=PATTERN:WHY]
//     -- [EMULATOR WORD...] TOOL
// It leaves out what that target can never run, so that its listing
// (--gtest_list_tests) holds the tests the target can run and no more. For
// each row of the build's table of targets (cmake/targets.cmake), suite()
// in tests/CMakeLists.txt registers each test that listing holds as a test
// of its own, with such a line as its arguments.

#include "harness.h"

#include <fnmatch.h>

namespace {

// --everything: nothing is left out, for the check that every test runs
// on some platform (tests/everywhere.cmake).
bool everything = false;
// --planted-leftout: tests left out for a reason that is no rule's, a
// fault planted for the checks of what is left out (their own tests).
trakcuttest::LeftOut planted;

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
    if (arg == "--everything")
      everything = true;
    else if (arg == "--windows")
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
    else if (arg.rfind("--planted-leftout=", 0) == 0) {
      const std::string rule = arg.substr(18);
      const std::size_t colon = rule.find(':');
      planted.tests = rule.substr(0, colon);
      if (colon != std::string::npos)
        planted.why = rule.substr(colon + 1);
    } else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  const bool listing = std::any_of(argv + 1, argv + argc, [](const char *a) {
    return std::string(a) == "--gtest_list_tests";
  });
  return listing || !target.command.empty();
}

// Every test the program holds, by its full name.
std::vector<std::string> registered() {
  std::vector<std::string> names;
  const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const ::testing::TestSuite &suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j)
      names.push_back(std::string(suite.name()) + "." +
                      suite.GetTestInfo(j)->name());
  }
  return names;
}

// Leaves what the target can never run out of GoogleTest's filter, so that
// it is neither listed nor run; a listing says on standard error what was
// left out and why, with how many tests each reason took. A pattern that
// names no test is a mistake in the suite, and false.
bool leaveout() {
  using namespace trakcuttest;
  LeftOuts left;
  for (auto part : {leftoutcases, leftoutpeers, leftoutplans, leftoutsweeps}) {
    const LeftOuts more = part();
    left.insert(left.end(), more.begin(), more.end());
  }
  if (!planted.tests.empty())
    left.push_back(planted);
  const std::vector<std::string> names = registered();
  std::set<std::string> counted;
  std::vector<std::pair<std::string, int>> reasons; // in the order first said
  std::string patterns;
  for (const LeftOut &l : left) {
    int matched = 0;
    int fresh = 0;
    for (const std::string &name : names)
      if (fnmatch(l.tests.c_str(), name.c_str(), 0) == 0) {
        ++matched;
        fresh += counted.insert(name).second ? 1 : 0;
      }
    if (matched == 0) {
      std::fprintf(stderr, "trakcut_test: %s, left out as %s, names no test\n",
                   l.tests.c_str(), l.why.c_str());
      return false;
    }
    patterns += (patterns.empty() ? "" : ":") + l.tests;
    const auto said =
        std::find_if(reasons.begin(), reasons.end(),
                     [&](const auto &reason) { return reason.first == l.why; });
    if (said == reasons.end())
      reasons.emplace_back(l.why, fresh);
    else
      said->second += fresh;
  }
  if (patterns.empty())
    return true;
  // GoogleTest's filter: the patterns to run, then after a '-' those not to.
  std::string filter = GTEST_FLAG_GET(filter);
  filter += (filter.find('-') == std::string::npos ? "-" : ":") + patterns;
  GTEST_FLAG_SET(filter, filter);
  if (GTEST_FLAG_GET(list_tests)) {
    std::fprintf(stderr, "left out, as this target can never run them:\n");
    for (const auto &[why, count] : reasons)
      std::fprintf(stderr, "  %d \u00d7 %s\n", count, why.c_str());
  }
  return true;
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
  if (!everything && !leaveout())
    return 2;
  return RUN_ALL_TESTS();
}
