// Whole runs of the example campaign in which one output of the run fails:
// every failure is reported with the file, its unit and the system's text,
// and the run ends with an error, never with "finished successfully".

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "campaign_run.h"
#include "runprot/process.h"
#include "scanner/ptscan.h"
#include "support/failing_calls.h"
#include "support/run_fixture.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/unit.h"

namespace {

namespace fs = std::filesystem;
using campaigntest::CampaignRun;
using testsupport::Call;

struct FailureCase {
  const char* label;
  int lfn;
  Call call;  // failed on the file the report names, the first of its kind
  int err;
  const char* dropKeys;  // keywords taken out of the example options
  const char* reportIn;  // "PTSCAN.ERR", "console" or "stderr"
  const char* title;
  const char* fileName;  // as the report names it
};

// Records are buffered: a write fails at the first write call to the file.
// The unit numbers as the driver uses them: program output, error file, the
// list of rejected stations, the list of accepted stations, the adapted
// clock file, the console.
// Without these keywords every stream goes to the console.
constexpr const char* channelKeys = "SYSOUT DESCR_SYSOUT SYSODEF ERRMRG SYSERR DESCR_SYSERR";
// Without these the error messages go into the program output.
constexpr const char* mergeKeys = "ERRMRG SYSERR DESCR_SYSERR";
// Without an output clock file the error file gets a warning to write.
constexpr const char* warnKeys = "CLKOUT";

const FailureCase failureCases[] = {
    {"ProgramOutputWrite", 998, Call::write, ENOSPC, "", "PTSCAN.ERR",
     " *** SR EXIT_PGM: WRITE FAILED", "PTSCAN.OUT"},
    {"ProgramOutputFlush", 998, Call::write, EFBIG, "", "PTSCAN.ERR",
     " *** SR EXIT_PGM: WRITE FAILED", "PTSCAN.OUT"},
    {"ProgramOutputWithErrorsMerged", 998, Call::write, EIO, mergeKeys, "console",
     " *** SR EXIT_PGM: WRITE FAILED", "PTSCAN.OUT"},
    {"ErrorFileFlush", 997, Call::write, EIO, warnKeys, "console", " *** SR EXIT_PGM: WRITE FAILED",
     "PTSCAN.ERR"},
    {"RejectedListWrite", 11, Call::write, ENOSPC, "", "PTSCAN.ERR", " *** PG PTSCAN: WRITE FAILED",
     "BADSTA.LST"},
    // A whole output is closed at the commit of the outputs, in the end of the run.
    {"AcceptedListClose", 501, Call::close, EDQUOT, "", "PTSCAN.ERR",
     " *** SR EXITRC: WRITE FAILED", "OKSTA.LST"},
    {"ClockFileFlush", 999, Call::write, ENOSPC, "", "PTSCAN.ERR", " *** PG PTSCAN: WRITE FAILED",
     "BRDC343A.CLK"},
    {"ConsoleBesideFiles", 6, Call::write, EPIPE, "", "PTSCAN.ERR",
     " *** SR CPUFINAL: WRITE FAILED", "standard output"},
    {"ConsoleAsOnlyChannel", 6, Call::write, ENOSPC, channelKeys, "stderr",
     " *** SR EXIT_PGM: WRITE FAILED", "standard output"},
};

class OutputFailure : public CampaignRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OutputFailure, IsReportedAndEndsTheRunWithAnError) {
  const FailureCase& c = GetParam();
  dropKeys(c.dropKeys);
  if (std::string(c.fileName) == "standard output") {
    testsupport::failCall({.fd = 1, .call = c.call, .err = c.err});
  } else {
    testsupport::failCall({.file = path(c.fileName), .call = c.call, .err = c.err});
  }

  EXPECT_EQ(run(), 1);

  const std::string reportFile = std::string(c.reportIn) == "console"  ? "console.cap"
                                 : std::string(c.reportIn) == "stderr" ? "stderr.cap"
                                                                       : c.reportIn;
  const std::string report = readText(reportFile);
  const std::string unitLine = textrec::putStr(80, "(16X,\"FILE UNIT : \",I6)", c.lfn);
  EXPECT_NE(report.find(std::string(c.title) + "\n" + std::string(16, ' ') + "FILE NAME : " +
                        c.fileName + "\n" + std::string(textrec::trimmed(unitLine)) + "\n" +
                        std::string(16, ' ') + "ERROR     : " + std::strerror(c.err) + "\n"),
            std::string::npos)
      << "in " << reportFile << ":\n"
      << report;

  for (const char* f : {"PTSCAN.OUT", "PTSCAN.ERR", "console.cap", "stderr.cap"}) {
    EXPECT_EQ(readText(f).find("finished successfully"), std::string::npos) << f;
  }
  // A program output that is itself intact says how the run ended.
  if (c.lfn != 998 && c.dropKeys != channelKeys) {
    EXPECT_NE(readText("PTSCAN.OUT").find(">>> Program ended with an error"), std::string::npos);
  }
}

std::string caseLabel(const ::testing::TestParamInfo<FailureCase>& p) {
  return p.param.label;
}
INSTANTIATE_TEST_SUITE_P(EveryOutput, OutputFailure, ::testing::ValuesIn(failureCases), caseLabel);

// The same campaign with healthy outputs ends well: the cases above fail
// because of their fault, not because of the campaign.
TEST_F(CampaignRun, HealthyRunFinishesSuccessfully) {
  EXPECT_EQ(run(), 0);
  EXPECT_NE(readText("PTSCAN.OUT").find(">>> Program finished successfully"), std::string::npos);
  EXPECT_EQ(readText("stderr.cap"), "");
}

}  // namespace
