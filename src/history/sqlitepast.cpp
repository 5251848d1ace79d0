#include "history/sqlitepast.h"

#include <cstring>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "history/sqlitestmt.h"

namespace history {

namespace {

// A station in one session: the past its rows carry, and its verdict there
// (a rejection wins when the session holds the station twice). A session
// of the window read for its rejections only tells nothing else.
struct InSession {
  int id = 0;
  int seenBefore = 0;
  std::optional<int> prior;
  bool whole = true;
  bool inWindow = false;
  bool rejected = false;
  bool accepted = false;
};

std::string verdictOf(const InSession& s) {
  if (s.rejected) return "rejected";
  if (s.accepted) return "accepted";
  return "not screened";
}

void addVerdict(InSession& s, const char* verdict) {
  if (std::strcmp(verdict, "rejected") == 0) s.rejected = true;
  if (std::strcmp(verdict, "accepted") == 0) s.accepted = true;
}

// Stations are told apart by name and kind; neither holds a NUL.
void stationKey(std::string& key, const char* name, int nameBytes, const char* kind,
                int kindBytes) {
  key.assign(name, static_cast<std::size_t>(nameBytes));
  key += '\0';
  key.append(kind, static_cast<std::size_t>(kindBytes));
}
std::string stationKey(const std::string& name, const std::string& kind) {
  std::string k;
  stationKey(k, name.data(), static_cast<int>(name.size()), kind.data(),
             static_cast<int>(kind.size()));
  return k;
}

struct Track {
  std::string name;
  std::string kind;
  std::vector<InSession> sessions;  // as read, each session once
};

// The rows of the sessions read so far, by station; other sessions of a
// station are looked up one at a time. Thousands of rows per session: the
// texts are compared where SQLite holds them.
class Rows {
 public:
  explicit Rows(sqlite3* db) : db_(db), seek_(db, seekSql) {}

  // Every row of the session, or its rejections only.
  bool readSession(int id, bool inWindow, bool whole) {
    Stmt st(db_, whole ? "SELECT name, kind, seen_before, prior_id, verdict FROM station"
                         " WHERE session_id = ?1"
                       : "SELECT name, kind, seen_before, prior_id, verdict FROM station"
                         " WHERE session_id = ?1 AND verdict = 'rejected'");
    if (!st.ok()) return false;
    st.bind(1, id);
    sqlite3_stmt* row = st.handle();
    std::string key;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
      const int nameBytes = sqlite3_column_bytes(row, 0);
      const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
      const int kindBytes = sqlite3_column_bytes(row, 1);
      if (!name || !kind) return false;
      stationKey(key, name, nameBytes, kind, kindBytes);
      auto it = byStation.find(key);
      if (it == byStation.end()) {
        it = byStation.emplace(key, Track{}).first;
        it->second.name.assign(name, static_cast<std::size_t>(nameBytes));
        it->second.kind.assign(kind, static_cast<std::size_t>(kindBytes));
      }
      std::vector<InSession>& in = it->second.sessions;
      if (in.empty() || in.back().id != id) {
        InSession s;
        s.id = id;
        s.seenBefore = sqlite3_column_int(row, 2);
        if (sqlite3_column_type(row, 3) != SQLITE_NULL) s.prior = sqlite3_column_int(row, 3);
        s.whole = whole;
        s.inWindow = inWindow;
        in.push_back(s);
      }
      const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(row, 4));
      addVerdict(in.back(), verdict ? verdict : "");
    }
    return rc == SQLITE_DONE;
  }

  // The station in session id; found false when that session does not
  // hold it.
  bool find(const Track& t, int id, InSession& out, bool& found) {
    for (const InSession& s : t.sessions) {
      if (s.id == id && s.whole) {
        out = s;
        found = true;
        return true;
      }
    }
    if (!seek_.ok()) return false;
    seek_.reset();
    seek_.bind(1, t.name).bind(2, id).bind(3, t.kind);
    found = false;
    int rc;
    while ((rc = seek_.step()) == SQLITE_ROW) {
      if (!found) {
        out = InSession{};
        out.id = id;
        out.seenBefore = seek_.integer(0);
        if (!seek_.null(1)) out.prior = seek_.integer(1);
      }
      found = true;
      addVerdict(out, seek_.text(2).c_str());
    }
    return rc == SQLITE_DONE;
  }

