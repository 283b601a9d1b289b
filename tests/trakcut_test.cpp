// Black-box tests: each case runs the built trakcut in a fresh folder, as a
// user would, and checks its exit status, its standard error and standard
// output, and every file in the folder, byte for byte.
//
// The tool is started through TRAKCUT_COMMAND, a '|'-separated argument list
// set by the build: the executable alone, or an emulator followed by it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
    char number[12];
    std::snprintf(number, sizeof number, "%02d", n);
    made[prefix + number + ".p6"] = file(track);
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
  ~Folder() {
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
  void symlink(const std::string &target, const std::string &name) const {
    fs::create_symlink(target, work() / name);
  }
  void hardlink(const std::string &target, const std::string &name) const {
    fs::create_hard_link(work() / target, work() / name);
  }

private:
  fs::path root_;
};

struct Result {
  int status = -1;
  Bytes out;
  Bytes err;
};

struct Input {
  bool piped = false; // standard input is a pipe fed in small pieces
  Bytes bytes;
  rlim_t filesizelimit = RLIM_INFINITY;
  bool keepopen = false; // the pipe stays open until the tool has ended
};

Result run(const Folder &folder, const std::vector<std::string> &args,
           const Input &input) {
  std::vector<std::string> words = toolcommand();
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (auto &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string outpath = (folder.root() / "stdout").string();
  const std::string errpath = (folder.root() / "stderr").string();

  // A tool that stops reading early must not end this process.
  signal(SIGPIPE, SIG_IGN);
  int feed[2] = {-1, -1};
  if (input.piped && pipe(feed) != 0)
    return {};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in = input.piped ? feed[0] : open("/dev/null", O_RDONLY);
    const int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0 || chdir(folder.work().c_str()) != 0)
      _exit(126);
    if (input.piped)
      close(feed[1]);
    const struct rlimit limit = {input.filesizelimit, input.filesizelimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (input.piped) {
    close(feed[0]);
    std::size_t at = 0;
    while (at < input.bytes.size()) {
      const std::size_t piece =
          std::min<std::size_t>(1000, input.bytes.size() - at);
      const ssize_t wrote = write(feed[1], input.bytes.data() + at, piece);
      if (wrote <= 0)
        break;
      at += static_cast<std::size_t>(wrote);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!input.keepopen)
      close(feed[1]);
  }
  int status = 0;
  Result result;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  if (input.piped && input.keepopen)
    close(feed[1]);
  result.out = readfile(outpath);
  result.err = readfile(errpath);
  return result;
}

// The platform's line end for the tool's standard error.
Bytes lines(const std::string &text) {
  if (!windows)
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
const std::string posix_symlinks = "uses symbolic links";
const std::string posix_bytes =
    "the Windows command line passes bytes above 0x7F through a code page";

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
  struct Prefix {
    std::string name, spltfile, prefix, posixonly;
  };
  const std::vector<Prefix> prefixes = {
      {"prefix_empty", "", "", ""},
      {"prefix_one_byte", "A", "A", ""},
      {"prefix_four_bytes", "ABCD", "ABCD", ""},
      {"prefix_cut_to_four", "ABCDEFGH", "ABCD", ""},
      {"prefix_case_kept", "gAmE.DSK", "gAmE", ""},
      {"prefix_with_space", "a b c", "a b ", ""},
      {"prefix_with_dot", "x.dsk", "x.ds", ""},
      {"prefix_high_bytes", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3", posix_bytes},
      {"prefix_cuts_character", "ab\xE2\x82\xAC", "ab\xE2\x82", posix_bytes},
      {"prefix_long_argument", std::string(20000, 'L'), "LLLL", ""},
  };
  std::vector<Case> cases;
  for (const auto &p : prefixes)
    cases.push_back({p.name,
                     withgame,
                     {"GAME.DSK", p.spltfile},
                     0,
                     "",
                     tracks(game, p.prefix),
                     p.posixonly});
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
      {"file_size_limit",
       withgame,
       {"GAME.DSK", "GAME"},
       1,
       "trakcut: Can't write spltfile 'GAME00.p6'\n",
       {{"GAME00.p6", file(game.substr(0, 2048))}},
       "uses a POSIX file size limit",
       {false, {}, 2048}},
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
       {true, longimage, RLIM_INFINITY}},
      {"short_image_from_pipe",
       {},
       {"/dev/stdin", "P"},
       0,
       "",
       tracks(image(9000), "P"),
       "reads /dev/stdin",
       {true, image(9000), RLIM_INFINITY}},
      // A tool that read past the last track would wait here for ever.
      {"pipe_not_read_past_last_track",
       {},
       {"/dev/stdin", "P"},
       0,
       "",
       tracks(game, "P"),
       "reads /dev/stdin",
       {true, game, RLIM_INFINITY, true}},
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

// The image reached through one of its own split file names.
std::vector<Case> guardcases() {
  auto refused = [](const std::string &name) {
    return "trakcut: Can't overwrite dskfile with spltfile '" + name + "'\n";
  };
  auto gameat = [](const std::string &name) {
    return [name](const Folder &f) { f.put(name, game); };
  };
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
       {},
       posix_symlinks},
      {"guard_image_is_symbolic_link",
       [](const Folder &f) {
         f.put("GAME03.p6", game);
         f.symlink("GAME03.p6", "LINK.DSK");
       },
       {"LINK.DSK", "GAME"},
       1,
       refused("GAME03.p6"),
       {},
       posix_symlinks},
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
               {"out/T.bin", tracks(game, "GAME", 9, 10)["GAME09.p6"]}}),
       posix_symlinks},
  };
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
  return all;
}

class Trakcut : public ::testing::TestWithParam<Case> {};

TEST_P(Trakcut, Run) {
  const Case &c = GetParam();
  if (windows && !c.posixonly.empty())
    GTEST_SKIP() << "not on Windows: " << c.posixonly;
  Folder folder;
  if (c.setup)
    c.setup(folder);
  const Tree before = snapshot(folder.work());

  const Result result = run(folder, c.args, c.input);

  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, lines(c.err));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(difference(merged(before, c.made), snapshot(folder.work())), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Trakcut, ::testing::ValuesIn(allcases()),
                         [](const auto &info) { return info.param.name; });

// The main path's split files, put back together, are the image.
TEST(Trakcut, ConcatenationIsImage) {
  Folder folder;
  withgame(folder);
  ASSERT_EQ(run(folder, {"GAME.DSK", "GAME"}, {}).status, 0);
  Bytes joined;
  for (int n = 0; n < trackcount; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "GAME%02d.p6", n);
    joined += readfile(folder.work() / name);
  }
  EXPECT_TRUE(joined == game);
}

} // namespace
