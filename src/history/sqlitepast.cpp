#include "history/sqlitepast.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "history/sqlitestmt.h"

namespace history {

namespace {

// A station's verdict in one session: a rejection wins when the session
// holds the station twice, then an acceptance.
enum Verdict : int { notScreened = 0, accepted = 1, rejected = 2 };

Verdict verdictOf(const char* text) {
  if (!text) return notScreened;
  if (std::strcmp(text, "rejected") == 0) return rejected;
  if (std::strcmp(text, "accepted") == 0) return accepted;
  return notScreened;
}

std::string verdictText(int v) {
  switch (v) {
    case rejected:
      return "rejected";
    case accepted:
      return "accepted";
    default:
      return "not screened";
  }
}

// Stations are told apart by name and kind; neither holds a NUL.
std::string stationKey(const std::string& name, const std::string& kind) {
  std::string k = name;
  k += '\0';
  k += kind;
  return k;
}

}  // namespace

// A station's pointer: its latest session of the campaign, how many
// sessions had it up to that one, its verdict there, and the session
// before that had it, with the verdict there.
struct StationPointer {
  std::string name;
  std::string kind;
  int latest = 0;
  int seen = 0;
  int verdict = notScreened;
  std::optional<int> prior;
  int priorVerdict = notScreened;
  bool operator==(const StationPointer&) const = default;
};

struct PastLook {
  std::vector<StationPointer> pointers;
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

bool readPointers(sqlite3* db, const std::string& campaign, std::vector<StationPointer>& out) {
  Stmt st(db,
          "SELECT name, kind, session_id, seen, verdict, prior_id, prior_verdict"
          " FROM station_latest WHERE campaign = ?1");
  if (!st.ok()) return false;
  st.bind(1, campaign);
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    StationPointer p;
    p.name = st.text(0);
    p.kind = st.text(1);
    p.latest = st.integer(2);
    p.seen = st.integer(3);
    p.verdict = st.integer(4);
    if (!st.null(5)) p.prior = st.integer(5);
    p.priorVerdict = st.integer(6);
    out.push_back(std::move(p));
  }
  return rc == SQLITE_DONE;
}

// Of the window - 1 sessions before the key's, how many rejected each
// station (by its key).
bool readRejections(sqlite3* db, const SessionKey& key, int window,
                    std::unordered_map<std::string, int>& count) {
  std::vector<int> ids;
  {
    Stmt st(db,
            "SELECT id FROM session WHERE campaign = ?1"
            " AND (year < ?2 OR (year = ?2 AND session < ?3))"
            " ORDER BY year DESC, session DESC LIMIT ?4");
    if (!st.ok()) return false;
    st.bind(1, key.campaign).bind(2, key.year).bind(3, key.session).bind(4, window - 1);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) ids.push_back(st.integer(0));
    if (rc != SQLITE_DONE) return false;
  }
  // The session's rejections alone, from their index, a station's rows one
  // after the other.
  Stmt st(db,
          "SELECT name, kind FROM station INDEXED BY station_rejected"
          " WHERE session_id = ?1 AND verdict = 'rejected'");
  if (!st.ok()) return false;
  for (const int id : ids) {
    st.reset();
    st.bind(1, id);
    std::string last;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
      std::string k = stationKey(st.text(0), st.text(1));
      if (k == last) continue;  // the station twice in the session
      ++count[k];
      last = std::move(k);
    }
    if (rc != SQLITE_DONE) return false;
  }
  return true;
}

// What the sessions before session `id` said of the station: how many had
// it and the latest of them, with its verdict there. From the pointer of
// the station, when the session is the latest of its campaign.
struct Before {
  int seen = 0;
  std::optional<int> prior;
  int priorVerdict = notScreened;
};

