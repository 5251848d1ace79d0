/*
 * Tests CPUFMT, which turns a duration in days into a 13-character h:mm:ss.sss text. Also tests
 * CPUFINAL and CPUPOINT, which write a report only when progName is set and CPUSTART(true) has the
 * timer running. CPUFINAL writes the timing and end lines to the program output. CPUPOINT writes
 * to the console only.
 */
#include <regex>
#include <string>

#include "fixture.h"
#include "runprot/defcon.h"

namespace runprot_test {
namespace {

// CPUFMT takes days, so each case in seconds is divided by this.
constexpr double secPerDay = 86400.0;

TEST(CpufmtTest, DurationsAsHoursMinutesSeconds) {
  struct Case {
    double seconds;
    const char* text;  // 13 characters
  };
  // The hours take one or two digits, and blanks pad to 13 characters. 25 h shows as 1:00:00.000.
  // 59.9996 s rounds to 60.000 in the seconds field with no carry.
  const Case cases[] = {
      {0.0, "0:00:00.000  "},
      {1.234, "0:00:01.234  "},
      {187.25, "0:03:07.250  "},
      {9 * 3600 + 59 * 60 + 10.5, "9:59:10.500  "},
      {12 * 3600 + 5.0, "12:00:05.000 "},
      {23 * 3600 + 7.0, "23:00:07.000 "},
      // Whole days are dropped.
      {25 * 3600.0, "1:00:00.000  "},
      // No carry into the minutes.
      {59.9996, "0:00:60.000  "},
  };
  runprot::DEFCON(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(runprot::CPUFMT(c.seconds / secPerDay), c.text);
  }
}

using CpufinalTest = RunprotTest;

TEST_F(CpufinalTest, EndLinesOfTheProgramOutput) {
  struct Case {
    int irc;
    const char* endLine;
  };
  // Return code 1 also counts as a successful end.
  const Case cases[] = {{0, ">>> Program finished successfully"},
                        {1, ">>> Program finished successfully"},
                        {2, ">>> Program ended with an error"}};
  const std::string dashes(65, '-');
  const std::regex timing(
      R"(>>> CPU/Real time for pgm "PTSCAN": \d{1,2}:\d\d:\d\d\.\d{3} / \d{1,2}:\d\d:\d\d\.\d{3})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.irc);
    recapture();
    runprot::progName = textrec::fit("PTSCAN", 8);
    runprot::CPUSTART(true);

    runprot::CPUFINAL(c.irc);

    const std::string out = outText();
    // Two empty lines and 65 dashes open the report. The timing line comes next, then the end line
    // and one empty line.
    const std::string head = "\n\n" + dashes + "\n";
    ASSERT_EQ(out.substr(0, head.size()), head);
    const std::size_t nl = out.find('\n', head.size());
    ASSERT_NE(nl, std::string::npos);
    EXPECT_TRUE(std::regex_match(out.substr(head.size(), nl - head.size()), timing))
        << out.substr(head.size(), nl - head.size());
    EXPECT_EQ(out.substr(nl + 1), std::string(c.endLine) + "\n\n");
  }
}

TEST_F(CpufinalTest, NothingWithoutProgramNameOrRunningTimer) {
  recapture();
  runprot::CPUSTART(true);
  runprot::CPUFINAL(0);  // title block not written yet

  runprot::progName = textrec::fit("PTSCAN", 8);
  runprot::CPUSTART(false);
  // CPUSTART(false) stops the timer, so this call writes nothing either.
  runprot::CPUFINAL(0);  // timer stopped

  EXPECT_EQ(outText(), "");
}

TEST_F(CpufinalTest, IntermediateReportOnTheConsoleOnly) {
  const std::string t = R"(\d{1,2}:\d\d:\d\d\.\d{3})";
  // The time since the start comes first, and the bracketed pair is its second pair of times.
  const std::regex point("\n>>> CPU/Real time at \"after scan\": " + t + " / " + t + "  \\( " + t +
                         " / " + t + " \\)\n\n");
  recapture();
  runprot::CPUSTART(true);

  // Flushed before capturing, so that console lines of earlier tests stay out.
  textrec::flushAllUnits();  // console lines of earlier tests stay out of the capture
  ::testing::internal::CaptureStdout();
  runprot::CPUPOINT("after scan");  // no program name yet: nothing
  runprot::progName = textrec::fit("PTSCAN", 8);
  runprot::CPUPOINT("after scan");
  textrec::flushAllUnits();
  const std::string console = ::testing::internal::GetCapturedStdout();

  EXPECT_TRUE(std::regex_match(console, point)) << console;
  // The intermediate report never reaches the program output.
  EXPECT_EQ(outText(), "");
}

}  // namespace
}  // namespace runprot_test