  std::unordered_map<std::string, Track> byStation;

 private:
  static constexpr const char* seekSql =
      "SELECT seen_before, prior_id, verdict FROM station"
      " WHERE session_id = ?2 AND name = ?1 AND kind = ?3";
  sqlite3* db_;
  Stmt seek_;
};

// What the sessions before the key's say of one station, with the latest of
// them.
struct Found {
  StationPast past;
  int priorId = 0;
};

enum class Quick { read, failed, inconsistent };

}  // namespace

struct PastLook {
  explicit PastLook(sqlite3* db) : rows(db) {}
  Rows rows;
  std::optional<int> self;
  std::vector<Found> found;
};

void PastLookDeleter::operator()(PastLook* look) const {
  delete look;
}

namespace {

bool sessionIdOf(sqlite3* db, const SessionKey& key, std::optional<int>& id) {
  Stmt st(db, "SELECT id FROM session WHERE campaign = ?1 AND year = ?2 AND session = ?3");
  if (!st.ok()) return false;
  st.bind(1, key.campaign).bind(2, key.year).bind(3, key.session);
  const int rc = st.step();
  if (rc == SQLITE_ROW) id = st.integer(0);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// The past of a session that no other session of its campaign follows.
// Reads the session's own rows (a rerun: they hold the past they were
// recorded with) and those of the window - 1 sessions before it. Every
// station of the campaign has a pointer to its latest session; a pointer
// without the rows it points to makes the quick way unusable.
Quick readAtEnd(sqlite3* db, const SessionKey& key, int window, Rows& rows,
                std::optional<int>& self, std::vector<Found>& out) {
  out.clear();
  if (!sessionIdOf(db, key, self)) return Quick::failed;
  if (self && !rows.readSession(*self, false, true)) return Quick::failed;
  {
    Stmt st(db,
            "SELECT id FROM session WHERE campaign = ?1"
            " AND (year < ?2 OR (year = ?2 AND session < ?3))"
            " ORDER BY year DESC, session DESC LIMIT ?4");
    if (!st.ok()) return Quick::failed;
    st.bind(1, key.campaign).bind(2, key.year).bind(3, key.session).bind(4, window - 1);
    std::vector<int> ids;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) ids.push_back(st.integer(0));
    if (rc != SQLITE_DONE) return Quick::failed;
    // The latest session before holds most stations' latest rows; of the
    // others only the rejections count.
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (!rows.readSession(ids[k], true, k == 0)) return Quick::failed;
    }
  }
  Stmt st(db, "SELECT name, kind, session_id FROM station_latest WHERE campaign = ?1");
  if (!st.ok()) return Quick::failed;
  st.bind(1, key.campaign);
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    const std::string name = st.text(0);
    const std::string kind = st.text(1);
    const int latest = st.integer(2);
    const auto it = rows.byStation.find(stationKey(name, kind));
    const Track lone{name, kind, {}};
    const Track& t = it != rows.byStation.end() ? it->second : lone;
    InSession atLatest;
    bool found = false;
    if (!rows.find(t, latest, atLatest, found)) return Quick::failed;
    if (!found) return Quick::inconsistent;
    Found f;
    f.past.name = name;
    f.past.kind = kind;
    InSession before = atLatest;
    if (self && latest == *self) {
      // The session's own earlier run: its rows tell what came before.
      if (!atLatest.prior) continue;
      f.past.sessionsBefore = atLatest.seenBefore;
      if (!rows.find(t, *atLatest.prior, before, found)) return Quick::failed;
      if (!found) return Quick::inconsistent;
    } else {
      f.past.sessionsBefore = atLatest.seenBefore + 1;
    }
    f.priorId = before.id;
    f.past.previousVerdict = verdictOf(before);
    for (const InSession& s : t.sessions) {
      if (s.inWindow && s.rejected) ++f.past.rejectedInWindow;
    }
    out.push_back(std::move(f));
  }
  return rc == SQLITE_DONE ? Quick::read : Quick::failed;
}

