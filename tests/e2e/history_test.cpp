// The station history across sessions (STAHIS): sessions of one campaign run
// in turn and what the report, the chart, the summary and --history make of
// them; reruns, failed and killed runs, many runs at once, and histories
// that cannot be used.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_root.h"
#include "spawn_run.h"

namespace fs = std::filesystem;

namespace histtest {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A PTSOLV output file of one static station.
std::string ptsolvFile(const std::string& station, double rms) {
  char rmsLine[80];
  std::snprintf(rmsLine, sizeof rmsLine, " RMS OF UNIT WEIGHT  :  %11.2f M\n", rms);
  return " ==============================================================================\n"
         " PTSOLV: CODE-BASED SINGLE POINT POSITIONING\n"
         " ==============================================================================\n"
         "\n"
         " STATIC SOLUTION, DAY 343 2013\n"
         "\n"
         " STATION:  " +
         station + std::string(24 - station.size(), ' ') + station +
         "0010.CZH\n"
         " ------------------------------------------------------------------------------\n"
         " NUMBER OF OBSERVATIONS     :      11520\n"
         " BAD OBSERVATIONS    :         2.50 %\n" +
         rmsLine;
}

// A station of a session and its RMS; RMSMAX is 2 m, so 3 m rejects it.
struct Sta {
  std::string name;
  double rms;
};
constexpr double good = 0.5;
constexpr double bad = 3.0;

// One session's folder: its PTSOLV files and options; the history is
// ${HIST}/history.sqlite, HIST the folder above.
void makeSession(const fs::path& dir, const std::string& session, const std::vector<Sta>& stas,
                 const std::vector<std::string>& missing = {}) {
  fs::create_directories(dir);
  std::vector<std::string> names;
  for (const Sta& s : stas) {
    e2e::writeText(dir / (s.name + ".OUT"), ptsolvFile(s.name, s.rms));
    names.push_back(s.name + ".OUT");
  }
  names.insert(names.end(), missing.begin(), missing.end());
  // One value stands on the keyword's line, more on lines of their own.
  std::string list = names.size() == 1 ? "  \"" + names[0] + "\"\n" : "\n";
  for (std::size_t k = 0; names.size() > 1 && k < names.size(); ++k) {
    list += "  \"" + names[k] + "\"\n";
  }
  const std::size_t n = names.size();
  e2e::writeText(
      dir / "PTSCAN.INP",
      "TITLE 1  \"History test\"\n"
      "CAMPAIGN 1  \"NET\"\n"
      "SES_INFO 1  \"" +
          session +
          "\"\n"
          "YR4_INFO 1  \"2013\"\n"
          "ENVIRONMENT 2\n"
          "  \"OBS\" \"obs/\"\n"
          "  \"HIST\" \"" +
          dir.parent_path().string() +
          "\"\n"
          "SYSOUT 1  \"PTSCAN.OUT\"\n"
          "SYSODEF 1  \"1\"\n"
          "ERRMRG 1  \"0\"\n"
          "SYSERR 1  \"PTSCAN.ERR\"\n"
          "RADIO_1 1  \"1\"\n"
          "OUTPUT 1  \"\"\n"
          "FILLST " +
          std::to_string(n) + list +
          "RMS_OPT 1  \"1\"\n"
          "RMSMAX 1  \"2.0\"\n"
          "LINOUT 1  \"3\"\n"
          "FILBAD 1  \"BADSTA.LST\"\n"
          "FIL_OK 1  \"OKSTA.LST\"\n"
          "DELPHS 1  \"0\"\n"
          "DIRCZH 1  \"${OBS}\"\nDIRCZO 1  \"${OBS}\"\nDIRPZH 1  \"${OBS}\"\nDIRPZO 1  \"${OBS}\"\n"
          "EXTCZH 1  \"CZH\"\nEXTCZO 1  \"CZO\"\nEXTPZH 1  \"PZH\"\nEXTPZO 1  \"PZO\"\n"
          "CLKINP 1  \"\"\n"
          "STAREP 1  \"STATIONS.CSV\"\n"
          "STAPLT 1  \"STATIONS.SVG\"\n"
          "RUNSUM 1  \"RUN.JSON\"\n"
          "STAHIS 1  \"${HIST}/history.sqlite\"\n");
}

// The station report as rows of named cells, by station name.
std::map<std::string, std::map<std::string, std::string>> reportRows(const std::string& csv) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream ls(line);
    while (std::getline(ls, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    lines.push_back(cells);
  }
  std::map<std::string, std::map<std::string, std::string>> out;
  for (std::size_t r = 1; r < lines.size(); ++r) {
    for (std::size_t c = 0; c < lines[0].size() && c < lines[r].size(); ++c) {
      out[lines[r][0]][lines[0][c]] = lines[r][c];
    }
  }
  return out;
}

// Runs SQL on a database file (for histories made by hand or altered).
void sql(const fs::path& db, const std::string& text) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(h, text.c_str(), nullptr, nullptr, &err);
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(h);
  ASSERT_EQ(rc, SQLITE_OK) << msg;
}

