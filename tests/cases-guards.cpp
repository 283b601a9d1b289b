// The case tables of the guards against writing over the image and over a
// split file already written, and of what only DOS has.

#include "cases.h"

namespace trakcuttest {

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
                        {"GAME.DSK", "GAME"}, refused(l.split))
                        .noton(dos_nolinks));
  std::vector<Case> linked = {
      fails(
          "guard_image_is_symbolic_link",
          [](const Folder &f) {
            f.put("GAME03.p6", game);
            f.symlink("GAME03.p6", "LINK.DSK");
          },
          {"LINK.DSK", "GAME"}, refused("GAME03.p6"))
          .noton(dos_nolinks),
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
                  {"out/T.bin", tracks(game, "GAME", 9, 10)["GAME09.p6"]}}))
          .noton(dos_nolinks),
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
          {ge + ".dsk", ge + "x"}, refused(ge + "x30.p6"))
          .noton(dos_nolinks),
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
          .noton(Platforms::windows,
                 "Wine gives every file on its drive the same volume serial "
                 "number"),
  };
  cases.insert(cases.end(), linked.begin(), linked.end());
  return cases;
}

// Two split names that are one file: the later name is refused, as a split
// file that can't be opened.
std::vector<Case> twincases() {
  // Linked before the run, both names reach a file: nothing is written.
  struct Twin {
    std::string name;
    bool hard;
    std::string file, link; // link is made to file, which holds "old"
  };
  std::vector<Case> cases;
  for (const Twin &t : std::vector<Twin>{
           {"split_symbolic_link_to_earlier_split", false, "GAME00.p6",
            "GAME07.p6"},
           {"split_symbolic_link_to_later_split", false, "GAME20.p6",
            "GAME03.p6"},
           {"split_hard_link_between_splits", true, "GAME05.p6", "GAME30.p6"}})
    cases.push_back(fails(
                        t.name,
                        [t](const Folder &f) {
                          withgame(f);
                          f.put(t.file, "old");
                          if (t.hard)
                            f.hardlink(t.file, t.link);
                          else
                            f.symlink(t.file, t.link);
                        },
                        {"GAME.DSK", "GAME"},
                        cantopensplit(std::max(t.file, t.link)))
                        .noton(dos_nolinks));
  // Two links to a third file.
  cases.push_back(fails(
                      "split_names_link_to_one_file",
                      [](const Folder &f) {
                        withgame(f);
                        f.put("T.bin", "old");
                        f.symlink("T.bin", "GAME02.p6");
                        f.symlink("T.bin", "GAME09.p6");
                      },
                      {"GAME.DSK", "GAME"}, cantopensplit("GAME09.p6"))
                      .noton(dos_nolinks));
  // A link to a split name that is not there yet reaches no file before the
  // run: the file it reaches is found out as it is opened, once the earlier
  // track has been written through one of the two names into file. The
  // tracks between are new files.
  struct Dangling {
    std::string name;
    int file, link; // link is made to file
  };
  for (const Dangling &d :
       std::vector<Dangling>{{"split_dangling_link_to_earlier_split", 5, 9},
                             {"split_dangling_link_to_later_split", 8, 3}}) {
    const std::string file = splitname("GAME", d.file);
    const std::string link = splitname("GAME", d.link);
    const int earlier = std::min(d.file, d.link);
    const int later = std::max(d.file, d.link);
    Tree made = tracks(game, "GAME", 0, later);
    const std::string track = made[splitname("GAME", earlier)];
    made.erase(link);
    made[file] = track;
    cases.push_back(fails(
                        d.name,
                        [file, link](const Folder &f) {
                          withgame(f);
                          f.symlink(file, link);
                        },
                        {"GAME.DSK", "GAME"},
                        cantopensplit(splitname("GAME", later)), made)
                        .noton(dos_nolinks));
  }
  return cases;
}

// A path of folders that are not there, whose message is size bytes long
// without its line end.
std::string screenpath(std::size_t size) {
  const std::size_t around = cantopenimage("").size() - 1;
  std::string path;
  while (size - around - path.size() > 12) // room for a name of 8.3
    path += "NOFOLDER\\";
  path += std::string(size - around - path.size() - 4, 'N') + ".DSK";
  return path;
}

// What only DOS has: its command-line quoting, backslashes, drive letters,
// names in any case, and a screen on which a person reads the message.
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
            cantopenimage("NO FILE.DSK")),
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
            cantopensplit("NO\\G00.p6")),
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
      // A message that fills a screen row, one that runs onto the next, and
      // one of two rows, read back from the screen as one line each.
      fails("dos_screen_row_full", {}, {screenpath(80), "G"},
            cantopenimage(screenpath(80)))
          .withouthelper(),
      fails("dos_screen_row_wrapped", {}, {screenpath(95), "G"},
            cantopenimage(screenpath(95)))
          .withouthelper(),
      fails("dos_screen_two_rows_wrapped", {}, {screenpath(150), "G"},
            cantopenimage(screenpath(150)))
          .withouthelper(),
      // A launcher may count bytes past the tail's CR: the tail ends there.
      succeeds("dos_tail_ends_at_carriage_return", withgame,
               {"GAME.DSK", "AB\rXYZ"}, tracks(game, "AB")),
  };
}

} // namespace trakcuttest
