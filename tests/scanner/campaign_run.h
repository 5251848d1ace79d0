// Whole runs of the example campaign in-process, as the program runs them,
// with standard output and standard error of the process caught in files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "runprot/process.h"
#include "scanner/ptscan.h"
#include "support/run_fixture.h"
#include "textrec/unit.h"

namespace campaigntest {

namespace fs = std::filesystem;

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

}  // namespace campaigntest
