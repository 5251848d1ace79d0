// The station history in an SQLite file. Many runs of one machine may use
// it at once: the journal is a write-ahead log (readers never wait for the
// writer), a writer takes the write lock at the start of its transaction
// (BEGIN IMMEDIATE, so that two writers never deadlock on an upgrade of a
// read lock) and waits for a busy lock instead of failing.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>
#include <tuple>

#include "history/sqlitepast.h"
#include "history/sqlitestmt.h"
#include "history/store.h"

namespace history {

namespace {

// "PTSH" in the header of the file: tells a history from the SQLite file of
// another program.
constexpr int applicationId = 0x50545348;

// How long a run waits for the write lock that other runs hold, in each of
// its tries; a transaction of another run takes milliseconds.
constexpr int busyTimeoutMs = 20000;
constexpr int beginAttempts = 3;
constexpr int openAttempts = 500;

// The schema, one step per version: a history of version k is brought to
// the program's version by the steps after k, in one transaction.
constexpr const char* schemaSteps[] = {
    // 1: the sessions and their stations.
    "CREATE TABLE session ("
    "  id INTEGER PRIMARY KEY,"
    "  campaign TEXT NOT NULL,"
    "  year TEXT NOT NULL,"
    "  session TEXT NOT NULL,"
    "  run_time TEXT NOT NULL,"
    "  options_file TEXT NOT NULL,"
    "  program_version TEXT NOT NULL,"
    "  UNIQUE (campaign, year, session));"
    "CREATE TABLE station ("
    "  session_id INTEGER NOT NULL REFERENCES session (id),"
    "  entry INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  kind TEXT NOT NULL,"
    "  ptsolv_file TEXT NOT NULL,"
    "  rms_m REAL,"
    "  bad_obs_percent REAL NOT NULL,"
    "  out_lines INTEGER NOT NULL,"
    "  verdict TEXT NOT NULL,"
    "  rule TEXT NOT NULL,"
    "  PRIMARY KEY (session_id, entry)) WITHOUT ROWID;",
    // 2: one station's sessions without a pass over every row.
    "CREATE INDEX station_by_name ON station (name, session_id);",
    // 3: the past of a session without a pass over every earlier row. Each
    // station has a pointer to its latest session of the campaign (how many
    // sessions had it up to there, its verdict there, the session before
    // with its verdict; verdicts 0 not screened, 1 accepted, 2 rejected),
    // and each row holds what the sessions before its own said of the
    // station, so that a pointer can be set back; both derived for the rows
    // there are. The rows of a session are kept by station, so that a
    // station is found in a session by the key and a session is written in
    // one run of pages (the index by name goes with that); the rejections
    // of a session have an index of their own.
    "CREATE TABLE station_by_session ("
    "  session_id INTEGER NOT NULL REFERENCES session (id),"
    "  entry INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  kind TEXT NOT NULL,"
    "  ptsolv_file TEXT NOT NULL,"
    "  rms_m REAL,"
    "  bad_obs_percent REAL NOT NULL,"
    "  out_lines INTEGER NOT NULL,"
    "  verdict TEXT NOT NULL,"
    "  rule TEXT NOT NULL,"
    "  seen_before INTEGER NOT NULL DEFAULT 0,"
    "  prior_id INTEGER,"
    "  PRIMARY KEY (session_id, name, kind, entry)) WITHOUT ROWID;"
    "INSERT INTO station_by_session (session_id, entry, name, kind, ptsolv_file, rms_m,"
    "  bad_obs_percent, out_lines, verdict, rule)"
    "  SELECT session_id, entry, name, kind, ptsolv_file, rms_m, bad_obs_percent, out_lines,"
    "  verdict, rule FROM station;"
    "DROP TABLE station;"
    "ALTER TABLE station_by_session RENAME TO station;"
    "CREATE INDEX station_rejected ON station (session_id, verdict) WHERE verdict = 'rejected';"
    "CREATE TABLE station_latest ("
    "  campaign TEXT NOT NULL,"
    "  name TEXT NOT NULL,"
    "  kind TEXT NOT NULL,"
    "  session_id INTEGER NOT NULL REFERENCES session (id),"
    "  seen INTEGER NOT NULL,"
    "  verdict INTEGER NOT NULL,"
    "  prior_id INTEGER REFERENCES session (id),"
    "  prior_verdict INTEGER NOT NULL,"
    "  PRIMARY KEY (campaign, name, kind)) WITHOUT ROWID;",
};
// The first version whose rows carry their past.
constexpr int pastInRows = 3;
constexpr int currentVersion = static_cast<int>(std::size(schemaSteps));
// The oldest schema that the reader of the history understands as it is.
constexpr int oldestReadable = 1;

// What stands at the path: 0 nothing, 1 a regular file, -1 anything else
// (a folder, or a FIFO whose read would wait for ever).
int fileAt(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return S_ISREG(st.st_mode) ? 1 : -1;
}

class SqliteStore final : public Store {
 public:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  ~SqliteStore() override {
    if (staged_) rollbackStaged();
    look_.reset();
    sqlite3_close_v2(db_);
  }