struct Ended {
  bool exited = false;
  int status = -1;
  int signal = 0;
};

// A run of the program in dir, through the shim when env asks for it.
pid_t startRun(const fs::path& dir, const std::map<std::string, std::string>& env = {}) {
  return e2e::spawnRun({.dir = dir, .out = dir / "console", .env = env});
}

Ended waitRun(pid_t pid) {
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  Ended e;
  e.exited = WIFEXITED(st);
  e.status = e.exited ? WEXITSTATUS(st) : -1;
  e.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  return e;
}

class History : public e2e::ScratchRoot {
 protected:
  History() : ScratchRoot("history") {}

  fs::path session(const std::string& ses) { return root_ / ("S" + ses); }
  fs::path db() const { return root_ / "history.sqlite"; }

  // Runs a session and expects it to end well.
  void runOk(const fs::path& dir) {
    const e2e::Ran r = e2e::runIn(dir, {PTSCAN_EXE, "PTSCAN.INP"});
    ASSERT_EQ(r.exitStatus, 0) << r.out << e2e::slurp(dir / "PTSCAN.ERR");
  }
  e2e::Ran historyCmd(std::vector<std::string> args) {
    args.insert(args.begin(), {PTSCAN_EXE, "--history"});
    return e2e::runIn(root_, args);
  }
  // The ranking as JSON text, which tells every session's stations apart.
  std::string ranking() {
    const e2e::Ran r = historyCmd({"history.sqlite", "--json", "--last", "20"});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    return r.out;
  }
  nlohmann::json summary(const fs::path& dir) {
    return nlohmann::json::parse(e2e::slurp(dir / "RUN.JSON"));
  }

  // The three sessions of the campaign: ALFA becomes rejected in the
  // third, BRAV stays rejected, CHAR clears in the second, DELT and ECHO
  // are new in the third (DELT rejected).
  void threeSessions() {
    makeSession(session("3430"), "3430", {{"ALFA", good}, {"BRAV", bad}, {"CHAR", bad}});
    makeSession(session("3440"), "3440", {{"ALFA", good}, {"BRAV", bad}, {"CHAR", good}});
    makeSession(session("3450"), "3450",
                {{"ALFA", bad}, {"BRAV", bad}, {"CHAR", good}, {"DELT", bad}, {"ECHO", good}});
  }
};

