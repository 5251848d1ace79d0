// The faults at the seams of the outputs: a run that refuses to start,
// lock names that are not lock files or belong to another user, names as
// long as a file system allows, stop signals while the run waits or reads
// without end, and kills at every change of a file with a run summary
// beside the outputs. Each data output of an earlier run holds a text of
// its own, so that any change of it shows.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "scratch_root.h"
#include "spawn_run.h"

namespace output_faults {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct Outcome {
  bool exited = false;
  int status = -1;
  int signal = 0;
  std::string out;  // standard output
  std::string err;  // standard error
  std::string describe() const {
    return (exited ? "exit status " + std::to_string(status) : "signal " + std::to_string(signal)) +
           "\nstdout:\n" + out + "\nstderr:\n" + err;
  }
};

struct Launch {
  std::map<std::string, std::string> env{};  // with the kill shim when not empty
  uid_t uid = 0;                             // run as this user when not 0
  std::optional<mode_t> umask{};
};

// One run of the program in a folder, its standard output and standard
// error caught in files beside the folder.
class Proc : public e2e::RunningChild {
 public:
  Proc(const fs::path& dir, const Launch& how = {}) : Proc(dir, std::to_string(++serial_), how) {}

  Outcome wait(std::chrono::seconds limit = 60s) {
    const int st = waitEnd(limit);
    Outcome o;
    o.exited = WIFEXITED(st);
    o.status = o.exited ? WEXITSTATUS(st) : -1;
    o.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    o.out = e2e::slurp(out_);
    o.err = e2e::slurp(err_);
    return o;
  }

  // True once the run has a file open whose name (as the system tells it)
  // ends with tail; false when it ended or the limit passed.
  bool waitOpen(const std::string& tail, std::chrono::milliseconds limit = 20000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    const fs::path fds = "/proc/" + std::to_string(pid()) + "/fd";
    while (std::chrono::steady_clock::now() < until) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(fds, ec)) {
        std::error_code lec;
        const std::string target = fs::read_symlink(e.path(), lec).string();
        if (!lec && target.size() >= tail.size() &&
            target.compare(target.size() - tail.size(), tail.size(), tail) == 0) {
          return true;
        }
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

 private:
  Proc(const fs::path& dir, const std::string& tag, const Launch& how)
      : RunningChild({.dir = dir,
                      .out = dir.parent_path() / ("stdout." + tag),
                      .err = dir.parent_path() / ("stderr." + tag),
                      .env = how.env,
                      .uid = how.uid,
                      .umask = how.umask}),
        out_(dir.parent_path() / ("stdout." + tag)),
        err_(dir.parent_path() / ("stderr." + tag)) {}

  static inline int serial_ = 0;
  fs::path out_;
  fs::path err_;
};

// Why the tests that run the program as another user cannot, empty when
// they can: only root may change the user, and the user must reach the
// program and the folder.
std::string whyNotAsUser(uid_t uid, const fs::path& dir) {
  if (::geteuid() != 0) return "only root can run the program as another user";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool ok = ::setgid(uid) == 0 && ::setuid(uid) == 0 && ::access(PTSCAN_EXE, X_OK) == 0 &&
                    ::access(PTSCAN_SHIMMED_EXE, X_OK) == 0 &&
                    ::access(dir.c_str(), W_OK | X_OK) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0
             ? std::string()
             : "user " + std::to_string(uid) + " cannot reach the program or " + dir.string();
}

// The data outputs of the campaign, by keyword, with their names.
const std::vector<std::pair<std::string, std::string>> dataOutputs = {
    {"CLKOUT", "BRDC343A.CLK"}, {"FILBAD", "BADSTA.LST"},   {"FIL_OK", "OKSTA.LST"},
    {"STAREP", "STATIONS.CSV"}, {"STAPLT", "STATIONS.SVG"},
};

class OutputFaults : public e2e::ScratchRoot {
 protected:
  OutputFaults() : ScratchRoot("faults") {}
  void SetUp() override {
    ScratchRoot::SetUp();
    if (HasFatalFailure()) return;
    work_ = root_ / "work";
    fs::copy(fs::path(PTSCAN_CASES) / "example_campaign" / "in", work_,
             fs::copy_options::recursive);
    for (const auto& [key, name] : dataOutputs) setOption(key, name);
    setOption("RMSMAX", "2.0");
    plantOld();
  }

