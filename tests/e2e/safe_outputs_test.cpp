// Runs that are killed, stopped by a signal, run twice at once, pointed at
// devices, FIFOs, sockets and links, or met by failing renames, syncs and
// short reads: the outputs of an earlier run are either kept whole or
// replaced whole, nothing that is not a regular file is deleted or replaced,
// and inputs are only read. The program runs with a preloaded shim
// (tests/e2e/shim) that can end it at any change of a file and make those
// calls fail.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "scratch_root.h"
#include "spawn_run.h"

namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct Ended {
  bool exited = false;  // ended by itself, with status
  int status = -1;
  int signal = 0;  // else the signal that ended it
  std::string console;
  std::string describe() const {
    return exited ? "exit status " + std::to_string(status) : "signal " + std::to_string(signal);
  }
};

// One run of the program in a folder, its console caught in a file beside
// the folder. The shim is loaded when env asks for it.
class Child : public e2e::RunningChild {
 public:
  Child(const fs::path& dir, const std::string& input,
        const std::map<std::string, std::string>& env)
      : Child(dir, input, env, dir.parent_path() / ("console." + std::to_string(++serial_))) {}

  // Waits until the run sits in a write that does not come back (its main
  // thread in the write call for a while); false when it ended instead or
  // did not get there within the limit.
  bool waitBlockedInWrite(std::chrono::seconds limit = std::chrono::seconds(30)) {
    const fs::path call = "/proc/" + std::to_string(pid()) + "/syscall";
    const std::string inWrite = std::to_string(SYS_write) + " ";
    const auto until = std::chrono::steady_clock::now() + limit;
    int seen = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (endedNow()) return false;
      seen = e2e::slurp(call).rfind(inWrite, 0) == 0 ? seen + 1 : 0;
      if (seen == 20) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  Ended wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const int st = waitEnd(limit);
    Ended e;
    e.exited = WIFEXITED(st);
    e.status = e.exited ? WEXITSTATUS(st) : -1;
    e.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    e.console = e2e::slurp(console_);
    return e;
  }

 private:
  Child(const fs::path& dir, const std::string& input,
        const std::map<std::string, std::string>& env, const fs::path& console)
      : RunningChild({.dir = dir, .input = input, .out = console, .env = env}), console_(console) {}

  static inline int serial_ = 0;
  fs::path console_;
};

using Env = std::map<std::string, std::string>;

// The outputs of the example campaign that are replaced whole.
const std::vector<std::string> dataOutputs = {"BADSTA.LST", "OKSTA.LST", "BRDC343A.CLK"};

class SafeOutputs : public e2e::ScratchRoot {
 protected:
  SafeOutputs() : ScratchRoot("safe") {}
  void SetUp() override {
    ScratchRoot::SetUp();
    if (HasFatalFailure()) return;
    work_ = root_ / "work";
    fs::copy(fs::path(PTSCAN_CASES) / "example_campaign" / "in", work_,
             fs::copy_options::recursive);
  }
  // Sets a keyword of one value in the options file of dir (adds it when missing).
  static void setOption(const fs::path& dir, const std::string& key, const std::string& value,
                        const std::string& file = "PTSCAN.INP") {
    e2e::setOption(dir / file, key, value);
  }
  void setOption(const std::string& key, const std::string& value) { setOption(work_, key, value); }
  void dropOption(const std::string& key) {
    std::istringstream in(e2e::slurp(work_ / "PTSCAN.INP"));
    std::string out;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(key + " ", 0) != 0) out += line + "\n";
    }
    e2e::writeText(work_ / "PTSCAN.INP", out);
  }

  Ended run(const fs::path& dir, const std::map<std::string, std::string>& env = {},
            const std::string& input = "PTSCAN.INP") {
    return Child(dir, input, env).wait();
  }
  Ended run(const std::map<std::string, std::string>& env = {}) { return run(work_, env); }

  // The number of changes of files of a whole run of dir (as the shim counts them).
  int changesOfARun(const fs::path& dir) {
    const fs::path count = root_ / "count";
    fs::remove(count);
    const Ended e = run(dir, {{"PTSCAN_SHIM_COUNT", count.string()}});
    EXPECT_TRUE(e.exited) << e.describe();
    return std::stoi(e2e::slurp(count));
  }

  // The files of a folder by name, regular files with their contents.
  static std::map<std::string, std::string> filesOf(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& ent : fs::directory_iterator(dir)) {
      out[ent.path().filename().string()] =
          ent.is_regular_file() && !ent.is_symlink() ? e2e::slurp(ent.path()) : "<not a file>";
    }
    return out;
  }
  static std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& ent : fs::directory_iterator(dir)) {
      const std::string name = ent.path().filename().string();
      if (contains(name, ".ptscan-")) out.push_back(name);
    }
    return out;
  }

  // Old outputs of an earlier run in the folder, each with a text of its own.
  void plantOldOutputs() {
    for (const std::string& name : dataOutputs) e2e::writeText(work_ / name, "OLD " + name + "\n");
  }

  fs::path work_;
};

