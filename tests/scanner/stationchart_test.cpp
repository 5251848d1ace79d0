// The pure parts of the station report and chart: the end of the RMS axis,
// the CSV fields and the texts of the SVG document.

#include "scanner/stationchart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/stationreport.h"

namespace {

TEST(StationChart, RmsAxisShowsTheLimitAndIsNotStretchedByFarStations) {
  struct Case {
    double limit;
    std::vector<double> rms;
    double top;
  };
  const Case cases[] = {
      {2.0, {0.85, 3.45, 1.1}, 5.0},           // the largest station on the axis
      {2.0, {0.5, 1.0}, 2.5},                  // room above the limit
      {2.0, {0.5, 250.0}, 10.0},               // cut at 4 times the limit
      {2.0, {}, 2.5},                          // no station with results
      {0.3, {0.1, 0.2}, 0.5},                  // round numbers below 1
      {0.0, {1.0, 1.2, 1.4, 99999.99}, 10.0},  // no limit: 4 times the median
      {0.0, {0.7, 0.9}, 1.0},                  // no limit, the largest station
      {0.0, {}, 1.0},
      {0.0, {0.0, 0.0}, 1.0},  // nothing to show still makes an axis
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(scanner::chartRmsAxis(c.limit, c.rms), c.top)
        << "limit " << c.limit << ", " << c.rms.size() << " stations";
  }
}

TEST(StationReport, CsvFieldsQuotedOnlyWhenNeeded) {
  const std::pair<std::string, std::string> cases[] = {
      {"ABCD", "ABCD"},
      {"", ""},
      {"A,B", "\"A,B\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {" LEAD", "\" LEAD\""},
      {"TWO\r\nLINES", "\"TWO\r\nLINES\""},
      {"C:\\DATA\\X.CZH", "C:\\DATA\\X.CZH"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(scanner::csvField(in), out) << in;
}

TEST(StationReport, NumbersReadBackToTheSameValue) {
  const double values[] = {0.85,   62.400000000000006, 99999.9921875, 100.0, 0.0,
                           1.0e-7, 1234567.125};
  for (double v : values) {
    const std::string text = scanner::fullPrecision(v);
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_EQ(std::stod(text), v) << text;
  }
  EXPECT_EQ(scanner::fullPrecision(3.45), "3.45");
  EXPECT_EQ(scanner::fullPrecision(100.0), "100");
}

TEST(StationChart, TextsEscapedAndKeptAscii) {
  EXPECT_EQ(scanner::xmlText("A<B>&\"C\""), "A&lt;B&gt;&amp;&quot;C&quot;");
  EXPECT_EQ(scanner::xmlText("Z\xC3\xBCRICH\x01"), "Z??RICH?");
  EXPECT_EQ(scanner::xmlText("plain 1.5 m"), "plain 1.5 m");
}

}  // namespace
