// "ptscan --history DB [STATION] [--csv | --json] [--last N]": the station
// history read without a run. Without a station: every station of the last
// N sessions of each campaign, the most often rejected first; with one: its
// sessions, measures, verdicts and rules. A readable table, or CSV or JSON on
// request, on standard output. Nothing of the history is changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace history {

// The text that the command line asks for and its exit status (0, or 1 with
// the message on standard error); none when the command line is no
// "--history" request.
struct HistoryAnswer {
  int exitStatus = 0;
  std::string out;
  std::string err;
};
std::optional<HistoryAnswer> historyAnswer(const std::vector<std::string>& args);

// Writes the answer for the process's command line; its exit status, none
// when the command line starts a run.
std::optional<int> answerHistoryRequest();

}  // namespace history
