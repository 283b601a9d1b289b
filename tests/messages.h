// Every line the tool may print, as the suite expects it: one table for the
// case tables and the sweeps. (The man page's and the zips' tests read the
// messages from the tool's own source, tests/toolmessages.cmake, as the
// documents' checks; neither reads this table.)

#ifndef TRAKCUT_MESSAGES_H
#define TRAKCUT_MESSAGES_H

#include <string>

namespace trakcuttest {

inline const std::string usage = "Usage: trakcut dskfile spltfile\n";

// What a message about a file says before the file's name in quotes.
struct Said {
  const char *what;
  std::string operator()(const std::string &name) const {
    return std::string("trakcut: ") + what + " '" + name + "'\n";
  }
};
inline constexpr Said cantopenimage{"Can't open dskfile"};
inline constexpr Said cantreadimage{"Can't read dskfile"};
inline constexpr Said refused{"Can't overwrite dskfile with spltfile"};
inline constexpr Said cantopensplit{"Can't open spltfile"};
inline constexpr Said cantwritesplit{"Can't write spltfile"};
inline constexpr Said filemessages[] = {cantopenimage, cantreadimage, refused,
                                        cantopensplit, cantwritesplit};

// A fault build's answer to a plan it can't read.
inline std::string wrongplan(const std::string &plan) {
  return "trakcut: TRAKCUT_FAULTS is not trace or N:KIND: '" + plan + "'\n";
}

} // namespace trakcuttest

#endif