Before beforeSession(const StationPointer* p, int id) {
  Before b;
  if (!p) return b;
  if (p->latest == id) {
    // The session's own earlier run: the pointer keeps what came before.
    b.seen = p->seen - 1;
    b.prior = p->prior;
    b.priorVerdict = p->priorVerdict;
  } else {
    b.seen = p->seen;
    b.prior = p->latest;
    b.priorVerdict = p->verdict;
  }
  return b;
}

// Binds a pointer to ?1 to ?8 of a statement that writes it and runs it;
// the texts stay until it has run.
bool writePointer(Stmt& st, const std::string& campaign, const StationPointer& p) {
  st.reset();
  st.bindKept(1, campaign).bindKept(2, p.name).bindKept(3, p.kind).bind(4, p.latest);
  st.bind(5, p.seen).bind(6, p.verdict);
  if (p.prior)
    st.bind(7, *p.prior);
  else
    st.bindNull(7);
  st.bind(8, p.priorVerdict);
  return st.step() == SQLITE_DONE;
}

// A new pointer, and one that moves: each found by its key, as an insert
// that would find the key taken costs twice.
constexpr const char* newPointerSql =
    "INSERT INTO station_latest (campaign, name, kind, session_id, seen, verdict, prior_id,"
    " prior_verdict) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* movedPointerSql =
    "UPDATE station_latest SET session_id = ?4, seen = ?5, verdict = ?6, prior_id = ?7,"
    " prior_verdict = ?8 WHERE campaign = ?1 AND name = ?2 AND kind = ?3";

// An insert of many rows, many to a statement: the cost of a statement is
// paid per batch. head ends in "VALUES "; bindRow(st, p, k) binds row k to
// the parameters p + 1 to p + columns, texts that stay until it has run.
template <class BindRow>
bool insertMany(sqlite3* db, const char* head, int columns, std::size_t count, BindRow bindRow) {
  constexpr std::size_t batch = 64;
  auto sql = [&](std::size_t rows) {
    std::string text = head;
    for (std::size_t r = 0; r < rows; ++r) {
      text += r ? ",(" : "(";
      for (int c = 0; c < columns; ++c) text += c ? ",?" : "?";
      text += ")";
    }
    return text;
  };
  std::unique_ptr<Stmt> full;
  for (std::size_t at = 0; at < count; at += batch) {
    const std::size_t rows = std::min(batch, count - at);
    std::unique_ptr<Stmt> last;
    if (rows == batch && !full) full = std::make_unique<Stmt>(db, sql(batch).c_str());
    if (rows < batch) last = std::make_unique<Stmt>(db, sql(rows).c_str());
    Stmt& st = rows == batch ? *full : *last;
    if (!st.ok()) return false;
    for (std::size_t r = 0; r < rows; ++r) bindRow(st, static_cast<int>(r) * columns, at + r);
    if (st.step() != SQLITE_DONE) return false;
    sqlite3_reset(st.handle());
  }
  return true;
}

// The session's stations as rows, each with what the sessions before said.
bool insertRows(sqlite3* db, int sessionId, const std::vector<StationRecord>& stations,
                const std::unordered_map<std::string, Before>& before) {
  // In the order of the key: each row goes next to the one before, not
  // somewhere among the session's rows.
  std::vector<std::size_t> order(stations.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(stations[a].name, stations[a].kind, a) <
           std::tie(stations[b].name, stations[b].kind, b);
  });
  return insertMany(
      db,
      "INSERT INTO station (session_id, entry, name, kind, ptsolv_file, rms_m,"
      " bad_obs_percent, out_lines, verdict, rule, seen_before, prior_id) VALUES ",
      12, order.size(), [&](Stmt& st, int p, std::size_t at) {
        const std::size_t k = order[at];
        const StationRecord& s = stations[k];
        st.bind(p + 1, sessionId).bind(p + 2, static_cast<int>(k) + 1).bindKept(p + 3, s.name);
        st.bindKept(p + 4, s.kind).bindKept(p + 5, s.ptsolvFile);
        if (s.rms)
          st.bind(p + 6, *s.rms);
        else
          st.bindNull(p + 6);
        st.bind(p + 7, s.badObs).bind(p + 8, s.outLines).bindKept(p + 9, s.verdict);
        st.bindKept(p + 10, s.rule);
        const auto it = before.find(stationKey(s.name, s.kind));
        if (it != before.end() && it->second.prior) {
          st.bind(p + 11, it->second.seen).bind(p + 12, *it->second.prior);
        } else {
          st.bind(p + 11, 0).bindNull(p + 12);
        }
      });
}