TEST_F(History, ThreeSessionsInTurnShowEachStationsPast) {
  threeSessions();
  for (const char* s : {"3430", "3440", "3450"}) {
    runOk(session(s));
    if (HasFatalFailure()) return;
  }

  // The second session: CHAR cleared, the others known since the first.
  auto rep = reportRows(e2e::slurp(session("3440") / "STATIONS.CSV"));
  EXPECT_EQ(rep["CHAR"]["change"], "cleared");
  EXPECT_EQ(rep["CHAR"]["previous_verdict"], "rejected");
  EXPECT_EQ(rep["BRAV"]["change"], "still rejected");
  EXPECT_EQ(rep["ALFA"]["change"], "");
  EXPECT_EQ(rep["ALFA"]["previous_verdict"], "accepted");

  // The third.
  rep = reportRows(e2e::slurp(session("3450") / "STATIONS.CSV"));
  const struct {
    std::string station, seen, rejected, previous, change;
  } expected[] = {
      {"ALFA", "3", "1", "accepted", "new rejection"},
      {"BRAV", "3", "3", "rejected", "still rejected"},
      {"CHAR", "3", "1", "accepted", ""},
      {"DELT", "1", "1", "", "new station"},
      {"ECHO", "1", "0", "", "new station"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.station);
    EXPECT_EQ(rep[e.station]["sessions_seen"], e.seen);
    EXPECT_EQ(rep[e.station]["rejected_last_n"], e.rejected);
    EXPECT_EQ(rep[e.station]["previous_verdict"], e.previous);
    EXPECT_EQ(rep[e.station]["change"], e.change);
  }
  // The columns of a report without the history come first, unchanged.
  EXPECT_TRUE(e2e::slurp(session("3450") / "STATIONS.CSV")
                  .starts_with("station,file,kind,rms_m,rms_min_m,rms_max_m,bad_obs_percent,"
                               "out_lines,epochs,few_obs_epochs,singular_epochs,verdict,reason,"
                               "ptsolv_file,overflowed,sessions_seen,rejected_last_n,"
                               "previous_verdict,change\r\n"));

  // The chart marks the new and the persistent rejections.
  const std::string svg = e2e::slurp(session("3450") / "STATIONS.SVG");
  EXPECT_TRUE(has(svg, "class=\"history\" text-anchor=\"end\" font-weight=\"bold\" "));
  for (const char* mark : {">NEW</text>", ">3/7</text>", ">1ST</text>"}) {
    EXPECT_TRUE(has(svg, mark)) << mark;
  }
  EXPECT_TRUE(has(svg,
                  ">History of 7 sessions: 1 new rejections (NEW), 1 still rejected (k/7), "
                  "0 cleared, 2 new stations (1ST)</text>"));

  // The summary counts them and says the session was recorded.
  const nlohmann::json h = summary(session("3450"))["history"];
  EXPECT_EQ(h["recorded"], true);
  EXPECT_EQ(h["window"], 7);
  EXPECT_EQ(h["new_rejections"], 1);
  EXPECT_EQ(h["still_rejected"], 1);
  EXPECT_EQ(h["cleared"], 0);
  EXPECT_EQ(h["new_stations"], 2);
  EXPECT_EQ(summary(session("3440"))["history"]["cleared"], 1);

  // --history: the most often rejected first.
  const nlohmann::json rank = nlohmann::json::parse(ranking());
  std::vector<std::pair<std::string, int>> order;
  for (const auto& s : rank["stations"]) order.emplace_back(s["station"], s["rejected"]);
  const std::vector<std::pair<std::string, int>> want = {
      {"BRAV", 3}, {"ALFA", 1}, {"CHAR", 1}, {"DELT", 1}, {"ECHO", 0}};
  EXPECT_EQ(order, want);
  EXPECT_EQ(rank["stations"][0]["sessions"], 3);
  EXPECT_EQ(rank["stations"][0]["last_session"], "3450");
  // A window of the last two sessions leaves out the first.
  const nlohmann::json two =
      nlohmann::json::parse(historyCmd({"history.sqlite", "--json", "--last", "2"}).out);
  EXPECT_EQ(two["stations"][0]["station"], "BRAV");
  EXPECT_EQ(two["stations"][0]["rejected"], 2);

  // One station's sessions, as CSV and as a table.
  const e2e::Ran csv = historyCmd({"history.sqlite", "CHAR", "--csv"});
  ASSERT_EQ(csv.exitStatus, 0) << csv.out;
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line,
            "campaign,year,session,run_time,station,kind,rms_m,bad_obs_percent,out_lines,"
            "verdict,rule,ptsolv_file\r");
  int rows = 0;
  while (std::getline(lines, line)) ++rows;
  EXPECT_EQ(rows, 3) << csv.out;
  EXPECT_TRUE(has(csv.out, ",3,2.5,0,rejected,RMS above the limit,CHAR.OUT\r\n")) << csv.out;
  const e2e::Ran table = historyCmd({"history.sqlite", "BRAV"});
  EXPECT_TRUE(has(table.out, "CAMPAIGN  YEAR  SESSION  KIND    RMS (M)  BAD OBS (%)  OUT LINES"))
      << table.out;
  EXPECT_TRUE(has(table.out,
                  "NET       2013  3450     static    3.000          2.5          0  "
                  "rejected  RMS above the limit  BRAV.OUT"))
      << table.out;
  const e2e::Ran top = historyCmd({"history.sqlite"});
  EXPECT_TRUE(has(top.out, "NET       BRAV     static         3         3  2013 3450")) << top.out;
}

