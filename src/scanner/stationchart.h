// The station chart: the screening of a run as one self-contained SVG
// picture, one row per station with its RMS against the RMS limit and its
// share of bad observations against 50 %.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scanner {

// Writes the chart to "STAPLT" when it is named; after the screening.
void writeStationChart();

// Stations per page of the chart; pages stand side by side, at most
// chartPageColumns of them, then continue below.
constexpr int chartPageRows = 100;
constexpr int chartPageColumns = 3;

// The end of the RMS axis: a round number that shows the limit with room
// above it and is not stretched by a few stations far beyond it, whose bars
// are then cut at the end of the axis. rmsValues holds the RMS of every
// station with results.
double chartRmsAxis(double rmsLimit, std::vector<double> rmsValues);

// Text for an SVG document: the XML specials escaped, bytes that are not
// printable ASCII (names come from files of any encoding) as "?".
std::string xmlText(std::string_view text);

}  // namespace scanner
