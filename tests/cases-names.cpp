// The case tables of image sizes, name prefixes and arguments.

#include "cases.h"

namespace trakcuttest {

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
            cantopenimage("G?ME.DSK")),
      // A console shows the name as typed, whatever the code page.
      fails("message_on_terminal", {}, {nogame, "GAME"}, cantopenimage(nogame))
          .given(errorterminal()),
      fails(
          "image_is_directory", [](const Folder &f) { f.dir("disk"); },
          {"disk", "GAME"}, cantopenimage("disk")),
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
    cases.push_back(fails(name, {}, {dskfile, "GAME"}, cantopenimage(dskfile)));
  return cases;
}

} // namespace trakcuttest