TEST_F(History, ARerunReplacesItsSessionAndAFailedRunRecordsNothing) {
  threeSessions();
  for (const char* s : {"3430", "3440", "3450"}) {
    runOk(session(s));
    if (HasFatalFailure()) return;
  }
  const std::string before = ranking();

  // A failed run of a fourth session: a PTSOLV file is missing.
  makeSession(session("3460"), "3460", {{"ALFA", bad}}, {"GONE.OUT"});
  const e2e::Ran failed = e2e::runIn(session("3460"), {PTSCAN_EXE, "PTSCAN.INP"});
  EXPECT_EQ(failed.exitStatus, 1);
  // The history it had open is closed as the run ends: SQLite's files
  // beside it are gone.
  for (const char* ext : {"-wal", "-shm"}) EXPECT_FALSE(fs::exists(db().string() + ext)) << ext;
  EXPECT_EQ(ranking(), before);
  EXPECT_EQ(summary(session("3460"))["history"]["recorded"], false);

  // The second session again, now with CHAR rejected: still three sessions.
  makeSession(session("3440"), "3440", {{"ALFA", good}, {"BRAV", bad}, {"CHAR", bad}});
  runOk(session("3440"));
  const nlohmann::json rank = nlohmann::json::parse(ranking());
  for (const auto& s : rank["stations"]) {
    if (s["station"] == "CHAR") {
      EXPECT_EQ(s["sessions"], 3);
      EXPECT_EQ(s["rejected"], 2);
    }
    if (s["station"] == "BRAV") {
      EXPECT_EQ(s["sessions"], 3);
    }
  }
  // The rerun sees only the sessions before it, not its own earlier run.
  auto rep = reportRows(e2e::slurp(session("3440") / "STATIONS.CSV"));
  EXPECT_EQ(rep["CHAR"]["sessions_seen"], "2");
  EXPECT_EQ(rep["CHAR"]["change"], "still rejected");
}

TEST_F(History, TheWindowIsSetByStahisn) {
  threeSessions();
  for (const char* s : {"3430", "3440", "3450"}) {
    runOk(session(s));
    if (HasFatalFailure()) return;
  }
  makeSession(session("3460"), "3460", {{"BRAV", bad}, {"CHAR", bad}});
  const fs::path inp = session("3460") / "PTSCAN.INP";
  const std::string options = e2e::slurp(inp);
  e2e::writeText(inp, options + "STAHISN 1  \"2\"\n");
  runOk(session("3460"));
  auto rep = reportRows(e2e::slurp(session("3460") / "STATIONS.CSV"));
  EXPECT_EQ(rep["BRAV"]["rejected_last_n"], "2");
  EXPECT_EQ(rep["BRAV"]["sessions_seen"], "4");
  EXPECT_EQ(rep["CHAR"]["rejected_last_n"], "1");
  EXPECT_EQ(rep["CHAR"]["change"], "new rejection");
  EXPECT_TRUE(has(e2e::slurp(session("3460") / "STATIONS.SVG"), ">2/2</text>"));
  EXPECT_EQ(summary(session("3460"))["history"]["window"], 2);

  for (const char* wrong : {"0", "1001", "seven"}) {
    e2e::writeText(inp, options + "STAHISN 1  \"" + wrong + "\"\n");
    const e2e::Ran r = e2e::runIn(session("3460"), {PTSCAN_EXE, "PTSCAN.INP"});
    EXPECT_EQ(r.exitStatus, 1) << wrong;
    EXPECT_TRUE(has(e2e::slurp(session("3460") / "PTSCAN.ERR"),
                    "wrong entry for keyword \"STAHISN\" in the input file"))
        << wrong;
  }
}

// A run ended by a signal at every change of a file, the history's commit
// among them: the history holds the earlier session alone or with the whole
// new one, and the next run records it once. A run stopped in order (TERM)
// and ended with an error recorded nothing; one the signal came too late for
// recorded it, and its summary says which.
class HistorySignals : public History, public ::testing::WithParamInterface<const char*> {};

