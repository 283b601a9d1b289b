// The fault sweeps: every call of a run fails in turn, by strace or through
// a fault build's own fault points, and every run is judged by the rules.

#include "sweeps.h"

namespace trakcuttest {
namespace {

// The fault sweep: the tool runs once under strace to list its file-system
// calls, then once for each call with that call failing. Whatever fails, the
// run ends in one of two ways: exit 0, silent, the 35 files byte-exact; or
// exit 1 with one message, the split files before the one it names written,
// none after it touched, the image unchanged. Never a signal or a hang.

// One line of strace's output: the call, its arguments and its result.
const std::regex traceline(R"re(^(\w+)\((.*)\)\s+= (-?\d+|\?))re");
const std::regex quotedpath(R"re(^(?:AT_FDCWD, )?"((?:[^"\\]|\\.)*)")re");
const std::regex firstfd(R"re(^(\d+)(,|$))re");

std::vector<Call> listcalls(const std::string &trace,
                            const std::string &dskfile,
                            const std::string &prefix) {
  std::vector<Call> calls;
  std::map<std::string, int> counts;
  std::map<std::string, std::string> fds;
  bool splitopened = false;
  bool inmain = false;
  std::set<std::string> looked;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, traceline) || m[1] == "execve")
      continue;
    // What the Linux system calls that the tool makes do.
    static const std::map<std::string, std::string> does = {
        {"openat", "open"}, {"open", "open"},      {"newfstatat", "lookup"},
        {"stat", "lookup"}, {"fstat", "describe"}, {"read", "read"},
        {"write", "write"}, {"ftruncate", "cut"},  {"close", "close"}};
    Call call;
    call.syscall = m[1];
    call.nth = ++counts[m[1]];
    const auto known = does.find(call.syscall);
    call.does = known == does.end() ? "" : known->second;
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
    call.lookup = call.upfront && looked.insert(call.file).second;
    calls.push_back(call);
  }
  return calls;
}

// The errors, by strace's names for them, to inject into a call.
std::vector<std::string> straceerrors(const Call &call) {
  std::vector<std::string> errors = {"EIO"};
  if (call.syscall == "openat")
    errors.push_back("EACCES");
  if (call.syscall == "write")
    errors.push_back("ENOSPC");
  if (call.upfront)
    errors.push_back("ENOENT"); // the name vanishes, or a race makes it seem so
  return errors;
}

// Whether a call failing stops the run as a failed open would: it opens,
// looks up or describes a file.
bool opening(const Call &call) {
  return call.does == "open" || call.does == "lookup" ||
         call.does == "describe";
}

// The message that this fault must give, where the call tells: "" where
// any outcome within the rules will do.
std::string mustsay(const Call &call, const std::string &error,
                    const std::string &dskfile, const std::string &prefix) {
  const std::string &does = call.does;
  if (call.file == dskfile) {
    if (opening(call))
      return cantopenimage(dskfile);
    if (does == "read" || does == "close")
      return cantreadimage(dskfile);
  } else if (issplitname(call.file, prefix)) {
    const std::string open = cantopensplit(call.file);
    if (call.upfront)
      return error == "ENOENT" || error == "absent" || !opening(call) ? ""
                                                                      : open;
    if (opening(call))
      return open;
    if (does == "write" || does == "cut" || does == "close")
      return cantwritesplit(call.file);
  }
  return "";
}

// The kinds of fault each fault point is made to suffer: each that fits
// the call (src/faultkinds.h) but device, which changes the file a run
// reads and has its own test (faultplan.cpp); interrupted only where the
// platform has such an error (elsewhere it is io's, run already); absent
// only up front, where a name may vanish before the run opens it.
std::vector<std::string> faultkinds(const Call &call) {
  std::vector<std::string> kinds;
  for (const faults::kindrow &row : faults::kinds) {
    const faults::kind k = row.suffered;
    if (!fits(row, call.does) || k == faults::kind::device ||
        (k == faults::kind::interrupted && (windows || dos)) ||
        (k == faults::kind::absent && !call.upfront))
      continue;
    kinds.emplace_back(row.word);
  }
  return kinds;
}

struct Sweep {
  std::string name;
  std::function<void(const Folder &)> setup;
  std::string dskfile;
  Bytes image;
  Input input;
  NotOns rules; // where it can't run, and why
  std::string prefix = "GAME";
  // Where a split name may never be written (the image, a device): a
  // pattern of the message that refuses it, "" for none.
  std::string refusal = {};
  int part = 0; // which of the sweep's parts this is
};

// A sweep's runs are dealt out to this many tests, which ctest runs side by
// side: under an emulator a whole sweep takes minutes.
constexpr int parts = 4;

std::ostream &operator<<(std::ostream &os, const Sweep &s) {
  return os << s.name;
}

// Any message about a file: what it says, then the file's name.
const std::regex message = [] {
  std::string whats;
  for (const Said &said : filemessages)
    whats += (whats.empty() ? "" : "|") + std::string(said.what);
  return std::regex("^trakcut: (" + whats + ") '([^']*)'\n$");
}();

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
  const bool refusedbyname = m[1] == cantopensplit.what || m[1] == refused.what;
  if (wrong.empty() || (refusedbyname && after == before))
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

// One faulty run of a sweep: the call that suffered error, how the run
// ended, and its folder's files before and after.
struct Faulty {
  const Call &call;
  const std::string &error;
  const Result &result;
  const Tree &before;
  const Tree &after;
  std::string what() const {
    return call.syscall + " #" + std::to_string(call.nth) + " (" + call.file +
           ") failing with " + error;
  }
  // Whether the tool's layers make the call again, as they do a transfer
  // cut short or interrupted.
  bool retried() const { return error == "interrupted" || error == "short"; }
  // Whether the call was told a split name is absent.
  bool hidden() const { return error == "ENOENT" || error == "absent"; }
};

// A fault that stops the dynamic loader before main is its own: it prints
// its own error, or crashes, and has touched no file. Whether run was one.
bool judgedbeforemain(const Faulty &run) {
  const Result &r = run.result;
  if (!run.call.loader || r.status == 0 || r.hung ||
      std::regex_match(r.err, message))
    return false;
  EXPECT_EQ(difference(run.before, run.after), "") << run.what();
  return true;
}

// The message itself can't be written: the status still tells. A write cut
// short is made again. Whether run was one that wrote to standard error.
bool judgedonstderr(const Faulty &run, const Result &plain) {
  if (run.call.file != "<stderr>")
    return false;
  EXPECT_EQ(run.result.status, 1) << run.what();
  if (run.retried()) {
    EXPECT_TRUE(std::regex_match(plain.err, message))
        << run.what() << ": " << run.result.err;
  } else {
    EXPECT_EQ(run.result.err, "") << run.what();
  }
  return true;
}

// What the sweep's own folder asks of a run beyond the rules: the message
// its call must give, the image read whole first, a name that may never be
// written refused whatever fails.
void judgeforsweep(const Sweep &sweep, const Faulty &run, const Result &plain) {
  const Result &r = run.result;
  const std::string what = run.what();
  if (run.retried() && sweep.refusal.empty()) {
    EXPECT_EQ(r.status, 0) << what << ": the layer retries";
  }
  const std::string said =
      mustsay(run.call, run.error, sweep.dskfile, sweep.prefix);
  if (!run.retried() && !said.empty()) {
    EXPECT_EQ(r.err, lines(said)) << what;
  }
  // The image is read whole before any split file is opened, except on
  // DOS, which reads it a track at a time.
  if (!dos && !run.retried() && run.call.file == sweep.dskfile &&
      run.call.does == "read" && r.status == 1) {
    EXPECT_EQ(difference(run.before, run.after), "")
        << what << ": the image failed after files were written";
  }
  // By the check at open where the one before the run was told it is absent.
  if (!sweep.refusal.empty()) {
    EXPECT_EQ(r.status, 1) << what << ": a split name that must be refused";
    if (run.call.lookup && run.hidden()) {
      EXPECT_TRUE(std::regex_match(plain.err, std::regex(sweep.refusal)))
          << what << ": " << r.err;
    }
  }
  if (run.call.upfront && !run.hidden() && r.status == 1) {
    EXPECT_EQ(difference(run.before, run.after), "")
        << what << ": refused up front, yet files changed";
  }
}

// Judges one run of a sweep by the rules, by the message its call must
// give, and, for a fault the tool's layers retry, by success. False where
// the fault stopped the dynamic loader before main.
bool judge(const Sweep &sweep, const Faulty &run) {
  if (judgedbeforemain(run))
    return false;
  // Messages are checked without the platform's line end.
  Result plain = run.result;
  plain.err = std::regex_replace(plain.err, std::regex("\r\n"), "\n");
  if (judgedonstderr(run, plain))
    return true;
  const Tree success =
      platformnames(merged(run.before, tracks(sweep.image, sweep.prefix)));
  EXPECT_EQ(check(plain, run.before, run.after, success, sweep.prefix), "")
      << run.what();
  judgeforsweep(sweep, run, plain);
  return true;
}

using Jobs = std::vector<std::pair<Call, std::string>>;

// This part's share of the runs: every call with each of its faults, dealt
// out in turn to the sweep's parts.
Jobs dealt(const Sweep &sweep, const Injection &injection) {
  Jobs jobs;
  std::size_t dealt = 0;
  for (const Call &call : injection.calls)
    for (const std::string &error : injection.kinds(call))
      if (dealt++ % parts == static_cast<std::size_t>(sweep.part))
        jobs.emplace_back(call, error);
  return jobs;
}

// Makes and judges the runs one at a time; the count that stopped before
// main.
int runeach(const Sweep &sweep, const Injection &injection, const Jobs &jobs) {
  const std::vector<std::string> args = {sweep.dskfile, sweep.prefix};
  int loader = 0;
  for (const auto &[call, error] : jobs) {
    // A run whose Wine client was dropped in the middle is made again, in a
    // fresh folder.
    for (int tries = 1;; ++tries) {
      Folder folder;
      if (sweep.setup)
        sweep.setup(folder);
      const Tree before = snapshot(folder.work());
      const Result r =
          run(folder, args, sweep.input, injection.wrapper(call, error));
      const Tree after = snapshot(folder.work());
      if (wineclienterror(r) && tries < 3)
        continue;
      loader += judge(sweep, {call, error, r, before, after}) ? 0 : 1;
      break;
    }
  }
  return loader;
}

// Makes the runs under DOS in batches, one DOSBox session each, each run in
// a folder of its own with its plan beside it, and judges them.
void runbatches(const Sweep &sweep, const Jobs &jobs) {
  const std::vector<std::string> args = {sweep.dskfile, sweep.prefix};
  for (std::size_t at = 0; at < jobs.size(); at += dosbatch) {
    const std::size_t count = std::min(dosbatch, jobs.size() - at);
    Folder parent;
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<Tree> befores;
    for (std::size_t i = 0; i < count; ++i) {
      const fs::path root = batchroot(parent, i);
      folders.push_back(std::make_unique<Folder>(root));
      if (sweep.setup)
        sweep.setup(*folders.back());
      befores.push_back(platformnames(snapshot(folders.back()->work())));
      const auto &[call, error] = jobs[at + i];
      std::ofstream(root / "faults") << std::to_string(call.nth) + ":" + error;
    }
    const Result all = runbatch(parent, count, args, sweep.input);
    ASSERT_FALSE(all.hung) << "a batch of " << count << " runs hung";
    for (std::size_t i = 0; i < count; ++i) {
      const Result r = batchresult(*folders[i]);
      const Tree after = platformnames(snapshot(folders[i]->work()));
      const auto &[call, error] = jobs[at + i];
      judge(sweep, {call, error, r, befores[i], after});
    }
  }
}

// Runs the tool once for each call and fault and judges every run by the
// rules; a fault that the tool's layers retry must end in success.
void sweepcalls(const Sweep &sweep, const Injection &injection) {
  ASSERT_TRUE(
      std::any_of(injection.calls.begin(), injection.calls.end(),
                  [&](const Call &c) { return c.file == sweep.dskfile; }))
      << "no call opened the image";
  const Jobs jobs = dealt(sweep, injection);
  int loader = 0;
  if (dos)
    runbatches(sweep, jobs);
  else
    loader = runeach(sweep, injection, jobs);
  std::printf("%zu faulty runs over %zu calls (part %d of %d), %d stopped "
              "before main\n",
              jobs.size(), injection.calls.size(), sweep.part + 1, parts,
              loader);
}

class FaultSweep : public ::testing::TestWithParam<Sweep> {};
// strace sees Linux alone, where the NUL device's names are ordinary files:
// it sweeps the rest (tracedsweeps()).
class StraceSweep : public ::testing::TestWithParam<Sweep> {};

// Every file-system call that strace sees fails in turn.
TEST_P(StraceSweep, EveryCallFails) {
  const Sweep &sweep = GetParam();
  if (std::system("strace -V >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not installed (Debian: apt-get install strace)";
  }
  const std::string &prefix = sweep.prefix;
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
  strace.kinds = straceerrors;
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
  sweepcalls(sweep, strace);
}

// Every call that a fault build's own fault points see fails in turn: on any
// target, emulated or not, sanitized or not.
TEST_P(FaultSweep, EveryFaultPointFails) {
  const Sweep &sweep = GetParam();
  const std::string &prefix = sweep.prefix;
  Folder listing;
  if (sweep.setup)
    sweep.setup(listing);
  const Result plain = run(listing, {sweep.dskfile, prefix}, sweep.input,
                           {"env", "TRAKCUT_FAULTS=trace"});
  ASSERT_FALSE(plain.hung);
  Injection points;
  std::set<std::string> open;
  points.calls = listfaultpoints(plain.err, prefix, open);
  // Every file a run that succeeds opened, it closed (a failure leaves
  // that to the process's end).
  if (plain.status == 0) {
    EXPECT_EQ(std::vector<std::string>(open.begin(), open.end()),
              std::vector<std::string>{})
        << "handles left open";
  }
  points.kinds = faultkinds;
  points.wrapper = [](const Call &call, const std::string &kind) {
    return std::vector<std::string>{
        "env", "TRAKCUT_FAULTS=" + std::to_string(call.nth) + ":" + kind};
  };
  sweepcalls(sweep, points);
}

std::vector<Sweep> sweeps() {
  // Tracks 10 to 14 left longer by an older run, 15 to 19 shorter.
  auto leftovers = [](const Folder &f) {
    withgame(f);
    for (int n = 10; n < 20; ++n)
      f.put(splitname("GAME", n), Bytes(n < 15 ? 5000 : 100, 'S'));
  };
  // row(NAME, SETUP, DSKFILE): the image is game, the prefix GAME.
  auto row = [](std::string name, std::function<void(const Folder &)> setup,
                std::string dskfile) {
    Sweep s;
    s.name = std::move(name);
    s.setup = std::move(setup);
    s.dskfile = std::move(dskfile);
    s.image = game;
    return s;
  };
  Sweep piped = row("piped_image", {}, "/dev/stdin");
  piped.input.feed = Feed::fullpipe;
  piped.input.bytes = game;
  Sweep hardlink = row(
      "hard_link_to_image",
      [](const Folder &f) {
        withgame(f);
        f.hardlink("GAME.DSK", "GAME05.p6");
      },
      "GAME.DSK");
  hardlink.rules = {dos_nolinks};
  hardlink.refusal = refused("GAME05\\.p6");
  // Split files 5 and 12 are one file: where the check before the run is
  // told that one of them is absent, the check at open refuses 12.
  Sweep twins = row(
      "hard_link_between_split_names",
      [](const Folder &f) {
        withgame(f);
        f.put("GAME05.p6", "old");
        f.hardlink("GAME05.p6", "GAME12.p6");
      },
      "GAME.DSK");
  twins.rules = {dos_nolinks};
  twins.refusal = cantopensplit("GAME12\\.p6");
  // The image is split file 3, named another way.
  Sweep splitnamed = row(
      "image_is_split_name", [](const Folder &f) { f.put("G03.p6", game); },
      dos ? ".\\G03.P6" : "./G03.p6");
  splitnamed.prefix = "G";
  splitnamed.refusal = refused("G03\\.p6");
  // NUL.00.p6 and the rest are the NUL device on Windows and DOS: where
  // one name looks absent, the next is refused.
  Sweep device = row("split_name_is_device", withgame, "GAME.DSK");
  device.prefix = "NUL.";
  device.refusal = cantopensplit("NUL\\.[0-3][0-9]\\.p6");
  device.rules = {{Platforms::posix | Platforms::wasi,
                   "these split names are ordinary files on POSIX systems"}};
  const std::vector<Sweep> whole = {row("image_file", leftovers, "GAME.DSK"),
                                    piped,
                                    hardlink,
                                    twins,
                                    splitnamed,
                                    device};
  std::vector<Sweep> dealt;
  for (const Sweep &sweep : whole)
    for (int part = 0; part < parts; ++part) {
      dealt.push_back(sweep);
      dealt.back().name += "_part" + std::to_string(part + 1);
      dealt.back().part = part;
    }
  return dealt;
}

std::vector<Sweep> tracedsweeps() {
  std::vector<Sweep> traced;
  for (const Sweep &sweep : sweeps())
    if (ruling(sweep.rules, Platforms::posix) == nullptr)
      traced.push_back(sweep);
  return traced;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultSweep, ::testing::ValuesIn(sweeps()),
                         [](const auto &info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Faults, StraceSweep,
                         ::testing::ValuesIn(tracedsweeps()),
                         [](const auto &info) { return info.param.name; });

// Why strace can't sweep the target's calls, or "".
std::string untraceable() {
  const std::string elsewhere =
      obstacle({{Platforms::windows | Platforms::dos,
                 "strace traces Linux system calls"}});
  if (!elsewhere.empty())
    return elsewhere;
  if (toolcommand().size() > 1)
    return "the tool runs through an emulator, whose calls strace would see";
#if defined(__SANITIZE_ADDRESS__)
  const bool sanitized = true;
#else
  const bool sanitized = target.sanitized;
#endif
  if (sanitized)
    return "the sanitizer runtime makes calls of its own";
  return "";
}

// Why the target can never run the sweep over its own fault points, or "":
// its rules, and for a sweep fed through a pipe, that it reads /dev/stdin.
std::string unswept(const Sweep &sweep) {
  if (!target.faultpoints)
    return "the tool is built without fault points";
  NotOns rules = sweep.rules;
  if (sweep.input.feed != Feed::none)
    rules.push_back(reads_stdin);
  return obstacle(rules);
}

} // namespace

LeftOuts leftoutsweeps() {
  const char *locale = std::getenv("LC_ALL");
  if (!target.sweeplocale.empty() &&
      (locale == nullptr || locale != target.sweeplocale))
    return {{"Faults/*", "the sweeps' names are ASCII: they run under " +
                             target.sweeplocale + " alone"}};
  LeftOuts left;
  const std::string traced = untraceable();
  if (!traced.empty())
    left.push_back({"Faults/StraceSweep.*", traced});
  for (const Sweep &sweep : sweeps()) {
    const std::string points =
        "Faults/FaultSweep.EveryFaultPointFails/" + sweep.name;
    const std::string why = unswept(sweep);
    if (!why.empty())
      left.push_back({points, why});
  }
  return left;
}

std::vector<Call> listfaultpoints(const std::string &trace,
                                  const std::string &prefix,
                                  std::set<std::string> &open) {
  static const std::regex line(R"re(^fault (\d+) (\S+) (\S+) (.*?)\r?$)re");
  std::vector<Call> calls;
  std::map<std::string, std::string> handles;
  std::set<std::string> looked;
  std::string opened;
  bool pending = false, reading = false;
  std::istringstream lines(trace);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line))
      continue;
    Call call;
    call.nth = std::stoi(m[1]);
    call.does = m[2];
    call.syscall = m[3];
    const std::string argument = m[4];
    const bool handle =
        !argument.empty() &&
        std::all_of(argument.begin(), argument.end(),
                    [](char c) { return std::isdigit(c) || c == '-'; });
    if (!handle) {
      call.file = argument;
      if (call.does == "open" || call.does == "lookup")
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
      if (call.does == "close")
        open.erase(argument);
    }
    reading = reading || call.does == "read";
    call.upfront = !reading && issplitname(call.file, prefix);
    call.lookup = call.upfront && looked.insert(call.file).second;
    calls.push_back(call);
  }
  return calls;
}

} // namespace trakcuttest