// Every pointer of the campaign written anew, in the order of the key.
bool rewritePointers(sqlite3* db, const std::string& campaign,
                     std::vector<StationPointer> pointers) {
  Stmt clear(db, "DELETE FROM station_latest WHERE campaign = ?1");
  if (!clear.ok() || clear.bind(1, campaign).step() != SQLITE_DONE) return false;
  std::sort(pointers.begin(), pointers.end(), [](const StationPointer& a, const StationPointer& b) {
    return std::tie(a.name, a.kind) < std::tie(b.name, b.kind);
  });
  return insertMany(
      db,
      "INSERT INTO station_latest (campaign, name, kind, session_id, seen, verdict, prior_id,"
      " prior_verdict) VALUES ",
      8, pointers.size(), [&](Stmt& st, int p, std::size_t k) {
        const StationPointer& q = pointers[k];
        st.bindKept(p + 1, campaign).bindKept(p + 2, q.name).bindKept(p + 3, q.kind);
        st.bind(p + 4, q.latest).bind(p + 5, q.seen).bind(p + 6, q.verdict);
        if (q.prior)
          st.bind(p + 7, *q.prior);
        else
          st.bindNull(p + 7);
        st.bind(p + 8, q.priorVerdict);
      });
}

bool deleteRows(sqlite3* db, int sessionId) {
  Stmt st(db, "DELETE FROM station WHERE session_id = ?1");
  return st.ok() && st.bind(1, sessionId).step() == SQLITE_DONE;
}

// The station in session id: the past its rows hold and its verdict there;
// found false when the session does not hold it.
bool stationIn(sqlite3* db, const StationPointer& p, int id, Before& past, int& verdict,
               bool& found) {
  Stmt st(db,
          "SELECT seen_before, prior_id, verdict FROM station"
          " WHERE session_id = ?1 AND name = ?2 AND kind = ?3");
  if (!st.ok()) return false;
  st.bind(1, id).bind(2, p.name).bind(3, p.kind);
  found = false;
  verdict = notScreened;
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    found = true;
    past.seen = st.integer(0);
    past.prior = st.null(1) ? std::nullopt : std::optional<int>(st.integer(1));
    verdict = std::max(verdict, static_cast<int>(verdictOf(st.text(2).c_str())));
  }
  return rc == SQLITE_DONE;
}