TEST_P(HistorySignals, AtEveryChangeTheHistoryIsOldOrHasTheWholeSession) {
  const std::string sig = GetParam();
  makeSession(session("3430"), "3430", {{"ALFA", good}, {"BRAV", bad}, {"CHAR", bad}});
  runOk(session("3430"));
  if (HasFatalFailure()) return;
  const std::string oldHistory = ranking();
  const fs::path pristine = root_ / "pristine";
  fs::copy_file(db(), pristine);
  makeSession(session("3440"), "3440",
              {{"ALFA", bad}, {"BRAV", bad}, {"CHAR", good}, {"DELT", good}});
  const fs::path counted = root_ / "count";
  Ended e = waitRun(startRun(session("3440"), {{"PTSCAN_SHIM_COUNT", counted.string()}}));
  ASSERT_TRUE(e.exited && e.status == 0);
  const std::string newHistory = ranking();
  ASSERT_NE(newHistory, oldHistory);
  const int changes = std::stoi(e2e::slurp(counted));
  ASSERT_GT(changes, 10);

  std::set<std::string> seen;
  for (int at = 1; at <= changes; ++at) {
    for (const char* ext : {"", "-wal", "-shm"}) fs::remove(db().string() + ext);
    fs::copy_file(pristine, db());
    fs::remove(session("3440") / "RUN.JSON");
    e = waitRun(startRun(session("3440"),
                         {{"PTSCAN_SHIM_AT", std::to_string(at)}, {"PTSCAN_SHIM_SIG", sig}}));
    const std::string now = ranking();
    EXPECT_TRUE(now == oldHistory || now == newHistory) << "change " << at << ":\n" << now;
    seen.insert(now == oldHistory ? "old" : "new");
    if (sig == "KILL") {
      ASSERT_EQ(e.signal, SIGKILL) << "change " << at;
    } else {
      ASSERT_TRUE(e.exited) << "change " << at;
      EXPECT_EQ(now == newHistory, e.status == 0) << "change " << at;
      // A summary once the run came so far as to read its option.
      if (fs::exists(session("3440") / "RUN.JSON")) {
        const nlohmann::json h = summary(session("3440"))["history"];
        if (!h.is_null()) {
          EXPECT_EQ(h["recorded"], e.status == 0) << "change " << at;
        }
      }
    }
    runOk(session("3440"));
    EXPECT_EQ(ranking(), newHistory) << "change " << at;
  }
  EXPECT_EQ(seen, (std::set<std::string>{"old", "new"}));
}

INSTANTIATE_TEST_SUITE_P(KillAndStop, HistorySignals, ::testing::Values("KILL", "TERM"));

TEST_F(History, TwentySessionsAtOnceAreAllRecordedOnce) {
  constexpr int runs = 20;
  std::vector<pid_t> pids;
  for (int k = 0; k < runs; ++k) {
    const std::string ses = std::to_string(3000 + k * 10);
    makeSession(session(ses), ses, {{"ALFA", k % 2 ? bad : good}, {"BRAV", bad}});
  }
  // A history that does not exist yet: the runs create it together too.
  for (int k = 0; k < runs; ++k) pids.push_back(startRun(session(std::to_string(3000 + k * 10))));
  for (int k = 0; k < runs; ++k) {
    const Ended e = waitRun(pids[static_cast<std::size_t>(k)]);
    const fs::path dir = session(std::to_string(3000 + k * 10));
    EXPECT_TRUE(e.exited && e.status == 0)
        << "run " << k << ": " << e2e::slurp(dir / "console") << e2e::slurp(dir / "PTSCAN.ERR");
    EXPECT_FALSE(has(e2e::slurp(dir / "PTSCAN.ERR"), "locked"));
  }
  const nlohmann::json rank = nlohmann::json::parse(ranking());
  ASSERT_EQ(rank["stations"].size(), 2u) << rank.dump();
  EXPECT_EQ(rank["stations"][0]["station"], "BRAV");
  EXPECT_EQ(rank["stations"][0]["sessions"], runs);
  EXPECT_EQ(rank["stations"][0]["rejected"], runs);
  EXPECT_EQ(rank["stations"][1]["rejected"], runs / 2);
  const nlohmann::json alfa =
      nlohmann::json::parse(historyCmd({"history.sqlite", "ALFA", "--json"}).out);
  std::set<std::string> sessions;
  for (const auto& s : alfa["sessions"]) sessions.insert(s["session"]);
  EXPECT_EQ(alfa["sessions"].size(), static_cast<std::size_t>(runs));
  EXPECT_EQ(sessions.size(), static_cast<std::size_t>(runs));
}