  // Sets a keyword of one value (adds it when missing).
  void setOption(const std::string& key, const std::string& value) {
    e2e::setOption(work_ / "PTSCAN.INP", key, value);
  }

  void plantOld() {
    for (const auto& [key, name] : dataOutputs) e2e::writeText(work_ / name, old(name));
  }
  static std::string old(const std::string& name) { return "OLD " + name + "\n"; }

  // The names of the data outputs whose files no longer hold their old text.
  std::vector<std::string> changedOutputs() const {
    std::vector<std::string> out;
    for (const auto& [key, name] : dataOutputs) {
      if (!fs::exists(work_ / name) || e2e::slurp(work_ / name) != old(name)) out.push_back(name);
    }
    return out;
  }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(work_)) {
      const std::string n = e.path().filename().string();
      if (has(n, ".ptscan-tmp")) out.push_back(n);
    }
    return out;
  }

  fs::path work_;
};

// Every pair of the data outputs and the run summary named as one file: the
// run refuses to start and no data output changes. Where the summary is one
// of the pair it has nowhere to go: none, and standard error says why;
// otherwise the summary of the failure is written beside the outputs.
TEST_F(OutputFaults, ARunThatRefusesToStartChangesNoDataOutput) {
  std::vector<std::pair<std::string, std::string>> all = dataOutputs;
  all.emplace_back("RUNSUM", "RUN.JSON");
  const fs::path pristine = root_ / "pristine";
  fs::copy(work_, pristine, fs::copy_options::recursive);
  int pairs = 0;
  for (std::size_t a = 0; a < all.size(); ++a) {
    for (std::size_t b = a + 1; b < all.size(); ++b) {
      ++pairs;
      const std::string label = all[a].first + " and " + all[b].first;
      fs::remove_all(work_);
      fs::copy(pristine, work_, fs::copy_options::recursive);
      setOption("RUNSUM", "RUN.JSON");
      setOption(all[b].first, all[a].second);
      const Outcome o = Proc(work_).wait();
      ASSERT_TRUE(o.exited) << label << ": " << o.describe();
      EXPECT_EQ(o.status, 1) << label;
      EXPECT_TRUE(has(e2e::slurp(work_ / "PTSCAN.ERR"), "TWO OUTPUT FILES WOULD BE THE SAME FILE"))
          << label;
      EXPECT_EQ(changedOutputs(), std::vector<std::string>{}) << label;
      EXPECT_EQ(leftovers(), std::vector<std::string>{}) << label;
      const bool summaryInPair = all[b].first == "RUNSUM";
      if (summaryInPair) {
        EXPECT_TRUE(has(o.err, "NO RUN SUMMARY WRITTEN")) << label << ": " << o.err;
        EXPECT_TRUE(has(o.err, "THE OUTPUT OF " + all[a].first)) << label << ": " << o.err;
        EXPECT_FALSE(fs::exists(work_ / "RUN.JSON")) << label;
      } else {
        nlohmann::json sum;
        ASSERT_NO_THROW(sum = nlohmann::json::parse(e2e::slurp(work_ / "RUN.JSON"))) << label;
        EXPECT_EQ(sum.at("result"), "error") << label;
        EXPECT_TRUE(has(sum.at("last_error").get<std::string>(), "THE SAME FILE")) << label;
        EXPECT_FALSE(has(o.err, "NO RUN SUMMARY")) << label;
      }
    }
  }
  EXPECT_EQ(pairs, 15);

  // The summary named as the error file or as an input: checked before any
  // other output, it has nowhere to go either.
  for (const auto& [name, what] : std::vector<std::pair<std::string, std::string>>{
           {"PTSCAN.ERR", "THE OUTPUT OF SYSERR"}, {"BRDC3430.CLK", "AN INPUT FILE"}}) {
    fs::remove_all(work_);
    fs::copy(pristine, work_, fs::copy_options::recursive);
    const std::string input = e2e::slurp(work_ / "BRDC3430.CLK");
    setOption("RUNSUM", name);
    const Outcome o = Proc(work_).wait();
    EXPECT_TRUE(o.exited && o.status == 1) << name << ": " << o.describe();
    EXPECT_TRUE(has(o.err, "NO RUN SUMMARY WRITTEN")) << name << ": " << o.err;
    EXPECT_TRUE(has(o.err, "ITS FILE WOULD BE " + what)) << name << ": " << o.err;
    EXPECT_EQ(e2e::slurp(work_ / "BRDC3430.CLK"), input);
    EXPECT_EQ(changedOutputs(), std::vector<std::string>{}) << name;
  }
}

