// The station history as the rest of the program sees it: a few questions
// and one transaction, whatever database answers them. Every database call
// of the program stands behind this interface; the SQLite file of one
// machine is the implementation today, and a server database shared by many
// machines would be another one behind the same calls.
//
// Life cycle of a recording: stageSession() writes the session and its
// stations inside a transaction that holds the history's write lock;
// commitStaged() makes them visible at once, rollbackStaged() drops them.
// A process that dies in between leaves the history as it was.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace history {

// The session of a run: the campaign, the four-digit year and the session
// identifier of its options file. Sessions of a campaign are ordered by
// year, then session, as text.
struct SessionKey {
  std::string campaign;
  std::string year;
  std::string session;
};

struct SessionRecord {
  SessionKey key;
  std::string runTime;      // ISO 8601, local time with its offset
  std::string optionsFile;  // as the command line named it
  std::string version;      // of the program that recorded it
};

// One entry of the station table of a run.
struct StationRecord {
  std::string name;
  std::string kind;           // "static" or "kinematic"
  std::string ptsolvFile;     // the PTSOLV output file it was read from
  std::optional<double> rms;  // none without results or where PTSOLV printed asterisks
  double badObs = 0.0;        // share of bad observations in percent
  int outLines = 0;
  std::string verdict;  // "accepted", "rejected" or "not screened"
  std::string rule;     // why rejected; empty otherwise
};

// What the sessions before a session say about one station (name and kind).
struct StationPast {
  std::string name;
  std::string kind;
  int sessionsBefore = 0;       // earlier sessions of the campaign that had it
  int rejectedInWindow = 0;     // of the window's earlier sessions, those that rejected it
  std::string previousVerdict;  // in the latest earlier session that had it
};

// A line of the ranking: one station over the last sessions of its campaign.
struct RankRow {
  std::string campaign;
  std::string name;
  std::string kind;
  int sessions = 0;  // of the window, those that had it
  int rejected = 0;  // of those, the ones that rejected it
  std::string lastYear;
  std::string lastSession;
  std::string lastVerdict;
  std::string lastRule;
};

// A line of one station's history: the station in one session.
struct StationSessionRow {
  std::string campaign;
  std::string year;
  std::string session;
  std::string runTime;
  StationRecord station;
};

enum class Access {
  // Created when missing; its schema created or upgraded; refused unless
  // it can be written.
  record,
  // Changes nothing in the history; refused when it does not exist.
  read,
};

class Store {
 public:
  virtual ~Store() = default;

  // The earlier sessions of the key's campaign (those before it in the
  // order of sessions), per station: how many had it, how many of the
  // latest window - 1 of them rejected it, and its previous verdict.
  virtual bool pastOf(const SessionKey& key, int window, std::vector<StationPast>& out) = 0;

  // Replaces the session's rows (a rerun of a session counts once) inside a
  // transaction that stays open until commitStaged() or rollbackStaged().
  virtual bool stageSession(const SessionRecord& session,
                            const std::vector<StationRecord>& stations) = 0;
  virtual bool commitStaged() = 0;
  virtual void rollbackStaged() = 0;

  // Every station of the last window sessions of each campaign, the most
  // often rejected first.
  virtual bool ranking(int window, std::vector<RankRow>& out) = 0;
  // The sessions of one station (all kinds), in the order of sessions;
  // window 0 for all of them, else the last window sessions of each campaign.
  virtual bool stationSessions(const std::string& name, int window,
                               std::vector<StationSessionRow>& out) = 0;

  // Why the last call failed, in words for the user.
  virtual std::string lastError() const = 0;
};

// Opens the history database file at path for the access; null and why in
// err when it cannot be used: no database, a database of another program,
// a schema newer than the program's, a file that cannot be written (for
// recording), corrupt.
std::unique_ptr<Store> openSqliteStore(const std::string& path, Access access, std::string& err);

// The version of the schema that this program writes.
int schemaVersion();

}  // namespace history