  bool open(Access access, std::string& err);

  bool pastOf(const SessionKey& key, int window, std::vector<StationPast>& out) override {
    return again([&] { return readPast(key, window, out); });
  }
  bool stageSession(const SessionRecord& session,
                    const std::vector<StationRecord>& stations) override;
  bool commitStaged() override;
  void rollbackStaged() override;
  bool ranking(int window, std::vector<RankRow>& out) override {
    return again([&] { return readRanking(window, out); });
  }
  bool stationSessions(const std::string& name, int window,
                       std::vector<StationSessionRow>& out) override {
    return again([&] { return readStation(name, window, out); });
  }
  std::string lastError() const override { return error_; }

 private:
  bool fail(const char* what) { return failWith(what, sqlite3_errcode(db_)); }
  bool failWith(const char* what, int rc) {
    error_ = std::string(what) + ": " + describe(rc);
    return false;
  }
  std::string describe(int rc) {
    if ((rc & 0xff) == SQLITE_BUSY) busy_ = true;
    switch (rc & 0xff) {
      case SQLITE_NOTADB:
        return "not an SQLite database";
      case SQLITE_CORRUPT:
        return "the database is corrupt (" + std::string(sqlite3_errmsg(db_)) + ")";
      case SQLITE_READONLY:
        return "the file cannot be written";
      case SQLITE_BUSY:
        return "still locked by other runs after " + std::to_string(busyTimeoutMs / 1000) + " s";
      default:
        return sqlite3_errmsg(db_);
    }
  }
  int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  // BEGIN IMMEDIATE, again while other runs hold the lock past the busy
  // timeout's waits.
  int beginWrite() {
    int rc = SQLITE_BUSY;
    for (int k = 0; k < beginAttempts; ++k) {
      rc = exec("BEGIN IMMEDIATE");
      if (rc != SQLITE_BUSY) return rc;
      std::this_thread::sleep_for(std::chrono::milliseconds(5 + 10 * k));
    }
    return rc;
  }
  // A read again while SQLite answers "busy" at once (another process
  // recovering the log of a killed run) instead of waiting.
  template <class Read>
  bool again(Read read) {
    for (int k = 0;; ++k) {
      busy_ = false;
      if (read()) return true;
      if (!busy_ || k + 1 >= openAttempts) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2 + k % 20));
    }
  }
  bool readPast(const SessionKey& key, int window, std::vector<StationPast>& out);
  // SQLite's count that changes whenever another connection commits.
  bool dataVersion(int& version) {
    Stmt st(db_, "PRAGMA data_version");
    if (!st.ok() || st.step() != SQLITE_ROW) return false;
    version = st.integer(0);
    return true;
  }
  bool readRanking(int window, std::vector<RankRow>& out);
  bool readStation(const std::string& name, int window, std::vector<StationSessionRow>& out);
  // Checks what the file is; brings an older schema of a history opened for
  // recording to the program's.
  bool checkSchema(Access access, std::string& err);