// Histories that a run cannot use end it before any output is written, with
// the reason, and are left as they were.
TEST_F(History, AnUnusableHistoryEndsTheRunBeforeAnyOutput) {
  makeSession(session("3430"), "3430", {{"ALFA", good}, {"BRAV", bad}});
  runOk(session("3430"));
  if (HasFatalFailure()) return;
  const std::string valid = e2e::slurp(db());
  ASSERT_GT(valid.size(), 8192u);

  const struct {
    std::string name;
    std::string reason;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"not a database", "not an SQLite database",
       [](const fs::path& p) {
         e2e::writeText(p, "station;verdict\nALFA;rejected\n" + std::string(600, 'x'));
       }},
      {"corrupt", "the database is corrupt",
       [&](const fs::path& p) {
         // The header and the schema page are whole; every table page is garbage.
         e2e::writeText(p, valid.substr(0, 4096) + std::string(valid.size() - 4096, '\x5a'));
       }},
      {"foreign", "an SQLite database of another program",
       [](const fs::path& p) {
         sql(p, "CREATE TABLE notes (line TEXT); INSERT INTO notes VALUES ('x');");
       }},
      {"folder", "not a regular file", [](const fs::path& p) { fs::create_directory(p); }},
      {"fifo", "not a regular file",
       [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"newer schema", "its schema version 99 is newer than this program's",
       [&](const fs::path& p) {
         e2e::writeText(p, valid);
         sql(p, "PRAGMA user_version = 99");
       }},
  };
  makeSession(session("3440"), "3440", {{"ALFA", bad}, {"BRAV", bad}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* ext : {"", "-wal", "-shm"}) fs::remove_all(db().string() + ext);
    c.make(db());
    if (HasFatalFailure()) return;
    // A FIFO is not read: that would wait for a writer.
    auto contents = [&] { return fs::is_regular_file(db()) ? e2e::slurp(db()) : std::string(); };
    const std::string before = contents();
    for (const char* out : {"BADSTA.LST", "OKSTA.LST", "STATIONS.CSV", "STATIONS.SVG"}) {
      fs::remove(session("3440") / out);
    }
    const e2e::Ran r = e2e::runIn(session("3440"), {PTSCAN_EXE, "PTSCAN.INP"});
    EXPECT_EQ(r.exitStatus, 1);
    const std::string err = e2e::slurp(session("3440") / "PTSCAN.ERR");
    EXPECT_TRUE(has(err, " *** PG PTSCAN: STATION HISTORY CANNOT BE USED\n")) << err;
    EXPECT_TRUE(has(err, "REASON : ")) << err;
    EXPECT_TRUE(has(err, c.reason)) << err;
    for (const char* out : {"BADSTA.LST", "OKSTA.LST", "STATIONS.CSV", "STATIONS.SVG"}) {
      EXPECT_FALSE(fs::exists(session("3440") / out)) << out;
    }
    // No PTSOLV file was read: the program output ends before the scan.
    EXPECT_FALSE(has(e2e::slurp(session("3440") / "PTSCAN.OUT"), "STATION:"));
    EXPECT_EQ(contents(), before);
    EXPECT_FALSE(fs::exists(db().string() + "-wal"));
    EXPECT_EQ(summary(session("3440"))["return_code"], 2);
  }
}

