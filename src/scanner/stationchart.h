// The station chart: the screening of a run as one self-contained SVG
// picture. Each station is a row with three measures against their limits:
// its RMS against RMSMAX, its share of bad observations against 50 % and its
// count of "OUT" lines against LINOUT. A bar is red only where its own
// measure broke its limit. The rejected stations come first; a large network
// opens with an overview of all stations in one plot.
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
// Above this many stations the chart opens with the overview plot.
constexpr int chartOverviewFrom = 101;
// Stations named beside the overview plot: the largest RMS and the largest
// shares of bad observations, this many of each at most.
constexpr int chartWorstLabels = 8;

// The end of an axis: a round number that shows the limit with room above
// it and what nine stations in ten of the campaign show, not stretched by a
// few stations far beyond (at most 4 times the limit, or without a limit 4
// times the median), whose bars are then cut at the end of the axis. values holds the measure of
// every station with results; a limit of 0 or less is no limit.
double chartRmsAxis(double rmsLimit, std::vector<double> rmsValues);

// The end of an axis of counts ("OUT" lines) from the end that chartRmsAxis
// gives: an even whole number, at least 2, so that its three ticks (0, the
// middle, the end) are whole numbers.
double chartCountAxis(double top);

// Text for an SVG document: the XML specials escaped, bytes that are not
// printable ASCII (names come from files of any encoding) as "?".
std::string xmlText(std::string_view text);

// The text as it fits into width pixels in the chart's monospaced font of
// fontSize pixels, escaped for the document: cut and ended with an ellipsis
// when it is too long. shortened tells whether it was cut.
std::string fitText(std::string_view text, double width, double fontSize,
                    bool* shortened = nullptr);

}  // namespace scanner