  sqlite3* db_;
  // The last look at a session's past, while it may serve its recording.
  KeptLook look_;
  SessionKey lookKey_;
  int lookVersion_ = 0;
  std::string error_;
  bool staged_ = false;
  bool empty_ = false;  // no schema yet: a history that nothing was recorded to
  bool busy_ = false;   // a call since the last look answered "busy"
};

bool SqliteStore::open(Access access, std::string& err) {
  sqlite3_busy_timeout(db_, busyTimeoutMs);
  sqlite3_extended_result_codes(db_, 0);
  if (access == Access::read) {
    // Opened for writing where it may be, so that the last one to close
    // it cleans up SQLite's lock files; nothing of the history is changed.
    if (exec("PRAGMA query_only = ON") != SQLITE_OK) {
      err = describe(sqlite3_errcode(db_));
      return false;
    }
  }
  // While runs create the history together, or turn on its log journal,
  // SQLite may answer "busy" at once instead of waiting; the look is taken
  // again then.
  for (int k = 0;; ++k) {
    busy_ = false;
    err.clear();
    if (checkSchema(access, err)) break;
    if (!busy_ || k + 1 >= openAttempts) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + k % 20));
  }
  if (access == Access::record) {
    // A copy of every commit is on disk when the run says it ended well.
    exec("PRAGMA synchronous = FULL");
  }
  return true;
}

bool SqliteStore::checkSchema(Access access, std::string& err) {
  int appId = 0;
  int version = 0;
  // What the file is, in one statement and so from one state of it: a run
  // that creates the schema at the same time changes all three at once.
  auto look = [&](int& id, int& ver, int& n) {
    Stmt st(db_,
            "SELECT (SELECT application_id FROM pragma_application_id),"
            " (SELECT user_version FROM pragma_user_version),"
            " (SELECT count(*) FROM sqlite_schema)");
    const int rc = st.ok() ? st.step() : sqlite3_errcode(db_);
    if (rc != SQLITE_ROW) {
      err = describe(rc == SQLITE_DONE ? SQLITE_ERROR : sqlite3_errcode(db_));
      return false;
    }
    id = st.integer(0);
    ver = st.integer(1);
    n = st.integer(2);
    return true;
  };
  auto judge = [&](bool& fresh) {
    int n = 0;
    // Reading the header is the first look at the file: one that is not an
    // SQLite database fails here.
    if (!look(appId, version, n)) return false;
    fresh = appId == 0 && version == 0 && n == 0;
    if (!fresh && appId != applicationId) {
      err = "an SQLite database of another program, not a station history";
      return false;
    }
    if (version > currentVersion) {
      err = "its schema version " + std::to_string(version) + " is newer than this program's (" +
            std::to_string(currentVersion) + "): a newer ptscan wrote it";
      return false;
    }
    return true;
  };
  bool fresh = false;
  if (!judge(fresh)) return false;
  empty_ = fresh;
  if (access == Access::read) {
    if (!fresh && version < oldestReadable) {
      err = "its schema version " + std::to_string(version) + " is too old to be read";
      return false;
    }
    return true;
  }
  if (sqlite3_db_readonly(db_, "main") == 1) {
    err = "the file cannot be written";
    return false;
  }
  // The log journal is set before the first write; a history keeps it.
  if (exec("PRAGMA journal_mode = WAL") != SQLITE_OK) {
    err = describe(sqlite3_errcode(db_));
    return false;
  }
  if (!fresh && version == currentVersion) return true;
  // Created or upgraded under the write lock, looked at again there: a
  // parallel run may have done it in the meantime.
  if (int rc = beginWrite(); rc != SQLITE_OK) {
    err = describe(rc);
    return false;
  }
  bool ok = judge(fresh);
  for (int v = version + 1; ok && v <= currentVersion; ++v) {
    if (exec(schemaSteps[v - 1]) != SQLITE_OK ||
        (v == pastInRows && !fresh && !deriveAgain(db_, nullptr))) {
      err = "the schema could not be brought to version " + std::to_string(v) + ": " +
            describe(sqlite3_errcode(db_));
      ok = false;
    }
  }
  if (ok && version < currentVersion) {
    const std::string set = "PRAGMA application_id = " + std::to_string(applicationId) +
                            "; PRAGMA user_version = " + std::to_string(currentVersion);
    if (exec(set.c_str()) != SQLITE_OK) {
      err = describe(sqlite3_errcode(db_));
      ok = false;
    }
  }
  if (ok && exec("COMMIT") != SQLITE_OK) {
    err = describe(sqlite3_errcode(db_));
    ok = false;
  }
  if (!ok) exec("ROLLBACK");
  return ok;
}

