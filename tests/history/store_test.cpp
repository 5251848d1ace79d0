// The history store on files of its own: what the earlier sessions say about
// a station, the order of sessions, the window, and a history of an older
// schema brought up to date.

#include "history/store.h"

#include <sqlite3.h>
#include <stdlib.h>

#include "history/history_file.h"

namespace fs = std::filesystem;

namespace {

class StoreTest : public HistoryFileTest {
 protected:
  std::unique_ptr<history::Store> open(history::Access access = history::Access::record) {
    std::string err;
    auto s = history::openSqliteStore(path(), access, err);
    EXPECT_TRUE(s) << err;
    return s;
  }

  // Records a session of campaign NET, year 2013, with stations given as
  // name and verdict (kind static).
  void record(const std::string& session,
              const std::vector<std::pair<std::string, std::string>>& stations) {
    auto s = open();
    ASSERT_TRUE(s);
    history::SessionRecord rec{{"NET", "2013", session}, "t", "PTSCAN.INP", "1.0.0"};
    std::vector<history::StationRecord> rows;
    for (const auto& [name, verdict] : stations) {
      history::StationRecord r;
      r.name = name;
      r.kind = "static";
      r.verdict = verdict;
      r.rule = verdict == "rejected" ? "RMS above the limit" : "";
      rows.push_back(r);
    }
    ASSERT_TRUE(s->stageSession(rec, rows)) << s->lastError();
    ASSERT_TRUE(s->commitStaged()) << s->lastError();
  }