// A run whose options make it write every kind of output: a warning on the
// error channel (a keyword missing), all stations rejected, so that the old
// list of accepted stations is deleted, and the adapted clock file.
class KilledRuns : public SafeOutputs {
 protected:
  void SetUp() override {
    SafeOutputs::SetUp();
    dropOption("EXTPZO");
    setOption("RMSMAX", "0.001");
    plantOldOutputs();
    pristine_ = root_ / "pristine";
    fs::copy(work_, pristine_, fs::copy_options::recursive);
    // The outputs of the run that nothing interrupts.
    const fs::path ref = root_ / "ref";
    fs::copy(pristine_, ref, fs::copy_options::recursive);
    const Ended e = run(ref);
    ASSERT_TRUE(e.exited && e.status == 0) << e.describe() << e.console;
    newFiles_ = filesOf(ref);
    ASSERT_FALSE(newFiles_.count("OKSTA.LST")) << "the run must delete the list";
    ASSERT_TRUE(contains(newFiles_["PTSCAN.ERR"], "EXTPZO")) << newFiles_["PTSCAN.ERR"];
    const fs::path counted = root_ / "counted";
    fs::copy(pristine_, counted, fs::copy_options::recursive);
    changes_ = changesOfARun(counted);
    ASSERT_GT(changes_, 10);
  }

  void freshWork() {
    fs::remove_all(work_);
    fs::copy(pristine_, work_, fs::copy_options::recursive);
  }

  // Each data output holds its old or its new contents in full (a deleted
  // list: old or gone); says which of all, "old", "new" or "mixed".
  std::string checkOldOrNew(int at) {
    int oldOnes = 0;
    int newOnes = 0;
    for (const std::string& name : dataOutputs) {
      const bool exists = fs::exists(work_ / name);
      const std::string text = exists ? e2e::slurp(work_ / name) : "";
      const bool isOld = exists && text == "OLD " + name + "\n";
      const bool isNew = newFiles_.count(name) ? exists && text == newFiles_[name] : !exists;
      EXPECT_TRUE(isOld || isNew) << name << " after a stop at change " << at << ":\n" << text;
      oldOnes += isOld;
      newOnes += isNew;
    }
    if (oldOnes == static_cast<int>(dataOutputs.size())) return "old";
    if (newOnes == static_cast<int>(dataOutputs.size())) return "new";
    return "mixed";
  }

  fs::path pristine_;
  std::map<std::string, std::string> newFiles_;
  int changes_ = 0;
};

TEST_F(KilledRuns, KilledAtEveryChangeOfAFileLeavesEachOutputOldOrNew) {
  std::set<std::string> seen;
  for (int at = 1; at <= changes_; ++at) {
    freshWork();
    const Ended e = run({{"PTSCAN_SHIM_AT", std::to_string(at)}});
    ASSERT_EQ(e.signal, SIGKILL) << "change " << at << ": " << e.describe();
    const std::string state = checkOldOrNew(at);
    seen.insert(state);
    // What the error channel said up to the kill is in the error file, all
    // of it once the new outputs are in place.
    const std::string err = e2e::slurp(work_ / "PTSCAN.ERR");
    EXPECT_EQ(newFiles_["PTSCAN.ERR"].substr(0, err.size()), err) << "change " << at;
    if (state == "new") {
      EXPECT_EQ(err, newFiles_["PTSCAN.ERR"]) << "change " << at;
    }

    // The next run replaces them, and no temporary or lock file is left.
    const Ended again = run();
    ASSERT_TRUE(again.exited && again.status == 0) << again.describe() << again.console;
    for (const std::string& name : dataOutputs) {
      EXPECT_EQ(fs::exists(work_ / name), newFiles_.count(name) > 0) << name;
      if (newFiles_.count(name)) {
        EXPECT_EQ(e2e::slurp(work_ / name), newFiles_[name]) << name;
      }
    }
    EXPECT_EQ(leftovers(work_), std::vector<std::string>{}) << "after a kill at change " << at;
  }
  // The sweep has passed the point where the new outputs take the place of the old.
  EXPECT_TRUE(seen.count("old"));
  EXPECT_TRUE(seen.count("new"));
}

// With a run summary asked for, a run stopped by a signal still leaves one,
// whole, that says the run was stopped and that no output was written; a run
// that the signal came too late for says it succeeded.
TEST_F(KilledRuns, StoppedBySigtermLeavesASummaryOfTheStop) {
  int stopped = 0;
  for (int at = 1; at <= changes_; ++at) {
    freshWork();
    setOption("RUNSUM", "RUN.JSON");
    const Ended e = run({{"PTSCAN_SHIM_AT", std::to_string(at)}, {"PTSCAN_SHIM_SIG", "TERM"}});
    ASSERT_TRUE(e.exited) << "change " << at << ": " << e.describe();
    EXPECT_EQ(leftovers(work_), std::vector<std::string>{}) << "change " << at;
    nlohmann::json sum;
    try {
      sum = nlohmann::json::parse(e2e::slurp(work_ / "RUN.JSON"));
    } catch (const std::exception& ex) {
      FAIL() << "change " << at << ": no whole summary: " << ex.what();
    }
    EXPECT_EQ(sum.at("exit_status"), e.status) << "change " << at;
    const std::string state = checkOldOrNew(at);
    if (e.status == 1) {
      ++stopped;
      // The run's first error message is the keyword it misses; the
      // last, the stop.
      const std::string first = sum.at("first_error");
      EXPECT_NE(first.find("EXTPZO"), std::string::npos) << "change " << at << ": " << first;
      const std::string last = sum.at("last_error");
      EXPECT_EQ(last.rfind(" *** SR STOPCHK: RUN STOPPED BY A SIGNAL\n", 0), 0u)
          << "change " << at << ": " << last;
      for (const auto& o : sum.at("outputs")) {
        EXPECT_EQ(o.at("state"), "not written") << "change " << at << ": " << o.dump();
      }
      EXPECT_EQ(state, "old") << "change " << at;
    } else {
      EXPECT_EQ(sum.at("result"), "success") << "change " << at;
      for (const auto& o : sum.at("outputs")) {
        EXPECT_NE(o.at("state"), "not written") << "change " << at << ": " << o.dump();
      }
    }
  }
  EXPECT_GT(stopped, 0);
}