bool SqliteStore::readPast(const SessionKey& key, int window, std::vector<StationPast>& out) {
  out.clear();
  look_.reset();
  // One read transaction: every statement sees the same history, whatever
  // other runs record meanwhile.
  if (exec("BEGIN") != SQLITE_OK) return fail("the history cannot be read");
  bool last = false;
  bool ok =
      isLastSession(db_, key, last) && dataVersion(lookVersion_) &&
      (last ? readPastAtEnd(db_, key, window, out, &look_) : readPastInFull(db_, key, window, out));
  if (!ok) {
    fail("the history cannot be read");
    look_.reset();
  }
  exec(ok ? "COMMIT" : "ROLLBACK");
  lookKey_ = key;
  return ok;
}

bool SqliteStore::stageSession(const SessionRecord& session,
                               const std::vector<StationRecord>& stations) {
  if (int rc = beginWrite(); rc != SQLITE_OK) return failWith("the session was not recorded", rc);
  staged_ = true;
  auto abandon = [&] {
    fail("the session was not recorded");
    rollbackStaged();
    return false;
  };
  int sessionId = 0;
  {
    // One row per session: a rerun takes over the row of the earlier run.
    Stmt st(db_,
            "INSERT INTO session (campaign, year, session, run_time, options_file,"
            " program_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
            " ON CONFLICT (campaign, year, session) DO UPDATE SET run_time = excluded.run_time,"
            " options_file = excluded.options_file, program_version = excluded.program_version"
            " RETURNING id");
    if (!st.ok()) return abandon();
    st.bind(1, session.key.campaign).bind(2, session.key.year).bind(3, session.key.session);
    st.bind(4, session.runTime).bind(5, session.optionsFile).bind(6, session.version);
    if (st.step() != SQLITE_ROW) return abandon();
    sessionId = st.integer(0);
    if (st.step() != SQLITE_DONE) return abandon();
  }
  // What the look at the past read still holds when no other run recorded
  // anything since.
  const PastLook* known = nullptr;
  int version = 0;
  if (look_ && !dataVersion(version)) return abandon();
  if (look_ && version == lookVersion_ && lookKey_.campaign == session.key.campaign &&
      lookKey_.year == session.key.year && lookKey_.session == session.key.session) {
    known = look_.get();
  }
  const bool replaced = replaceStations(db_, session.key, sessionId, stations, known);
  look_.reset();
  if (!replaced) return abandon();
  return true;
}

bool SqliteStore::commitStaged() {
  if (!staged_) return true;
  int rc = SQLITE_BUSY;
  for (int k = 0; k < beginAttempts && rc == SQLITE_BUSY; ++k) rc = exec("COMMIT");
  if (rc != SQLITE_OK) {
    failWith("the session was not recorded", rc);
    rollbackStaged();
    return false;
  }
  staged_ = false;
  return true;
}

void SqliteStore::rollbackStaged() {
  if (sqlite3_get_autocommit(db_) == 0) exec("ROLLBACK");
  staged_ = false;
}

