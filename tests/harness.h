// The black-box suite's harness: each case runs the built trakcut in a
// fresh folder, as a user would, and checks its exit status, its standard
// error and standard output, and every file in the folder, byte for byte.
//
// The target under test, and the words that start the tool there, come from
// the test program's command line (main.cpp), which each case's test gets
// from the row of cmake/targets.cmake it belongs to (tests/CMakeLists.txt).

#ifndef TRAKCUT_HARNESS_H
#define TRAKCUT_HARNESS_H

#include "messages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace trakcuttest {

namespace fs = std::filesystem;

constexpr std::size_t tracksize = 4096;
constexpr int trackcount = 35;
constexpr std::size_t imagebytes = tracksize * trackcount;

// The target the suite runs against.
struct Target {
  bool windows = false;     // a Windows build, under Wine
  bool dos = false;         // a DOS .COM, under DOSBox
  bool wasi = false;        // a WebAssembly module, under Node's WASI
  bool faultpoints = false; // built with its own fault points (src/faults.h)
  bool sanitized = false;   // the tool alone built with a sanitizer
  std::string sweeplocale;  // where set, the one locale the sweeps run under
  std::vector<std::string> command; // the emulator's words, then the tool
};
inline Target target;
inline const bool &windows = target.windows;
inline const bool &dos = target.dos;
inline const bool &wasi = target.wasi;
// Where the prefix ends between whole UTF-8 characters.
inline bool characternames() { return windows || wasi; }

// Platforms as a set, for the rules that say where a test can't run.
enum class Platforms : unsigned { posix = 1, windows = 2, dos = 4, wasi = 8 };
constexpr Platforms operator|(Platforms a, Platforms b) {
  return static_cast<Platforms>(static_cast<unsigned>(a) |
                                static_cast<unsigned>(b));
}
constexpr bool holds(Platforms set, Platforms one) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

// The target's own platform.
inline Platforms platform() {
  return dos       ? Platforms::dos
         : windows ? Platforms::windows
         : wasi    ? Platforms::wasi
                   : Platforms::posix;
}

// A rule: what it governs can't run on these platforms, and why.
struct NotOn {
  Platforms platforms;
  std::string why;
};
using NotOns = std::vector<NotOn>;

// A rule as the listing says it, naming its own platforms: "not on Windows
// or DOS: why", or for a rule of all platforms but one, "only on DOS: why".
inline std::string said(const NotOn &rule) {
  static const std::pair<Platforms, const char *> names[] = {
      {Platforms::posix, "POSIX"},
      {Platforms::windows, "Windows"},
      {Platforms::dos, "DOS"},
      {Platforms::wasi, "WASI"}};
  std::vector<std::string> in;
  std::vector<std::string> out;
  for (const auto &[one, name] : names)
    (holds(rule.platforms, one) ? in : out).emplace_back(name);
  if (out.size() == 1)
    return "only on " + out[0] + ": " + rule.why;
  std::string words = "not on ";
  for (std::size_t i = 0; i < in.size(); ++i)
    words += (i == 0 ? "" : i + 1 < in.size() ? ", " : " or ") + in[i];
  return words + ": " + rule.why;
}

inline const NotOn dos_nolinks = {Platforms::dos, "DOS has no links"};
inline const NotOn reads_stdin = {
    Platforms::windows | Platforms::dos | Platforms::wasi, "reads /dev/stdin"};

// The first of the rules that leaves what they govern out on a platform, or
// none.
inline const NotOn *ruling(const NotOns &rules, Platforms one) {
  for (const NotOn &rule : rules)
    if (holds(rule.platforms, one))
      return &rule;
  return nullptr;
}

// Why the target can never run what the rules govern, as the first of them
// that holds for its platform says it, or "".
inline std::string obstacle(const NotOns &rules) {
  const NotOn *rule = ruling(rules, platform());
  return rule == nullptr ? "" : said(*rule);
}

// Tests the target can never run, as a GoogleTest pattern of their names,
// and why. The test program leaves them out of what it lists and runs
// (main.cpp), so that a test registered is one the target can run, and a
// skipped test one this machine can't. Each file says what of its own.
struct LeftOut {
  std::string tests;
  std::string why;
};
using LeftOuts = std::vector<LeftOut>;
LeftOuts leftoutcases();  // cases.cpp
LeftOuts leftoutpeers();  // cases-peers.cpp
LeftOuts leftoutplans();  // faultplan.cpp
LeftOuts leftoutsweeps(); // sweeps.cpp