TEST_F(KilledRuns, StoppedBySigtermAtEveryChangeEndsInOrderWithOldOrNewOutputs) {
  int stopped = 0;
  for (int at = 1; at <= changes_; ++at) {
    freshWork();
    const Ended e = run({{"PTSCAN_SHIM_AT", std::to_string(at)}, {"PTSCAN_SHIM_SIG", "TERM"}});
    ASSERT_TRUE(e.exited) << "change " << at << ": " << e.describe();
    EXPECT_EQ(leftovers(work_), std::vector<std::string>{}) << "change " << at;
    const std::string state = checkOldOrNew(at);
    if (e.status == 1) {
      ++stopped;
      EXPECT_EQ(state, "old") << "change " << at;
      const std::string err = e2e::slurp(work_ / "PTSCAN.ERR") + e.console;
      EXPECT_TRUE(contains(err,
                           " *** SR STOPCHK: RUN STOPPED BY A SIGNAL\n"
                           "                SIGNAL    : SIGTERM\n"))
          << "change " << at << ":\n"
          << err;
      EXPECT_TRUE(
          contains(e2e::slurp(work_ / "PTSCAN.OUT") + e.console, ">>> Program ended with an error"))
          << "change " << at;
    } else {
      // Too late to stop: the outputs were in place already.
      EXPECT_EQ(e.status, 0) << "change " << at;
      EXPECT_EQ(state, "new") << "change " << at;
    }
  }
  EXPECT_GT(stopped, 0);
  EXPECT_LT(stopped, changes_);
}

// SIGINT and SIGHUP stop a run as SIGTERM does: in order, with the old
// outputs, a summary of the error and no lock or temporary file left.
TEST_F(KilledRuns, SigintAndSighupEndTheRunInOrder) {
  for (const std::string sig : {"INT", "HUP"}) {
    SCOPED_TRACE(sig);
    freshWork();
    setOption("RUNSUM", "RUN.JSON");
    const Ended e = run({{"PTSCAN_SHIM_AT", "5"}, {"PTSCAN_SHIM_SIG", sig}});
    ASSERT_TRUE(e.exited) << e.describe();
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(checkOldOrNew(5), "old");
    const std::string err = e2e::slurp(work_ / "PTSCAN.ERR");
    EXPECT_TRUE(contains(err,
                         " *** SR STOPCHK: RUN STOPPED BY A SIGNAL\n"
                         "                SIGNAL    : SIG" +
                             sig + "\n"))
        << err;
    const nlohmann::json sum = nlohmann::json::parse(e2e::slurp(work_ / "RUN.JSON"));
    EXPECT_EQ(sum.at("result"), "error");
    EXPECT_EQ(leftovers(work_), std::vector<std::string>{});
  }
}

