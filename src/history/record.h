// The station history of a run: opt-in with "STAHIS", the database of the
// sessions of a campaign. The run reads what the earlier sessions say about
// its stations before it writes anything, shows it in the station report,
// the chart and the run summary, and records its own session together with
// the commit of its outputs. A run that does not name a history writes
// exactly what it wrote without it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "files/outputregister.h"

namespace history {

// Sessions of the window of "STAHISN" when it is not given: a week of daily
// sessions.
constexpr int defaultWindow = 7;
constexpr int maxWindow = 1000;

// Reads "STAHIS" and "STAHISN"; when a history is named, opens it (created
// when missing, its schema brought up to date) and reads the past of the
// session. A history that cannot be used, or a session without identity,
// ends the run with return code 2. Before any output of the run is written.
void openHistory();

// The head of the message that ends a run whose "STAHISN" is no number of
// sessions from 1 to maxWindow (read only with a history).
std::string windowMessage();
// The head of the message that ends a run with a history but no session
// (SES_INFO or YR4_INFO blank).
std::string sessionMissingMessage();

// Whether the run has a history.
bool historyActive();

// What a station was in the sessions before and what it is now.
enum class Change { none, newStation, newRejection, stillRejected, cleared };
struct StationHistory {
  int sessionsSeen = 0;      // sessions with the station, this one included
  int rejectedInWindow = 0;  // of the window's sessions, this one included, those that rejected it
  std::string previousVerdict;  // empty for a new station
  Change change = Change::none;
};
// Entry i of the station table after the screening.
StationHistory stationHistory(int i);
std::string_view changeText(Change c);

// The hooks of the reports; each gives nothing without a history.
// The station report's further columns, each with its leading comma.
std::string reportHeaderColumns();
std::string reportColumns(int i);
// The chart's mark of a rejected station: "NEW" for a new rejection, "k/N"
// for one still rejected (k of the last N sessions), "1ST" for a new station.
std::string chartMark(int i);
// The line of the chart's title block with the counts of the changes, short
// enough for the chart of a single page.
std::string chartTitleLine();
// The run summary's "history" member: a line of JSON ending in ",\n".
std::string summaryMember();

// Starts the recording of the session on the side, once the stations are
// judged; nothing is committed before commitTogether().
void startRecording();

// The commit point of a run that ends well: the session is written to the
// history while the outputs are synced, the outputs are committed (the call,
// with the options that wait for the session before any output is put in
// place), and only when both went well the session is committed too. False,
// with the message on the error channel, when anything failed; then the
// history is as it was.
bool commitTogether(const std::function<bool(const files::CommitOptions&)>& commitOutputs);

// Waits for what the history does on the side and closes it; a session
// staged and not committed is dropped. As the run ends, whichever way.
void closeHistory();

}  // namespace history