using Bytes = std::string;
// A folder's contents: relative path -> "file:" + bytes, "link:" + target or
// "dir". Of a file larger than bigfile only the size and start are kept.
constexpr std::size_t bigfile = std::size_t{1} << 20;
using Tree = std::map<std::string, std::string>;

inline const std::vector<std::string> &toolcommand() { return target.command; }

// Deterministic bytes that include every byte a text-mode stream would
// translate or stop at, at the start and all through the image.
inline Bytes image(std::size_t size, unsigned seed = 1) {
  static const unsigned char special[] = {0x00, 0x0A, 0x0D, 0x1A, 0xFF,
                                          0x0D, 0x0A, 0x1A, 0xFF, 0xFF};
  Bytes bytes(size, '\0');
  unsigned state = seed;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 16);
    if (i % 97 < sizeof special)
      bytes[i] = static_cast<char>(special[i % 97]);
  }
  return bytes;
}

inline std::string file(const Bytes &bytes) { return "file:" + bytes; }

// The name of split file n.
inline std::string splitname(const std::string &prefix, int n) {
  char number[12];
  std::snprintf(number, sizeof number, "%02d", n);
  return prefix + number + ".p6";
}

// The split files that a run over image makes, tracks first to last - 1.
inline Tree tracks(const Bytes &img, const std::string &prefix, int first = 0,
                   int last = trackcount) {
  Tree made;
  for (int n = first; n < last; ++n) {
    Bytes track(tracksize, '\xFF');
    const std::size_t at = n * tracksize;
    if (at < img.size())
      track.replace(0, std::min(tracksize, img.size() - at), img, at,
                    tracksize);
    made[splitname(prefix, n)] = file(track);
  }
  return made;
}

inline Bytes readfile(const fs::path &path, std::size_t most = SIZE_MAX) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes;
  char block[65536];
  while (bytes.size() < most &&
         in.read(block, std::min(sizeof block, most - bytes.size())).gcount())
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline void writefile(const fs::path &path, const Bytes &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.flush()) << path;
}

inline Tree snapshot(const fs::path &root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root);
       it != fs::recursive_directory_iterator(); ++it) {
    const std::string name =
        it->path().lexically_relative(root).generic_string();
    if (it->is_symlink())
      tree[name] = "link:" + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      tree[name] = "dir";
    else if (it->file_size() > bigfile)
      tree[name] = "big file of " + std::to_string(it->file_size()) +
                   " bytes, starting " + readfile(it->path(), bigfile);
    else
      tree[name] = file(readfile(it->path()));
  }
  return tree;
}

inline std::string describe(const std::string &entry) {
  if (entry.rfind("file:", 0) == 0)
    return "file of " + std::to_string(entry.size() - 5) + " bytes";
  return entry;
}

// What tells got from want, or "" when they are the same.
inline std::string difference(const Tree &want, const Tree &got) {
  std::string text;
  for (const auto &[name, entry] : want) {
    const auto found = got.find(name);
    if (found == got.end()) {
      text += "  missing " + name + " (" + describe(entry) + ")\n";
    } else if (found->second != entry) {
      std::size_t at = 0;
      while (at < entry.size() && at < found->second.size() &&
             entry[at] == found->second[at])
        ++at;
      text += "  differs " + name + ": want " + describe(entry) + ", got " +
              describe(found->second) + ", first difference at byte " +
              std::to_string(at >= 5 ? at - 5 : 0) + "\n";
    }
  }
  for (const auto &[name, entry] : got)
    if (want.count(name) == 0)
      text += "  unexpected " + name + " (" + describe(entry) + ")\n";
  return text;
}