TEST_F(KilledRuns, ASecondRunOfTheSameOutputsEndsAtOnceAndDisjointRunsGoOn) {
  freshWork();
  Child first(work_, "PTSCAN.INP",
              {{"PTSCAN_SHIM_AT", std::to_string(changes_ / 2)}, {"PTSCAN_SHIM_SIG", "STOP"}});
  ASSERT_TRUE(first.waitStopped());
  ASSERT_TRUE(fs::exists(work_ / ".BADSTA.LST.ptscan-lock")) << "stopped before its locks";

  // The same options file: its program output is the first output in use.
  const Ended same = run(work_);
  EXPECT_EQ(same.status, 1) << same.describe();
  EXPECT_TRUE(contains(same.console,
                       " *** SR OPNSYS: OUTPUT FILE IS BEING WRITTEN BY ANOTHER RUN\n"
                       "                KEYWORD: SYSOUT\n"
                       "                FILE   : PTSCAN.OUT\n"))
      << same.console;

  // Another program output, the same list of rejected stations.
  fs::copy_file(work_ / "PTSCAN.INP", work_ / "TWO.INP");
  setOption(work_, "SYSOUT", "TWO.OUT", "TWO.INP");
  setOption(work_, "SYSERR", "TWO.ERR", "TWO.INP");
  const Ended list = run(work_, {}, "TWO.INP");
  EXPECT_EQ(list.status, 1) << list.describe();
  EXPECT_TRUE(contains(e2e::slurp(work_ / "TWO.ERR"),
                       " *** PG PTSCAN: OUTPUT FILE IS BEING WRITTEN BY ANOTHER RUN\n"
                       "                KEYWORD: FILBAD\n"))
      << e2e::slurp(work_ / "TWO.ERR");

  // Outputs of their own: no wait, no clash.
  setOption(work_, "FILBAD", "THREE.BAD", "TWO.INP");
  setOption(work_, "FIL_OK", "THREE.OK", "TWO.INP");
  setOption(work_, "CLKOUT", "THREE.CLK", "TWO.INP");
  const Ended own = run(work_, {}, "TWO.INP");
  EXPECT_EQ(own.status, 0) << own.describe() << e2e::slurp(work_ / "TWO.ERR");
  EXPECT_EQ(e2e::slurp(work_ / "THREE.BAD"), newFiles_["BADSTA.LST"]);

  first.resume();
  const Ended done = first.wait();
  EXPECT_TRUE(done.exited && done.status == 0) << done.describe();
  for (const std::string& name : dataOutputs) {
    EXPECT_EQ(fs::exists(work_ / name), newFiles_.count(name) > 0) << name;
    if (newFiles_.count(name)) {
      EXPECT_EQ(e2e::slurp(work_ / name), newFiles_[name]) << name;
    }
  }
  EXPECT_EQ(e2e::slurp(work_ / "PTSCAN.ERR"), newFiles_["PTSCAN.ERR"]);
  EXPECT_EQ(leftovers(work_), std::vector<std::string>{});
}

