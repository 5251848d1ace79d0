// The pure parts of the station report, chart and run summary: the end of
// the RMS axis, the CSV fields, the texts of the SVG document and the
// strings of the JSON summary.

#include "scanner/stationchart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/runsummary.h"
#include "scanner/stationreport.h"

namespace {

TEST(StationChart, RmsAxisShowsTheLimitAndIsNotStretchedByFarStations) {
  struct Case {
    double limit;
    std::vector<double> rms;
    double top;
  };
  // A network of 20 stations within the limit and two far beyond it.
  std::vector<double> network;
  for (int k = 0; k < 20; ++k) network.push_back(0.5 + 0.07 * k);
  network.push_back(50.0);
  network.push_back(250.0);
  const Case cases[] = {
      {2.0, {0.85, 3.45, 1.1}, 4.0},          // the largest station on the axis
      {2.0, {0.5, 1.0}, 2.5},                 // room above the limit
      {2.0, {0.5, 250.0}, 8.0},               // cut at 4 times the limit
      {2.0, network, 2.5},                    // a few far stations do not stretch it
      {2.0, {}, 2.5},                         // no station with results
      {0.3, {0.1, 0.2}, 0.4},                 // round numbers below 1
      {0.0, {1.0, 1.2, 1.4, 99999.99}, 6.0},  // no limit: 4 times the median
      {0.0, {0.7, 0.9}, 1.0},                 // no limit, the largest station
      {0.0, {}, 1.0},
      {0.0, {0.0, 0.0}, 1.0},  // nothing to show still makes an axis
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(scanner::chartRmsAxis(c.limit, c.rms), c.top)
        << "limit " << c.limit << ", " << c.rms.size() << " stations";
  }
}

TEST(StationChart, CountAxisEndsOnAnEvenWholeNumber) {
  const std::pair<double, double> cases[] = {{0.5, 2.0}, {1.0, 2.0}, {2.5, 4.0},
                                             {3.0, 4.0}, {4.0, 4.0}, {12.0, 12.0}};
  for (const auto& [top, count] : cases) {
    EXPECT_DOUBLE_EQ(scanner::chartCountAxis(top), count) << top;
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

TEST(StationChart, TextsFittedToTheirRoomWithAnEllipsis) {
  // At 10 px a character cell of the chart is 6.1 px wide; the widths are
  // whole cells.
  const double cell = 6.1;
  struct Case {
    std::string text;
    double width;
    std::string shown;
    bool cut;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOP", 16 * cell, "ABCDEFGHIJKLMNOP", false},  // a name of 16 fits 16 cells
      {"ABCDEFGHIJKLMNOP", 15 * cell, "ABCDEFGHIJKLMN\xE2\x80\xA6", true},
      {"A<B", 2 * cell, "A\xE2\x80\xA6", true},  // cut before it is escaped
      {"A<B", 3 * cell, "A&lt;B", false},
      {"", 0, "", false},
      {"AB", 0.5 * cell, "", true},  // no room for even the ellipsis
  };
  for (const Case& c : cases) {
    bool cut = false;
    EXPECT_EQ(scanner::fitText(c.text, c.width, 10, &cut), c.shown) << c.text << " in " << c.width;
    EXPECT_EQ(cut, c.cut) << c.text << " in " << c.width;
  }
}

TEST(RunSummary, JsonStringsEscapedAndValidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
      {"two\nlines\tand\r", "\"two\\nlines\\tand\\r\""},
      {std::string("nul\0bell\x07"
                   "del\x7f",
                   13),
       "\"nul\\u0000bell\\u0007del\\u007f\""},
      {"Z\xC3\xBCrich", "\"Z\xC3\xBCrich\""},         // valid UTF-8 stays
      {"Z\xFCrich", "\"Z\\ufffdrich\""},              // a Latin-1 byte does not
      {"\xC0\xAF", "\"\\ufffd\\ufffd\""},             // an overlong form
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},   // beyond the first plane
      {"cut \xE2\x80", "\"cut \\ufffd\\ufffd\""},     // a sequence cut short
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(scanner::jsonString(in), out) << in;
}

}  // namespace
