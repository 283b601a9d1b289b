// The case tables' rows and what they are made of: a row reads as a
// sentence, succeeds(name, setup, arguments, files it leaves) or
// fails(name, setup, arguments, message, files it leaves), then what it is
// given and where it can't run. The tables are dealt out to several files
// (cases-*.cpp), which the compiler takes side by side; cases.cpp runs
// them.

#ifndef TRAKCUT_CASES_H
#define TRAKCUT_CASES_H

#include "harness.h"

namespace trakcuttest {

using Setup = std::function<void(const Folder &)>;
using Args = std::vector<std::string>;

// The cases that reach POSIX device files.
inline const NotOn posix_devices = {Platforms::windows | Platforms::dos |
                                        Platforms::wasi,
                                    "uses POSIX device files"};

struct Case {
  std::string name;
  Setup setup;
  Args args;
  int status = 0;
  std::string err; // without the platform's line end
  Tree made;       // files the run adds or replaces
  Input input;
  NotOns rules;       // where it can't run, and why
  bool alone = false; // on DOS, run without RUN.COM, as from the zip

  Case given(Input in) && {
    input = std::move(in);
    return std::move(*this);
  }
  // It can't run on these platforms, for this reason.
  Case noton(Platforms platforms, std::string why) && {
    return std::move(*this).noton(NotOn{platforms, std::move(why)});
  }
  Case noton(NotOn rule) && {
    rules.push_back(std::move(rule));
    return std::move(*this);
  }
  // Its standard error read back from DOS's screen by dosbox-run, as a
  // person would see it run by hand, with Unix line ends.
  Case withouthelper() && {
    alone = true;
    return std::move(*this);
  }
};

// A run that ends with exit 0, silent, leaving made.
inline Case succeeds(std::string name, Setup setup, Args args, Tree made) {
  Case c;
  c.name = std::move(name);
  c.setup = std::move(setup);
  c.args = std::move(args);
  c.made = std::move(made);
  return c;
}

// A run that ends with exit 1 and the one message err, leaving made.
inline Case fails(std::string name, Setup setup, Args args, std::string err,
                  Tree made = {}) {
  Case c = succeeds(std::move(name), std::move(setup), std::move(args),
                    std::move(made));
  c.status = 1;
  c.err = std::move(err);
  return c;
}

inline std::ostream &operator<<(std::ostream &os, const Case &c) {
  return os << c.name;
}

// What a run is given.
inline Input unprivileged() {
  Input input;
  input.unprivileged = true;
  return input;
}
inline Input piped(const Bytes &bytes, bool keepopen = false) {
  Input input;
  input.feed = Feed::pipe;
  input.bytes = bytes;
  input.keepopen = keepopen;
  return input;
}
inline Input typed(const Bytes &bytes) {
  Input input;
  input.feed = Feed::terminal;
  input.bytes = bytes;
  return input;
}
inline Input errorterminal() {
  Input input;
  input.errterminal = true;
  return input;
}
inline Input filesizelimit(rlim_t bytes) {
  Input input;
  input.filesizelimit = bytes;
  return input;
}

// Takes the write bits from a file: the read-only attribute on Windows and
// DOS.
inline void readonly(const fs::path &path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read |
                            fs::perms::others_read);
}

// A setup that puts the image under name, in its folder.
inline Setup gameat(const std::string &name) {
  return [name](const Folder &f) {
    const std::string folder = fs::path(name).parent_path().string();
    if (!folder.empty())
      f.dir(folder);
    f.put(name, game);
  };
}

// Sets up a tmpfs at name, or skips the case with the reason it can't.
#define TMPFS_OR_SKIP(folder, name, options)                                   \
  do {                                                                         \
    const std::string why = (folder).tmpfs(name, options);                     \
    if (!why.empty())                                                          \
      GTEST_SKIP() << why;                                                     \
  } while (false)

// The tables, each in the file named.
std::vector<Case> sizecases();      // cases-names.cpp
std::vector<Case> namecases();      // cases-names.cpp
std::vector<Case> arguments();      // cases-names.cpp
std::vector<Case> splitfilecases(); // cases-files.cpp
std::vector<Case> inputcases();     // cases-files.cpp
std::vector<Case> guardcases();     // cases-guards.cpp
std::vector<Case> twincases();      // cases-guards.cpp
std::vector<Case> doscases();       // cases-guards.cpp

} // namespace trakcuttest

#endif