// The pointer of a station that only the earlier run of its latest session
// had: back at the session before, whose rows say what came before that.
// found false when the rows are not where the pointer says.
bool pointerBack(sqlite3* db, const StationPointer& p, StationPointer& back, bool& found) {
  back = p;
  back.latest = *p.prior;
  back.seen = p.seen - 1;
  back.verdict = p.priorVerdict;
  Before atPrior;
  int verdict = notScreened;
  if (!stationIn(db, p, *p.prior, atPrior, verdict, found)) return false;
  if (!found) return true;
  back.prior = atPrior.prior;
  back.priorVerdict = notScreened;
  if (atPrior.prior) {
    Before unused;
    if (!stationIn(db, p, *atPrior.prior, unused, back.priorVerdict, found)) return false;
  }
  return true;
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
  KeptLook look(new PastLook);
  std::optional<int> self;
  std::unordered_map<std::string, int> rejections;
  if (!sessionIdOf(db, key, self) || !readPointers(db, key.campaign, look->pointers) ||
      !readRejections(db, key, window, rejections)) {
    return false;
  }
  out.reserve(look->pointers.size());
  for (const StationPointer& p : look->pointers) {
    const Before b = beforeSession(&p, self.value_or(0));
    if (!b.prior) continue;  // no session before this one had it
    StationPast past;
    past.name = p.name;
    past.kind = p.kind;
    past.sessionsBefore = b.seen;
    past.previousVerdict = verdictText(b.priorVerdict);
    const auto it = rejections.find(stationKey(p.name, p.kind));
    if (it != rejections.end()) past.rejectedInWindow = it->second;
    out.push_back(std::move(past));
  }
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
  auto inFull = [&] {
    return deleteRows(db, sessionId) && insertRows(db, sessionId, stations, {}) &&
           deriveAgain(db, &key.campaign);
  };
  PastLook fresh;
  const PastLook* look = known;
  if (!look) {
    bool last = false;
    if (!isLastSession(db, key, last)) return false;
    if (!last) return inFull();
    if (!readPointers(db, key.campaign, fresh.pointers)) return false;
    look = &fresh;
  }
  std::unordered_map<std::string, const StationPointer*> pointerOf;
  for (const StationPointer& p : look->pointers) pointerOf.emplace(stationKey(p.name, p.kind), &p);

  // This session's stations, each once, with its verdict here and what
  // came before.
  std::unordered_map<std::string, Before> before;
  std::vector<StationPointer> now;
  std::unordered_map<std::string, std::size_t> nowAt;
  for (const StationRecord& s : stations) {
    const std::string k = stationKey(s.name, s.kind);
    auto [it, added] = nowAt.try_emplace(k, now.size());
    if (added) {
      const auto p = pointerOf.find(k);
      const Before b = beforeSession(p != pointerOf.end() ? p->second : nullptr, sessionId);
      before.emplace(k, b);
      StationPointer n;
      n.name = s.name;
      n.kind = s.kind;
      n.latest = sessionId;
      n.seen = (b.prior ? b.seen : 0) + 1;
      n.prior = b.prior;
      n.priorVerdict = b.prior ? b.priorVerdict : notScreened;
      now.push_back(std::move(n));
    }
    StationPointer& n = now[it->second];
    n.verdict = std::max(n.verdict, static_cast<int>(verdictOf(s.verdict.c_str())));
  }

  // Stations that only the earlier run of this session had go back to
  // their session before; read before this session's rows go.
  std::vector<StationPointer> backs;
  std::vector<const StationPointer*> gone;
  for (const StationPointer& p : look->pointers) {
    if (p.latest != sessionId || nowAt.count(stationKey(p.name, p.kind))) continue;
    if (!p.prior) {
      gone.push_back(&p);
      continue;
    }
    StationPointer back;
    bool found = false;
    if (!pointerBack(db, p, back, found)) return false;
    if (!found) return inFull();
    backs.push_back(std::move(back));
  }

  if (!deleteRows(db, sessionId) || !insertRows(db, sessionId, stations, before)) return false;
  // The pointers that change: one by one when they are few, else all of
  // the campaign's written anew (a session after the others moves the
  // pointer of each of its stations).
  std::vector<const StationPointer*> changed;
  for (const StationPointer& n : now) {
    const auto p = pointerOf.find(stationKey(n.name, n.kind));
    if (p != pointerOf.end() && *p->second == n) continue;  // a rerun that changed nothing
    changed.push_back(&n);
  }
  for (const StationPointer& b : backs) changed.push_back(&b);
  if (changed.size() + gone.size() > pointerOf.size() / 4) {
    std::unordered_map<std::string, const StationPointer*> after = pointerOf;
    for (const StationPointer* p : changed) after[stationKey(p->name, p->kind)] = p;
    for (const StationPointer* p : gone) after.erase(stationKey(p->name, p->kind));
    std::vector<StationPointer> all;
    all.reserve(after.size());
    for (const auto& [k, p] : after) all.push_back(*p);
    return rewritePointers(db, key.campaign, std::move(all));
  }
  Stmt added(db, newPointerSql);
  Stmt moved(db, movedPointerSql);
  Stmt drop(db, "DELETE FROM station_latest WHERE campaign = ?1 AND name = ?2 AND kind = ?3");
  if (!added.ok() || !moved.ok() || !drop.ok()) return false;
  for (const StationPointer* n : changed) {
    Stmt& st = pointerOf.count(stationKey(n->name, n->kind)) ? moved : added;
    if (!writePointer(st, key.campaign, *n)) return false;
  }
  for (const StationPointer* p : gone) {
    drop.reset();
    drop.bind(1, key.campaign).bind(2, p->name).bind(3, p->kind);
    if (drop.step() != SQLITE_DONE) return false;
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
              "SELECT entry, name, kind, verdict, seen_before, prior_id FROM station"
              " WHERE session_id = ?1");
  Stmt set(db,
           "UPDATE station SET seen_before = ?5, prior_id = ?6"
           " WHERE session_id = ?1 AND name = ?2 AND kind = ?3 AND entry = ?4");
  Stmt clear(db, "DELETE FROM station_latest WHERE ?1 IS NULL OR campaign = ?1");
  if (!sessions.ok() || !rowsOf.ok() || !set.ok() || !clear.ok()) return false;
  if (campaign) {
    sessions.bind(1, *campaign);
    clear.bind(1, *campaign);
  } else {
    sessions.bindNull(1);
    clear.bindNull(1);
  }
  if (clear.step() != SQLITE_DONE) return false;

  std::string current;
  std::unordered_map<std::string, StationPointer> tally;
  auto pointAll = [&] {
    std::vector<StationPointer> all;
    all.reserve(tally.size());
    for (auto& [k, p] : tally) all.push_back(std::move(p));
    tally.clear();
    return all.empty() || rewritePointers(db, current, std::move(all));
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
    struct Change {
      int entry;
      std::string name;
      std::string kind;
      Before past;
    };
    std::vector<Change> changes;
    std::unordered_map<std::string, StationPointer> here;  // this session's stations
    int r;
    while ((r = rowsOf.step()) == SQLITE_ROW) {
      const std::string name = rowsOf.text(1);
      const std::string kind = rowsOf.text(2);
      const std::string k = stationKey(name, kind);
      const auto it = tally.find(k);
      const Before b = beforeSession(it != tally.end() ? &it->second : nullptr, id);
      const std::optional<int> stored =
          rowsOf.null(5) ? std::nullopt : std::optional<int>(rowsOf.integer(5));
      if (rowsOf.integer(4) != (b.prior ? b.seen : 0) || stored != b.prior) {
        changes.push_back({rowsOf.integer(0), name, kind, b});
      }
      StationPointer& h = here[k];
      h.name = name;
      h.kind = kind;
      h.verdict = std::max(h.verdict, static_cast<int>(verdictOf(rowsOf.text(3).c_str())));
    }
    if (r != SQLITE_DONE) return false;
    for (const Change& ch : changes) {
      set.reset();
      set.bind(1, id).bind(2, ch.name).bind(3, ch.kind).bind(4, ch.entry);
      set.bind(5, ch.past.prior ? ch.past.seen : 0);
      if (ch.past.prior)
        set.bind(6, *ch.past.prior);
      else
        set.bindNull(6);
      if (set.step() != SQLITE_DONE) return false;
    }
    for (auto& [k, h] : here) {
      auto [it, added] = tally.try_emplace(k, h);
      StationPointer& t = it->second;
      if (added) {
        t.seen = 0;
        t.prior.reset();
        t.priorVerdict = notScreened;
      } else {
        t.prior = t.latest;
        t.priorVerdict = t.verdict;
        t.verdict = h.verdict;
      }
      t.latest = id;
      ++t.seen;
    }
  }
  return rc == SQLITE_DONE && pointAll();
}

}  // namespace history
