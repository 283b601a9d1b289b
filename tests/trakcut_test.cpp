// Black-box tests: each case runs the built trakcut in a fresh folder, as a
// user would, and checks its exit status, its standard error and standard
// output, and every file in the folder, byte for byte.
//
// The tool is started through TRAKCUT_COMMAND, a '|'-separated argument list
// set by the build: the executable alone, or an emulator followed by it.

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

namespace {

namespace fs = std::filesystem;

constexpr std::size_t tracksize = 4096;
constexpr int trackcount = 35;
constexpr std::size_t imagebytes = tracksize * trackcount;

#ifndef TRAKCUT_WINDOWS
#define TRAKCUT_WINDOWS 0
#endif
constexpr bool windows = TRAKCUT_WINDOWS != 0;
#ifndef TRAKCUT_DOS
#define TRAKCUT_DOS 0
#endif
#ifndef TRAKCUT_SANITIZED
#define TRAKCUT_SANITIZED 0 // the tool alone built with a sanitizer
#endif
constexpr bool dos = TRAKCUT_DOS != 0;

using Bytes = std::string;
// A folder's contents: relative path -> "file:" + bytes, "link:" + target or
// "dir". Of a file larger than bigfile only the size and start are kept.
constexpr std::size_t bigfile = std::size_t{1} << 20;
using Tree = std::map<std::string, std::string>;

std::vector<std::string> toolcommand() {
  std::vector<std::string> words;
  std::stringstream list(TRAKCUT_COMMAND);
  for (std::string word; std::getline(list, word, '|');)
    words.push_back(word);
  return words;
}

// Deterministic bytes that include every byte a text-mode stream would
// translate or stop at, at the start and all through the image.
Bytes image(std::size_t size, unsigned seed = 1) {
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

std::string file(const Bytes &bytes) { return "file:" + bytes; }

// The name of split file n.
std::string splitname(const std::string &prefix, int n) {
  char number[12];
  std::snprintf(number, sizeof number, "%02d", n);
  return prefix + number + ".p6";
}

// The split files that a run over image makes, tracks first to last - 1.
Tree tracks(const Bytes &img, const std::string &prefix, int first = 0,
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

Bytes readfile(const fs::path &path, std::size_t most = SIZE_MAX) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes;
  char block[65536];
  while (bytes.size() < most &&
         in.read(block, std::min(sizeof block, most - bytes.size())).gcount())
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void writefile(const fs::path &path, const Bytes &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.flush()) << path;
}

Tree snapshot(const fs::path &root) {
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

std::string describe(const std::string &entry) {
  if (entry.rfind("file:", 0) == 0)
    return "file of " + std::to_string(entry.size() - 5) + " bytes";
  return entry;
}

// What tells got from want, or "" when they are the same.
std::string difference(const Tree &want, const Tree &got) {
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
  // DOS knows no links: under DOSBox a link on the host is another file.
  void symlink(const std::string &target, const std::string &name) const {
    if (dos) {
      GTEST_SKIP() << "DOS has no links";
    }
    fs::create_symlink(target, work() / name);
  }
  void hardlink(const std::string &target, const std::string &name) const {
    if (dos) {
      GTEST_SKIP() << "DOS has no links";
    }
    fs::create_hard_link(work() / target, work() / name);
  }
  // Mounts a tmpfs with the given options on the folder name, in a mount
  // namespace of this test's own; what stands in the way, or "".
  std::string tmpfs(const std::string &name, const std::string &options) const {
    if (dos)
      return "DOSBox reports free space of its own, not the host's";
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
        return "can't make mounts private: " +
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
        const std::string why = mounttmpfs(folder, "mode=0700", mounted);
        if (!why.empty())
          return "can't hide the Wine server: " + why;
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

// How long a run may take before it counts as hung and is killed.
constexpr auto timelimit = std::chrono::seconds(10);

using Clock = std::chrono::steady_clock;

bool timeleft(Clock::time_point deadline) { return Clock::now() < deadline; }

// Writes bytes to fd until the deadline, slowly in pieces of at most 1000
// or at once.
void feed(int fd, const Bytes &bytes, Clock::time_point deadline,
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
std::pair<int, std::string> terminal() {
  const int control = posix_openpt(O_RDWR | O_NOCTTY);
  if (control < 0 || grantpt(control) != 0 || unlockpt(control) != 0)
    return {-1, ""};
  const std::string path = ptsname(control);
  return {control, path};
}

// Why no pseudo-terminal can be had here, or "" (a chroot or container may
// have no /dev/pts).
std::string noterminal() {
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
std::string shown(int control) {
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

// Runs the tool, after the words of wrapper, in the folder's work/ directory.
Result run(const Folder &folder, const std::vector<std::string> &args,
           const Input &input = {},
           const std::vector<std::string> &wrapper = {}) {
  std::vector<std::string> words = wrapper;
  std::vector<std::string> tool = toolcommand();
  std::chrono::seconds limit =
      input.seconds > 0 ? std::chrono::seconds(input.seconds) : timelimit;
  if (input.unprivileged && geteuid() == 0) {
    // Root may write to any file, whatever its mode.
    std::vector<std::string> nobody = {"setpriv", "--reuid=65534",
                                       "--regid=65534", "--clear-groups"};
    if (windows) {
      // Wine takes only a prefix of the user's own: one for nobody, made by
      // the first such run, one run at a time.
      const fs::path home = "/tmp/trakcut-wine-nobody";
      std::error_code ignored;
      fs::create_directory(home, ignored);
      if (chown(home.c_str(), 65534, 65534) != 0)
        return {};
      fs::permissions(home, fs::perms::owner_all);
      nobody.insert(nobody.begin(), {"flock", "/tmp/trakcut-wine-nobody.lock"});
      for (auto &word : tool)
        if (word.rfind("WINEPREFIX=", 0) == 0)
          word = "WINEPREFIX=" + (home / "prefix").string();
        else if (word.rfind("XDG_RUNTIME_DIR=", 0) == 0)
          word = "XDG_RUNTIME_DIR=" + home.string();
      tool.insert(tool.begin() + 1, "HOME=" + home.string());
      limit = std::chrono::seconds(120);
      if (!fs::exists(home / "prefix" / "system.reg")) {
        // Making the prefix says so on standard error: not in a case's run.
        std::string command;
        for (const auto &word : nobody)
          command += "'" + word + "' ";
        for (const auto &word : tool)
          command += "'" + word + "' ";
        command += ">/dev/null 2>&1";
        if (std::system(command.c_str()) == -1)
          return {};
      }
    }
    words.insert(words.begin(), nobody.begin(), nobody.end());
    fs::permissions(folder.root(),
                    fs::perms::owner_all | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);
    fs::permissions(folder.work(), fs::perms::all);
    // The build may be where nobody can reach it (under /root, say): the
    // tool's own files, and the DOS helper beside the tool, run from here.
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
  words.insert(words.end(), tool.begin(), tool.end());
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string outpath = (folder.root() / "stdout").string();
  const std::string errpath = (folder.root() / "stderr").string();
  const auto deadline = Clock::now() + limit;

  // A tool that stops reading early must not end this process.
  signal(SIGPIPE, SIG_IGN);
  int feedpipe[2] = {-1, -1};
  const bool piped = input.feed == Feed::pipe || input.feed == Feed::fullpipe;
  if (piped && pipe(feedpipe) != 0)
    return {};
  if (input.feed == Feed::fullpipe) {
#ifdef F_SETPIPE_SZ
    if (fcntl(feedpipe[1], F_SETPIPE_SZ, static_cast<int>(input.bytes.size())) <
        0)
      return {};
#endif
    feed(feedpipe[1], input.bytes, deadline, false);
    close(feedpipe[1]);
    feedpipe[1] = -1;
  }
  int tty = -1;
  if (input.feed == Feed::terminal) {
    const auto [control, path] = terminal();
    tty = open(path.c_str(), O_RDWR | O_NOCTTY);
    struct termios mode;
    if (control < 0 || tty < 0 || tcgetattr(tty, &mode) != 0)
      return {};
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(tty, TCSANOW, &mode);
    feedpipe[1] = control;
  }
  int errcontrol = -1, errtty = -1;
  if (input.errterminal) {
    const auto [control, path] = terminal();
    errcontrol = control;
    errtty = control < 0 ? -1 : open(path.c_str(), O_RDWR | O_NOCTTY);
    if (errtty < 0)
      return {};
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    const int in = piped                          ? feedpipe[0]
                   : input.feed == Feed::terminal ? tty
                                                  : open("/dev/null", O_RDONLY);
    const int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err =
        errtty >= 0 ? errtty
                    : open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0 || chdir(folder.work().c_str()) != 0)
      _exit(126);
    if (feedpipe[1] >= 0)
      close(feedpipe[1]);
    const struct rlimit limit = {input.filesizelimit, input.filesizelimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  setpgid(child, child);
  if (piped)
    close(feedpipe[0]);
  if (input.feed == Feed::pipe) {
    feed(feedpipe[1], input.bytes, deadline);
    if (!input.keepopen)
      close(feedpipe[1]);
  } else if (input.feed == Feed::terminal) {
    const ssize_t typed =
        write(feedpipe[1], input.bytes.data(), input.bytes.size());
    (void)typed;
  }
  int status = 0;
  Result result;
  pid_t ended = 0;
  while (child > 0 && (ended = waitpid(child, &status, WNOHANG)) == 0 &&
         timeleft(deadline))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (child > 0 && ended == 0) {
    result.hung = true;
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
  } else if (ended == child && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  if (feedpipe[1] >= 0 && (input.keepopen || input.feed == Feed::terminal))
    close(feedpipe[1]);
  if (tty >= 0)
    close(tty);
  result.out = readfile(outpath);
  result.err = errtty >= 0 ? shown(errcontrol) : readfile(errpath);
  if (errtty >= 0) {
    close(errtty);
    close(errcontrol);
  }
  return result;
}

// The platform's line end for the tool's standard error.
Bytes lines(const std::string &text) {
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

const Bytes game = image(imagebytes);
// Names in Japanese, as the UTF-8 bytes a Windows program's arguments and
// a Linux file system hold: "ge", "geemu" and "geemu nashi.dsk" (no game).
const std::string ge = "\xE3\x82\xB2";
const std::string geemu = ge + "\xE3\x83\xBC\xE3\x83\xA0";
const std::string nogame = geemu + "\xE7\x84\xA1\xE3\x81\x97.dsk";
const std::string usage = "Usage: trakcut dskfile spltfile\n";

struct Case {
  std::string name;
  std::function<void(const Folder &)> setup;
  std::vector<std::string> args;
  int status;
  std::string err;
  Tree made = {};             // files the run adds or replaces
  std::string posixonly = {}; // why the case can't run against a Windows build
  Input input = {};
  std::string notdos = {}; // why the case can't run under DOS
};

std::ostream &operator<<(std::ostream &os, const Case &c) {
  return os << c.name;
}

void withgame(const Folder &f) { f.put("GAME.DSK", game); }

Tree merged(Tree a, const Tree &b) {
  for (const auto &[name, entry] : b)
    a[name] = entry;
  return a;
}

const std::string posix_devices = "uses POSIX device files";

// Takes the write bits from a file: the read-only attribute on Windows and
// DOS.
void readonly(const fs::path &path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read |
                            fs::perms::others_read);
}

Input unprivileged() {
  Input input;
  input.unprivileged = true;
  return input;
}

// Sets up a tmpfs at name, or skips the case with the reason it can't.
#define TMPFS_OR_SKIP(folder, name, options)                                   \
  do {                                                                         \
    const std::string why = (folder).tmpfs(name, options);                     \
    if (!why.empty())                                                          \
      GTEST_SKIP() << why;                                                     \
  } while (false)

std::vector<Case> sizecases() {
  std::vector<Case> cases;
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, tracksize - 1, tracksize, tracksize + 1,
        tracksize + 1000, imagebytes - 1, imagebytes, imagebytes + 1,
        std::size_t{300000}}) {
    const Bytes img = image(size, static_cast<unsigned>(size) + 7);
    cases.push_back({"size_" + std::to_string(size),
                     [img](const Folder &f) { f.put("IMG.DSK", img); },
                     {"IMG.DSK", "GAME"},
                     0,
                     "",
                     tracks(img, "GAME")});
  }
  return cases;
}

std::vector<Case> namecases() {
  // POSIX systems cut the prefix after four bytes; Windows, whose names are
  // characters, after the last whole character within those four bytes.
  struct Prefix {
    std::string name, spltfile, posixprefix, windowsprefix;
  };
  const std::vector<Prefix> prefixes = {
      {"prefix_empty", "", "", ""},
      {"prefix_one_byte", "A", "A", "A"},
      {"prefix_four_bytes", "ABCD", "ABCD", "ABCD"},
      {"prefix_cut_to_four", "ABCDEFGH", "ABCD", "ABCD"},
      {"prefix_case_kept", "gAmE.DSK", "gAmE", "gAmE"},
      {"prefix_with_space", "a b c", "a b ", "a b "},
      {"prefix_with_dot", "x.dsk", "x.ds", "x.ds"},
      {"prefix_high_bytes", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3", "\xC3\xA9t"},
      {"prefix_cuts_character", "ab\xE2\x82\xAC", "ab\xE2\x82", "ab"},
      {"prefix_latin_accent",
       "\xC3\x84"
       "bcd",
       "\xC3\x84"
       "bc",
       "\xC3\x84"
       "bc"},
      {"prefix_japanese", geemu, ge + "\xE3", ge},
      {"prefix_double_byte_character_fourth", "abc\xE8\xA1\xA8", "abc\xE8",
       "abc"},
      {"prefix_emoji",
       "\xF0\x9F\x8E\xAE"
       "x",
       "\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},
      {"prefix_long_argument", std::string(20000, 'L'), "LLLL", "LLLL"},
  };
  std::vector<Case> cases;
  for (const auto &p : prefixes)
    cases.push_back({p.name,
                     withgame,
                     {"GAME.DSK", p.spltfile},
                     0,
                     "",
                     tracks(game, windows ? p.windowsprefix : p.posixprefix)});
  // Images named in any script.
  for (const auto &[name, dskfile] :
       std::vector<std::pair<std::string, std::string>>{
           {"image_named_in_japanese", geemu + ".dsk"},
           {"image_named_with_emoji", "\xF0\x9F\x8E\xAE disk.dsk"},
           {"image_named_with_accent", "Sp\xC3\xAF"
                                       "el.dsk"}})
    cases.push_back(
        {name,
         [dskfile = dskfile](const Folder &f) { f.put(dskfile, game); },
         {dskfile, "GAME"},
         0,
         "",
         tracks(game, "GAME")});
  return cases;
}

std::vector<Case> arguments() {
  const std::string longname(5000, 'n');
  return {
      {"usage_no_arguments", withgame, {}, 1, usage, {}},
      {"usage_image_only", withgame, {"GAME.DSK"}, 1, usage, {}},
      {"extra_arguments_ignored",
       withgame,
       {"GAME.DSK", "GAME", "OTHER", "-x"},
       0,
       "",
       tracks(game, "GAME")},
      {"missing_image",
       {},
       {"NOPE.DSK", "GAME"},
       1,
       "trakcut: Can't open dskfile 'NOPE.DSK'\n",
       {}},
      {"missing_image_long_name",
       {},
       {longname, "GAME"},
       1,
       "trakcut: Can't open dskfile '" + longname + "'\n",
       {}},
      {"missing_image_japanese_name",
       {},
       {nogame, "GAME"},
       1,
       "trakcut: Can't open dskfile '" + nogame + "'\n",
       {}},
      // A console shows the name as typed, whatever the code page.
      {"message_on_terminal",
       {},
       {nogame, "GAME"},
       1,
       "trakcut: Can't open dskfile '" + nogame + "'\n",
       {},
       "",
       {Feed::none, {}, RLIM_INFINITY, false, true}},
      {"image_is_directory",
       [](const Folder &f) { f.dir("disk"); },
       {"disk", "GAME"},
       1,
       "trakcut: Can't open dskfile 'disk'\n",
       {}},
      {"image_in_subfolder_kept_as_typed",
       [](const Folder &f) {
         f.dir("in");
         f.put("in/GAME.DSK", game);
       },
       {"./in//GAME.DSK", "GAME"},
       0,
       "",
       tracks(game, "GAME")},
  };
}

std::vector<Case> splitfilecases() {
  const Bytes stale(10000, 'S');
  return {
      {"existing_split_files_truncated",
       [stale](const Folder &f) {
         withgame(f);
         f.put("GAME00.p6", stale);
         f.put("GAME34.p6", stale);
       },
       {"GAME.DSK", "GAME"},
       0,
       "",
       tracks(game, "GAME")},
      {"existing_shorter_split_file_filled",
       [](const Folder &f) {
         withgame(f);
         f.put("GAME07.p6", Bytes(100, 'S'));
       },
       {"GAME.DSK", "GAME"},
       0,
       "",
       tracks(game, "GAME")},
      {"split_file_cannot_be_created",
       [](const Folder &f) {
         withgame(f);
         f.dir("GAME05.p6");
       },
       {"GAME.DSK", "GAME"},
       1,
       "trakcut: Can't open spltfile 'GAME05.p6'\n",
       tracks(game, "GAME", 0, 5)},
      {"first_split_file_cannot_be_created",
       [](const Folder &f) {
         withgame(f);
         f.dir("GAME00.p6");
       },
       {"GAME.DSK", "GAME"},
       1,
       "trakcut: Can't open spltfile 'GAME00.p6'\n",
       {}},
      {"prefix_into_folder",
       [](const Folder &f) {
         withgame(f);
         f.dir("a/b");
       },
       {"GAME.DSK", "a/b/c"},
       0,
       "",
       tracks(game, "a/b/")},
      {"prefix_into_missing_folder",
       withgame,
       {"GAME.DSK", "a/b/c"},
       1,
       "trakcut: Can't open spltfile 'a/b/00.p6'\n",
       {}},
      // A link the user made is written through, and a device that takes
      // any write needs no cutting.
      {"split_name_links_to_null_device",
       [](const Folder &f) {
         withgame(f);
         f.symlink("/dev/null", "GAME06.p6");
       },
       {"GAME.DSK", "GAME"},
       0,
       "",
       merged(tracks(game, "GAME"), {{"GAME06.p6", "link:/dev/null"}}),
       posix_devices},
      {"disk_full",
       [](const Folder &f) {
         withgame(f);
         f.symlink("/dev/full", "GAME05.p6");
       },
       {"GAME.DSK", "GAME"},
       1,
       "trakcut: Can't write spltfile 'GAME05.p6'\n",
       tracks(game, "GAME", 0, 5),
       posix_devices},
      // Five pages of room: the sixth track does not fit.
      {"disk_full_tmpfs",
       [](const Folder &f) {
         withgame(f);
         TMPFS_OR_SKIP(f, "f", "size=20k");
       },
       {"GAME.DSK", "f/G"},
       1,
       "trakcut: Can't write spltfile 'f/G05.p6'\n",
       merged(tracks(game, "f/G", 0, 5),
              {{"f", "dir"}, {"f/G05.p6", file("")}})},
      // Modes and the read-only attribute hold for the tool as for anyone:
      // the suite runs it as nobody where the suite runs as root.
      {"read_only_split_file",
       [](const Folder &f) {
         withgame(f);
         f.put("GAME05.p6", "old");
         readonly(f.work() / "GAME05.p6");
       },
       {"GAME.DSK", "GAME"},
       1,
       "trakcut: Can't open spltfile 'GAME05.p6'\n",
       tracks(game, "GAME", 0, 5),
       "",
       unprivileged()},
      {"read_only_image",
       [](const Folder &f) {
         withgame(f);
         readonly(f.work() / "GAME.DSK");
       },
       {"GAME.DSK", "GAME"},
       0,
       "",
       tracks(game, "GAME"),
       "",
       unprivileged()},
      // NUL is a device name on Windows and DOS, whatever follows its dot.
      {"prefix_device_name",
       withgame,
       {"GAME.DSK", "NUL."},
       windows || dos ? 1 : 0,
       windows || dos ? "trakcut: Can't open spltfile 'NUL.00.p6'\n" : "",
       windows || dos ? Tree{} : tracks(game, "NUL.")},
      {"file_size_limit",
       withgame,
       {"GAME.DSK", "GAME"},
       1,
       "trakcut: Can't write spltfile 'GAME00.p6'\n",
       {{"GAME00.p6", file(game.substr(0, 2048))}},
       "uses a POSIX file size limit",
       {Feed::none, {}, 2048}},
  };
}

std::vector<Case> inputcases() {
  const Bytes sparsehead = image(5000, 99);
  const Bytes longimage = image(imagebytes + 5000, 3);
  Bytes sparse = sparsehead + Bytes(imagebytes - sparsehead.size(), '\0');
  return {
      {"image_from_pipe",
       {},
       {"/dev/stdin", "P"},
       0,
       "",
       tracks(longimage, "P"),
       "reads /dev/stdin",
       {Feed::pipe, longimage}},
      {"short_image_from_pipe",
       {},
       {"/dev/stdin", "P"},
       0,
       "",
       tracks(image(9000), "P"),
       "reads /dev/stdin",
       {Feed::pipe, image(9000)}},
      // A tool that read past the last track would wait here for ever.
      {"pipe_not_read_past_last_track",
       {},
       {"/dev/stdin", "P"},
       0,
       "",
       tracks(game, "P"),
       "reads /dev/stdin",
       {Feed::pipe, game, RLIM_INFINITY, true}},
      // DOSBox's NUL reads as zeros, where DOS's is at its end at once.
      {"image_is_null_device",
       {},
       {windows || dos ? "NUL" : "/dev/null", "N"},
       0,
       "",
       tracks(dos ? Bytes(imagebytes, '\0') : "", "N")},
      // A terminal gives more after its end of input: none of it is read.
      {"terminal_not_read_past_end",
       {},
       {"/dev/stdin", "T"},
       0,
       "",
       tracks("abc\n", "T"),
       "reads a POSIX pseudo-terminal",
       {Feed::terminal, "abc\n\x04more\n\x04"}},
      {"image_is_character_device",
       {},
       {"/dev/zero", "Z"},
       0,
       "",
       tracks(Bytes(imagebytes, '\0'), "Z"),
       posix_devices},
      {"read_error",
       {},
       {"/proc/self/mem", "M"},
       1,
       "trakcut: Can't read dskfile '/proc/self/mem'\n",
       {},
       "reads /proc"},
      {"sparse_image_over_4_gib",
       [sparsehead](const Folder &f) {
         f.put("BIG.DSK", sparsehead);
         fs::resize_file(f.work() / "BIG.DSK", std::uintmax_t{5} << 30);
       },
       {"BIG.DSK", "BIG"},
       0,
       "",
       tracks(sparse, "BIG")},
  };
}

// The message for a split file name that reaches the image.
std::string refused(const std::string &name) {
  return "trakcut: Can't overwrite dskfile with spltfile '" + name + "'\n";
}

// A setup that puts the image under name.
std::function<void(const Folder &)> gameat(const std::string &name) {
  return [name](const Folder &f) { f.put(name, game); };
}

// The image reached through one of its own split file names.
std::vector<Case> guardcases() {
  return {
      {"guard_same_name",
       gameat("GAME00.p6"),
       {"GAME00.p6", "GAME"},
       1,
       refused("GAME00.p6"),
       {}},
      {"guard_same_name_last_track",
       gameat("GAME34.p6"),
       {"GAME34.p6", "GAME"},
       1,
       refused("GAME34.p6"),
       {}},
      {"guard_dot_path",
       gameat("GAME07.p6"),
       {"./GAME07.p6", "GAMEX"},
       1,
       refused("GAME07.p6"),
       {}},
      {"guard_other_folder",
       [](const Folder &f) {
         f.dir("d");
         f.put("d/X12.p6", game);
       },
       {"d/X12.p6", "d/X"},
       1,
       refused("d/X12.p6"),
       {}},
      {"guard_hard_link",
       [](const Folder &f) {
         withgame(f);
         f.hardlink("GAME.DSK", "GAME12.p6");
       },
       {"GAME.DSK", "GAME"},
       1,
       refused("GAME12.p6"),
       {}},
      {"guard_symbolic_link",
       [](const Folder &f) {
         withgame(f);
         f.symlink("GAME.DSK", "GAME20.p6");
       },
       {"GAME.DSK", "GAME"},
       1,
       refused("GAME20.p6"),
       {}},
      {"guard_image_is_symbolic_link",
       [](const Folder &f) {
         f.put("GAME03.p6", game);
         f.symlink("GAME03.p6", "LINK.DSK");
       },
       {"LINK.DSK", "GAME"},
       1,
       refused("GAME03.p6"),
       {}},
      {"dangling_link_written_through",
       [](const Folder &f) {
         withgame(f);
         f.dir("out");
         f.symlink("out/T.bin", "GAME09.p6");
       },
       {"GAME.DSK", "GAME"},
       0,
       "",
       merged(tracks(game, "GAME"),
              {{"GAME09.p6", "link:out/T.bin"},
               {"out/T.bin", tracks(game, "GAME", 9, 10)["GAME09.p6"]}})},
      // Windows cuts the prefix to whole characters, so the name the image
      // has is one of the split file names there.
      {"guard_japanese_name",
       gameat(ge + "07.p6"),
       {ge + "07.p6", geemu},
       windows ? 1 : 0,
       windows ? refused(ge + "07.p6") : "",
       windows ? Tree{} : tracks(game, ge + "\xE3")},
      {"guard_hard_link_japanese_name",
       [](const Folder &f) {
         f.put(ge + ".dsk", game);
         f.hardlink(ge + ".dsk", ge + "x30.p6");
       },
       {ge + ".dsk", ge + "x"},
       1,
       refused(ge + "x30.p6"),
       {}},
      // Equal inode numbers on two file systems are two files.
      {"same_inode_other_file_system",
       [](const Folder &f) {
         TMPFS_OR_SKIP(f, "a", "size=1m");
         TMPFS_OR_SKIP(f, "b", "size=1m");
         f.put("a/GAME.DSK", game);
         f.put("b/G05.p6", "old");
         struct stat image, split;
         ASSERT_EQ(stat((f.work() / "a/GAME.DSK").c_str(), &image), 0);
         ASSERT_EQ(stat((f.work() / "b/G05.p6").c_str(), &split), 0);
         ASSERT_EQ(image.st_ino, split.st_ino) << "fresh tmpfs mounts number "
                                                  "their first files alike";
       },
       {"a/GAME.DSK", "b/G"},
       0,
       "",
       merged(tracks(game, "b/G"), {{"a", "dir"}, {"b", "dir"}}),
       "Wine gives every file on its drive the same volume serial number"},
  };
}

// What only DOS has: its command-line quoting, backslashes, drive letters
// and names in any case.
std::vector<Case> doscases() {
  if (!dos)
    return {};
  return {
      {"dos_quotes_dropped",
       withgame,
       {"\"GAME.DSK\"", "G\"AM\"E"},
       0,
       "",
       tracks(game, "GAME")},
      {"dos_quoted_blank",
       {},
       {"\"NO FILE.DSK\"", "G"},
       1,
       "trakcut: Can't open dskfile 'NO FILE.DSK'\n",
       {}},
      // One word here, two in the command tail: a tab separates too.
      {"dos_tab_separates",
       withgame,
       {"GAME.DSK\t\"G\""},
       0,
       "",
       tracks(game, "G")},
      {"dos_quoted_empty_prefix",
       withgame,
       {"GAME.DSK", "\"\""},
       0,
       "",
       tracks(game, "")},
      {"dos_backslash_paths",
       [](const Folder &f) {
         f.dir("IN");
         f.put("IN/GAME.DSK", game);
         f.dir("D");
       },
       {"IN\\GAME.DSK", "D\\G"},
       0,
       "",
       tracks(game, "D/G")},
      {"dos_backslash_missing_folder",
       withgame,
       {"GAME.DSK", "NO\\G"},
       1,
       "trakcut: Can't open spltfile 'NO\\G00.p6'\n",
       {}},
      {"dos_guard_drive_and_full_path",
       gameat("G03.P6"),
       {"C:\\G03.P6", "G"},
       1,
       refused("G03.p6"),
       {}},
      {"dos_guard_lower_case_name",
       gameat("G03.P6"),
       {"g03.p6", "G"},
       1,
       refused("G03.p6"),
       {}},
      {"dos_guard_dot_dot",
       [](const Folder &f) {
         f.dir("SUB");
         f.put("G03.P6", game);
       },
       {"SUB\\..\\G03.P6", "G"},
       1,
       refused("G03.p6"),
       {}},
      {"dos_lower_case_prefix_upper_case_files",
       [](const Folder &f) {
         withgame(f);
         f.put("GAME00.P6", Bytes(10000, 'S'));
         f.put("GAME20.P6", Bytes(10, 'S'));
       },
       {"game.dsk", "game"},
       0,
       "",
       tracks(game, "GAME")},
  };
}

// Why a case can't run under DOS, or "": DOS takes a command tail of at
// most 126 bytes and names of eight and three ASCII characters, no blanks.
std::string dosobstacle(const Case &c) {
  if (c.input.feed != Feed::none || c.input.errterminal)
    return "DOS here reads no pipe and writes to no terminal";
  std::size_t tail = 0;
  for (const auto &arg : c.args) {
    const bool quoted = arg.empty() || arg.find_first_of(" \t") != arg.npos;
    tail += 1 + arg.size() + (quoted ? 2 : 0);
    for (const unsigned char byte : arg)
      if (byte >= 0x80)
        return "DOS names are ASCII";
  }
  if (tail > 126)
    return "the arguments are over DOS's 126-byte command tail";
  std::vector<std::string> names;
  if (!c.args.empty())
    names.push_back(c.args[0]);
  if (c.args.size() > 1)
    names.push_back(splitname(c.args[1].substr(0, 4), 0));
  // A name of eight and three, or a device's name, whatever follows it.
  static const std::regex shortname(
      R"re(^([A-Za-z]:)?(([^ .\\/]{1,8}(\.[^ .\\/]{0,3})?|\.|\.\.)?[\\/])*([^ .\\/]{1,8}(\.[^ .\\/]{0,3})?|NUL\.[^\\/]*)$)re");
  for (const auto &name : names)
    if (!std::regex_match(name, shortname))
      return "DOS names have eight and three characters, no blanks";
  return "";
}

// The name on the host of a file the tool made: DOSBox makes new names in
// upper case.
std::string madename(std::string name) {
  if (dos)
    for (char &c : name)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// A folder's names as the platform compares them: DOS makes new names in
// upper case and finds a name in any case.
Tree platformnames(const Tree &tree) {
  if (!dos)
    return tree;
  Tree upper;
  for (const auto &[name, entry] : tree)
    upper[madename(name)] = entry;
  return upper;
}

std::vector<Case> allcases() {
  std::vector<Case> all = {
      {"main_path",
       withgame,
       {"GAME.DSK", "GAME"},
       0,
       "",
       tracks(game, "GAME")},
  };
  for (auto group : {sizecases, namecases, arguments, splitfilecases,
                     inputcases, guardcases}) {
    auto cases = group();
    all.insert(all.end(), cases.begin(), cases.end());
  }
  if (dos)
    for (auto &c : all)
      c.notdos = dosobstacle(c);
  const auto onlydos = doscases();
  all.insert(all.end(), onlydos.begin(), onlydos.end());
  return all;
}

class Trakcut : public ::testing::TestWithParam<Case> {};

TEST_P(Trakcut, Run) {
  const Case &c = GetParam();
  if ((windows || dos) && !c.posixonly.empty())
    GTEST_SKIP() << "not on " << (dos ? "DOS" : "Windows") << ": "
                 << c.posixonly;
  if (dos && !c.notdos.empty())
    GTEST_SKIP() << "not on DOS: " << c.notdos;
  if (c.input.errterminal || c.input.feed == Feed::terminal) {
    const std::string why = noterminal();
    if (!why.empty())
      GTEST_SKIP() << why;
  }
  Folder folder;
  if (c.setup)
    c.setup(folder);
  if (IsSkipped() || HasFatalFailure())
    return;
  const Tree before = snapshot(folder.work());

  const Result result = run(folder, c.args, c.input);

  ASSERT_FALSE(result.hung)
      << "hung: killed after " << timelimit.count() << " s";
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.input.errterminal ? c.err : lines(c.err));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(difference(platformnames(merged(before, c.made)),
                       platformnames(snapshot(folder.work()))),
            "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Trakcut, ::testing::ValuesIn(allcases()),
                         [](const auto &info) { return info.param.name; });

// The main path's split files, put back together, are the image.
TEST(Trakcut, ConcatenationIsImage) {
  Folder folder;
  withgame(folder);
  ASSERT_EQ(run(folder, {"GAME.DSK", "GAME"}, {}).status, 0);
  Bytes joined;
  for (int n = 0; n < trackcount; ++n)
    joined += readfile(folder.work() / madename(splitname("GAME", n)));
  EXPECT_TRUE(joined == game);
}

// A new split file gets 0666 less the umask, whatever the umask; an
// existing one keeps its mode.
TEST(Trakcut, SplitFileModes) {
  if (windows || dos) {
    GTEST_SKIP() << "Windows and DOS have no POSIX file modes";
  }
  for (const mode_t mask : {mode_t{027}, mode_t{002}, mode_t{000}}) {
    Folder folder;
    withgame(folder);
    folder.put("GAME03.p6", "old");
    ASSERT_EQ(chmod((folder.work() / "GAME03.p6").c_str(), 0604), 0);
    const mode_t old = umask(mask);
    const Result r = run(folder, {"GAME.DSK", "GAME"});
    umask(old);
    ASSERT_EQ(r.status, 0) << r.err;
    auto mode = [&](const std::string &name) {
      struct stat st;
      return stat((folder.work() / name).c_str(), &st) == 0 ? st.st_mode & 07777
                                                            : 0u;
    };
    const unsigned made = 0666u & ~static_cast<unsigned>(mask);
    EXPECT_EQ(mode("GAME03.p6"), 0604u) << "umask " << mask;
    EXPECT_EQ(mode("GAME00.p6"), made) << "umask " << mask;
    EXPECT_EQ(mode("GAME34.p6"), made) << "umask " << mask;
  }
}

// A split file its owner may write but not read is written all the same:
// the tool never asks to read a split file.
TEST(Trakcut, WriteOnlySplitFile) {
  if (windows || dos) {
    GTEST_SKIP() << "Windows and DOS have no POSIX file modes";
  }
  if (geteuid() == 0 && std::system("setpriv --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "runs as root, and setpriv (util-linux) is missing to run "
                    "as another user";
  }
  Folder folder;
  withgame(folder);
  fs::permissions(folder.work() / "GAME.DSK", fs::perms::owner_read |
                                                  fs::perms::group_read |
                                                  fs::perms::others_read);
  folder.put("GAME04.p6", "old");
  const fs::path split = folder.work() / "GAME04.p6";
  if (geteuid() == 0 && chown(split.c_str(), 65534, 65534) != 0) {
    GTEST_FAIL() << "can't give GAME04.p6 to nobody";
  }
  ASSERT_EQ(chmod(split.c_str(), 0200), 0);
  const Result r = run(folder, {"GAME.DSK", "GAME"}, unprivileged());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(chmod(split.c_str(), 0600), 0);
  EXPECT_TRUE(readfile(split) ==
              tracks(game, "GAME", 4, 5)["GAME04.p6"].substr(5))
      << "GAME04.p6 does not hold track 4";
}

// The fault sweep: the tool runs once under strace to list its file-system
// calls, then once for each call with that call failing. Whatever fails, the
// run ends in one of two ways: exit 0, silent, the 35 files byte-exact; or
// exit 1 with one message, the split files before the one it names written,
// none after it touched, the image unchanged. Never a signal or a hang.

struct Call {
  std::string syscall;
  int nth = 0;          // 1 for the first call of its syscall
  std::string file;     // the file it works on, as the tool named it
  bool upfront = false; // a check of a split file name before any is opened
  bool loader = false;  // made before main, before the image is opened
  bool cut = false;     // DOS's write of 0 bytes after a seek: it cuts a file
};

// One line of strace's output: the call, its arguments and its result.
const std::regex traceline(R"re(^(\w+)\((.*)\)\s+= (-?\d+|\?))re");
const std::regex quotedpath(R"re(^(?:AT_FDCWD, )?"((?:[^"\\]|\\.)*)")re");
const std::regex firstfd(R"re(^(\d+)(,|$))re");

bool issplitname(const std::string &name, const std::string &prefix) {
  return name.size() == prefix.size() + 5 && name.rfind(prefix, 0) == 0 &&
         name.compare(name.size() - 3, 3, ".p6") == 0;
}

std::vector<Call> listcalls(const std::string &trace,
                            const std::string &dskfile,
                            const std::string &prefix) {
  std::vector<Call> calls;
  std::map<std::string, int> counts;
  std::map<std::string, std::string> fds;
  bool splitopened = false;
  bool inmain = false;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, traceline) || m[1] == "execve")
      continue;
    Call call;
    call.syscall = m[1];
    call.nth = ++counts[m[1]];
    const std::string args = m[2];
    std::smatch a;
    if (std::regex_search(args, a, quotedpath) && a[1] != "")
      call.file = a[1];
    else if (call.syscall != "mmap" && std::regex_search(args, a, firstfd))
      call.file = a[1] == "2" ? "<stderr>" : fds[a[1]];
    if (call.syscall == "openat" && m[3] != "?" && std::stoi(m[3]) >= 0)
      fds[m[3]] = call.file;
    if (call.syscall == "openat" && issplitname(call.file, prefix))
      splitopened = true;
    inmain = inmain || call.file == dskfile;
    call.loader = !inmain;
    call.upfront = !splitopened && call.syscall == "newfstatat" &&
                   args.rfind("AT_FDCWD", 0) == 0 &&
                   issplitname(call.file, prefix);
    calls.push_back(call);
  }
  return calls;
}

// The errors to inject into a call.
std::vector<std::string> faults(const Call &call) {
  std::vector<std::string> errors = {"EIO"};
  if (call.syscall == "openat")
    errors.push_back("EACCES");
  if (call.syscall == "write")
    errors.push_back("ENOSPC");
  if (call.upfront)
    errors.push_back("ENOENT"); // the name vanishes, or a race makes it seem so
  return errors;
}

// What a call does, whatever the platform names it: "open" (opens or
// identifies a file), "read", "write" (writes or cuts), "close", or "" where
// it may be more than one of them, or need not stop the run (DOS's
// TRUENAME: a file just made can't be the image, so its name is not asked;
// the 128-bit id of Windows, which has a fallback for the first file).
std::string category(const std::string &call) {
  static const std::map<std::string, std::string> categories = {
      {"openat", "open"},
      {"newfstatat", "open"},
      {"open", "open"},
      {"stat", "open"},
      {"fstat", "open"},
      {"CreateFileW", "open"},
      {"GetFileType", "open"},
      {"GetFileInformationByHandle", "open"},
      {"int21/3D", "open"},
      {"int21/5B", "open"},
      {"int21/43", "open"},
      {"int21/44", "open"},
      {"read", "read"},
      {"ReadFile", "read"},
      {"int21/3F", "read"},
      {"write", "write"},
      {"ftruncate", "write"},
      {"WriteFile", "write"},
      {"SetFilePointerEx", "write"},
      {"SetEndOfFile", "write"},
      {"int21/40", "write"},
      {"close", "close"},
      {"CloseHandle", "close"},
      {"int21/3E", "close"},
  };
  const auto found = categories.find(call);
  return found == categories.end() ? "" : found->second;
}

// The message that this fault must give, where the call tells: "" where
// any outcome within the rules will do.
std::string mustsay(const Call &call, const std::string &error,
                    const std::string &dskfile, const std::string &prefix) {
  const std::string does = category(call.syscall);
  if (call.file == dskfile) {
    if (does == "open")
      return "trakcut: Can't open dskfile '" + dskfile + "'\n";
    if (does == "read" || does == "close")
      return "trakcut: Can't read dskfile '" + dskfile + "'\n";
  } else if (issplitname(call.file, prefix)) {
    const std::string open =
        "trakcut: Can't open spltfile '" + call.file + "'\n";
    if (call.upfront)
      return error == "ENOENT" || error == "absent" || does != "open" ? ""
                                                                      : open;
    if (does == "open")
      return open;
    if (does == "write" || does == "close")
      return "trakcut: Can't write spltfile '" + call.file + "'\n";
  }
  return "";
}

#if TRAKCUT_FAULTS_BUILD
// Whether a fault point opens a file, or moves bytes.
bool opens(const std::string &call) {
  return call == "open" || call == "CreateFileW" || call == "int21/3D" ||
         call == "int21/5B";
}
bool transfers(const std::string &call) {
  return call == "read" || call == "write" || call == "ReadFile" ||
         call == "WriteFile" || call == "int21/3F" || call == "int21/40";
}

// The tool's own fault points, as a fault build traces them: one line
// "fault N CALL ARGUMENT" before each call. A new handle belongs to the file
// that the last open named.
std::vector<Call> listfaultpoints(const std::string &trace,
                                  const std::string &dskfile,
                                  const std::string &prefix) {
  static const std::regex line(R"re(^fault (\d+) (\S+) (.*?)\r?$)re");
  std::vector<Call> calls;
  std::map<std::string, std::string> handles;
  std::set<std::string> open;
  std::string opened;
  bool pending = false, reading = false;
  std::istringstream lines(trace);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line))
      continue;
    Call call;
    call.nth = std::stoi(m[1]);
    call.syscall = m[2];
    const std::string argument = m[3];
    const bool handle =
        !argument.empty() &&
        std::all_of(argument.begin(), argument.end(),
                    [](char c) { return std::isdigit(c) || c == '-'; });
    if (!handle) {
      call.file = argument;
      if (opens(call.syscall))
        opened = argument, pending = true;
    } else if (argument == "2") {
      call.file = "<stderr>"; // a descriptor or DOS handle; no Windows one
    } else {
      // A handle still open keeps its file: an open that failed made none.
      if (pending && open.count(argument) == 0) {
        handles[argument] = opened;
        open.insert(argument);
        pending = false;
      }
      call.file = handles[argument];
      if (category(call.syscall) == "close")
        open.erase(argument);
    }
    reading = reading || category(call.syscall) == "read";
    call.upfront = !reading && issplitname(call.file, prefix);
    call.cut = call.syscall == "int21/40" && !calls.empty() &&
               calls.back().syscall == "int21/42" &&
               calls.back().file == call.file;
    calls.push_back(call);
  }
  (void)dskfile;
  return calls;
}

// The kinds of fault each fault point is made to suffer.
std::vector<std::string> faultkinds(const Call &call) {
  const std::string does = category(call.syscall);
  std::vector<std::string> kinds = {"io"};
  if (opens(call.syscall))
    kinds.push_back("access");
  if (transfers(call.syscall) && !call.cut)
    kinds.push_back("short");
  if (call.syscall == "read" || call.syscall == "write")
    kinds.push_back("interrupted"); // POSIX's own
  if ((call.syscall == "write" || call.syscall == "WriteFile" ||
       call.syscall == "int21/40") &&
      !call.cut) {
    kinds.push_back("nospace");
    kinds.push_back("zero");
  }
  if (call.upfront && does == "open")
    kinds.push_back("absent");
  return kinds;
}
#endif

struct Sweep {
  std::string name;
  std::function<void(const Folder &)> setup;
  std::string dskfile;
  Bytes image;
  Input input;
  bool dosready = true; // false where the setup needs what DOS lacks
};

std::ostream &operator<<(std::ostream &os, const Sweep &s) {
  return os << s.name;
}

const std::regex message(
    R"(^trakcut: (Can't open dskfile|Can't read dskfile|Can't overwrite dskfile with spltfile|Can't open spltfile|Can't write spltfile) '([^']*)'\n$)");

// What breaks the rules in a run that ended as result, or "".
std::string check(const Result &r, const Tree &before, const Tree &after,
                  const Tree &success, const std::string &prefix) {
  if (r.hung)
    return "hung";
  if (r.status < 0)
    return "ended by a signal";
  if (!r.out.empty())
    return "wrote to standard output";
  if (r.status == 0)
    return !r.err.empty()     ? "exit 0 with a message: " + r.err
           : after != success ? "exit 0, files:\n" + difference(success, after)
                              : "";
  std::smatch m;
  if (r.status != 1 || !std::regex_match(r.err, m, message))
    return "exit " + std::to_string(r.status) + " with " + r.err;
  // Split files before `first` are written, those after `last` untouched.
  int first = 0, last = trackcount;
  if (m[1].str().find("spltfile") != std::string::npos) {
    for (int n = 0; n < trackcount; ++n)
      if (splitname(prefix, n) == m[2].str())
        first = n, last = n;
    if (last == trackcount)
      return "names a file that is no split file: " + r.err;
  } else {
    while (first < trackcount) {
      const std::string name = madename(splitname(prefix, first));
      const auto got = after.find(name);
      if (got == after.end() || got->second != success.at(name))
        break;
      ++first;
    }
    last = first;
  }
  Tree want = before;
  for (int n = 0; n < first; ++n)
    want[madename(splitname(prefix, n))] =
        success.at(madename(splitname(prefix, n)));
  Tree seen = after;
  if (last < trackcount) {
    const std::string named = madename(splitname(prefix, last));
    want.erase(named);
    seen.erase(named);
  }
  const std::string wrong = difference(want, seen);
  // A name refused before anything is written leaves every file as it was.
  const bool refused = m[1] == "Can't open spltfile" ||
                       m[1] == "Can't overwrite dskfile with spltfile";
  if (wrong.empty() || (refused && after == before))
    return "";
  return "files after " + r.err + wrong;
}

// One way to make each call of a run fail in turn: the calls it lists, the
// faults each is to suffer, and the words that start the tool with call
// made to suffer fault.
struct Injection {
  std::vector<Call> calls;
  std::function<std::vector<std::string>(const Call &)> kinds;
  std::function<std::vector<std::string>(const Call &, const std::string &)>
      wrapper;
};

// Runs the tool once for each call and fault and judges every run by the
// rules; a fault that the tool's layers retry must end in success.
// Judges one run of a sweep, in which call suffered error.
void judge(const Sweep &sweep, const Call &call, const std::string &error,
           const Result &r, const Tree &before, const Tree &after,
           const std::string &prefix, int &loader) {
  const std::string what = call.syscall + " #" + std::to_string(call.nth) +
                           " (" + call.file + ") failing with " + error;
  // A fault that stops the dynamic loader before main is its own: it prints
  // its own error, or crashes, and has touched no file.
  if (call.loader && r.status != 0 && !r.hung &&
      !std::regex_match(r.err, message)) {
    ++loader;
    EXPECT_EQ(difference(before, after), "") << what;
    return;
  }
  // The message itself can't be written: the status still tells.
  if (call.file == "<stderr>") {
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.err, "") << what;
    return;
  }
  const Tree success =
      platformnames(merged(before, tracks(sweep.image, prefix)));
  // Messages are checked without the platform's line end.
  Result plain = r;
  plain.err = std::regex_replace(r.err, std::regex("\r\n"), "\n");
  EXPECT_EQ(check(plain, before, after, success, prefix), "") << what;
  const bool retried = error == "interrupted" || error == "short";
  if (retried) {
    EXPECT_EQ(r.status, 0) << what << ": the layer retries";
  }
  const std::string said = mustsay(call, error, sweep.dskfile, prefix);
  if (!retried && !said.empty()) {
    EXPECT_EQ(r.err, lines(said)) << what;
  }
  if (call.upfront && error != "ENOENT" && error != "absent" && r.status == 1) {
    EXPECT_EQ(difference(before, after), "")
        << what << ": refused up front, yet files changed";
  }
}

// DOSBox takes most of a second to start, so a sweep under DOS makes its
// runs in batches, each batch in one DOSBox session, each run in a folder
// of its own: C:\R1\WORK, C:\R2\WORK and so on.
constexpr std::size_t dosbatch = 200;

// Runs the tool once for each call and fault and judges every run by the
// rules; a fault that the tool's layers retry must end in success.
void sweepcalls(const Sweep &sweep, const Injection &injection,
                const std::string &prefix) {
  const std::vector<std::string> args = {sweep.dskfile, prefix};
  ASSERT_TRUE(
      std::any_of(injection.calls.begin(), injection.calls.end(),
                  [&](const Call &c) { return c.file == sweep.dskfile; }))
      << "no call opened the image";
  std::vector<std::pair<Call, std::string>> jobs;
  for (const Call &call : injection.calls)
    for (const std::string &error : injection.kinds(call))
      jobs.emplace_back(call, error);
  int loader = 0;
  if (!dos) {
    for (const auto &[call, error] : jobs) {
      // Wine's server now and then drops a client under load ("wine client
      // error", or status 1 with no word and nothing done): the emulator
      // failing, not the tool. Such a run is made again in a fresh folder.
      for (int tries = 1;; ++tries) {
        Folder folder;
        if (sweep.setup)
          sweep.setup(folder);
        const Tree before = snapshot(folder.work());
        const Result r =
            run(folder, args, sweep.input, injection.wrapper(call, error));
        const Tree after = snapshot(folder.work());
        const bool emulatorfailed =
            windows && (r.err.find("wine client error") != std::string::npos ||
                        (r.status == 1 && r.err.empty() && after == before));
        if (emulatorfailed && tries < 3)
          continue;
        judge(sweep, call, error, r, before, after, prefix, loader);
        break;
      }
    }
  }
  for (std::size_t at = 0; dos && at < jobs.size(); at += dosbatch) {
    const std::size_t count = std::min(dosbatch, jobs.size() - at);
    Folder parent;
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<Tree> befores;
    for (std::size_t i = 0; i < count; ++i) {
      const fs::path root = parent.root() / ("R" + std::to_string(i + 1));
      folders.push_back(std::make_unique<Folder>(root));
      if (sweep.setup)
        sweep.setup(*folders.back());
      befores.push_back(platformnames(snapshot(folders.back()->work())));
      const auto &[call, error] = jobs[at + i];
      std::ofstream(root / "faults") << std::to_string(call.nth) + ":" + error;
    }
    Input input = sweep.input;
    input.seconds = static_cast<int>(10 + count);
    std::vector<std::string> batch = {"--batch", parent.root().string(),
                                      std::to_string(count)};
    batch.insert(batch.end(), args.begin(), args.end());
    const Result all = run(parent, batch, input);
    ASSERT_FALSE(all.hung) << "a batch of " << count << " runs hung";
    for (std::size_t i = 0; i < count; ++i) {
      const Folder &f = *folders[i];
      Result r;
      const std::string status = readfile(f.root() / "status");
      r.status = status.empty() ? -1 : std::stoi(status);
      r.out = readfile(f.root() / "stdout");
      r.err = readfile(f.root() / "stderr");
      const auto &[call, error] = jobs[at + i];
      judge(sweep, call, error, r, befores[i],
            platformnames(snapshot(f.work())), prefix, loader);
    }
  }
  std::printf("%zu faulty runs over %zu calls, %d stopped before main\n",
              jobs.size(), injection.calls.size(), loader);
}

class FaultSweep : public ::testing::TestWithParam<Sweep> {};

// Every file-system call that strace sees fails in turn.
TEST_P(FaultSweep, EveryCallFails) {
  const Sweep &sweep = GetParam();
  if (windows || dos) {
    GTEST_SKIP() << "strace traces Linux system calls";
  }
  if (toolcommand().size() > 1) {
    GTEST_SKIP() << "the tool runs through an emulator, whose calls strace "
                    "would see";
  }
#if defined(__SANITIZE_ADDRESS__) || TRAKCUT_SANITIZED
  GTEST_SKIP() << "the sanitizer runtime makes calls of its own";
#endif
  if (std::system("strace -V >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not installed (Debian: apt-get install strace)";
  }
  const std::string prefix = "GAME";
  Folder listing;
  if (sweep.setup)
    sweep.setup(listing);
  const std::string tracefile = (listing.root() / "trace").string();
  const Result plain =
      run(listing, {sweep.dskfile, prefix}, sweep.input,
          {"strace", "-qq", "-o", tracefile, "-e", "trace=%file,%desc"});
  ASSERT_FALSE(plain.hung);
  Injection strace;
  strace.calls = listcalls(readfile(tracefile), sweep.dskfile, prefix);
  strace.kinds = faults;
  strace.wrapper = [](const Call &call, const std::string &error) {
    return std::vector<std::string>{"strace",
                                    "-qq",
                                    "-o",
                                    "/dev/null",
                                    "-e",
                                    "trace=" + call.syscall,
                                    "-e",
                                    "inject=" + call.syscall +
                                        ":error=" + error +
                                        ":when=" + std::to_string(call.nth)};
  };
  sweepcalls(sweep, strace, prefix);
}

#if TRAKCUT_FAULTS_BUILD
// Every call that a fault build's own fault points see fails in turn: on any
// target, emulated or not, sanitized or not.
TEST_P(FaultSweep, EveryFaultPointFails) {
  const Sweep &sweep = GetParam();
  if ((windows || dos) && sweep.input.feed != Feed::none) {
    GTEST_SKIP() << "reads /dev/stdin";
  }
  if (dos && !sweep.dosready) {
    GTEST_SKIP() << "DOS has no links";
  }
  const std::string prefix = "GAME";
  Folder listing;
  if (sweep.setup)
    sweep.setup(listing);
  const Result plain = run(listing, {sweep.dskfile, prefix}, sweep.input,
                           {"env", "TRAKCUT_FAULTS=trace"});
  ASSERT_FALSE(plain.hung);
  Injection points;
  points.calls = listfaultpoints(plain.err, sweep.dskfile, prefix);
  points.kinds = faultkinds;
  points.wrapper = [](const Call &call, const std::string &kind) {
    return std::vector<std::string>{
        "env", "TRAKCUT_FAULTS=" + std::to_string(call.nth) + ":" + kind};
  };
  sweepcalls(sweep, points, prefix);
}
#endif

std::vector<Sweep> sweeps() {
  // Tracks 10 to 14 left longer by an older run, 15 to 19 shorter.
  auto leftovers = [](const Folder &f) {
    withgame(f);
    for (int n = 10; n < 20; ++n)
      f.put(splitname("GAME", n), Bytes(n < 15 ? 5000 : 100, 'S'));
  };
  return {
      {"image_file", leftovers, "GAME.DSK", game, {}},
      {"piped_image", {}, "/dev/stdin", game, {Feed::fullpipe, game}},
      {"hard_link_to_image",
       [](const Folder &f) {
         withgame(f);
         f.hardlink("GAME.DSK", "GAME05.p6");
       },
       "GAME.DSK",
       game,
       {},
       false},
  };
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultSweep, ::testing::ValuesIn(sweeps()),
                         [](const auto &info) { return info.param.name; });

} // namespace
