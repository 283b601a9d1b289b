// The case tables: what each run is given and what it must leave, and the
// few tests that need more than one run or a look at file modes. A row reads
// as a sentence: succeeds(name, setup, arguments, files it leaves) or
// fails(name, setup, arguments, message, files it leaves), then what it is
// given and where it can't run.

#include "harness.h"

namespace trakcuttest {
namespace {

using Setup = std::function<void(const Folder &)>;
using Args = std::vector<std::string>;

const std::string posix_devices = "uses POSIX device files";

struct Case {
  std::string name;
  Setup setup;
  Args args;
  int status = 0;
  std::string err; // without the platform's line end
  Tree made;       // files the run adds or replaces
  Input input;
  std::string notwindowsordos; // why it can't run on Windows nor DOS
  std::string notdos;          // why it can't run under DOS
  std::string notwindows;      // why it can't run against a Windows build
  std::string notwasi;         // why it can't run under WASI
  bool devices = false;        // it reaches POSIX device files
  bool dosonly = false;        // what only DOS has

  Case given(Input in) && {
    input = std::move(in);
    return std::move(*this);
  }
  Case notonwindowsordos(std::string why) && {
    notwindowsordos = std::move(why);
    return std::move(*this);
  }
  Case usesdevices() && {
    devices = true;
    notwindowsordos = posix_devices;
    return std::move(*this);
  }
  Case notondos(std::string why) && {
    notdos = std::move(why);
    return std::move(*this);
  }
  Case notonwindows(std::string why) && {
    notwindows = std::move(why);
    return std::move(*this);
  }
};

// A run that ends with exit 0, silent, leaving made.
Case succeeds(std::string name, Setup setup, Args args, Tree made) {
  Case c;
  c.name = std::move(name);
  c.setup = std::move(setup);
  c.args = std::move(args);
  c.made = std::move(made);
  return c;
}

// A run that ends with exit 1 and the one message err, leaving made.
Case fails(std::string name, Setup setup, Args args, std::string err,
           Tree made = {}) {
  Case c = succeeds(std::move(name), std::move(setup), std::move(args),
                    std::move(made));
  c.status = 1;
  c.err = std::move(err);
  return c;
}

std::ostream &operator<<(std::ostream &os, const Case &c) {
  return os << c.name;
}

// What a run is given.
Input unprivileged() {
  Input input;
  input.unprivileged = true;
  return input;
}
Input piped(const Bytes &bytes, bool keepopen = false) {
  Input input;
  input.feed = Feed::pipe;
  input.bytes = bytes;
  input.keepopen = keepopen;
  return input;
}
Input typed(const Bytes &bytes) {
  Input input;
  input.feed = Feed::terminal;
  input.bytes = bytes;
  return input;
}
Input errorterminal() {
  Input input;
  input.errterminal = true;
  return input;
}
Input filesizelimit(rlim_t bytes) {
  Input input;
  input.filesizelimit = bytes;
  return input;
}

// The messages.
std::string cantopen(const std::string &name) {
  return "trakcut: Can't open dskfile '" + name + "'\n";
}
std::string cantcreate(const std::string &name) {
  return "trakcut: Can't open spltfile '" + name + "'\n";
}
std::string cantwrite(const std::string &name) {
  return "trakcut: Can't write spltfile '" + name + "'\n";
}
// The message for a split file name that reaches the image.
std::string refused(const std::string &name) {
  return "trakcut: Can't overwrite dskfile with spltfile '" + name + "'\n";
}

// Takes the write bits from a file: the read-only attribute on Windows and
// DOS.
void readonly(const fs::path &path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read |
                            fs::perms::others_read);
}

// A setup that puts the image under name, in its folder.
Setup gameat(const std::string &name) {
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

std::vector<Case> sizecases() {
  std::vector<Case> cases;
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, tracksize - 1, tracksize, tracksize + 1,
        tracksize + 1000, imagebytes - 1, imagebytes, imagebytes + 1,
        std::size_t{300000}}) {
    const Bytes img = image(size, static_cast<unsigned>(size) + 7);
    cases.push_back(succeeds(
        "size_" + std::to_string(size),
        [img](const Folder &f) { f.put("IMG.DSK", img); }, {"IMG.DSK", "GAME"},
        tracks(img, "GAME")));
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
    cases.push_back(succeeds(
        p.name, withgame, {"GAME.DSK", p.spltfile},
        tracks(game, characternames() ? p.windowsprefix : p.posixprefix)));
  // Images named in any script.
  for (const auto &[name, dskfile] :
       std::vector<std::pair<std::string, std::string>>{
           {"image_named_in_japanese", geemu + ".dsk"},
           {"image_named_with_emoji", "\xF0\x9F\x8E\xAE disk.dsk"},
           {"image_named_with_accent", "Sp\xC3\xAF"
                                       "el.dsk"}})
    cases.push_back(succeeds(name, gameat(dskfile), {dskfile, "GAME"},
                             tracks(game, "GAME")));
  return cases;
}

std::vector<Case> arguments() {
  const std::string longname(5000, 'n');
  std::string astral; // 3,000 characters of four bytes in UTF-8
  for (int i = 0; i < 3000; ++i)
    astral += "\xF0\x9F\x8E\xAE";
  std::vector<Case> cases = {
      fails("usage_no_arguments", withgame, {}, usage),
      fails("usage_image_only", withgame, {"GAME.DSK"}, usage),
      succeeds("extra_arguments_ignored", withgame,
               {"GAME.DSK", "GAME", "OTHER", "-x"}, tracks(game, "GAME")),
      // A wildcard is a character of the name, never expanded.
      fails("image_name_wildcard_kept", withgame, {"G?ME.DSK", "X"},
            cantopen("G?ME.DSK")),
      // A console shows the name as typed, whatever the code page.
      fails("message_on_terminal", {}, {nogame, "GAME"}, cantopen(nogame))
          .given(errorterminal()),
      fails(
          "image_is_directory", [](const Folder &f) { f.dir("disk"); },
          {"disk", "GAME"}, cantopen("disk")),
      succeeds("image_in_subfolder_kept_as_typed", gameat("in/GAME.DSK"),
               {"./in//GAME.DSK", "GAME"}, tracks(game, "GAME")),
  };
  // An image that is not there, whatever its name.
  for (const auto &[name, dskfile] :
       std::vector<std::pair<std::string, std::string>>{
           {"missing_image", "NOPE.DSK"},
           {"missing_image_long_name", longname},
           {"missing_image_astral_long_name", astral},
           {"missing_image_japanese_name", nogame}})
    cases.push_back(fails(name, {}, {dskfile, "GAME"}, cantopen(dskfile)));
  return cases;
}

std::vector<Case> splitfilecases() {
  const Bytes stale(10000, 'S');
  return {
      // Sparse, of 4 GiB and 7 bytes: its size's low 32 bits alone would
      // call it shorter than a track.
      succeeds(
          "existing_split_file_over_4_gib_truncated",
          [](const Folder &f) {
            withgame(f);
            f.put("GAME05.p6", "");
            fs::resize_file(f.work() / "GAME05.p6",
                            (std::uintmax_t{1} << 32) + 7);
          },
          {"GAME.DSK", "GAME"}, tracks(game, "GAME"))
          .notondos("a DOS file is under 4 GiB"),
      succeeds(
          "existing_split_files_truncated",
          [stale](const Folder &f) {
            withgame(f);
            f.put("GAME00.p6", stale);
            f.put("GAME34.p6", stale);
          },
          {"GAME.DSK", "GAME"}, tracks(game, "GAME")),
      succeeds(
          "existing_shorter_split_file_filled",
          [](const Folder &f) {
            withgame(f);
            f.put("GAME07.p6", Bytes(100, 'S'));
          },
          {"GAME.DSK", "GAME"}, tracks(game, "GAME")),
      fails(
          "split_file_cannot_be_created",
          [](const Folder &f) {
            withgame(f);
            f.dir("GAME05.p6");
          },
          {"GAME.DSK", "GAME"}, cantcreate("GAME05.p6"),
          tracks(game, "GAME", 0, 5)),
      fails(
          "first_split_file_cannot_be_created",
          [](const Folder &f) {
            withgame(f);
            f.dir("GAME00.p6");
          },
          {"GAME.DSK", "GAME"}, cantcreate("GAME00.p6")),
      succeeds(
          "prefix_into_folder",
          [](const Folder &f) {
            withgame(f);
            f.dir("a/b");
          },
          {"GAME.DSK", "a/b/c"}, tracks(game, "a/b/")),
      fails("prefix_into_missing_folder", withgame, {"GAME.DSK", "a/b/c"},
            cantcreate("a/b/00.p6")),
      // A link the user made is written through, and a device that takes
      // any write needs no cutting.
      succeeds(
          "split_name_links_to_null_device",
          [](const Folder &f) {
            withgame(f);
            f.symlink("/dev/null", "GAME06.p6");
          },
          {"GAME.DSK", "GAME"},
          merged(tracks(game, "GAME"), {{"GAME06.p6", "link:/dev/null"}}))
          .usesdevices(),
      fails(
          "disk_full",
          [](const Folder &f) {
            withgame(f);
            f.symlink("/dev/full", "GAME05.p6");
          },
          {"GAME.DSK", "GAME"}, cantwrite("GAME05.p6"),
          tracks(game, "GAME", 0, 5))
          .usesdevices(),
      // Five pages of room: the sixth track does not fit.
      fails(
          "disk_full_tmpfs",
          [](const Folder &f) {
            withgame(f);
            TMPFS_OR_SKIP(f, "f", "size=20k");
          },
          {"GAME.DSK", "f/G"}, cantwrite("f/G05.p6"),
          merged(tracks(game, "f/G", 0, 5),
                 {{"f", "dir"}, {"f/G05.p6", file("")}})),
      // Modes and the read-only attribute hold for the tool as for anyone:
      // the suite runs it as nobody where the suite runs as root.
      fails(
          "read_only_split_file",
          [](const Folder &f) {
            withgame(f);
            f.put("GAME05.p6", "old");
            readonly(f.work() / "GAME05.p6");
          },
          {"GAME.DSK", "GAME"}, cantcreate("GAME05.p6"),
          tracks(game, "GAME", 0, 5))
          .given(unprivileged()),
      succeeds(
          "read_only_image",
          [](const Folder &f) {
            withgame(f);
            readonly(f.work() / "GAME.DSK");
          },
          {"GAME.DSK", "GAME"}, tracks(game, "GAME"))
          .given(unprivileged()),
      // NUL is a device name on Windows and DOS, whatever follows its dot.
      windows || dos ? fails("prefix_device_name", withgame,
                             {"GAME.DSK", "NUL."}, cantcreate("NUL.00.p6"))
                     : succeeds("prefix_device_name", withgame,
                                {"GAME.DSK", "NUL."}, tracks(game, "NUL.")),
      fails("file_size_limit", withgame, {"GAME.DSK", "GAME"},
            cantwrite("GAME00.p6"), {{"GAME00.p6", file(game.substr(0, 2048))}})
          .notonwindowsordos("uses a POSIX file size limit")
          .given(filesizelimit(2048)),
  };
}

std::vector<Case> inputcases() {
  const Bytes sparsehead = image(5000, 99);
  const Bytes longimage = image(imagebytes + 5000, 3);
  Bytes sparse = sparsehead + Bytes(imagebytes - sparsehead.size(), '\0');
  return {
      succeeds("image_from_pipe", {}, {"/dev/stdin", "P"},
               tracks(longimage, "P"))
          .notonwindowsordos("reads /dev/stdin")
          .given(piped(longimage)),
      succeeds("short_image_from_pipe", {}, {"/dev/stdin", "P"},
               tracks(image(9000), "P"))
          .notonwindowsordos("reads /dev/stdin")
          .given(piped(image(9000))),
      // A tool that read past the last track would wait here for ever.
      succeeds("pipe_not_read_past_last_track", {}, {"/dev/stdin", "P"},
               tracks(game, "P"))
          .notonwindowsordos("reads /dev/stdin")
          .given(piped(game, true)),
      succeeds("image_is_null_device", {},
               {windows || dos ? "NUL" : "/dev/null", "N"},
               tracks(nullimage(), "N")),
      // A terminal gives more after its end of input: none of it is read.
      succeeds("terminal_not_read_past_end", {}, {"/dev/stdin", "T"},
               tracks("abc\n", "T"))
          .notonwindowsordos("reads a POSIX pseudo-terminal")
          .given(typed("abc\n\x04more\n\x04")),
      succeeds("image_is_character_device", {}, {"/dev/zero", "Z"},
               tracks(Bytes(imagebytes, '\0'), "Z"))
          .usesdevices(),
      fails("read_error", {}, {"/proc/self/mem", "M"},
            "trakcut: Can't read dskfile '/proc/self/mem'\n")
          .notonwindowsordos("reads /proc"),
      succeeds(
          "sparse_image_over_4_gib",
          [sparsehead](const Folder &f) {
            f.put("BIG.DSK", sparsehead);
            fs::resize_file(f.work() / "BIG.DSK", std::uintmax_t{5} << 30);
          },
          {"BIG.DSK", "BIG"}, tracks(sparse, "BIG")),
  };
}

// The image reached through one of its own split file names.
std::vector<Case> guardcases() {
  std::vector<Case> cases;
  // The image under a split file name, named as typed.
  struct Guard {
    std::string name, image, dskfile, prefix;
  };
  for (const Guard &g : std::vector<Guard>{
           {"guard_same_name", "GAME00.p6", "GAME00.p6", "GAME"},
           {"guard_same_name_last_track", "GAME34.p6", "GAME34.p6", "GAME"},
           {"guard_dot_path", "GAME07.p6", "./GAME07.p6", "GAMEX"},
           {"guard_other_folder", "d/X12.p6", "d/X12.p6", "d/X"}})
    cases.push_back(fails(g.name, gameat(g.image), {g.dskfile, g.prefix},
                          refused(g.image)));
  // The image linked under a split file name, hard or symbolic.
  struct Link {
    std::string name;
    bool hard;
    std::string split;
  };
  for (const Link &l :
       std::vector<Link>{{"guard_hard_link", true, "GAME12.p6"},
                         {"guard_symbolic_link", false, "GAME20.p6"}})
    cases.push_back(fails(
        l.name,
        [l](const Folder &f) {
          withgame(f);
          if (l.hard)
            f.hardlink("GAME.DSK", l.split);
          else
            f.symlink("GAME.DSK", l.split);
        },
        {"GAME.DSK", "GAME"}, refused(l.split)));
  std::vector<Case> linked = {
      fails(
          "guard_image_is_symbolic_link",
          [](const Folder &f) {
            f.put("GAME03.p6", game);
            f.symlink("GAME03.p6", "LINK.DSK");
          },
          {"LINK.DSK", "GAME"}, refused("GAME03.p6")),
      succeeds(
          "dangling_link_written_through",
          [](const Folder &f) {
            withgame(f);
            f.dir("out");
            f.symlink("out/T.bin", "GAME09.p6");
          },
          {"GAME.DSK", "GAME"},
          merged(tracks(game, "GAME"),
                 {{"GAME09.p6", "link:out/T.bin"},
                  {"out/T.bin", tracks(game, "GAME", 9, 10)["GAME09.p6"]}})),
      // Windows and WASI cut the prefix to whole characters, so the name the
      // image has is one of the split file names there.
      characternames()
          ? fails("guard_japanese_name", gameat(ge + "07.p6"),
                  {ge + "07.p6", geemu}, refused(ge + "07.p6"))
          : succeeds("guard_japanese_name", gameat(ge + "07.p6"),
                     {ge + "07.p6", geemu}, tracks(game, ge + "\xE3")),
      fails(
          "guard_hard_link_japanese_name",
          [](const Folder &f) {
            f.put(ge + ".dsk", game);
            f.hardlink(ge + ".dsk", ge + "x30.p6");
          },
          {ge + ".dsk", ge + "x"}, refused(ge + "x30.p6")),
      // Equal inode numbers on two file systems are two files.
      succeeds(
          "same_inode_other_file_system",
          [](const Folder &f) {
            TMPFS_OR_SKIP(f, "a", "size=1m");
            TMPFS_OR_SKIP(f, "b", "size=1m");
            f.put("a/GAME.DSK", game);
            f.put("b/G05.p6", "old");
            struct stat image, split;
            ASSERT_EQ(stat((f.work() / "a/GAME.DSK").c_str(), &image), 0);
            ASSERT_EQ(stat((f.work() / "b/G05.p6").c_str(), &split), 0);
            ASSERT_EQ(image.st_ino, split.st_ino)
                << "fresh tmpfs mounts number "
                   "their first files alike";
          },
          {"a/GAME.DSK", "b/G"},
          merged(tracks(game, "b/G"), {{"a", "dir"}, {"b", "dir"}}))
          .notonwindows(
              "Wine gives every file on its drive the same volume serial "
              "number"),
  };
  cases.insert(cases.end(), linked.begin(), linked.end());
  return cases;
}

// What only DOS has: its command-line quoting, backslashes, drive letters
// and names in any case.
std::vector<Case> doscases() {
  return {
      succeeds("dos_quotes_dropped", withgame, {"\"GAME.DSK\"", "G\"AM\"E"},
               tracks(game, "GAME")),
      // The tail as typed, with runs of blanks between the words.
      succeeds("dos_blanks_between_arguments", withgame,
               {"GAME.DSK  \t  \"G\""}, tracks(game, "G")),
      // As many words as the 126-byte tail can hold.
      succeeds(
          "dos_most_arguments", gameat("A"),
          [] {
            Args args = {"A", "G"};
            args.resize(63, "a");
            return args;
          }(),
          tracks(game, "G")),
      // A code page's byte, A0h here, is no part of a UTF-8 character.
      succeeds("dos_prefix_code_page_byte", withgame, {"GAME.DSK", "ABCD\xA0"},
               tracks(game, "ABCD")),
      fails("dos_quoted_blank", {}, {"\"NO FILE.DSK\"", "G"},
            cantopen("NO FILE.DSK")),
      // One word here, two in the command tail: a tab separates too.
      succeeds("dos_tab_separates", withgame, {"GAME.DSK\t\"G\""},
               tracks(game, "G")),
      succeeds("dos_quoted_empty_prefix", withgame, {"GAME.DSK", "\"\""},
               tracks(game, "")),
      succeeds(
          "dos_backslash_paths",
          [](const Folder &f) {
            f.dir("IN");
            f.put("IN/GAME.DSK", game);
            f.dir("D");
          },
          {"IN\\GAME.DSK", "D\\G"}, tracks(game, "D/G")),
      fails("dos_backslash_missing_folder", withgame, {"GAME.DSK", "NO\\G"},
            cantcreate("NO\\G00.p6")),
      fails("dos_guard_drive_and_full_path", gameat("G03.P6"),
            {"C:\\G03.P6", "G"}, refused("G03.p6")),
      fails("dos_guard_lower_case_name", gameat("G03.P6"), {"g03.p6", "G"},
            refused("G03.p6")),
      fails(
          "dos_guard_dot_dot",
          [](const Folder &f) {
            f.dir("SUB");
            f.put("G03.P6", game);
          },
          {"SUB\\..\\G03.P6", "G"}, refused("G03.p6")),
      succeeds(
          "dos_lower_case_prefix_upper_case_files",
          [](const Folder &f) {
            withgame(f);
            f.put("GAME00.P6", Bytes(10000, 'S'));
            f.put("GAME20.P6", Bytes(10, 'S'));
          },
          {"game.dsk", "game"}, tracks(game, "GAME")),
      // A launcher may count bytes past the tail's CR: the tail ends there.
      succeeds("dos_tail_ends_at_carriage_return", withgame,
               {"GAME.DSK", "AB\rXYZ"}, tracks(game, "AB")),
  };
}

std::vector<Case> allcases() {
  std::vector<Case> all = {
      succeeds("main_path", withgame, {"GAME.DSK", "GAME"},
               tracks(game, "GAME")),
  };
  for (auto group : {sizecases, namecases, arguments, splitfilecases,
                     inputcases, guardcases}) {
    auto cases = group();
    all.insert(all.end(), cases.begin(), cases.end());
  }
  if (dos)
    for (auto &c : all)
      if (c.notdos.empty())
        c.notdos = dosobstacle(c.args, c.input);
  if (wasi)
    for (auto &c : all)
      c.notwasi = wasiobstacle(c.args, c.input, c.devices);
  for (auto c : doscases()) {
    c.dosonly = true;
    all.push_back(c);
  }
  return all;
}

class Trakcut : public ::testing::TestWithParam<Case> {};

TEST_P(Trakcut, Run) {
  const Case &c = GetParam();
  if (c.dosonly && !dos)
    GTEST_SKIP() << "DOS's own";
  if ((windows || dos) && !c.notwindowsordos.empty())
    GTEST_SKIP() << "not on " << (dos ? "DOS" : "Windows") << ": "
                 << c.notwindowsordos;
  if (dos && !c.notdos.empty())
    GTEST_SKIP() << "not on DOS: " << c.notdos;
  if (windows && !c.notwindows.empty())
    GTEST_SKIP() << "not on Windows: " << c.notwindows;
  if (wasi && !c.notwasi.empty())
    GTEST_SKIP() << "not under WASI: " << c.notwasi;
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

  ASSERT_FALSE(result.hung) << "hung: killed after " << timelimit.count()
                            << " s without using the processor";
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

// What needs another process beside the tool, on Windows: PEER.EXE, built
// beside the tool (tests/windows/peer.cpp), starts the tool and does its
// part meanwhile.
struct PeerCase {
  std::string name;
  std::function<void(const Folder &)> setup;
  std::string part; // what the peer does: pipe or hold
  std::string file; // the image it pipes, or the file it holds open
  std::vector<std::string> args; // the tool's, after the pipe's name if any
  Tree made;
};

std::ostream &operator<<(std::ostream &os, const PeerCase &c) {
  return os << c.name;
}

std::vector<PeerCase> peercases() {
  const Bytes img = image(100000, 5); // more than one read, less than whole
  return {
      // The pipe's writer goes away at the end: that is the image's end.
      {"image_from_named_pipe",
       [img](const Folder &f) { f.put("IMG.BIN", img); },
       "pipe",
       "IMG.BIN",
       {"P"},
       tracks(img, "P")},
      // Another program may have a split file open for anything, sharing it.
      {"split_file_held_open",
       [](const Folder &f) {
         withgame(f);
         f.put("GAME05.p6", Bytes(10000, 'S'));
       },
       "hold",
       "GAME05.p6",
       {"GAME.DSK", "GAME"},
       tracks(game, "GAME")},
  };
}

class Peer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(Peer, Run) {
  if (!windows) {
    GTEST_SKIP() << "the other process is a Windows program";
  }
  const PeerCase &c = GetParam();
  const std::string tool = toolcommand().back();
  const fs::path peer = fs::path(tool).parent_path() / "PEER.EXE";
  ASSERT_TRUE(fs::exists(peer)) << peer << " is not built";
  std::string windowstool = "Z:" + tool; // Wine's drive for the root
  std::replace(windowstool.begin(), windowstool.end(), '/', '\\');
  // The tool's command with the peer, its part and its file in the tool's
  // place, and the tool behind them.
  const std::string script =
      "tool=$1 peer=$2 part=$3 file=$4 windowstool=$5; shift 5\n"
      "for word; do\n"
      "  shift\n"
      "  if [ \"$word\" = \"$tool\" ]; then\n"
      "    set -- \"$@\" \"$peer\" \"$part\" \"$file\" \"$windowstool\"\n"
      "  else\n"
      "    set -- \"$@\" \"$word\"\n"
      "  fi\n"
      "done\n"
      "exec \"$@\"\n";
  Folder folder;
  c.setup(folder);
  const Tree before = snapshot(folder.work());
  const Result r = run(folder, c.args, {},
                       {"sh", "-c", script, "sh", tool, peer.string(), c.part,
                        c.file, windowstool});
  ASSERT_FALSE(r.hung) << "hung: killed after " << timelimit.count() << " s";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(difference(merged(before, c.made), snapshot(folder.work())), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Peer, ::testing::ValuesIn(peercases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace trakcuttest
