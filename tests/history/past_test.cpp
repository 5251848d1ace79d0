// The quick past of a session (from each station's pointer to its latest
// sessions and the window's rejections) against the past counted from every
// earlier row, and the rows and pointers as recorded against those derived
// from nothing, over
// histories recorded in every order: sessions in turn, reruns of the latest,
// sessions recorded late, stations twice in a session and stations that a
// rerun drops.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

#include "history/history_file.h"
#include "history/sqlitepast.h"
#include "history/store.h"

namespace fs = std::filesystem;

namespace {

using Past = std::tuple<std::string, std::string, int, int, std::string>;

std::vector<Past> sorted(const std::vector<history::StationPast>& in) {
  std::vector<Past> out;
  for (const auto& p : in)
    out.emplace_back(p.name, p.kind, p.sessionsBefore, p.rejectedInWindow, p.previousVerdict);
  std::sort(out.begin(), out.end());
  return out;
}

// Every row's past and every pointer, in one comparable text.
std::string derivedState(sqlite3* db) {
  std::string out;
  for (const char* sql : {"SELECT session_id, entry, seen_before, ifnull(prior_id, -1) FROM station"
                          " ORDER BY session_id, entry",
                          "SELECT campaign, name, kind, session_id FROM station_latest"
                          " ORDER BY campaign, name, kind"}) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        out += t ? t : "";
        out += c + 1 < sqlite3_column_count(st) ? "," : "\n";
      }
    }
    sqlite3_finalize(st);
    out += "--\n";
  }
  return out;
}

class PastTest : public HistoryFileTest {
 protected:
  // As a run records: optionally a look at the session's past first over
  // the same connection, and something that other runs do in between.
  void record(const std::string& campaign, const std::string& session,
              const std::vector<history::StationRecord>& rows, bool lookFirst = false,
              const std::function<void()>& between = {}) {
    std::string err;
    auto s = history::openSqliteStore(path(), history::Access::record, err);
    ASSERT_TRUE(s) << err;
    const history::SessionKey key{campaign, "2013", session};
    if (lookFirst) {
      std::vector<history::StationPast> past;
      ASSERT_TRUE(s->pastOf(key, 3, past)) << s->lastError();
    }
    if (between) between();
    ASSERT_TRUE(s->stageSession({key, "t", "P", "v"}, rows)) << s->lastError();
    ASSERT_TRUE(s->commitStaged()) << s->lastError();
  }

  // The quick past of every session that no other follows (the latest, and
  // one after all), for windows of 1 to 8, equals the past counted in full;
  // the rows' past and the pointers equal those derived again from nothing.
  void expectQuickEqualsFull(const std::string& campaign, const std::string& latest,
                             const std::string& context) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
    for (const std::string& session : {latest, std::string("9999")}) {
      const history::SessionKey key{campaign, "2013", session};
      bool last = false;
      ASSERT_TRUE(history::isLastSession(db, key, last));
      ASSERT_TRUE(last) << context << " " << session;
      for (int window = 1; window <= 8; ++window) {
        std::vector<history::StationPast> quick;
        std::vector<history::StationPast> full;
        ASSERT_TRUE(history::readPastAtEnd(db, key, window, quick)) << sqlite3_errmsg(db);
        ASSERT_TRUE(history::readPastInFull(db, key, window, full)) << sqlite3_errmsg(db);
        ASSERT_EQ(sorted(quick), sorted(full))
            << context << ", seen from " << session << ", window " << window;
      }
    }
    const std::string kept = derivedState(db);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(history::deriveAgain(db, nullptr)) << sqlite3_errmsg(db);
    EXPECT_EQ(derivedState(db), kept) << context;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

TEST_F(PastTest, TheQuickPastIsThePastCountedInFullWhateverTheOrderOfRecording) {
  const std::vector<std::string> verdicts = {"accepted", "rejected", "not screened"};
  // Seeds 1 to 4: a few stations that come and go at random; 5 and 6: a
  // steady network of 30, where a session changes one or two of them.
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    std::mt19937 rng(seed);
    const bool steady = seed > 4;
    const std::string campaign = "NET" + std::to_string(seed);
    std::vector<std::string> sessions;  // recorded, in the order of sessions
    std::vector<history::StationRecord> rows;
    for (int step = 0; step < 30; ++step) {
      std::string session;
      const unsigned pick = rng() % 10;
      if (sessions.empty() || pick < 6) {
        // The next session; now and then a gap for one recorded late.
        const int next = sessions.empty() ? 10 : std::stoi(sessions.back()) + 10 + 10 * (rng() % 2);
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", next);
        session = buf;
      } else if (pick < 8) {
        session = sessions.back();  // a rerun of the latest
      } else {
        // A session before the latest: a rerun of one, or one recorded late.
        const int at = std::stoi(sessions[rng() % sessions.size()]) - 10 * (rng() % 2);
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", std::max(at, 1));
        session = buf;
      }
      auto station = [&](const std::string& name) {
        history::StationRecord r;
        r.name = name;
        r.kind = rng() % 6 == 0 ? "kinematic" : "static";
        r.verdict = verdicts[rng() % verdicts.size()];
        return r;
      };
      if (!steady) {
        rows.clear();
        for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
          if (rng() % 4 == 0) continue;
          for (int twice = rng() % 8 == 0 ? 2 : 1; twice > 0; --twice)
            rows.push_back(station(name));
        }
      } else if (rows.empty()) {
        for (int k = 0; k < 30; ++k) rows.push_back(station("S" + std::to_string(k)));
      } else {
        for (int change = 1 + rng() % 2; change > 0; --change) {
          const std::size_t at = rng() % rows.size();
          switch (rng() % 4) {
            case 0:  // another verdict
              rows[at].verdict = verdicts[rng() % verdicts.size()];
              break;
            case 1:  // a station dropped
              if (rows.size() > 1) rows.erase(rows.begin() + static_cast<long>(at));
              break;
            case 2:  // a station new or back
              rows.push_back(station("S" + std::to_string(rng() % 40)));
              break;
            default:  // one renamed
              rows[at].name = "S" + std::to_string(rng() % 40);
          }
        }
      }
      auto remember = [&](const std::string& recorded) {
        if (std::find(sessions.begin(), sessions.end(), recorded) == sessions.end()) {
          sessions.push_back(recorded);
          std::sort(sessions.begin(), sessions.end());
        }
      };
      // Now and then another run records a later session of the campaign
      // between this run's look at its past and its recording.
      std::function<void()> between;
      if (rng() % 5 == 0) {
        between = [&] {
          const std::string later = std::to_string(
              std::stoi(sessions.empty() ? std::string("1") : sessions.back()) + 1000 + step);
          record(campaign, later, rows);
          remember(later);
        };
      }
      record(campaign, session, rows, rng() % 2 == 0, between);
      // Another campaign in between shares nothing with this one.
      if (step % 7 == 3) record("OTHER", session, rows);
      remember(session);
      expectQuickEqualsFull(campaign, sessions.back(),
                            "seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                                ", recorded " + session);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