// A history that the user running the program cannot write. Root writes
// every file, so as root the run goes to an unprivileged user.
TEST_F(History, AReadOnlyHistoryEndsTheRunBeforeAnyOutput) {
  makeSession(session("3430"), "3430", {{"ALFA", good}});
  runOk(session("3430"));
  if (HasFatalFailure()) return;
  makeSession(session("3440"), "3440", {{"ALFA", bad}});
  fs::permissions(db(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = e2e::slurp(db());
  std::string program = PTSCAN_EXE;
  const passwd* user = nullptr;
  if (::geteuid() == 0) {
    user = ::getpwnam("nobody");
    if (!user) GTEST_SKIP() << "no user nobody to run as";
    fs::permissions(root_, fs::perms::all);
    fs::permissions(session("3440"), fs::perms::all);
    program = (root_ / "ptscan").string();
    fs::copy_file(PTSCAN_EXE, program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open((root_ / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
        ::chdir(session("3440").c_str()) != 0) {
      ::_exit(127);
    }
    if (user && (::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0)) ::_exit(127);
    ::execl(program.c_str(), program.c_str(), "PTSCAN.INP", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const Ended e = waitRun(pid);
  EXPECT_TRUE(e.exited && e.status == 1) << e.status;
  const std::string err = e2e::slurp(session("3440") / "PTSCAN.ERR");
  EXPECT_TRUE(has(err, "STATION HISTORY CANNOT BE USED")) << err;
  EXPECT_TRUE(has(err, "REASON : the file cannot be written")) << err;
  EXPECT_FALSE(fs::exists(session("3440") / "BADSTA.LST"));
  EXPECT_FALSE(fs::exists(session("3440") / "STATIONS.CSV"));
  EXPECT_EQ(e2e::slurp(db()), before);
  // Read as it is, by the reader that changes nothing.
  EXPECT_EQ(nlohmann::json::parse(ranking())["stations"].size(), 1u);
}

TEST_F(History, TheReaderWritesNothingAndRefusesWhatItCannotRead) {
  makeSession(session("3430"), "3430", {{"ALFA", good}, {"BRAV", bad}});
  runOk(session("3430"));
  if (HasFatalFailure()) return;
  auto listing = [&] {
    std::map<std::string, std::string> files;
    for (const auto& ent : fs::directory_iterator(root_)) {
      if (ent.is_regular_file()) files[ent.path().filename().string()] = e2e::slurp(ent.path());
    }
    return files;
  };
  const auto before = listing();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"history.sqlite"},
                                               {"history.sqlite", "BRAV", "--csv"},
                                               {"history.sqlite", "--json", "--last", "1"}}) {
    EXPECT_EQ(historyCmd(args).exitStatus, 0);
  }
  EXPECT_EQ(listing(), before);

  e2e::writeText(root_ / "text.sqlite",
                 "not a database at all, but long enough to have a header....");
  const struct {
    std::vector<std::string> args;
    std::string says;
  } wrong[] = {
      {{}, "the history database is missing"},
      {{"missing.sqlite"}, "missing.sqlite: no such file"},
      {{"text.sqlite"}, "text.sqlite: not an SQLite database"},
      {{"history.sqlite", "--last", "0"}, "--last takes a number of sessions from 1 to 1000"},
      {{"history.sqlite", "--csv", "--json"}, "--csv and --json exclude each other"},
      {{"history.sqlite", "--table"}, "unknown option --table"},
      {{"history.sqlite", "A", "B"}, "too many arguments"},
  };
  for (const auto& w : wrong) {
    const e2e::Ran r = historyCmd(w.args);
    EXPECT_EQ(r.exitStatus, 1) << w.says;
    EXPECT_TRUE(has(r.out, "ptscan: --history: " + w.says)) << r.out;
  }
  EXPECT_FALSE(fs::exists(root_ / "missing.sqlite"));
}

// A history needs the session of the run, and a file of its own: none that
// the run reads or writes besides it.
TEST_F(History, AHistoryNeedsTheSessionAndAFileOfItsOwn) {
  makeSession(session("3430"), "3430", {{"ALFA", good}});
  const std::string options = e2e::slurp(session("3430") / "PTSCAN.INP");
  const std::string history = "STAHIS 1  \"${HIST}/history.sqlite\"";
  const struct {
    std::string from, to, says;
  } cases[] = {
      {"SES_INFO 1  \"3430\"", "SES_INFO 1  \"\"", "STATION HISTORY NEEDS THE SESSION OF THE RUN"},
      {"YR4_INFO 1  \"2013\"", "YR4_INFO 1  \" \"", "STATION HISTORY NEEDS THE SESSION OF THE RUN"},
      {history, "STAHIS 1  \"ALFA.OUT\"", "OUTPUT FILE WOULD OVERWRITE AN INPUT FILE"},
      {history, "STAHIS 1  \"./STATIONS.CSV\"", "TWO OUTPUT FILES WOULD BE THE SAME FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string inp = options;
    inp.replace(inp.find(c.from), c.from.size(), c.to);
    e2e::writeText(session("3430") / "PTSCAN.INP", inp);
    const std::string alfa = e2e::slurp(session("3430") / "ALFA.OUT");
    const e2e::Ran r = e2e::runIn(session("3430"), {PTSCAN_EXE, "PTSCAN.INP"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(has(e2e::slurp(session("3430") / "PTSCAN.ERR"), c.says));
    EXPECT_EQ(e2e::slurp(session("3430") / "ALFA.OUT"), alfa);
    EXPECT_FALSE(fs::exists(db()));
    EXPECT_FALSE(fs::exists(session("3430") / "STATIONS.CSV"));
  }
}

}  // namespace histtest
