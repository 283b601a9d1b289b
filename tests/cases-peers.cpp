// The tests that need another program beside the tool: PEER.EXE, on
// Windows.

#include "cases.h"

namespace trakcuttest {
namespace {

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

LeftOuts leftoutpeers() {
  const std::string why =
      obstacle({{Platforms::posix | Platforms::dos | Platforms::wasi,
                 "the other process is a Windows program"}});
  if (why.empty())
    return {};
  return {{"Cases/Peer.Run/*", why}};
}

} // namespace trakcuttest