// What stands at the lock name of an output and is no lock file this
// program can use: refused at once with the keyword, the file and the
// reason, left as it is, and no output written; a second run started at the
// same time ends the same way.
TEST_F(OutputFaults, ALockThatCannotBeTakenEndsTheRunBeforeItWritesAnything) {
  const fs::path lock = work_ / ".BADSTA.LST.ptscan-lock";
  struct LockCase {
    const char* label;
    void (*plant)(const fs::path& lock, const fs::path& dir);
    uid_t uid;
    const char* reason;
  };
  constexpr uid_t nobody = 65534;
  const LockCase cases[] = {
      {"folder", [](const fs::path& l, const fs::path&) { fs::create_directory(l); }, 0,
       "NOT A REGULAR FILE"},
      {"FIFO", [](const fs::path& l, const fs::path&) { ASSERT_EQ(::mkfifo(l.c_str(), 0666), 0); },
       0, "NOT A REGULAR FILE"},
      {"link to a file",
       [](const fs::path& l, const fs::path& d) {
         e2e::writeText(d / "TARGET", "KEEP\n");
         fs::create_symlink("TARGET", l);
       },
       0, "NOT A REGULAR FILE"},
      {"link to nothing", [](const fs::path& l, const fs::path&) { fs::create_symlink("GONE", l); },
       0, "NOT A REGULAR FILE"},
      {"lock of another user, mode 0600",
       [](const fs::path& l, const fs::path&) {
         e2e::writeText(l, "");
         fs::permissions(l, fs::perms::owner_read | fs::perms::owner_write);
       },
       nobody, "Permission denied"},
  };
  fs::permissions(root_, fs::perms::all);
  const fs::path pristine = root_ / "pristine";
  fs::copy(work_, pristine, fs::copy_options::recursive);
  fs::permissions(work_, fs::perms::all);
  const std::string notAsUser = whyNotAsUser(nobody, work_);
  for (const LockCase& c : cases) {
    if (c.uid != 0 && !notAsUser.empty()) {
      std::cout << "[ SKIPPED  ] the lock of another user: " << notAsUser << "\n";
      continue;
    }
    for (const bool twoRuns : {false, true}) {
      const std::string label = std::string(c.label) + (twoRuns ? ", two runs" : "");
      fs::remove_all(work_);
      fs::copy(pristine, work_, fs::copy_options::recursive);
      c.plant(lock, work_);
      if (c.uid != 0) {
        // The other user may write the folder and the outputs.
        fs::permissions(work_, fs::perms::all);
        for (const auto& e : fs::directory_iterator(work_)) {
          if (e.path() != lock) ::chmod(e.path().c_str(), 0666);
        }
      }
      const fs::file_status before = fs::symlink_status(lock);
      Proc first(work_, {.uid = c.uid});
      std::optional<Proc> second;
      if (twoRuns) second.emplace(work_, Launch{.uid = c.uid});
      std::vector<Outcome> ends = {first.wait(20s)};
      if (second) ends.push_back(second->wait(20s));
      for (const Outcome& o : ends) {
        ASSERT_TRUE(o.exited) << label << ": " << o.describe();
        EXPECT_EQ(o.status, 1) << label;
      }
      const std::string err = e2e::slurp(work_ / "PTSCAN.ERR");
      EXPECT_TRUE(has(err,
                      " *** PG PTSCAN: OUTPUT FILE CANNOT BE LOCKED\n"
                      "                KEYWORD: FILBAD\n"
                      "                FILE   : BADSTA.LST\n"
                      "                LOCK   : .BADSTA.LST.ptscan-lock\n"
                      "                REASON : " +
                          std::string(c.reason)))
          << label << ":\n"
          << err;
      EXPECT_EQ(changedOutputs(), std::vector<std::string>{}) << label;
      EXPECT_EQ(fs::symlink_status(lock).type(), before.type()) << label;
      if (fs::exists(work_ / "TARGET")) {
        EXPECT_EQ(e2e::slurp(work_ / "TARGET"), "KEEP\n") << label;
      }
      EXPECT_FALSE(fs::exists(work_ / "GONE")) << label;
    }
  }
}