bool SqliteStore::readRanking(int window, std::vector<RankRow>& out) {
  out.clear();
  if (empty_) return true;
  // The window's rows, each station's latest session first and there a
  // rejection first; counted here, since a session may hold a station twice.
  Stmt st(db_,
          "WITH ordered AS ("
          "  SELECT id, campaign, year, session,"
          "    ROW_NUMBER() OVER (PARTITION BY campaign ORDER BY year DESC, session DESC) AS back"
          "  FROM session)"
          "SELECT o.campaign, s.name, s.kind, o.back, o.year, o.session, s.verdict, s.rule"
          " FROM ordered o JOIN station s ON s.session_id = o.id"
          " WHERE o.back <= ?1"
          " ORDER BY o.campaign, s.name, s.kind, o.back, s.verdict <> 'rejected', s.entry");
  if (!st.ok()) return fail("the history cannot be read");
  st.bind(1, window);
  int rc;
  int lastBack = 0;
  while ((rc = st.step()) == SQLITE_ROW) {
    const std::string campaign = st.text(0);
    const std::string name = st.text(1);
    const std::string kind = st.text(2);
    const int back = st.integer(3);
    const bool rejected = st.text(6) == "rejected";
    if (out.empty() || out.back().campaign != campaign || out.back().name != name ||
        out.back().kind != kind) {
      RankRow r;
      r.campaign = campaign;
      r.name = name;
      r.kind = kind;
      r.lastYear = st.text(4);
      r.lastSession = st.text(5);
      r.lastVerdict = st.text(6);
      r.lastRule = st.text(7);
      out.push_back(std::move(r));
      lastBack = 0;
    }
    if (back == lastBack) continue;  // the same station again in one session
    lastBack = back;
    ++out.back().sessions;
    if (rejected) ++out.back().rejected;
  }
  if (rc != SQLITE_DONE) return fail("the history cannot be read");
  std::stable_sort(out.begin(), out.end(), [](const RankRow& a, const RankRow& b) {
    return std::tie(b.rejected, a.campaign, a.name, a.kind) <
           std::tie(a.rejected, b.campaign, b.name, b.kind);
  });
  return true;
}

bool SqliteStore::readStation(const std::string& name, int window,
                              std::vector<StationSessionRow>& out) {
  out.clear();
  if (empty_) return true;
  Stmt st(db_,
          "WITH ordered AS ("
          "  SELECT id, campaign, year, session, run_time,"
          "    ROW_NUMBER() OVER (PARTITION BY campaign ORDER BY year DESC, session DESC) AS back"
          "  FROM session)"
          "SELECT o.campaign, o.year, o.session, o.run_time, s.name, s.kind, s.ptsolv_file,"
          "  s.rms_m, s.bad_obs_percent, s.out_lines, s.verdict, s.rule"
          // Session by session, where the key finds the station at once.
          " FROM ordered o CROSS JOIN station s ON s.session_id = o.id"
          " WHERE s.name = ?1 AND (?2 = 0 OR o.back <= ?2)"
          " ORDER BY o.campaign, o.year, o.session, s.entry");
  if (!st.ok()) return fail("the history cannot be read");
  st.bind(1, name).bind(2, window);
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    StationSessionRow r;
    r.campaign = st.text(0);
    r.year = st.text(1);
    r.session = st.text(2);
    r.runTime = st.text(3);
    r.station.name = st.text(4);
    r.station.kind = st.text(5);
    r.station.ptsolvFile = st.text(6);
    if (!st.null(7)) r.station.rms = st.real(7);
    r.station.badObs = st.real(8);
    r.station.outLines = st.integer(9);
    r.station.verdict = st.text(10);
    r.station.rule = st.text(11);
    out.push_back(std::move(r));
  }
  return rc == SQLITE_DONE || fail("the history cannot be read");
}

}  // namespace

int schemaVersion() {
  return currentVersion;
}

std::unique_ptr<Store> openSqliteStore(const std::string& path, Access access, std::string& err) {
  err.clear();
  const int at = fileAt(path);
  if (at < 0) {
    err = "not a regular file";
    return nullptr;
  }
  if (access == Access::read && at == 0) {
    err = "no such file";
    return nullptr;
  }
  sqlite3* db = nullptr;
  // One connection per store, used by one thread at a time: SQLite need not
  // lock it around every call.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                    (access == Access::record ? SQLITE_OPEN_CREATE : 0);
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    err = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return nullptr;
  }
  auto store = std::make_unique<SqliteStore>(db);
  if (!store->open(access, err)) {
    if (err.empty()) err = store->lastError();
    return nullptr;
  }
  return store;
}

}  // namespace history
