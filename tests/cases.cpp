// The case tables run: each row a test of its own, against the target the
// test program is given; and the few tests that need more than one run or
// a look at file modes.

#include "cases.h"

namespace trakcuttest {
namespace {

std::vector<Case> makecases() {
  std::vector<Case> all = {
      succeeds("main_path", withgame, {"GAME.DSK", "GAME"},
               tracks(game, "GAME")),
  };
  for (auto group : {sizecases, namecases, arguments, splitfilecases,
                     inputcases, guardcases, twincases}) {
    auto cases = group();
    all.insert(all.end(), cases.begin(), cases.end());
  }
  // The rules a case's own arguments and input make, after its row's.
  for (auto &c : all)
    for (const NotOn &rule :
         {NotOn{Platforms::dos, dosobstacle(c.args, c.input)},
          NotOn{Platforms::wasi, wasiobstacle(c.args, c.input)}})
      if (!rule.why.empty())
        c.rules.push_back(rule);
  for (auto c : doscases())
    all.push_back(std::move(c).noton(Platforms::posix | Platforms::windows |
                                         Platforms::wasi,
                                     "DOS's own command tail"));
  return all;
}

// The cases for the target main.cpp read, made once: for GoogleTest's
// parameters and for what the target leaves out.
const std::vector<Case> &allcases() {
  static const std::vector<Case> all = makecases();
  return all;
}

// While it lives, the tool runs from a copy alone in a folder of its own,
// with no RUN.COM beside it.
class ToolAlone {
public:
  ToolAlone() : tool_(target.command.back()) {
    fs::copy_file(tool_, folder_.root() / fs::path(tool_).filename());
    target.command.back() =
        (folder_.root() / fs::path(tool_).filename()).string();
  }
  ~ToolAlone() { target.command.back() = tool_; }
  ToolAlone(const ToolAlone &) = delete;
  ToolAlone &operator=(const ToolAlone &) = delete;

private:
  Folder folder_;
  std::string tool_;
};

class Trakcut : public ::testing::TestWithParam<Case> {};

TEST_P(Trakcut, Run) {
  const Case &c = GetParam();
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

  const std::unique_ptr<ToolAlone> alone =
      c.alone ? std::make_unique<ToolAlone>() : nullptr;
  const Result result = run(folder, c.args, c.input);

  ASSERT_FALSE(result.hung) << "hung: killed after " << timelimit.count()
                            << " s without using the processor";
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.input.errterminal || c.alone ? c.err : lines(c.err));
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

// A second run over a full set of split files, of another image, writes
// every one of them again: each of the 35 names is looked up, opened and
// identified once more, beside the image.
TEST(Trakcut, SecondRunOverFullSetOfSplitFiles) {
  Folder folder;
  withgame(folder);
  const Tree before = snapshot(folder.work());
  const Result first = run(folder, {"GAME.DSK", "GAME"});
  ASSERT_EQ(first.status, 0) << first.err;
  const Bytes other = image(imagebytes, 11);
  folder.put("OTHER.DSK", other);
  const Result second = run(folder, {"OTHER.DSK", "GAME"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.out, "");
  const Tree want = merged(merged(before, {{"OTHER.DSK", file(other)}}),
                           tracks(other, "GAME"));
  EXPECT_EQ(
      difference(platformnames(want), platformnames(snapshot(folder.work()))),
      "");
}

// A new split file gets 0666 less the umask, whatever the umask; an
// existing one keeps its mode.
TEST(Trakcut, SplitFileModes) {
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
} // namespace

LeftOuts leftoutcases() {
  LeftOuts left;
  for (const Case &c : allcases()) {
    const std::string why = obstacle(c.rules);
    if (!why.empty())
      left.push_back({"Cases/Trakcut.Run/" + c.name, why});
  }
  const std::string modes = obstacle(
      {{Platforms::windows | Platforms::dos, "there are no POSIX file modes"}});
  if (!modes.empty())
    for (const char *test :
         {"Trakcut.SplitFileModes", "Trakcut.WriteOnlySplitFile"})
      left.push_back({test, modes});
  return left;
}

} // namespace trakcuttest