// The session's stations as rows, each with the past that `past` gives for
// it (none: a station new to the campaign, or rows to be derived again).
bool insertRows(sqlite3* db, int sessionId, const std::vector<StationRecord>& stations,
                const std::unordered_map<std::string, const Found*>& past) {
  Stmt st(db,
          "INSERT INTO station (session_id, entry, name, kind, ptsolv_file, rms_m,"
          " bad_obs_percent, out_lines, verdict, rule, seen_before, prior_id)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  if (!st.ok()) return false;
  int entry = 0;
  for (const StationRecord& s : stations) {
    st.bind(1, sessionId).bind(2, ++entry).bind(3, s.name).bind(4, s.kind).bind(5, s.ptsolvFile);
    if (s.rms)
      st.bind(6, *s.rms);
    else
      st.bindNull(6);
    st.bind(7, s.badObs).bind(8, s.outLines).bind(9, s.verdict).bind(10, s.rule);
    const auto it = past.find(stationKey(s.name, s.kind));
    if (it != past.end()) {
      st.bind(11, it->second->past.sessionsBefore).bind(12, it->second->priorId);
    } else {
      st.bind(11, 0).bindNull(12);
    }
    if (st.step() != SQLITE_DONE) return false;
    st.reset();
  }
  return true;
}

bool deleteRows(sqlite3* db, int sessionId) {
  Stmt st(db, "DELETE FROM station WHERE session_id = ?1");
  return st.ok() && st.bind(1, sessionId).step() == SQLITE_DONE;
}

}  // namespace

bool isLastSession(sqlite3* db, const SessionKey& key, bool& last) {
  Stmt st(db,
          "SELECT NOT EXISTS (SELECT 1 FROM session WHERE campaign = ?1"
          " AND (year > ?2 OR (year = ?2 AND session > ?3)))");
  if (!st.ok()) return false;
  st.bind(1, key.campaign).bind(2, key.year).bind(3, key.session);
  if (st.step() != SQLITE_ROW) return false;
  last = st.integer(0) != 0;
  return true;
}

bool readPastAtEnd(sqlite3* db, const SessionKey& key, int window, std::vector<StationPast>& out,
                   KeptLook* keep) {
  out.clear();
  KeptLook look(new PastLook(db));
  switch (readAtEnd(db, key, window, look->rows, look->self, look->found)) {
    case Quick::failed:
      return false;
    case Quick::inconsistent:
      return readPastInFull(db, key, window, out);
    case Quick::read:
      break;
  }
  out.reserve(look->found.size());
  for (const Found& f : look->found) out.push_back(f.past);
  if (keep) *keep = std::move(look);
  return true;
}

