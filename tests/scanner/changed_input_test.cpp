// Whole runs of the example campaign in which an input changes while the run
// reads it: rewritten in place, cut short, or replaced under its name. The
// run ends with a message that names the file and return code 2, and the
// outputs of an earlier run stay as they were.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "campaign_run.h"
#include "support/failing_calls.h"
#include "textrec/unit.h"

namespace {

namespace fs = std::filesystem;
using campaigntest::CampaignRun;

// What happens to the file.
enum class Change { rewrittenInPlace, cut, replaced };

struct ChangeCase {
  const char* label;
  int nth;  // after this read of the file, whose reads hand out one line each
  const char* file;
  Change change;
  const char* reportIn;  // the error channel at that point
  const char* head;
};

const ChangeCase changeCases[] = {
    {"PtsolvFileRewrittenInPlace", 3, "ABCD0010.OUT", Change::rewrittenInPlace, "PTSCAN.ERR",
     " *** PG PTSCAN: "},
    {"PtsolvFileCut", 3, "ABCD0010.OUT", Change::cut, "PTSCAN.ERR", " *** PG PTSCAN: "},
    {"PtsolvFileReplacedUnderItsName", 3, "ABCD0010.OUT", Change::replaced, "PTSCAN.ERR",
     " *** PG PTSCAN: "},
    // Cut after the header and two records: a cut within the header is met
    // there, as a header cut short.
    {"ClockFileCut", 7, "BRDC3430.CLK", Change::cut, "PTSCAN.ERR", " *** PG PTSCAN: "},
    {"ClockFileRewrittenInPlace", 6, "BRDC3430.CLK", Change::rewrittenInPlace, "PTSCAN.ERR",
     " *** PG PTSCAN: "},
    // The last line of the first pass over the options file (65 lines):
    // the file changes between the two passes.
    {"OptionsFileBetweenItsPasses", 65, "PTSCAN.INP", Change::rewrittenInPlace, "console.cap",
     " *** SR READINPF: "},
};

void changeFile(const std::string& path, Change change) {
  switch (change) {
    case Change::rewrittenInPlace: {
      // Other bytes at the start, the size kept.
      const int fd = ::open(path.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, "#", 1, 0), 1);
      ::close(fd);
      break;
    }
    case Change::cut:
      ASSERT_EQ(::truncate(path.c_str(), 100), 0);
      break;
    case Change::replaced: {
      // A new file of the same size and time renamed over the name.
      const std::string tmp = path + ".new";
      fs::copy_file(path, tmp);
      struct stat st;
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      const timespec times[2] = {st.st_atim, st.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, tmp.c_str(), times, 0), 0);
      ASSERT_EQ(::rename(tmp.c_str(), path.c_str()), 0);
      break;
    }
  }
}

class ChangedInput : public CampaignRun, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedInput, EndsTheRunNamingTheFileAndKeepsTheOldOutputs) {
  const ChangeCase& c = GetParam();
  // Inputs written well before the run, as they are in a chain: a change
  // in the run gives them another time even where the clock of the file
  // system is coarse.
  const timespec past[2] = {{.tv_sec = 1'000'000'000, .tv_nsec = 0},
                            {.tv_sec = 1'000'000'000, .tv_nsec = 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path(c.file).c_str(), past, 0), 0);
  for (const char* out : {"BADSTA.LST", "OKSTA.LST", "BRDC343A.CLK"}) {
    writeFile(out, std::string("OLD ") + out + "\n");
  }
  const std::string target = path(c.file);
  testsupport::failCall(
      {.file = target, .call = testsupport::Call::read, .nth = c.nth, .action = [&] {
         changeFile(target, c.change);
       }});

  EXPECT_EQ(run(), 1);

  const std::string report = readText(c.reportIn);
  EXPECT_NE(report.find(std::string(c.head) + "FILE CHANGED WHILE BEING READ\n" +
                        std::string(16, ' ') + "FILE NAME : " + c.file + "\n"),
            std::string::npos)
      << "in " << c.reportIn << ":\n"
      << report;
  for (const char* out : {"BADSTA.LST", "OKSTA.LST", "BRDC343A.CLK"}) {
    EXPECT_EQ(readText(out), std::string("OLD ") + out + "\n") << out;
  }
}

std::string changeLabel(const ::testing::TestParamInfo<ChangeCase>& p) {
  return p.param.label;
}
INSTANTIATE_TEST_SUITE_P(EveryInput, ChangedInput, ::testing::ValuesIn(changeCases), changeLabel);

// A file that is only read at the same points ends the run well: the cases
// above fail because of their change.
TEST_F(CampaignRun, InputsReadWithoutChangeEndWell) {
  for (const ChangeCase& c : changeCases) {
    testsupport::failCall(
        {.file = path(c.file), .call = testsupport::Call::read, .nth = c.nth, .action = [] {}});
  }
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(readText("PTSCAN.ERR").find("CHANGED"), std::string::npos);
}

}  // namespace
