// The station report: the station table after the screening as a CSV table,
// one row per entry, for scripts and dashboards of a processing chain.
#pragma once

#include <string>
#include <string_view>

namespace scanner {

// Writes the report to "STAREP" when it is named; after the screening.
void writeStationReport();

// What the report and the chart say about entry i: the verdict word
// ("accepted", "rejected" or "not screened") and the reason.
struct StationJudgement {
  std::string_view verdict;
  std::string_view reason;
  bool rejected = false;
  bool screened = true;
};
StationJudgement judgement(int i);

// The PTSOLV output file (as the list names it) in which entry i was begun;
// empty for an entry that no listed file made.
std::string sourceFile(int i);

// The report's columns of entry i that PTSOLV printed as asterisks, joined
// by ";" (rms_min_m;rms_max_m); empty when none did.
std::string overflowedColumns(int i);

// One CSV field as RFC 4180 writes it: quoted when it holds a comma, a double
// quote, a line end or leading or trailing blanks, inner quotes doubled.
std::string csvField(std::string_view text);

// A real number in the shortest form that reads back to the same value, with
// a dot as decimal mark.
std::string fullPrecision(double value);

}  // namespace scanner
