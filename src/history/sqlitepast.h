// The past of a session's stations in an SQLite history, read in a time
// that does not grow with the history.
//
// station_latest holds a pointer per station of a campaign: its latest
// session, how many sessions had it up to there, its verdict there, and
// the session before with its verdict. The past of a session that no other
// session of its campaign follows, the usual next session or its rerun, is
// read from those pointers and the rejections of the window's sessions.
// Every station row carries what the sessions before its own said about the
// station (seen_before, prior_id), so that a rerun that drops a station can
// set its pointer back.
//
// A session recorded before sessions that follow it changes what those say
// of their past: then the campaign's rows and pointers are derived again
// from all its sessions, and the past of such a session is read from every
// earlier row, as deriveAgain() and readPastInFull() do.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "history/store.h"

namespace history {

// Whether no session of the key's campaign comes after it in the order of
// sessions. False also when the history cannot be read (then sqlite3_errcode
// tells).
bool isLastSession(sqlite3* db, const SessionKey& key, bool& last);

// What a look at the past of a session read, kept for recording the session
// over the same connection: when no other connection recorded anything in
// between, the pointers need not be read again.
struct PastLook;
struct PastLookDeleter {
  void operator()(PastLook* look) const;
};
using KeptLook = std::unique_ptr<PastLook, PastLookDeleter>;

// The past of a session that no other session of its campaign follows;
// keep, when given, gets what was read.
bool readPastAtEnd(sqlite3* db, const SessionKey& key, int window, std::vector<StationPast>& out,
                   KeptLook* keep = nullptr);

// The past of any session, from every row of the sessions before it.
bool readPastInFull(sqlite3* db, const SessionKey& key, int window, std::vector<StationPast>& out);

// Replaces the stations of the session (its row id sessionId) with these,
// their past and the pointers kept right. Inside the caller's transaction.
// known: the look at the session's past that the connection took before,
// when the history has not changed since.
bool replaceStations(sqlite3* db, const SessionKey& key, int sessionId,
                     const std::vector<StationRecord>& stations, const PastLook* known = nullptr);

// Derives every row's past and every pointer again from the sessions of
// the campaign, or of every campaign when campaign is null.
bool deriveAgain(sqlite3* db, const std::string* campaign);

}  // namespace history