// A FIFO that the test holds open for reading (and writing, so that it never
// ends); what was written to it can be taken out afterwards.
class HeldFifo {
 public:
  explicit HeldFifo(const fs::path& p) {
    EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0) << std::strerror(errno);
    fd_ = ::open(p.c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_GE(fd_, 0) << std::strerror(errno);
  }
  ~HeldFifo() { ::close(fd_); }
  std::string take() {
    std::string out;
    char buf[4096];
    for (ssize_t k; (k = ::read(fd_, buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<std::size_t>(k));
    return out;
  }

 private:
  int fd_ = -1;
};

bool isFifo(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A FIFO whose reader (the test) takes nothing and whose buffer is full
// before the run opens it: the run's first write to it waits, from its first
// byte on, until the run is stopped.
class FullFifo {
 public:
  explicit FullFifo(const fs::path& p) {
    EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0) << std::strerror(errno);
    fd_ = ::open(p.c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    const std::string block(4096, 'x');
    while (::write(fd_, block.data(), block.size()) > 0) {
    }
    // Whatever room is left, a byte at a time.
    while (::write(fd_, "x", 1) == 1) {
    }
  }
  ~FullFifo() { ::close(fd_); }

 private:
  int fd_ = -1;
};

// The lines of a file.
std::vector<std::string> linesOf(const fs::path& p) {
  std::vector<std::string> out;
  std::istringstream in(e2e::slurp(p));
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

nlohmann::json summaryOf(const fs::path& p) {
  try {
    return nlohmann::json::parse(e2e::slurp(p));
  } catch (const std::exception& ex) {
    ADD_FAILURE() << "no whole summary in " << p << ": " << ex.what();
    return nlohmann::json::object();
  }
}

// The state that the summary gives the output of a keyword.
std::string stateOf(const nlohmann::json& sum, const std::string& keyWord) {
  if (!sum.contains("outputs")) return "<no outputs>";
  for (const auto& o : sum.at("outputs")) {
    if (o.at("keyword") == keyWord) return o.at("state");
  }
  return "<not listed>";
}

// Each stop signal ends a run that waits in a write to a FIFO that takes
// nothing: the handlers do not restart the write, so that it comes back and
// the run ends by itself, with an error, the old outputs, a summary of the
// error and no lock or temporary file left.
TEST_F(SafeOutputs, EachStopSignalEndsARunBlockedInAWrite) {
  if (e2e::slurp("/proc/self/syscall").empty()) {
    GTEST_SKIP() << "the system does not tell which call a process waits in (/proc/PID/syscall)";
  }
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (const int sig : signals) {
    SCOPED_TRACE(sig);
    fs::remove_all(work_);
    fs::copy(fs::path(PTSCAN_CASES) / "example_campaign" / "in", work_,
             fs::copy_options::recursive);
    plantOldOutputs();
    setOption("RUNSUM", "RUN.JSON");
    setOption("FILBAD", "BAD.FIFO");
    FullFifo fifo(work_ / "BAD.FIFO");
    Child child(work_, "PTSCAN.INP", {});
    ASSERT_TRUE(child.waitBlockedInWrite()) << child.wait().describe();
    child.signal(sig);
    const Ended e = child.wait(std::chrono::seconds(10));
    ASSERT_TRUE(e.exited) << e.describe();
    EXPECT_EQ(e.status, 1);
    const nlohmann::json sum = summaryOf(work_ / "RUN.JSON");
    EXPECT_EQ(sum.value("result", ""), "error") << sum.dump();
    EXPECT_EQ(sum.value("exit_status", -1), 1) << sum.dump();
    for (const std::string name : {"OKSTA.LST", "BRDC343A.CLK"}) {
      EXPECT_EQ(e2e::slurp(work_ / name), "OLD " + name + "\n") << name;
    }
    EXPECT_TRUE(isFifo(work_ / "BAD.FIFO"));
    EXPECT_EQ(leftovers(work_), std::vector<std::string>{});
  }
}

TEST_F(SafeOutputs, FifosWithAReaderAreWrittenAndNeverDeleted) {
  const fs::path ref = root_ / "ref";
  setOption("RMSMAX", "0.001");  // every station rejected: the list of accepted ones is empty
  fs::copy(work_, ref, fs::copy_options::recursive);
  ASSERT_EQ(run(ref).status, 0);

  HeldFifo bad(work_ / "BAD.FIFO");
  HeldFifo ok(work_ / "OK.FIFO");
  setOption("FILBAD", "BAD.FIFO");
  setOption("FIL_OK", "OK.FIFO");
  const Ended e = run();
  EXPECT_EQ(e.status, 0) << e.describe() << e2e::slurp(work_ / "PTSCAN.ERR");
  EXPECT_TRUE(isFifo(work_ / "BAD.FIFO"));
  EXPECT_TRUE(isFifo(work_ / "OK.FIFO")) << "an empty list on a FIFO deletes nothing";
  EXPECT_EQ(bad.take(), e2e::slurp(ref / "BADSTA.LST"));
  EXPECT_EQ(ok.take(), "");
  EXPECT_EQ(leftovers(work_), std::vector<std::string>{});
}

TEST_F(SafeOutputs, AFifoWithoutAReaderIsAnOpenFailureNotAHang) {
  plantOldOutputs();
  ASSERT_EQ(::mkfifo((work_ / "BAD.FIFO").c_str(), 0644), 0);
  setOption("FILBAD", "BAD.FIFO");
  const Ended e = Child(work_, "PTSCAN.INP", {}).wait(std::chrono::seconds(20));
  EXPECT_EQ(e.status, 1) << e.describe();
  const std::string err = e2e::slurp(work_ / "PTSCAN.ERR");
  EXPECT_TRUE(contains(err,
                       " *** SR OPNERR: OPEN FAILED\n"
                       "                FILE NAME : BAD.FIFO\n"))
      << err;
  EXPECT_TRUE(contains(err, "IOSTAT    :      6\n")) << err;  // no reader (ENXIO)
  EXPECT_TRUE(isFifo(work_ / "BAD.FIFO"));
  for (const std::string& name : dataOutputs) {
    EXPECT_EQ(e2e::slurp(work_ / name), "OLD " + name + "\n") << name;
  }
  EXPECT_EQ(leftovers(work_), std::vector<std::string>{});
}

TEST_F(SafeOutputs, ASocketAsProgramOutputIsAnOpenFailureAndStays) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = (work_ / "OUT.SOCK").string();
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  setOption("SYSOUT", "OUT.SOCK");
  const Ended e = run();
  ::close(s);
  EXPECT_EQ(e.status, 1) << e.describe();
  EXPECT_TRUE(contains(e.console, "FILE NAME : OUT.SOCK")) << e.console;
  struct stat st;
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

// Character devices made in the test's folder: the null device and the full
// one. Needs root and a file system that allows devices.
std::string makeDevice(const fs::path& p, unsigned minor) {
  if (::geteuid() != 0) return "making a device needs root";
  if (::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) != 0) {
    return std::string("mknod failed: ") + std::strerror(errno);
  }
  const int fd = ::open(p.c_str(), O_WRONLY);
  if (fd < 0) return std::string("the device cannot be opened here: ") + std::strerror(errno);
  ::close(fd);
  return {};
}

bool isCharDevice(const fs::path& p, unsigned minor) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && ::minor(st.st_rdev) == minor;
}

TEST_F(SafeOutputs, DevicesAreWrittenAsTheyAreAndNeverReplacedOrDeleted) {
  if (const std::string why = makeDevice(work_ / "NULL.DEV", 3); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = makeDevice(work_ / "FULL.DEV", 7); !why.empty()) GTEST_SKIP() << why;

  // The program output on the null device.
  setOption("SYSOUT", "NULL.DEV");
  setOption("SYSERR", "SYSOUT");
  const Ended toNull = run();
  EXPECT_EQ(toNull.status, 0) << toNull.describe() << toNull.console;
  EXPECT_TRUE(isCharDevice(work_ / "NULL.DEV", 3));

  // An empty list of accepted stations on it.
  setOption("SYSOUT", "PTSCAN.OUT");
  setOption("RMSMAX", "0.001");
  setOption("FIL_OK", "NULL.DEV");
  const Ended emptyList = run();
  EXPECT_EQ(emptyList.status, 0) << emptyList.describe() << e2e::slurp(work_ / "PTSCAN.OUT");
  EXPECT_TRUE(isCharDevice(work_ / "NULL.DEV", 3)) << "an empty list on a device deletes nothing";

  setOption("SYSOUT", "FULL.DEV");
  const Ended full = run();
  EXPECT_EQ(full.status, 1) << full.describe();
  EXPECT_TRUE(contains(full.console, "WRITE FAILED")) << full.console;
  EXPECT_TRUE(isCharDevice(work_ / "FULL.DEV", 7));
}

TEST_F(SafeOutputs, LinksStayAndTheFilesTheyPointToAreReplaced) {
  plantOldOutputs();
  setOption("RMSMAX", "0.001");  // the list of accepted stations ends empty
  fs::create_directory(work_ / "real");
  fs::create_symlink("real/PTSCAN.OUT", work_ / "OUT.LNK");  // to a file not there yet
  fs::create_symlink("BADSTA.LST", work_ / "BAD.LNK");
  fs::create_symlink(work_ / "OKSTA.LST", work_ / "OK.LNK");
  setOption("SYSOUT", "OUT.LNK");
  setOption("FILBAD", "BAD.LNK");
  setOption("FIL_OK", "OK.LNK");
  const fs::path ref = root_ / "ref";
  fs::copy(work_, ref, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  setOption(ref, "SYSOUT", "PTSCAN.OUT");
  setOption(ref, "FILBAD", "BADSTA.LST");
  setOption(ref, "FIL_OK", "OKSTA.LST");
  ASSERT_EQ(run(ref).status, 0);

  const Ended e = run();
  EXPECT_EQ(e.status, 0) << e.describe() << e2e::slurp(work_ / "PTSCAN.ERR");
  for (const char* link : {"OUT.LNK", "BAD.LNK", "OK.LNK"}) {
    EXPECT_TRUE(fs::is_symlink(work_ / link)) << link;
  }
  EXPECT_TRUE(
      contains(e2e::slurp(work_ / "real" / "PTSCAN.OUT"), ">>> Program finished successfully"));
  EXPECT_EQ(e2e::slurp(work_ / "BADSTA.LST"), e2e::slurp(ref / "BADSTA.LST"));
  EXPECT_FALSE(fs::exists(work_ / "OKSTA.LST")) << "the file of an empty list is deleted";
  EXPECT_EQ(leftovers(work_), std::vector<std::string>{});
  EXPECT_EQ(leftovers(work_ / "real"), std::vector<std::string>{});
}

TEST_F(SafeOutputs, OutputsThatReachOneFileThroughLinksClash) {
  const struct {
    const char* key;
    const char* link;
    const char* target;
    const char* other;
  } cases[] = {
      {"FILBAD", "BAD.LNK", "OKSTA.LST", "FIL_OK"},
      {"CLKOUT", "CLK.LNK", "BADSTA.LST", "FILBAD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    fs::remove_all(work_);
    fs::copy(fs::path(PTSCAN_CASES) / "example_campaign" / "in", work_,
             fs::copy_options::recursive);
    fs::create_symlink(c.target, work_ / c.link);
    setOption(c.key, c.link);
    const Ended e = run();
    EXPECT_EQ(e.status, 1) << e.describe();
    const std::string err = e2e::slurp(work_ / "PTSCAN.ERR");
    EXPECT_TRUE(contains(err, "TWO OUTPUT FILES WOULD BE THE SAME FILE")) << err;
    EXPECT_TRUE(contains(err, c.other)) << err;
    EXPECT_FALSE(fs::exists(work_ / c.target));
    EXPECT_TRUE(fs::is_symlink(work_ / c.link));
  }
}

// The temporary files that killed runs left beside an output are removed
// as its lock is taken; what only has such a name (a link, a folder) is no
// file of this program and stays, as does what a link points to.
TEST_F(SafeOutputs, StaleTempsAreRemovedAndWhatIsNotOursStays) {
  e2e::writeText(work_ / ".BADSTA.LST.ptscan-tmp.999", "stale\n");
  e2e::writeText(work_ / "KEEP.TXT", "keep\n");
  fs::create_symlink("KEEP.TXT", work_ / ".OKSTA.LST.ptscan-tmp.998");
  fs::create_symlink("GONE.TXT", work_ / ".PTSCAN.OUT.ptscan-tmp.997");
  fs::create_directory(work_ / ".BRDC343A.CLK.ptscan-tmp.996");
  const Ended e = run();
  ASSERT_EQ(e.status, 0) << e.describe() << e2e::slurp(work_ / "PTSCAN.ERR");
  EXPECT_FALSE(fs::exists(fs::symlink_status(work_ / ".BADSTA.LST.ptscan-tmp.999")));
  EXPECT_TRUE(fs::is_symlink(work_ / ".OKSTA.LST.ptscan-tmp.998"));
  EXPECT_TRUE(fs::is_symlink(work_ / ".PTSCAN.OUT.ptscan-tmp.997"));
  EXPECT_EQ(e2e::slurp(work_ / "KEEP.TXT"), "keep\n");
  EXPECT_TRUE(fs::is_directory(work_ / ".BRDC343A.CLK.ptscan-tmp.996"));
}

// A replaced output keeps every mode bit of the file it replaces, set-id
// and sticky bits included, as a rewrite in place kept them (the file's
// group is the user's own, so the bits may be set).
TEST_F(SafeOutputs, ReplacedOutputsKeepEveryModeBitOfTheOldFile) {
  plantOldOutputs();
  const std::map<std::string, mode_t> modes = {
      {"BADSTA.LST", 02754}, {"OKSTA.LST", 01640}, {"BRDC343A.CLK", 04604}};
  std::map<std::string, mode_t> before;
  for (const auto& [name, mode] : modes) {
    ASSERT_EQ(::chmod((work_ / name).c_str(), mode), 0) << name << ": " << std::strerror(errno);
    // A user outside the file's group cannot give it the set-group-id bit:
    // the old file's mode is what there is to keep.
    struct stat st;
    ASSERT_EQ(::stat((work_ / name).c_str(), &st), 0);
    before[name] = st.st_mode & 07777;
  }
  const Ended e = run();
  ASSERT_EQ(e.status, 0) << e.describe() << e2e::slurp(work_ / "PTSCAN.ERR");
  for (const auto& [name, mode] : before) {
    struct stat st;
    ASSERT_EQ(::stat((work_ / name).c_str(), &st), 0) << name;
    EXPECT_NE(e2e::slurp(work_ / name), "OLD " + name + "\n") << name << " was not replaced";
    EXPECT_EQ(st.st_mode & 07777, mode)
        << name << std::oct << ": mode " << (st.st_mode & 07777) << ", was " << mode;
  }
}

// A temporary file that cannot be renamed over its file is removed by the
// same run: the commit stops there, that file and those after it keep their
// old contents, and the error channel and the summary say which is which.
TEST_F(SafeOutputs, AFailedRenameKeepsTheOldFileAndRemovesItsTemp) {
  plantOldOutputs();
  setOption("RUNSUM", "RUN.JSON");
  const Ended e = run(Env{{"PTSCAN_SHIM_FAIL_RENAME", "BADSTA.LST"}});
  ASSERT_TRUE(e.exited) << e.describe();
  EXPECT_NE(e.status, 0);
  const std::string err = e2e::slurp(work_ / "PTSCAN.ERR");
  EXPECT_TRUE(contains(err, "FILE COULD NOT BE REPLACED")) << err;
  // The commit stops at the failed rename: the clock file before it is new,
  // the two lists (renamed one right after the other) both old.
  EXPECT_EQ(e2e::slurp(work_ / "BADSTA.LST"), "OLD BADSTA.LST\n");
  EXPECT_EQ(e2e::slurp(work_ / "OKSTA.LST"), "OLD OKSTA.LST\n");
  EXPECT_NE(e2e::slurp(work_ / "BRDC343A.CLK"), "OLD BRDC343A.CLK\n");
  EXPECT_TRUE(contains(err,
                       "                NEW FILE: BRDC343A.CLK\n"
                       "                OLD FILE: BADSTA.LST\n"
                       "                OLD FILE: OKSTA.LST\n"))
      << err;
  EXPECT_EQ(leftovers(work_), std::vector<std::string>{});
  const nlohmann::json sum = summaryOf(work_ / "RUN.JSON");
  EXPECT_EQ(stateOf(sum, "FILBAD"), "not written") << sum.dump();
  EXPECT_EQ(stateOf(sum, "FIL_OK"), "not written") << sum.dump();
  EXPECT_EQ(stateOf(sum, "CLKOUT"), "written") << sum.dump();
}

// After the renames, each folder that received an output is synced, so
// that the new names survive a loss of power.
TEST_F(SafeOutputs, EachFolderThatReceivedAnOutputIsSyncedAfterIt) {
  fs::create_directory(work_ / "lists");
  setOption("FILBAD", "lists/BADSTA.LST");
  const fs::path log = root_ / "calls.log";
  const Ended e = run(Env{{"PTSCAN_SHIM_LOG", log.string()}});
  ASSERT_EQ(e.status, 0) << e.describe() << e2e::slurp(work_ / "PTSCAN.ERR");
  const std::vector<std::string> calls = linesOf(log);
  const std::string renamePrefix = "rename ";
  const std::string syncPrefix = "sync folder ";
  std::set<std::string> received;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind(renamePrefix, 0) != 0) continue;
    const fs::path to = calls[i].substr(renamePrefix.size());
    const std::string folder =
        fs::canonical((to.is_absolute() ? to : work_ / to).parent_path()).string();
    received.insert(folder);
    bool synced = false;
    for (std::size_t j = i + 1; j < calls.size() && !synced; ++j) {
      synced = calls[j] == syncPrefix + folder;
    }
    EXPECT_TRUE(synced) << "no sync of " << folder << " after " << calls[i];
  }
  EXPECT_EQ(received, (std::set<std::string>{fs::canonical(work_).string(),
                                             fs::canonical(work_ / "lists").string()}));
}

// A failed sync of a new file comes before any rename: every old file
// stays and the summary calls no output written. A failed sync of a folder
// comes after the renames: the outputs are in place and the summary says
// so. Either ends the run with an error.
TEST_F(SafeOutputs, FailedSyncsOfAFileAndOfAFolderAreToldApart) {
  const struct {
    const char* what;
    const char* fault;
    const char* text;
    bool inPlace;
  } cases[] = {
      {"a file", "PTSCAN_SHIM_FAIL_FILE_SYNC", "BADSTA.LST", false},
      {"a folder", "PTSCAN_SHIM_FAIL_FOLDER_SYNC", "/lists", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work_);
    fs::copy(fs::path(PTSCAN_CASES) / "example_campaign" / "in", work_,
             fs::copy_options::recursive);
    fs::create_directory(work_ / "lists");
    plantOldOutputs();
    e2e::writeText(work_ / "lists" / "BADSTA.LST", "OLD BADSTA.LST\n");
    setOption("FILBAD", "lists/BADSTA.LST");
    setOption("RUNSUM", "RUN.JSON");
    const Ended e = run(Env{{c.fault, c.text}});
    ASSERT_TRUE(e.exited) << e.describe();
    EXPECT_NE(e.status, 0);
    const std::string err = e2e::slurp(work_ / "PTSCAN.ERR");
    EXPECT_TRUE(contains(err, "WRITE FAILED")) << err;
    const nlohmann::json sum = summaryOf(work_ / "RUN.JSON");
    EXPECT_EQ(sum.value("exit_status", -1), e.status) << sum.dump();
    const std::map<std::string, fs::path> outputs = {{"FILBAD", work_ / "lists" / "BADSTA.LST"},
                                                     {"FIL_OK", work_ / "OKSTA.LST"},
                                                     {"CLKOUT", work_ / "BRDC343A.CLK"}};
    for (const auto& [key, file] : outputs) {
      const bool old = e2e::slurp(file) == "OLD " + file.filename().string() + "\n";
      EXPECT_EQ(old, !c.inPlace) << key;
      EXPECT_EQ(stateOf(sum, key), c.inPlace ? "written" : "not written") << sum.dump();
    }
    EXPECT_EQ(leftovers(work_), std::vector<std::string>{});
    EXPECT_EQ(leftovers(work_ / "lists"), std::vector<std::string>{});
  }
}

// A read may come back short before the end of a file (as on a network
// file system): only a read that reaches the size the file had at its open
// ends it, whether the file is read plainly or ahead in the background.
TEST_F(SafeOutputs, AShortReadIsNoEndOfTheFile) {
  // One input long enough to be read ahead where a second processor is:
  // lines of one length that no rule acts on, after its title.
  std::string abcd = e2e::slurp(work_ / "ABCD0010.OUT");
  std::string filler;
  const std::size_t lineLen = 38;
  for (int k = 0; k < 40000; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "%6d  00:%02d:00 %4d  L3 %11.4f\n", k, k % 60, k % 32,
                  (k % 997) / 100.0);
    ASSERT_EQ(std::strlen(line), lineLen);
    filler += line;
  }
  const std::size_t afterTitle = abcd.find('\n', abcd.find('\n', abcd.find('\n') + 1) + 1) + 1;
  abcd.insert(afterTitle, filler);
  ASSERT_GT(abcd.size(), 1u << 20);
  e2e::writeText(work_ / "ABCD0010.OUT", abcd);
  // The first read of that file comes back short, right behind a line end.
  const std::size_t readMax = afterTitle + 50 * lineLen;
  const fs::path ref = root_ / "ref";
  fs::copy(work_, ref, fs::copy_options::recursive);
  const Ended whole = run(ref);
  ASSERT_EQ(whole.status, 0) << whole.describe() << e2e::slurp(ref / "PTSCAN.ERR");

  const Ended shortReads = run(Env{{"PTSCAN_SHIM_READ_MAX", std::to_string(readMax)}});
  ASSERT_TRUE(shortReads.exited) << shortReads.describe();
  EXPECT_EQ(shortReads.status, 0) << e2e::slurp(work_ / "PTSCAN.ERR");
  for (const char* name : {"BADSTA.LST", "OKSTA.LST", "BRDC343A.CLK", "PTSCAN.ERR"}) {
    EXPECT_EQ(e2e::slurp(work_ / name), e2e::slurp(ref / name)) << name;
  }
}

TEST_F(SafeOutputs, InputsAreOnlyRead) {
  const int in = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(in, 0);
  ASSERT_GE(::inotify_add_watch(in, work_.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB), 0);
  const Ended e = run();
  ASSERT_EQ(e.status, 0) << e.describe();
  const std::set<std::string> inputs = {"PTSCAN.INP",   "BRDC3430.CLK", "ABCD0010.OUT",
                                        "EFGH0010.OUT", "IJKL0010.OUT", "MNOP0010.OUT",
                                        "QRST0010.OUT", "KINE0010.OUT"};
  std::set<std::string> written;
  alignas(inotify_event) char buf[64 * 1024];
  for (ssize_t k; (k = ::read(in, buf, sizeof buf)) > 0;) {
    for (char* p = buf; p < buf + k;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(p);
      if (ev->len > 0) written.insert(ev->name);
      p += sizeof(inotify_event) + ev->len;
    }
  }
  ::close(in);
  EXPECT_TRUE(written.count("PTSCAN.OUT")) << "the watch sees the files written";
  for (const std::string& name : inputs) EXPECT_FALSE(written.count(name)) << name;
}

}  // namespace