bool readPastInFull(sqlite3* db, const SessionKey& key, int window, std::vector<StationPast>& out) {
  out.clear();
  // back 1 is the latest earlier session; the window holds the current
  // session and the window - 1 before it.
  Stmt st(db,
          "WITH earlier AS ("
          "  SELECT id, ROW_NUMBER() OVER (ORDER BY year DESC, session DESC) AS back"
          "  FROM session"
          "  WHERE campaign = ?1 AND (year < ?2 OR (year = ?2 AND session < ?3)))"
          "SELECT s.name, s.kind, COUNT(DISTINCT e.back),"
          "  COUNT(DISTINCT CASE WHEN e.back < ?4 AND s.verdict = 'rejected' THEN e.back END),"
          "  MIN(e.back),"
          "  MIN(CASE WHEN s.verdict = 'rejected' THEN e.back END),"
          "  MIN(CASE WHEN s.verdict = 'accepted' THEN e.back END)"
          " FROM earlier e JOIN station s ON s.session_id = e.id"
          " GROUP BY s.name, s.kind");
  if (!st.ok()) return false;
  st.bind(1, key.campaign).bind(2, key.year).bind(3, key.session).bind(4, window);
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    StationPast p;
    p.name = st.text(0);
    p.kind = st.text(1);
    p.sessionsBefore = st.integer(2);
    p.rejectedInWindow = st.integer(3);
    const int latest = st.integer(4);
    // Two entries of one station in the latest session: a rejection wins.
    if (!st.null(5) && st.integer(5) == latest)
      p.previousVerdict = "rejected";
    else if (!st.null(6) && st.integer(6) == latest)
      p.previousVerdict = "accepted";
    else
      p.previousVerdict = "not screened";
    out.push_back(std::move(p));
  }
  return rc == SQLITE_DONE;
}

bool replaceStations(sqlite3* db, const SessionKey& key, int sessionId,
                     const std::vector<StationRecord>& stations, const PastLook* known) {
  PastLook fresh(db);
  const PastLook* look = known;
  if (!look) {
    bool last = false;
    if (!isLastSession(db, key, last)) return false;
    // The latest session before this one holds most stations; the others
    // are looked up by their pointers.
    const Quick quick =
        last ? readAtEnd(db, key, 2, fresh.rows, fresh.self, fresh.found) : Quick::inconsistent;
    if (quick == Quick::failed) return false;
    if (quick == Quick::inconsistent) {
      return deleteRows(db, sessionId) && insertRows(db, sessionId, stations, {}) &&
             deriveAgain(db, &key.campaign);
    }
    look = &fresh;
  }
  const std::vector<Found>& found = look->found;
  const Rows& rows = look->rows;

  std::unordered_map<std::string, const Found*> past;
  for (const Found& f : found) past.emplace(stationKey(f.past.name, f.past.kind), &f);
  if (!deleteRows(db, sessionId) || !insertRows(db, sessionId, stations, past)) return false;

  // The pointers: this session is the latest of each of its stations now;
  // a station that only its earlier run had is back at its session before.
  std::unordered_set<std::string> now;
  for (const StationRecord& s : stations) now.insert(stationKey(s.name, s.kind));
  Stmt back(db,
            "UPDATE station_latest SET session_id = ?4"
            " WHERE campaign = ?1 AND name = ?2 AND kind = ?3");
  Stmt drop(db, "DELETE FROM station_latest WHERE campaign = ?1 AND name = ?2 AND kind = ?3");
  Stmt point(db,
             "INSERT INTO station_latest (campaign, name, kind, session_id)"
             " VALUES (?1, ?2, ?3, ?4)"
             " ON CONFLICT (campaign, name, kind) DO UPDATE SET session_id = excluded.session_id");
  if (!back.ok() || !drop.ok() || !point.ok()) return false;
  std::unordered_set<std::string> pointing;  // at this session already
  for (const auto& [k, t] : rows.byStation) {
    if (t.sessions.empty() || t.sessions.front().id != sessionId) continue;
    if (now.count(k)) {
      pointing.insert(k);
      continue;
    }
    const std::optional<int> prior = t.sessions.front().prior;
    Stmt& st = prior ? back : drop;
    st.reset();
    st.bind(1, key.campaign).bind(2, t.name).bind(3, t.kind);
    if (prior) st.bind(4, *prior);
    if (st.step() != SQLITE_DONE) return false;
  }
  for (const StationRecord& s : stations) {
    if (!pointing.insert(stationKey(s.name, s.kind)).second) continue;
    point.reset();
    point.bind(1, key.campaign).bind(2, s.name).bind(3, s.kind).bind(4, sessionId);
    if (point.step() != SQLITE_DONE) return false;
  }
  return true;
}