// A fresh temporary folder: the run's current directory is work/, its
// standard output and error go to files beside it.
class Folder {
public:
  Folder() {
    char templ[] = "/tmp/trakcut-test-XXXXXX";
    root_ = mkdtemp(templ);
    fs::create_directory(work());
  }
  // A folder at root, which must not exist yet.
  explicit Folder(const fs::path &root) : root_(root) {
    fs::create_directories(work());
  }
  ~Folder() {
#ifdef __linux__
    for (const auto &mount : mounts_)
      umount2(mount.c_str(), MNT_DETACH);
#endif
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;

  fs::path root() const { return root_; }
  fs::path work() const { return root_ / "work"; }
  void put(const std::string &name, const Bytes &bytes) const {
    writefile(work() / name, bytes);
  }
  void dir(const std::string &name) const {
    fs::create_directories(work() / name);
  }
  // DOS knows no links: under DOSBox a link on the host is another file,
  // so a case that makes one is left out there (dos_nolinks).
  void symlink(const std::string &target, const std::string &name) const {
    if (dos)
      ADD_FAILURE() << "a link under DOS: leave the case out there";
    fs::create_symlink(target, work() / name);
  }
  void hardlink(const std::string &target, const std::string &name) const {
    if (dos)
      ADD_FAILURE() << "a link under DOS: leave the case out there";
    fs::create_hard_link(work() / target, work() / name);
  }
  // Mounts a tmpfs with the given options on the folder name, in a mount
  // namespace of this test's own; what stands in the way, or "".
  std::string tmpfs(const std::string &name, const std::string &options) const {
    static const std::string why = privatemounts();
    if (!why.empty())
      return why;
    dir(name);
    return mounttmpfs((work() / name).string(), options, mounts_);
  }

private:
  static bool writes(const char *path, const std::string &text) {
    std::ofstream out(path);
    return static_cast<bool>(out << text << std::flush);
  }
  // Gives this process mounts of its own, as unshare -rm does.
  static std::string privatemounts() {
#ifndef __linux__
    return "mount namespaces are Linux's";
#else
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return "no user namespaces: " + std::string(std::strerror(errno));
      if (!writes("/proc/self/setgroups", "deny") ||
          !writes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !writes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "can't map this user into a namespace";
    } else if (unshare(CLONE_NEWNS) != 0) {
      return "no mount namespaces: " + std::string(std::strerror(errno));
    }
    return hidewineserver();
#endif
  }
  // Mounts a tmpfs at path, once the mount that holds path no longer
  // passes new mounts on to other namespaces.
  static std::string mounttmpfs(const std::string &path,
                                const std::string &options,
                                std::vector<std::string> &mounted) {
#ifndef __linux__
    (void)path, (void)options, (void)mounted;
    return "mounts are Linux's";
#else
    fs::path holder = path;
    while (mount(nullptr, holder.c_str(), nullptr, MS_REC | MS_PRIVATE,
                 nullptr) != 0) {
      if (errno != EINVAL || holder == holder.root_path())
        return errno == EINVAL ? "this machine's / is not a mount point (a "
                                 "chroot?): run on a machine or VM to test "
                                 "a full disk"
                               : "can't make mounts private: " +
                                     std::string(std::strerror(errno));
      holder = holder.parent_path();
    }
    if (mount("none", path.c_str(), "tmpfs", 0, options.c_str()) != 0)
      return "can't mount a tmpfs: " + std::string(std::strerror(errno));
    mounted.push_back(path);
    return "";
#endif
  }
  // Wine's server opens files for the programs it serves: one running
  // outside this namespace would not see its mounts. Hiding its socket
  // directory makes the run start a server of its own in here.
  static std::string hidewineserver() {
    std::string prefix;
    for (const auto &word : toolcommand())
      if (word.rfind("WINEPREFIX=", 0) == 0)
        prefix = word.substr(11);
    if (prefix.empty())
      return "";
    // Debian's Wine records its socket directory, under TMPDIR, in the prefix.
    std::vector<std::string> folders = {"/tmp/.wine-" +
                                        std::to_string(geteuid())};
    const char *tmp = std::getenv("TMPDIR");
    std::string recorded = readfile(fs::path(prefix) / "wineserver");
    while (!recorded.empty() && std::isspace(recorded.back()))
      recorded.pop_back();
    if (!recorded.empty())
      folders.push_back(std::string(tmp != nullptr ? tmp : "/tmp") + "/" +
                        recorded);
    std::vector<std::string> mounted; // for the life of the process
    for (const auto &folder : folders)
      if (fs::is_directory(folder)) {
        // What stops this stops the tmpfs itself: one reason, said once.
        const std::string why = mounttmpfs(folder, "mode=0700", mounted);
        if (!why.empty())
          return why;
      }
    return "";
  }

  fs::path root_;
  mutable std::vector<std::string> mounts_;
};

struct Result {
  int status = -1; // -1: ended by a signal, or hung
  bool hung = false;
  Bytes out;
  Bytes err;
};

enum class Feed {
  none,     // standard input is /dev/null
  pipe,     // a pipe fed in small pieces
  fullpipe, // a pipe that holds all the bytes before the tool starts
  terminal, // a pseudo-terminal with the bytes typed into it
};

struct Input {
  Feed feed = Feed::none;
  Bytes bytes;
  rlim_t filesizelimit = RLIM_INFINITY;
  bool keepopen = false;     // the pipe stays open until the tool has ended
  bool errterminal = false;  // standard error is a pseudo-terminal
  bool unprivileged = false; // run as nobody where the suite runs as root
  int seconds = 0;           // the time limit, where not the usual one
};

// How long a run may go without using the processor before it counts as
// hung and is killed (see hungandkilled).
constexpr auto timelimit = std::chrono::seconds(10);

using Clock = std::chrono::steady_clock;

inline bool timeleft(Clock::time_point deadline) {
  return Clock::now() < deadline;
}

// Writes bytes to fd until the deadline, slowly in pieces of at most 1000
// or at once.
inline void feed(int fd, const Bytes &bytes, Clock::time_point deadline,
                 bool slowly = true) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t at = 0;
  while (at < bytes.size() && timeleft(deadline)) {
    struct pollfd ready = {fd, POLLOUT, 0};
    if (poll(&ready, 1, 10) <= 0)
      continue;
    const std::size_t piece =
        slowly ? std::min<std::size_t>(1000, bytes.size() - at)
               : bytes.size() - at;
    const ssize_t wrote = write(fd, bytes.data() + at, piece);
    if (wrote < 0 && errno == EAGAIN)
      continue;
    if (wrote <= 0)
      break;
    at += static_cast<std::size_t>(wrote);
    if (slowly)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// A pseudo-terminal that does not echo: its controlling side and the path
// of the terminal itself.
inline std::pair<int, std::string> terminal() {
  const int control = posix_openpt(O_RDWR | O_NOCTTY);
  if (control < 0 || grantpt(control) != 0 || unlockpt(control) != 0)
    return {-1, ""};
  const std::string path = ptsname(control);
  return {control, path};
}

// Why no pseudo-terminal can be had here, or "" (a chroot or container may
// have no /dev/pts).
inline std::string noterminal() {
  const auto [control, path] = terminal();
  const int tty = control < 0 ? -1 : open(path.c_str(), O_RDWR | O_NOCTTY);
  const std::string why = tty >= 0 ? ""
                                   : "no pseudo-terminal can be had here: " +
                                         std::string(std::strerror(errno));
  if (tty >= 0)
    close(tty);
  if (control >= 0)
    close(control);
  return why;
}

// The text a terminal was given, as a person would read it: without the
// carriage returns and the cursor controls that a console adds.
inline std::string shown(int control) {
  fcntl(control, F_SETFL, fcntl(control, F_GETFL) | O_NONBLOCK);
  std::string text;
  char block[4096];
  for (int quiet = 0; quiet < 20;) {
    const ssize_t n = read(control, block, sizeof block);
    if (n > 0) {
      text.append(block, static_cast<std::size_t>(n));
      quiet = 0;
    } else {
      ++quiet;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  static const std::regex controls("\x1b\\[[0-9;?]*[A-Za-z]|\r");
  return std::regex_replace(text, controls, "");
}

// Wine takes only a prefix of the user's own: one for nobody, made by the
// first such run, one run at a time. Changes the words nobody's run starts
// with and the tool's to use it; false where it can't be set up.
inline bool wineprefixfornobody(std::vector<std::string> &nobody,
                                std::vector<std::string> &tool) {
  const fs::path home = "/tmp/trakcut-wine-nobody";
  std::error_code ignored;
  fs::create_directory(home, ignored);
  if (chown(home.c_str(), 65534, 65534) != 0)
    return false;
  fs::permissions(home, fs::perms::owner_all);
  nobody.insert(nobody.begin(), {"flock", "/tmp/trakcut-wine-nobody.lock"});
  for (auto &word : tool)
    if (word.rfind("WINEPREFIX=", 0) == 0)
      word = "WINEPREFIX=" + (home / "prefix").string();
    else if (word.rfind("XDG_RUNTIME_DIR=", 0) == 0)
      word = "XDG_RUNTIME_DIR=" + home.string();
  tool.insert(tool.begin() + 1, "HOME=" + home.string());
  if (fs::exists(home / "prefix" / "system.reg"))
    return true;
  // Making the prefix says so on standard error: not in a case's run.
  std::string command;
  for (const auto &word : nobody)
    command += "'" + word + "' ";
  for (const auto &word : tool)
    command += "'" + word + "' ";
  command += ">/dev/null 2>&1";
  return std::system(command.c_str()) != -1;
}

// The build may be where nobody can reach it (under /root, say): the tool's
// own files, and the DOS helper beside the tool, are copied into the run's
// folder, and tool is changed to run them from there.
inline void copytoolfornobody(const Folder &folder,
                              std::vector<std::string> &tool) {
  const fs::path copies = folder.root() / "tool";
  fs::create_directory(copies);
  for (auto &word : tool) {
    const fs::path path = word;
    if (path.is_absolute() && fs::is_regular_file(path) &&
        path.string().rfind("/usr/", 0) != 0) {
      fs::copy_file(path, copies / path.filename());
      const fs::path helper = path.parent_path() / "RUN.COM";
      if (fs::exists(helper) && !fs::exists(copies / "RUN.COM"))
        fs::copy_file(helper, copies / "RUN.COM");
      word = (copies / path.filename()).string();
    }
  }
}

// The words that start the tool as nobody, where the suite runs as root
// (root may write to any file, whatever its mode); tool is changed to run
// from copies nobody can reach, limit to what such a run may take. False
// where that can't be set up.
inline bool asnobody(const Folder &folder, std::vector<std::string> &words,
                     std::vector<std::string> &tool,
                     std::chrono::seconds &limit) {
  std::vector<std::string> nobody = {"setpriv", "--reuid=65534",
                                     "--regid=65534", "--clear-groups"};
  if (windows) {
    if (!wineprefixfornobody(nobody, tool))
      return false;
    limit = std::chrono::seconds(120);
  }
  words.insert(words.begin(), nobody.begin(), nobody.end());
  fs::permissions(folder.root(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec |
                                     fs::perms::others_read |
                                     fs::perms::others_exec);
  fs::permissions(folder.work(), fs::perms::all);
  copytoolfornobody(folder, tool);
  return true;
}

// The run's standard streams: what the tool reads and where its standard
// error goes, and this side's ends of them.
struct Streams {
  int in = -1;     // the tool's standard input, -1 for /dev/null
  int feeder = -1; // the pipe's or terminal's other end, fed by this side
  int errtty = -1; // a terminal for standard error, or -1 for a file
  int errcontrol = -1;
  bool ok = true;
  void closeall() {
    for (int *fd : {&in, &feeder, &errtty, &errcontrol})
      if (*fd >= 0) {
        close(*fd);
        *fd = -1;
      }
  }
};

inline Streams openstreams(const Input &input, Clock::time_point deadline) {
  Streams s;
  if (input.feed == Feed::pipe || input.feed == Feed::fullpipe) {
    int ends[2];
    if (pipe(ends) != 0)
      return Streams{-1, -1, -1, -1, false};
    s.in = ends[0];
    s.feeder = ends[1];
  }
  if (input.feed == Feed::fullpipe) {
#ifdef F_SETPIPE_SZ
    if (fcntl(s.feeder, F_SETPIPE_SZ, static_cast<int>(input.bytes.size())) < 0)
      s.ok = false;
#endif
    feed(s.feeder, input.bytes, deadline, false);
    close(s.feeder);
    s.feeder = -1;
  }
  if (input.feed == Feed::terminal) {
    const auto [control, path] = terminal();
    s.in = control < 0 ? -1 : open(path.c_str(), O_RDWR | O_NOCTTY);
    struct termios mode;
    if (control < 0 || s.in < 0 || tcgetattr(s.in, &mode) != 0) {
      s.ok = false;
    } else {
      mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(s.in, TCSANOW, &mode);
    }
    s.feeder = control;
  }
  if (input.errterminal) {
    const auto [control, path] = terminal();
    s.errcontrol = control;
    s.errtty = control < 0 ? -1 : open(path.c_str(), O_RDWR | O_NOCTTY);
    if (s.errtty < 0)
      s.ok = false;
  }
  return s;
}

// Starts argv in its own process group, in the folder's work/ directory,
// standard output and error to files beside it.
inline pid_t start(const Folder &folder, std::vector<std::string> &words,
                   const Streams &s, const Input &input) {
  std::vector<char *> argv;
  for (auto &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string outpath = (folder.root() / "stdout").string();
  const std::string errpath = (folder.root() / "stderr").string();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    const int in = s.in >= 0 ? s.in : open("/dev/null", O_RDONLY);
    const int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = s.errtty >= 0 ? s.errtty
                                  : open(errpath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0 || chdir(folder.work().c_str()) != 0)
      _exit(126);
    if (s.feeder >= 0)
      close(s.feeder);
    const struct rlimit limit = {input.filesizelimit, input.filesizelimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  setpgid(child, child);
  return child;
}

// The processor time, in clock ticks, that the processes of a group have
// used so far.
inline unsigned long long grouptime(pid_t group) {
  unsigned long long ticks = 0;
  std::error_code ignored;
  for (const auto &entry : fs::directory_iterator("/proc", ignored)) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat))
      continue;
    // pid (name) state ppid pgrp session tty tpgid flags minflt cminflt
    // majflt cmajflt utime stime ...; the name may hold blanks.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string state;
    long ppid = 0, pgrp = 0, skip = 0;
    unsigned long long utime = 0, stime = 0;
    fields >> state >> ppid >> pgrp;
    for (int i = 0; i < 7; ++i)
      fields >> skip;
    if (fields >> utime >> stime && pgrp == group)
      ticks += utime + stime;
  }
  return ticks;
}

// Waits for the child; true when it hung and was killed. A run counts as
// hung when, for a whole time limit, none of its processes has used the
// processor: blocked, as a tool that waits for input that never comes. A run
// that a loaded machine makes slow keeps using it, and is waited for, up to
// hardlimit: no time limit alone decides a case on a slow machine.
constexpr int hardlimit = 30; // time limits
inline bool hungandkilled(pid_t child, std::chrono::seconds limit,
                          int &status) {
  const auto started = Clock::now();
  auto looked = started;
  unsigned long long used = grouptime(child);
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child)
      return false;
    if (ended < 0)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto now = Clock::now();
    if (now - looked < limit)
      continue;
    const unsigned long long nowused = grouptime(child);
    if (nowused == used || now - started >= limit * hardlimit)
      break;
    used = nowused;
    looked = now;
  }
  kill(-child, SIGKILL);
  waitpid(child, &status, 0);
  return true;
}

// One run of the tool, after the words of wrapper, in the folder's work/
// directory.
inline Result runonce(const Folder &folder,
                      const std::vector<std::string> &args, const Input &input,
                      const std::vector<std::string> &wrapper) {
  std::vector<std::string> words = wrapper;
  std::vector<std::string> tool = toolcommand();
  std::chrono::seconds limit =
      input.seconds > 0 ? std::chrono::seconds(input.seconds) : timelimit;
  if (input.unprivileged && geteuid() == 0 &&
      !asnobody(folder, words, tool, limit))
    return {};
  words.insert(words.end(), tool.begin(), tool.end());
  words.insert(words.end(), args.begin(), args.end());
  // Bytes are fed while the tool takes them, for as long as it may run.
  const auto deadline = Clock::now() + limit * hardlimit;

  // A tool that stops reading early must not end this process.
  signal(SIGPIPE, SIG_IGN);
  Streams streams = openstreams(input, deadline);
  if (!streams.ok) {
    streams.closeall();
    return {};
  }
  const pid_t child = start(folder, words, streams, input);
  if (input.feed == Feed::pipe || input.feed == Feed::fullpipe) {
    close(streams.in);
    streams.in = -1;
  }
  if (input.feed == Feed::pipe) {
    feed(streams.feeder, input.bytes, deadline);
    if (!input.keepopen) {
      close(streams.feeder);
      streams.feeder = -1;
    }
  } else if (input.feed == Feed::terminal) {
    const ssize_t typed =
        write(streams.feeder, input.bytes.data(), input.bytes.size());
    (void)typed;
  }
  Result result;
  int status = 0;
  if (child > 0) {
    result.hung = hungandkilled(child, limit, status);
    if (!result.hung && WIFEXITED(status))
      result.status = WEXITSTATUS(status);
  }
  result.out = readfile(folder.root() / "stdout");
  result.err = streams.errtty >= 0 ? shown(streams.errcontrol)
                                   : readfile(folder.root() / "stderr");
  streams.closeall();
  return result;
}

// Wine's quirks, in one place (with the prefix for nobody in asnobody and
// the server hidden from a mount namespace in Folder).
//
// Its server quits 3 s after its last client, and the next run starts
// another, and Wine's desktop process with it: seconds on a loaded machine,
// and a race between a server that goes and a client that comes. One
// server that stays a minute after the last run serves the whole suite.
inline void keepwineserver() {
  static bool started = false;
  if (!windows || started)
    return;
  started = true;
  std::string command = "env";
  for (const auto &word : toolcommand()) {
    if (word.find('=') != std::string::npos) {
      command += " '" + word + "'";
    } else if (fs::path(word).filename().string().rfind("wine", 0) == 0) {
      command +=
          " '" + (fs::path(word).parent_path() / "wineserver").string() + "'";
      break;
    }
  }
  command += " -p60 >/dev/null 2>&1";
  if (std::system(command.c_str()) == -1)
    return; // a server of Wine's own making serves then
}

// Whether Wine, not the tool, failed a run before the tool started: now and
// then it ends a run at once with status 1, no word and nothing done, when
// its server drops the new client (the tool itself never ends without a
// word).
inline bool winedropped(const Result &result, bool untouched) {
  return windows && result.status == 1 && result.err.empty() &&
         result.out.empty() && untouched;
}

// Whether Wine's server dropped the tool in the middle of a run.
inline bool wineclienterror(const Result &result) {
  return windows && result.err.find("wine client error") != std::string::npos;
}

// Runs the tool, after the words of wrapper, in the folder's work/ directory.
// A run that Wine failed before the tool could start is made again, twice
// at most.
inline Result run(const Folder &folder, const std::vector<std::string> &args,
                  const Input &input = {},
                  const std::vector<std::string> &wrapper = {}) {
  keepwineserver();
  const Tree before = windows ? snapshot(folder.work()) : Tree{};
  Result result = runonce(folder, args, input, wrapper);
  for (int tries = 1;
       tries < 3 && winedropped(result, snapshot(folder.work()) == before);
       ++tries)
    result = runonce(folder, args, input, wrapper);
  // The tool never writes to standard output, in any run.
  EXPECT_EQ(result.out, "") << "the tool wrote on standard output";
  return result;
}

// DOSBox's quirks, in one place (with the links DOS lacks, skipped in
// Folder, and RUN.COM, copied for nobody in asnobody).
//
// The DOS build runs under DOSBox, headless, through cmake/runners/dosbox-run
// and RUN.COM (tests/dos/run.cpp): the run's folder is drive C:, its words
// reach the tool as one command tail, and its streams are files. DOSBox
// makes new names in upper case, reads its NUL as zeros and takes most of a
// second to start: so the suite compares names as DOS does, skips a case
// that DOS can't be given, and runs a sweep in batches.

// The name on the host of a file the tool made: DOSBox makes new names in
// upper case.
inline std::string madename(std::string name) {
  if (dos)
    for (char &c : name)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// A folder's names as the platform compares them: DOS makes new names in
// upper case and finds a name in any case.
inline Tree platformnames(const Tree &tree) {
  if (!dos)
    return tree;
  Tree upper;
  for (const auto &[name, entry] : tree)
    upper[madename(name)] = entry;
  return upper;
}

// The image the tool reads from the null device: DOSBox's NUL reads as
// zeros, where DOS's is at its end at once.
inline Bytes nullimage() { return dos ? Bytes(imagebytes, '\0') : ""; }

// Why a run with args and input can't be made under DOS, or "": DOS takes a
// command tail of at most 126 bytes and names of eight and three ASCII
// characters, no blanks.
inline std::string dosobstacle(const std::vector<std::string> &args,
                               const Input &input) {
  if (input.feed != Feed::none || input.errterminal)
    return "DOS here reads no pipe and writes to no terminal";
  std::size_t tail = 0;
  for (const auto &arg : args) {
    const bool quoted = arg.empty() || arg.find_first_of(" \t") != arg.npos;
    tail += 1 + arg.size() + (quoted ? 2 : 0);
    for (const unsigned char byte : arg)
      if (byte >= 0x80)
        return "DOS names are ASCII";
  }
  if (tail > 126)
    return "the arguments are over DOS's 126-byte command tail";
  std::vector<std::string> names;
  if (!args.empty())
    names.push_back(args[0]);
  if (args.size() > 1)
    names.push_back(splitname(args[1].substr(0, 4), 0));
  // A name of eight and three, or a device's name, whatever follows it.
  static const std::regex shortname(
      R"re(^([A-Za-z]:)?(([^ .\\/]{1,8}(\.[^ .\\/]{0,3})?|\.|\.\.)?[\\/])*([^ .\\/]{1,8}(\.[^ .\\/]{0,3})?|NUL\.[^\\/]*)$)re");
  for (const auto &name : names)
    if (!std::regex_match(name, shortname))
      return "DOS names have eight and three characters, no blanks";
  return "";
}

// DOSBox takes most of a second to start, so a sweep under DOS makes its
// runs in batches, each batch in one DOSBox session, each run in a folder
// of its own: C:\R1\WORK, C:\R2\WORK and so on.
constexpr std::size_t dosbatch = 200;

// The root of run i, from 0, of a batch in parent: its work/ folder, and
// its file faults, which holds the run's fault plan.
inline fs::path batchroot(const Folder &parent, std::size_t i) {
  return parent.root() / ("R" + std::to_string(i + 1));
}

// Runs the tool with args once in each of the count folders of a batch in
// parent, in one DOSBox session.
inline Result runbatch(const Folder &parent, std::size_t count,
                       const std::vector<std::string> &args, Input input) {
  input.seconds = static_cast<int>(10 + count);
  std::vector<std::string> batch = {"--batch", parent.root().string(),
                                    std::to_string(count)};
  batch.insert(batch.end(), args.begin(), args.end());
  return run(parent, batch, input);
}

// One run of a batch, as it left its status, output and error beside the
// folder's work/.
inline Result batchresult(const Folder &f) {
  Result r;
  const std::string status = readfile(f.root() / "status");
  r.status = status.empty() ? -1 : std::stoi(status);
  r.out = readfile(f.root() / "stdout");
  r.err = readfile(f.root() / "stderr");
  return r;
}

// WASI's quirks, in one place.
//
// The wasm build runs under Node's WASI (cmake/runners/wasi-run.mjs) with
// the run's folder as the one directory it preopens, and no other: a file
// outside it, by a name from the root (/dev/stdin, /proc) or through a link
// (to a device), is out of the tool's reach, so such a case is skipped.

// Why a run with args and input can't be made under WASI, or "".
inline std::string wasiobstacle(const std::vector<std::string> &args,
                                const Input &input) {
  const bool outside =
      input.feed != Feed::none ||
      std::any_of(args.begin(), args.end(), [](const std::string &arg) {
        return arg.rfind('/', 0) == 0;
      });
  return outside ? "it reaches outside the one folder WASI gives the tool" : "";
}

// The platform's line end for the tool's standard error.
inline Bytes lines(const std::string &text) {
  if (!windows && !dos)
    return text;
  Bytes translated;
  for (char c : text) {
    if (c == '\n')
      translated += '\r';
    translated += c;
  }
  return translated;
}

inline const Bytes game = image(imagebytes);
// Names in Japanese, as the UTF-8 bytes a Windows program's arguments and
// a Linux file system hold: "ge", "geemu" and "geemu nashi.dsk" (no game).
inline const std::string ge = "\xE3\x82\xB2";
inline const std::string geemu = ge + "\xE3\x83\xBC\xE3\x83\xA0";
inline const std::string nogame = geemu + "\xE7\x84\xA1\xE3\x81\x97.dsk";

inline void withgame(const Folder &f) { f.put("GAME.DSK", game); }

inline Tree merged(Tree a, const Tree &b) {
  for (const auto &[name, entry] : b)
    a[name] = entry;
  return a;
}

} // namespace trakcuttest

#endif
