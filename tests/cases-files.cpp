// The case tables of split files, old and new, and of images read from
// pipes, devices and large files.

#include "cases.h"

namespace trakcuttest {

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
          .noton(Platforms::dos, "a DOS file is under 4 GiB"),
      succeeds(
          "existing_split_files_truncated",
          [stale](const Folder &f) {
            withgame(f);
            f.put("GAME00.p6", stale);
            f.put("GAME34.p6", stale);
          },
          {"GAME.DSK", "GAME"}, tracks(game, "GAME")),
      // One byte over a track: the cut is to the byte.
      succeeds(
          "existing_split_file_one_byte_over_truncated",
          [](const Folder &f) {
            withgame(f);
            f.put("GAME08.p6", Bytes(tracksize + 1, 'S'));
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
          {"GAME.DSK", "GAME"}, cantopensplit("GAME05.p6"),
          tracks(game, "GAME", 0, 5)),
      fails(
          "first_split_file_cannot_be_created",
          [](const Folder &f) {
            withgame(f);
            f.dir("GAME00.p6");
          },
          {"GAME.DSK", "GAME"}, cantopensplit("GAME00.p6")),
      succeeds(
          "prefix_into_folder",
          [](const Folder &f) {
            withgame(f);
            f.dir("a/b");
          },
          {"GAME.DSK", "a/b/c"}, tracks(game, "a/b/")),
      fails("prefix_into_missing_folder", withgame, {"GAME.DSK", "a/b/c"},
            cantopensplit("a/b/00.p6")),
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
          .noton(posix_devices),
      fails(
          "disk_full",
          [](const Folder &f) {
            withgame(f);
            f.symlink("/dev/full", "GAME05.p6");
          },
          {"GAME.DSK", "GAME"}, cantwritesplit("GAME05.p6"),
          tracks(game, "GAME", 0, 5))
          .noton(posix_devices),
      // Five pages of room: the sixth track does not fit.
      fails(
          "disk_full_tmpfs",
          [](const Folder &f) {
            withgame(f);
            TMPFS_OR_SKIP(f, "f", "size=20k");
          },
          {"GAME.DSK", "f/G"}, cantwritesplit("f/G05.p6"),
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
          {"GAME.DSK", "GAME"}, cantopensplit("GAME05.p6"),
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
                             {"GAME.DSK", "NUL."}, cantopensplit("NUL.00.p6"))
                     : succeeds("prefix_device_name", withgame,
                                {"GAME.DSK", "NUL."}, tracks(game, "NUL.")),
      fails("file_size_limit", withgame, {"GAME.DSK", "GAME"},
            cantwritesplit("GAME00.p6"),
            {{"GAME00.p6", file(game.substr(0, 2048))}})
          .noton(Platforms::windows | Platforms::dos,
                 "uses a POSIX file size limit")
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
          .noton(reads_stdin)
          .given(piped(longimage)),
      succeeds("short_image_from_pipe", {}, {"/dev/stdin", "P"},
               tracks(image(9000), "P"))
          .noton(reads_stdin)
          .given(piped(image(9000))),
      // A tool that read past the last track would wait here for ever.
      succeeds("pipe_not_read_past_last_track", {}, {"/dev/stdin", "P"},
               tracks(game, "P"))
          .noton(reads_stdin)
          .given(piped(game, true)),
      succeeds("image_is_null_device", {},
               {windows || dos ? "NUL" : "/dev/null", "N"},
               tracks(nullimage(), "N")),
      // A terminal gives more after its end of input: none of it is read.
      succeeds("terminal_not_read_past_end", {}, {"/dev/stdin", "T"},
               tracks("abc\n", "T"))
          .noton(Platforms::windows | Platforms::dos,
                 "reads a POSIX pseudo-terminal")
          .given(typed("abc\n\x04more\n\x04")),
      succeeds("image_is_character_device", {}, {"/dev/zero", "Z"},
               tracks(Bytes(imagebytes, '\0'), "Z"))
          .noton(posix_devices),
      fails("read_error", {}, {"/proc/self/mem", "M"},
            cantreadimage("/proc/self/mem"))
          .noton(Platforms::windows | Platforms::dos, "reads /proc"),
      succeeds(
          "sparse_image_over_4_gib",
          [sparsehead](const Folder &f) {
            f.put("BIG.DSK", sparsehead);
            fs::resize_file(f.work() / "BIG.DSK", std::uintmax_t{5} << 30);
          },
          {"BIG.DSK", "BIG"}, tracks(sparse, "BIG")),
  };
}

} // namespace trakcuttest
