// The verdict on every station and the summary report of the run.
#pragma once

#include <string>
#include <vector>

namespace scanner {

// Largest RMS found by the screening and the entry that holds it; the
// closing summary prints them.
extern double rmsTop;
extern int iRmsTop;

// The screening's verdict on one station: the rule that rejected it, or none.
enum class Verdict { accepted, noResults, rmsAboveLimit, badObsOutLines };

// The verdicts of the last screening, entry i of the station table at i - 1.
const std::vector<Verdict>& stationVerdicts();

// How the last screening judged the stations, counted once as it made its
// verdicts: the chart and the run summary both say them. All 0 before it.
struct VerdictCounts {
  int accepted = 0;
  // With results while the bad station detection is off: on no list.
  int notScreened = 0;
  int noResults = 0;
  int rmsAboveLimit = 0;
  int badObsOutLines = 0;
  int rejected() const { return noResults + rmsAboveLimit + badObsOutLines; }
};
const VerdictCounts& verdictCounts();

// The rules of a run that no option sets, in words: the check of an
// options file and the run summary both say them.
std::vector<std::string> builtInRules();

// The share of bad observations, in percent, from which the third rule acts.
inline constexpr double badObsLimit = 50.0;

// Each rule's measure against its limit for one station, whichever rule
// decided its verdict: a station rejected for its RMS may have broken the
// third rule as well. Judged once, by the screening; the reports read it.
struct RuleBreaks {
  bool rms = false;    // RMS above RMSMAX
  bool share = false;  // share of bad observations and "OUT" lines together
};
// Of the last screening for entry i (from 1); none before it.
RuleBreaks ruleBreaks(int i);

void kinematicSummary();
void screenStations();
void closingSummary();

}  // namespace scanner
