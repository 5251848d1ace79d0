// The words that ask the program about itself, and the command lines that
// still name an options file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "run_program.h"
#include "scratch_root.h"

namespace fs = std::filesystem;

namespace {

class CommandLine : public e2e::ScratchRoot {
 protected:
  CommandLine() : ScratchRoot("cli") {}
  void SetUp() override {
    ScratchRoot::SetUp();
    if (HasFatalFailure()) return;
    dir_ = root_ / "work";
    fs::create_directories(dir_);
  }
  fs::path dir_;
};

TEST_F(CommandLine, HelpAndVersionOnlyAsTheOneArgument) {
  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    std::string outStart;  // what standard output begins with
  };
  const std::string version = std::string("ptscan ") + PTSCAN_VERSION + "\n";
  const Case cases[] = {
      {{"--help"}, 0, "Usage: ptscan OPTIONS-FILE\n"},
      {{"-h"}, 0, "Usage: ptscan OPTIONS-FILE\n"},
      {{"--version"}, 0, version},  // and nothing after it

      // Anything else names the options file, which does not exist here.
      {{"--help", "x"}, 1, "\n *** SR OPNERR: OPEN FAILED"},
      {{"--version", "--help"}, 1, "\n *** SR OPNERR: OPEN FAILED"},
      {{"--HELP"}, 1, "\n *** SR OPNERR: OPEN FAILED"},
      {{"-help"}, 1, "\n *** SR OPNERR: OPEN FAILED"},
      {{"-V"}, 1, "\n *** SR OPNERR: OPEN FAILED"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{PTSCAN_EXE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const e2e::Ran r = e2e::runIn(dir_, args);
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    EXPECT_EQ(r.exitStatus, c.exitStatus) << label;
    EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart) << label << "\n" << r.out;
    if (c.args[0] == "--version" && c.exitStatus == 0) {
      EXPECT_EQ(r.out, version);
    }
    if (c.exitStatus != 0) {
      // The file it tried is the whole command line.
      std::string joined = c.args[0];
      for (std::size_t k = 1; k < c.args.size(); ++k) joined += " " + c.args[k];
      EXPECT_NE(r.out.find("FILE NAME : " + joined + "\n"), std::string::npos) << r.out;
    }
  }
}

TEST_F(CommandLine, HelpNamesTheExitStatusesTheCheckTheSummaryAndTheManual) {
  const e2e::Ran r = e2e::runIn(dir_, {PTSCAN_EXE, "--help"});
  EXPECT_NE(r.out.find("Exit status: 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("man ptscan"), std::string::npos) << r.out;
  // And the two things a new user most needs to find: the check of an
  // options file and the summary a scheduler reads.
  EXPECT_NE(r.out.find("ptscan --check OPTIONS-FILE"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(RUNSUM)"), std::string::npos) << r.out;
  // Nothing of a run: no file appears in the folder.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(CommandLine, HelpThatCannotBeWrittenFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const e2e::Ran r = e2e::runIn(dir_, {"sh", "-c", std::string(PTSCAN_EXE) + " --help >/dev/full"});
  EXPECT_EQ(r.exitStatus, 1);
}

}  // namespace