  std::map<std::string, history::StationPast> past(const std::string& session, int window) {
    auto s = open();
    std::vector<history::StationPast> out;
    EXPECT_TRUE(s && s->pastOf({"NET", "2013", session}, window, out));
    std::map<std::string, history::StationPast> by;
    for (auto& p : out) by[p.name] = p;
    return by;
  }
};

TEST_F(StoreTest, ThePastCountsEarlierSessionsInSessionOrderWithinTheWindow) {
  // Recorded out of order: the order of sessions is by their names.
  record("0030", {{"A", "rejected"}, {"B", "accepted"}});
  record("0010", {{"A", "rejected"}, {"B", "rejected"}});
  record("0020", {{"A", "accepted"}, {"B", "rejected"}, {"B", "accepted"}});
  record("0040", {{"A", "rejected"}, {"C", "not screened"}});

  // Seen from 0040 with a window of 3: 0030 and 0020 count.
  auto p = past("0040", 3);
  EXPECT_EQ(p["A"].sessionsBefore, 3);
  EXPECT_EQ(p["A"].rejectedInWindow, 1);
  EXPECT_EQ(p["A"].previousVerdict, "rejected");
  // Two entries of B in 0020, one rejected: one session that rejected it.
  EXPECT_EQ(p["B"].sessionsBefore, 3);
  EXPECT_EQ(p["B"].rejectedInWindow, 1);
  EXPECT_EQ(p["B"].previousVerdict, "accepted");
  EXPECT_FALSE(p.count("C"));

  // A rerun of 0020 sees 0010 only, however late it comes.
  p = past("0020", 7);
  EXPECT_EQ(p["A"].sessionsBefore, 1);
  EXPECT_EQ(p["B"].previousVerdict, "rejected");
  EXPECT_EQ(past("0010", 7).size(), 0u);
  // A session after all of them; a window of 1 holds the session alone.
  p = past("0050", 1);
  EXPECT_EQ(p["A"].rejectedInWindow, 0);
  EXPECT_EQ(p["C"].previousVerdict, "not screened");
  // Another campaign shares nothing.
  auto s = open();
  std::vector<history::StationPast> other;
  ASSERT_TRUE(s->pastOf({"OTHER", "2014", "0010"}, 7, other));
  EXPECT_TRUE(other.empty());

  // The same session staged again replaces its stations.
  record("0020", {{"A", "rejected"}});
  std::vector<history::StationSessionRow> rows;
  ASSERT_TRUE(open(history::Access::read)->stationSessions("B", 0, rows));
  EXPECT_EQ(rows.size(), 2u);  // 0010 and 0030: 0020 has it no more
}

TEST_F(StoreTest, ARolledBackSessionLeavesNothing) {
  record("0010", {{"A", "accepted"}});
  {
    auto s = open();
    history::SessionRecord rec{{"NET", "2013", "0020"}, "t", "P", "v"};
    history::StationRecord r;
    r.name = "A";
    r.kind = "static";
    r.verdict = "rejected";
    ASSERT_TRUE(s->stageSession(rec, {r}));
    s->rollbackStaged();
  }
  {
    // Dropped without a commit, as a run that fails at its commit point.
    auto s = open();
    history::SessionRecord rec{{"NET", "2013", "0030"}, "t", "P", "v"};
    ASSERT_TRUE(s->stageSession(rec, {}));
  }
  std::vector<history::RankRow> rows;
  ASSERT_TRUE(open(history::Access::read)->ranking(7, rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].sessions, 1);
  EXPECT_EQ(rows[0].lastSession, "0010");
}

TEST_F(StoreTest, AnOlderSchemaIsBroughtUpToDateWithItsRows) {
  // A history as the first version of the program wrote it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
  const char* v1 =
      "CREATE TABLE session (id INTEGER PRIMARY KEY, campaign TEXT NOT NULL, year TEXT NOT NULL,"
      " session TEXT NOT NULL, run_time TEXT NOT NULL, options_file TEXT NOT NULL,"
      " program_version TEXT NOT NULL, UNIQUE (campaign, year, session));"
      "CREATE TABLE station (session_id INTEGER NOT NULL REFERENCES session (id),"
      " entry INTEGER NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL,"
      " ptsolv_file TEXT NOT NULL, rms_m REAL, bad_obs_percent REAL NOT NULL,"
      " out_lines INTEGER NOT NULL, verdict TEXT NOT NULL, rule TEXT NOT NULL,"
      " PRIMARY KEY (session_id, entry)) WITHOUT ROWID;"
      "INSERT INTO session VALUES (1, 'NET', '2013', '0010', 't', 'P', '0.9');"
      "INSERT INTO station VALUES (1, 1, 'A', 'static', 'A.OUT', 1.5, 2.5, 0, 'rejected', 'r');"
      "PRAGMA application_id = 1347703624; PRAGMA user_version = 1;";
  ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);

  // Read as it is; a run that records brings it up to date.
  std::vector<history::StationSessionRow> rows;
  ASSERT_TRUE(open(history::Access::read)->stationSessions("A", 0, rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0].station.rms, 1.5);
  record("0020", {{"A", "rejected"}});

  ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT (SELECT user_version FROM pragma_user_version),"
                               " (SELECT count(*) FROM station_latest)",
                               -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), history::schemaVersion());
  EXPECT_EQ(sqlite3_column_int(st, 1), 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
  // The rows it had count among the sessions before.
  EXPECT_EQ(past("0030", 7)["A"].sessionsBefore, 2);
  EXPECT_EQ(past("0030", 7)["A"].rejectedInWindow, 2);
}

TEST_F(StoreTest, AHistoryOfTheNextSchemaVersionIsRefusedForRecordingAndReading) {
  record("0010", {{"A", "accepted"}});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
  const std::string next = std::to_string(history::schemaVersion() + 1);
  ASSERT_EQ(sqlite3_exec(db, ("PRAGMA user_version = " + next).c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  for (const history::Access access : {history::Access::record, history::Access::read}) {
    std::string err;
    EXPECT_FALSE(history::openSqliteStore(path(), access, err));
    EXPECT_EQ(err, "its schema version " + next + " is newer than this program's (" +
                       std::to_string(history::schemaVersion()) + "): a newer ptscan wrote it");
  }
}

}  // namespace