// Two users, both with umask 077: the lock file of the first one's run can
// be opened by the second, whose run on the same outputs ends at once
// instead of writing them at the same time.
TEST_F(OutputFaults, LockFilesServeEveryUserWhateverTheUmask) {
  constexpr uid_t first = 65534;
  constexpr uid_t second = 65533;
  fs::permissions(root_, fs::perms::all);
  fs::permissions(work_, fs::perms::all);
  for (const auto& e : fs::directory_iterator(work_)) ::chmod(e.path().c_str(), 0666);
  for (const uid_t u : {first, second}) {
    if (const std::string why = whyNotAsUser(u, work_); !why.empty()) GTEST_SKIP() << why;
  }
  // Held halfway through its changes of files, its outputs locked.
  const fs::path counted = root_ / "counted";
  fs::copy(work_, counted, fs::copy_options::recursive);
  const fs::path count = root_ / "count";
  ASSERT_EQ(Proc(counted, {.env = {{"PTSCAN_SHIM_COUNT", count.string()}}}).wait().status, 0);
  const int half = std::stoi(e2e::slurp(count)) / 2;
  Proc holder(work_,
              {.env = {{"PTSCAN_SHIM_AT", std::to_string(half)}, {"PTSCAN_SHIM_SIG", "STOP"}},
               .uid = first,
               .umask = 077});
  ASSERT_TRUE(holder.waitStopped()) << holder.wait().describe();
  struct stat st {};
  ASSERT_EQ(::stat((work_ / ".BADSTA.LST.ptscan-lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  const Outcome o = Proc(work_, {.uid = second, .umask = 077}).wait(20s);
  EXPECT_TRUE(o.exited && o.status == 1) << o.describe();
  holder.signal(SIGCONT);
  const Outcome h = holder.wait();
  EXPECT_TRUE(h.exited && h.status == 0) << h.describe();
  EXPECT_TRUE(has(e2e::slurp(work_ / "PTSCAN.ERR"), "BEING WRITTEN BY ANOTHER RUN") ||
              has(o.out + o.err, "BEING WRITTEN BY ANOTHER RUN"))
      << o.describe();
}

// An output name of 240 characters (a name may have 255): the temporary and
// lock names are shortened beside it, and the output is written as with a
// short name.
TEST_F(OutputFaults, EveryOutputTakesANameOf240Characters) {
  const fs::path ref = root_ / "ref";
  fs::copy(work_, ref, fs::copy_options::recursive);
  ASSERT_EQ(Proc(ref).wait().status, 0);
  std::vector<std::pair<std::string, std::string>> all = dataOutputs;
  all.emplace_back("RUNSUM", "");
  for (const auto& [key, shortName] : all) {
    const std::string longName = std::string(236, 'L') + key.substr(0, 4);
    fs::remove_all(work_);
    fs::copy(ref, work_, fs::copy_options::recursive);
    for (const auto& [k, n] : dataOutputs) fs::remove(work_ / n);
    e2e::writeText(work_ / longName, "OLD\n");
    setOption(key, longName);
    const Outcome o = Proc(work_).wait();
    EXPECT_TRUE(o.exited && o.status == 0) << key << ": " << o.describe();
    ASSERT_TRUE(fs::exists(work_ / longName)) << key;
    if (!shortName.empty()) {
      EXPECT_EQ(e2e::slurp(work_ / longName), e2e::slurp(ref / shortName)) << key;
    } else {
      nlohmann::json sum;
      EXPECT_NO_THROW(sum = nlohmann::json::parse(e2e::slurp(work_ / longName))) << key;
    }
    for (const auto& e : fs::directory_iterator(work_)) {
      EXPECT_FALSE(has(e.path().filename().string(), ".ptscan-")) << key << ": " << e.path();
    }
  }
}

// SIGTERM while the run reads a PTSOLV "file" that never ends a line, waits
// for a writer that writes nothing more, or waits in a write to a program
// output that nobody reads: the run ends in order, the old outputs kept.
TEST_F(OutputFaults, AStopSignalEndsTheRunWhereverItWaitsOrReads) {
  const fs::path pristine = root_ / "pristine";
  fs::copy(work_, pristine, fs::copy_options::recursive);
  struct StopCase {
    const char* label;
    const char* input;  // what takes the place of the first PTSOLV output file
  };
  for (const StopCase& c :
       {StopCase{"zero device", "/dev/zero"}, StopCase{"FIFO without a writer", "fifo"},
        StopCase{"FIFO fed without line ends", "fed fifo"}}) {
    fs::remove_all(work_);
    fs::copy(pristine, work_, fs::copy_options::recursive);
    const fs::path input = work_ / "ABCD0010.OUT";
    fs::remove(input);
    std::thread feeder;
    if (std::string(c.input) == "/dev/zero") {
      fs::create_symlink("/dev/zero", input);
    } else {
      ASSERT_EQ(::mkfifo(input.c_str(), 0666), 0);
    }
    Proc run(work_);
    int fed = -1;
    if (std::string(c.input) == "/dev/zero") {
      ASSERT_TRUE(run.waitOpen("/dev/zero")) << c.label;
    } else if (std::string(c.input) == "fed fifo") {
      // Opens once the run has opened it for reading; the bytes have no
      // line end, and then nothing more comes.
      const auto until = std::chrono::steady_clock::now() + 20s;
      while (fed < 0 && std::chrono::steady_clock::now() < until) {
        fed = ::open(input.c_str(), O_WRONLY | O_NONBLOCK);
        if (fed < 0) std::this_thread::sleep_for(5ms);
      }
      ASSERT_GE(fed, 0);
      ASSERT_EQ(::write(fed, "NO LINE END", 11), 11);
    }
    // Time to get to the read (or to the open that waits for a writer).
    std::this_thread::sleep_for(300ms);
    run.signal(SIGTERM);
    const Outcome o = run.wait(20s);
    if (fed >= 0) ::close(fed);
    EXPECT_TRUE(o.exited) << c.label << ": " << o.describe();
    if (!o.exited) continue;
    EXPECT_EQ(o.status, 1) << c.label;
    EXPECT_TRUE(has(e2e::slurp(work_ / "PTSCAN.ERR"),
                    " *** SR STOPCHK: RUN STOPPED BY A SIGNAL\n"
                    "                SIGNAL    : SIGTERM\n"))
        << c.label << ":\n"
        << e2e::slurp(work_ / "PTSCAN.ERR");
    EXPECT_EQ(changedOutputs(), std::vector<std::string>{}) << c.label;
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << c.label;
  }

  // The program output a FIFO whose reader has stopped reading.
  fs::remove_all(work_);
  fs::copy(pristine, work_, fs::copy_options::recursive);
  const fs::path fifo = work_ / "OUT.FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The smallest pipe: the program output overflows it at once.
  const int size = ::fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_GT(size, 0);
  setOption("SYSOUT", "OUT.FIFO");
  Proc run(work_);
  // Full: the run waits in its write.
  const auto until = std::chrono::steady_clock::now() + 20s;
  int queued = 0;
  while (std::chrono::steady_clock::now() < until &&
         (::ioctl(reader, FIONREAD, &queued) != 0 || queued < size)) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_GE(queued, size);
  std::this_thread::sleep_for(100ms);
  run.signal(SIGTERM);
  const Outcome o = run.wait(20s);
  ::close(reader);
  ASSERT_TRUE(o.exited) << o.describe();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A kill at every change of a file of a run with lists, clock file, station
// report, chart and run summary: the data outputs are all written before the
// first of them is renamed, the renames follow one another with nothing
// between them, the old summary goes first and the new one comes last, so
// that a summary on disk always describes the outputs beside it.
TEST_F(OutputFaults, KilledAtEveryChangeTheSummaryNeverDescribesOtherOutputs) {
  setOption("RUNSUM", "RUN.JSON");
  e2e::writeText(work_ / "RUN.JSON", "OLD RUN.JSON\n");
  const fs::path pristine = root_ / "pristine";
  fs::copy(work_, pristine, fs::copy_options::recursive);

  // The whole run, its changes of files listed.
  const fs::path ref = root_ / "ref";
  fs::copy(pristine, ref, fs::copy_options::recursive);
  const fs::path log = root_ / "log";
  const Outcome whole = Proc(ref, {.env = {{"PTSCAN_SHIM_TRACE", log.string()}}}).wait();
  ASSERT_TRUE(whole.exited && whole.status == 0) << whole.describe();
  std::map<std::string, std::string> fresh;
  for (const auto& [key, name] : dataOutputs) {
    ASSERT_TRUE(fs::exists(ref / name)) << name;
    fresh[name] = e2e::slurp(ref / name);
  }

  struct Event {
    int at;
    std::string call;
    std::string args;
  };
  std::vector<Event> events;
  {
    std::istringstream in(e2e::slurp(log));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream l(line);
      Event e;
      l >> e.at >> e.call;
      std::getline(l, e.args);
      events.push_back(e);
    }
  }
  auto isDataRename = [&](const Event& e) {
    if (e.call != "rename") return false;
    for (const auto& [key, name] : dataOutputs) {
      if (e.args.size() >= name.size() &&
          e.args.compare(e.args.size() - name.size(), name.size(), name) == 0) {
        return true;
      }
    }
    return false;
  };
  int firstRename = 0;
  int lastRename = 0;
  int summaryGone = 0;
  int summaryRenamed = 0;
  for (const Event& e : events) {
    if (isDataRename(e)) {
      if (firstRename == 0) firstRename = e.at;
      lastRename = e.at;
    }
    if (e.call == "unlink" && has(e.args, "RUN.JSON") && !has(e.args, ".ptscan-")) {
      summaryGone = e.at;
    }
    if (e.call == "rename" && e.args.size() > 8 &&
        e.args.compare(e.args.size() - 9, 9, " RUN.JSON") == 0) {
      summaryRenamed = e.at;
    }
  }
  ASSERT_GT(firstRename, 0) << e2e::slurp(log);
  for (const Event& e : events) {
    if (e.at > firstRename && e.at < lastRename) {
      EXPECT_TRUE(e.call == "rename" || e.call == "unlink")
          << "between the renames: " << e.at << " " << e.call << e.args;
    }
  }
  EXPECT_GT(summaryGone, 0);
  EXPECT_LT(summaryGone, firstRename);
  EXPECT_GT(summaryRenamed, lastRename);

  const int changes = events.empty() ? 0 : events.back().at;
  int mixed = 0;
  for (int at = 1; at <= changes; ++at) {
    fs::remove_all(work_);
    fs::copy(pristine, work_, fs::copy_options::recursive);
    const Outcome o = Proc(work_, {.env = {{"PTSCAN_SHIM_AT", std::to_string(at)}}}).wait();
    ASSERT_EQ(o.signal, SIGKILL) << "change " << at << ": " << o.describe();
    int oldOnes = 0;
    int newOnes = 0;
    for (const auto& [key, name] : dataOutputs) {
      const std::string text = fs::exists(work_ / name) ? e2e::slurp(work_ / name) : "";
      const bool isOld = text == old(name);
      const bool isNew = text == fresh[name];
      EXPECT_TRUE(isOld || isNew) << name << " after a kill at change " << at;
      oldOnes += isOld;
      newOnes += isNew;
    }
    const int n = static_cast<int>(dataOutputs.size());
    if (oldOnes != n && newOnes != n) {
      ++mixed;
      EXPECT_TRUE(at > firstRename && at <= lastRename) << "old and new side by side at " << at;
    }
    if (!fs::exists(work_ / "RUN.JSON")) continue;
    const std::string sum = e2e::slurp(work_ / "RUN.JSON");
    if (sum == "OLD RUN.JSON\n") {
      EXPECT_EQ(oldOnes, n) << "the old summary beside new outputs at change " << at;
    } else {
      nlohmann::json j;
      ASSERT_NO_THROW(j = nlohmann::json::parse(sum)) << "change " << at;
      EXPECT_EQ(j.at("result"), "success") << "change " << at;
      EXPECT_EQ(newOnes, n) << "the new summary beside old outputs at change " << at;
    }
  }
  EXPECT_LE(mixed, lastRename - firstRename);
}

}  // namespace output_faults