bool deriveAgain(sqlite3* db, const std::string* campaign) {
  // The sessions in order, each campaign's after the other; each row's past
  // is what the rows before it in that order say.
  Stmt sessions(db,
                "SELECT id, campaign FROM session WHERE ?1 IS NULL OR campaign = ?1"
                " ORDER BY campaign, year, session");
  Stmt rowsOf(db,
              "SELECT entry, name, kind, seen_before, prior_id FROM station"
              " WHERE session_id = ?1");
  Stmt set(db,
           "UPDATE station SET seen_before = ?3, prior_id = ?4"
           " WHERE session_id = ?1 AND name = ?5 AND kind = ?6 AND entry = ?2");
  Stmt clear(db, "DELETE FROM station_latest WHERE ?1 IS NULL OR campaign = ?1");
  Stmt point(db,
             "INSERT INTO station_latest (campaign, name, kind, session_id)"
             " VALUES (?1, ?2, ?3, ?4)");
  if (!sessions.ok() || !rowsOf.ok() || !set.ok() || !clear.ok() || !point.ok()) return false;
  if (campaign) {
    sessions.bind(1, *campaign);
    clear.bind(1, *campaign);
  } else {
    sessions.bindNull(1);
    clear.bindNull(1);
  }
  if (clear.step() != SQLITE_DONE) return false;

  struct Tally {
    std::string name;
    std::string kind;
    int seen = 0;
    int latest = 0;
  };
  std::string current;
  std::unordered_map<std::string, Tally> tally;
  auto pointAll = [&] {
    for (const auto& [k, t] : tally) {
      point.reset();
      point.bind(1, current).bind(2, t.name).bind(3, t.kind).bind(4, t.latest);
      if (point.step() != SQLITE_DONE) return false;
    }
    tally.clear();
    return true;
  };
  int rc;
  while ((rc = sessions.step()) == SQLITE_ROW) {
    const int id = sessions.integer(0);
    std::string c = sessions.text(1);
    if (c != current) {
      if (!pointAll()) return false;
      current = std::move(c);
    }
    rowsOf.reset();
    rowsOf.bind(1, id);
    // What the sessions before said, for every row of this one; the tally
    // moves on once the session is through.
    std::vector<std::pair<std::string, Tally>> seenHere;
    std::vector<std::tuple<int, std::string, int, std::optional<int>>> changes;
    int r;
    while ((r = rowsOf.step()) == SQLITE_ROW) {
      std::string name = rowsOf.text(1);
      std::string kind = rowsOf.text(2);
      std::string k = stationKey(name, kind);
      const auto it = tally.find(k);
      const int seen = it != tally.end() ? it->second.seen : 0;
      const std::optional<int> prior =
          it != tally.end() ? std::optional<int>(it->second.latest) : std::nullopt;
      const std::optional<int> stored =
          rowsOf.null(4) ? std::nullopt : std::optional<int>(rowsOf.integer(4));
      if (rowsOf.integer(3) != seen || stored != prior) {
        changes.emplace_back(rowsOf.integer(0), k, seen, prior);
      }
      seenHere.emplace_back(std::move(k), Tally{std::move(name), std::move(kind), 0, 0});
    }
    if (r != SQLITE_DONE) return false;
    for (const auto& [entry, k, seen, prior] : changes) {
      const std::size_t cut = k.find('\0');
      set.reset();
      set.bind(1, id).bind(2, entry).bind(3, seen);
      set.bind(5, k.substr(0, cut)).bind(6, k.substr(cut + 1));
      if (prior)
        set.bind(4, *prior);
      else
        set.bindNull(4);
      if (set.step() != SQLITE_DONE) return false;
    }
    for (auto& [k, fresh] : seenHere) {
      auto [it, added] = tally.try_emplace(k, std::move(fresh));
      if (it->second.latest == id) continue;  // the station twice in this session
      ++it->second.seen;
      it->second.latest = id;
    }
  }
  return rc == SQLITE_DONE && pointAll();
}

}  // namespace history
