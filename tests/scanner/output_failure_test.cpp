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

#include "runprot/process.h"
#include "scanner/ptscan.h"
#include "support/run_fixture.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/unit.h"

namespace {

namespace fs = std::filesystem;
using textrec::FaultOp;

struct FailureCase {
  const char* label;
  int lfn;
  FaultOp op;
  int nth;
  int err;
  const char* dropKeys;  // keywords taken out of the example options
  const char* reportIn;  // "PTSCAN.ERR", "console" or "stderr"
  const char* title;
  const char* fileName;  // as the report names it
};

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
    {"ProgramOutputWrite", 998, FaultOp::write, 5, ENOSPC, "", "PTSCAN.ERR",
     " *** SR EXIT_PGM: WRITE FAILED", "PTSCAN.OUT"},
    {"ProgramOutputFlush", 998, FaultOp::flush, 1, EFBIG, "", "PTSCAN.ERR",
     " *** SR EXIT_PGM: WRITE FAILED", "PTSCAN.OUT"},
    {"ProgramOutputWithErrorsMerged", 998, FaultOp::write, 1, EIO, mergeKeys, "console",
     " *** SR EXIT_PGM: WRITE FAILED", "PTSCAN.OUT"},
    {"ErrorFileFlush", 997, FaultOp::flush, 1, EIO, warnKeys, "console",
     " *** SR EXIT_PGM: WRITE FAILED", "PTSCAN.ERR"},
    {"RejectedListWrite", 11, FaultOp::write, 2, ENOSPC, "", "PTSCAN.ERR",
     " *** PG PTSCAN: WRITE FAILED", "BADSTA.LST"},
    {"AcceptedListClose", 501, FaultOp::close, 1, EDQUOT, "", "PTSCAN.ERR",
     " *** PG PTSCAN: WRITE FAILED", "OKSTA.LST"},
    {"ClockFileFlush", 999, FaultOp::flush, 1, ENOSPC, "", "PTSCAN.ERR",
     " *** PG PTSCAN: WRITE FAILED", "BRDC343A.CLK"},
    {"ConsoleBesideFiles", 6, FaultOp::flush, 1, EPIPE, "", "PTSCAN.ERR",
     " *** SR CPUFINAL: WRITE FAILED", "standard output"},
    {"ConsoleAsOnlyChannel", 6, FaultOp::flush, 1, ENOSPC, channelKeys, "stderr",
     " *** SR EXIT_PGM: WRITE FAILED", "standard output"},
};

// Standard output and standard error of the process into files while a run
// goes on; the unit table writes to the descriptors themselves.
class StdCapture {
 public:
  StdCapture(const std::string& outFile, const std::string& errFile) {
    textrec::flushAllUnits();
    std::fflush(stdout);
    std::fflush(stderr);
    savedOut_ = ::dup(1);
    savedErr_ = ::dup(2);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
  }
  ~StdCapture() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut_, 1);
    ::dup2(savedErr_, 2);
    ::close(savedOut_);
    ::close(savedErr_);
  }

 private:
  int savedOut_ = -1;
  int savedErr_ = -1;
};

class CampaignRun : public testsupport::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    enterFolder();
    for (const auto& e : fs::directory_iterator(PTSCAN_EXAMPLES)) {
      fs::copy_file(e.path(), dir_ / e.path().filename());
    }
  }

  // Takes the lines of these keywords (blank-separated) out of the options.
  void dropKeys(const std::string& keys) {
    if (keys.empty()) return;
    std::string kept;
    for (const std::string& l : readLines("PTSCAN.INP")) {
      const std::string word = l.substr(0, l.find(' '));
      if ((" " + keys + " ").find(" " + word + " ") == std::string::npos) kept += l + '\n';
    }
    writeFile("PTSCAN.INP", kept);
  }

  // Runs the driver as the program does; the exit status.
  std::optional<int> run() {
    const char* argv[] = {"ptscan", "PTSCAN.INP"};
    runprot::setCommandLine(2, argv);
    StdCapture capture(path("console.cap"), path("stderr.cap"));
    return endStatus([] { scanner::PTSCAN(); });
  }
};

class OutputFailure : public CampaignRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OutputFailure, IsReportedAndEndsTheRunWithAnError) {
  const FailureCase& c = GetParam();
  dropKeys(c.dropKeys);
  textrec::injectFault({.lfn = c.lfn, .op = c.op, .nth = c.nth, .err = c.err});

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
