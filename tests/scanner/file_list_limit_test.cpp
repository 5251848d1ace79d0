// The list of PTSOLV output files at its limit: a run takes as many files as
// the list has room for, and one more ends it before any file is scanned.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runprot/process.h"
#include "scanner/ptscan.h"
#include "scanner/state.h"
#include "support/run_fixture.h"
#include "textrec/unit.h"

namespace {

class FileListLimit : public testsupport::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    enterFolder();
  }

  // A run of the driver whose list names the one PTSOLV file n times; its
  // exit status, the console kept out of the test's output.
  std::optional<int> runWithFiles(int n) {
    writeFile("S.OUT", " STATION:  S001                   S001.CZH\n");
    std::string inp =
        "SYSOUT 1  \"PTSCAN.OUT\"\nSYSERR 1  \"PTSCAN.ERR\"\nERRMRG 1  \"0\"\n"
        "TITLE 1  \"A full list\"\nRADIO_1 1  \"1\"\nRMS_OPT 1  \"0\"\n"
        "FILLST_TXT_COL_1 1  \"PTSOLV output files\"\nFILLST " +
        std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) inp += "  \"S.OUT\"\n";
    writeFile("PTSCAN.INP", inp);
    const char* argv[] = {"ptscan", "PTSCAN.INP"};
    runprot::setCommandLine(2, argv);
    ::testing::internal::CaptureStdout();
    const std::optional<int> status = endStatus([] { scanner::PTSCAN(); });
    textrec::flushAllUnits();
    ::testing::internal::GetCapturedStdout();
    return status;
  }
};

TEST_F(FileListLimit, AFullListIsScanned) {
  ASSERT_EQ(scanner::MAXFIL, 1000);
  EXPECT_EQ(runWithFiles(1000), 0);
  EXPECT_EQ(scanner::nFil, 1000);
  EXPECT_EQ(scanner::nSta, 1000) << "each file adds its station";
  EXPECT_NE(readText("PTSCAN.OUT").find(">>> Program finished successfully"), std::string::npos);
  EXPECT_EQ(readText("PTSCAN.ERR"), "");
}

TEST_F(FileListLimit, OneFileMoreEndsTheRun) {
  EXPECT_EQ(runWithFiles(1001), 1);
  EXPECT_EQ(scanner::nSta, 0) << "no file is scanned";
  EXPECT_NE(readText("PTSCAN.ERR").find(" *** gtfile: too many files: FILLST"), std::string::npos)
      << readText("PTSCAN.ERR");
  EXPECT_NE(readText("PTSCAN.OUT").find(">>> Program ended with an error"), std::string::npos);
}

}  // namespace
