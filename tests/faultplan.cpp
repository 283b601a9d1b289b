// The fault plan's own tests: how a fault build reads TRAKCUT_FAULTS, and
// that each kind of fault does to a call what it says, or what io does
// where it does not fit the call.

#include "sweeps.h"

namespace trakcuttest {
namespace {

// A run of the tool over GAME.DSK, prefix GAME, in f, under plan.
Result planned(const Folder &f, const std::string &plan) {
  return run(f, {"GAME.DSK", "GAME"}, {}, {"env", "TRAKCUT_FAULTS=" + plan});
}

// The calls of a run without a fault in a folder that setup makes.
std::vector<Call> tracedcalls(const std::function<void(const Folder &)> &setup,
                              std::string &trace) {
  Folder listing;
  setup(listing);
  trace = planned(listing, "trace").err;
  std::set<std::string> open;
  return listfaultpoints(trace, "GAME", open);
}

// The first call that does what on file, or null.
const Call *firstcall(const std::vector<Call> &calls, const std::string &what,
                      const std::string &file) {
  const auto found = std::find_if(calls.begin(), calls.end(), [&](auto &c) {
    return c.does == what && c.file == file;
  });
  return found == calls.end() ? nullptr : &*found;
}

// A fault plan that is not one stops the run before it opens anything: a
// misspelt kind must not pass for a sweep run with no fault.
TEST(FaultPlan, WrongPlanRefused) {
  for (const std::string plan :
       {"1:bogus", "1:IO", "x:io", "0:io", "3", "tracing", "1:devices"}) {
    Folder f;
    withgame(f);
    const Tree before = snapshot(f.work());
    const Result r = planned(f, plan);
    EXPECT_EQ(r.status, 1) << plan;
    EXPECT_EQ(r.err, lines(wrongplan(plan))) << plan;
    EXPECT_EQ(difference(before, snapshot(f.work())), "") << plan;
  }
}

// An empty plan is no plan: the run is one without a fault. (DOS's SET
// can't give a variable an empty value.)
TEST(FaultPlan, EmptyPlanIsNone) {
  Folder f;
  withgame(f);
  const Tree before = snapshot(f.work());
  const Result r = planned(f, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(difference(platformnames(merged(before, tracks(game, "GAME"))),
                       platformnames(snapshot(f.work()))),
            "");
}

// An image that has ended is read no more: 5,000 bytes take one read that
// fills the image buffer as far as they go, and one that finds the end; on
// DOS, whose buffer holds one track, one more.
TEST(FaultPlan, ImageNotReadPastItsEnd) {
  Folder f;
  const Bytes img = image(5000);
  f.put("GAME.DSK", img);
  const Tree before = snapshot(f.work());
  const Result r = planned(f, "trace");
  EXPECT_EQ(r.status, 0);
  std::set<std::string> open;
  const std::vector<Call> calls = listfaultpoints(r.err, "GAME", open);
  const auto reads = std::count_if(calls.begin(), calls.end(), [](auto &c) {
    return c.does == "read" && c.file == "GAME.DSK";
  });
  EXPECT_EQ(reads, dos ? 3 : 2) << r.err;
  EXPECT_EQ(difference(platformnames(merged(before, tracks(img, "GAME"))),
                       platformnames(snapshot(f.work()))),
            "");
}

// A plan is read whole, however long, or refused: never taken for none. DOS
// reads the longest a line of its shell can set whole, and shows a longer
// one cut, ended by "...".
TEST(FaultPlan, LongPlanReadWholeOrRefused) {
  constexpr std::size_t doswhole = 127; // the longest plan DOS reads whole
  auto zeros = [](std::size_t n) { return std::string(n, '0'); };
  const std::vector<std::string> plans = {
      "1:io" + std::string(40, 'x'), zeros(30) + "1:io",
      zeros(doswhole - 4) + "1:io", zeros(doswhole - 3) + "1:io",
      zeros(200) + "1:io"};
  for (const std::string &plan : plans) {
    Folder f;
    withgame(f);
    const Tree before = snapshot(f.work());
    const Result r = planned(f, plan);
    const bool cut = dos && plan.size() > doswhole;
    const bool wrong = plan.find('x') != std::string::npos;
    EXPECT_EQ(r.status, 1) << plan.size() << " bytes: " << plan;
    EXPECT_EQ(r.err, lines(cut ? wrongplan(plan.substr(0, doswhole - 3) + "...")
                           : wrong ? wrongplan(plan)
                                   : cantopenimage("GAME.DSK")))
        << plan.size() << " bytes";
    EXPECT_EQ(difference(before, snapshot(f.work())), "") << plan.size();
  }
}

// An open given device gets the null device, where the open of the file
// could not fail: the image's reads the device's bytes, and the run
// succeeds. On Windows and DOS a split file must be a file on a disk: where
// its name has become a device's since it was looked up, the open gets the
// device, which the check at open must refuse. On POSIX systems the track
// goes to the device.
TEST(FaultPlan, DeviceRefusedAtOpen) {
  std::string trace;
  const std::vector<Call> calls = tracedcalls(withgame, trace);
  const Call *image = firstcall(calls, "open", "GAME.DSK");
  const Call *create = firstcall(calls, "open", "GAME00.p6");
  ASSERT_TRUE(image != nullptr && create != nullptr)
      << "GAME.DSK or GAME00.p6 is never opened:\n"
      << trace;
  Folder f;
  withgame(f);
  const Tree before = snapshot(f.work());
  const Result r = planned(f, std::to_string(image->nth) + ":device");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      difference(platformnames(merged(before, tracks(nullimage(), "GAME"))),
                 platformnames(snapshot(f.work()))),
      "")
      << "the image's open did not get the null device";
  Folder g;
  withgame(g);
  const Tree untouched = snapshot(g.work());
  const Result split = planned(g, std::to_string(create->nth) + ":device");
  if (windows || dos) {
    EXPECT_EQ(split.status, 1);
    EXPECT_EQ(split.err, lines(cantopensplit("GAME00.p6")));
    EXPECT_EQ(difference(untouched, snapshot(g.work())), "");
    return;
  }
  // A split file may be a device on POSIX systems: track 0 goes to it.
  EXPECT_EQ(split.status, 0) << split.err;
  EXPECT_EQ(split.err, "");
  EXPECT_EQ(difference(merged(untouched, tracks(game, "GAME", 1)),
                       snapshot(g.work())),
            "");
}

// The kinds of fault that do not fit a call that does what, by the table
// of kinds (src/faultkinds.h).
std::vector<std::string> misfits(const std::string &what) {
  std::vector<std::string> kinds;
  for (const faults::kindrow &row : faults::kinds)
    if (!fits(row, what))
      kinds.emplace_back(row.word);
  return kinds;
}

// Every kind a layer can suffer has its row in the table of kinds, which
// fits it to some call, and the tool takes its word in a plan: a kind left
// out of the table would be planned and swept by nothing.
TEST(FaultPlan, EveryKindPlanned) {
  for (auto n = static_cast<unsigned>(faults::kind::none) + 1;
       n <= static_cast<unsigned>(faults::lastkind); ++n) {
    const faults::kindrow *row = faults::rowof(static_cast<faults::kind>(n));
    ASSERT_NE(row, nullptr) << "kind " << n << " has no row in faults::kinds";
    EXPECT_EQ(static_cast<unsigned>(row->suffered), n) << row->word;
    EXPECT_NE(row->fits, 0U) << row->word << " fits no call";
    Folder f;
    withgame(f);
    const std::string plan = std::string("1:") + row->word;
    EXPECT_NE(planned(f, plan).err, lines(wrongplan(plan))) << plan;
  }
  EXPECT_EQ(std::size(faults::kinds),
            static_cast<std::size_t>(faults::lastkind))
      << "a row of faults::kinds for a kind no layer knows, or twice";
}

// A kind of fault that does not fit the call fails it as io does: the same
// status, message and files. An older, longer GAME05.p6 makes the tool cut
// a file too.
TEST(FaultPlan, KindThatDoesNotFitIsIo) {
  const auto setup = [](const Folder &f) {
    withgame(f);
    f.put("GAME05.p6", Bytes(5000, 'S'));
  };
  std::string trace;
  const std::vector<Call> calls = tracedcalls(setup, trace);
  int checked = 0;
  for (const std::string what : faults::callnames) {
    const Call *call = firstcall(calls, what, "GAME.DSK");
    if (call == nullptr)
      call = firstcall(calls, what, "GAME05.p6");
    if (call == nullptr)
      continue;
    ++checked;
    const std::string n = std::to_string(call->nth) + ":";
    Folder asio;
    setup(asio);
    const Result io = planned(asio, n + "io");
    const Tree ioleft = snapshot(asio.work());
    EXPECT_FALSE(misfits(what).empty()) << what << ": no kind to try";
    for (const std::string &kind : misfits(what)) {
      Folder f;
      setup(f);
      const Result r = planned(f, n + kind);
      const std::string told = n + kind + " on " + call->syscall + " " +
                               call->file + " (" + what + ")";
      EXPECT_EQ(r.status, io.status) << told;
      EXPECT_EQ(r.err, io.err) << told;
      EXPECT_EQ(difference(ioleft, snapshot(f.work())), "") << told;
    }
  }
  EXPECT_GE(checked, 6) << "too few kinds of call in the trace:\n" << trace;
}

} // namespace

LeftOuts leftoutplans() {
  if (target.faultpoints)
    return {};
  return {{"FaultPlan.*", "the tool is built without fault points"}};
}

} // namespace trakcuttest
