// The lines that a run which ends with an error adds on standard error.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "scanner/usage.h"

namespace {

TEST(EndOfRunLines, SayWhereTheMessagesAreAndWhatWasMeant) {
  const std::string usage = "usage: ptscan OPTIONS_FILE (see ptscan --help)\n";
  const std::string onConsole = "ptscan: run ended with an error; messages on the console above\n";
  struct Case {
    const char* what;
    int exitStatus;
    std::vector<std::string> args;
    std::optional<std::string> channel;
    std::string openFailed;
    std::string expected;
  };
  const Case cases[] = {
      {"a clean end says nothing", 0, {"PTSCAN.INP"}, "PTSCAN.ERR", "", ""},
      {"messages in a file",
       1,
       {"PTSCAN.INP"},
       "PTSCAN.ERR",
       "",
       "ptscan: run ended with an error; messages in PTSCAN.ERR\n"},
      {"messages on the console", 1, {"PTSCAN.INP"}, "", "", onConsole},
      {"the console failed: its report on standard error is all",
       1,
       {"PTSCAN.INP"},
       std::nullopt,
       "",
       ""},
      {"no argument", 1, {}, "", "", onConsole + usage},
      {"blank arguments", 1, {" ", ""}, "", "", onConsole + usage},
      {"a word that is no file", 1, {"--hlep"}, "", "--hlep", onConsole + usage},
      {"a word and more", 1, {"-V", "x"}, "", "-V x", onConsole + usage},
      {"a relative name not opened",
       1,
       {"camp/PTSCAN.INP"},
       "PTSCAN.ERR",
       "ABCD0010.OUT",
       "ptscan: run ended with an error; messages in PTSCAN.ERR\n"
       "ptscan: \"ABCD0010.OUT\" was looked for in /work/here (names are taken relative to the "
       "current folder)\n"},
      {"an absolute name not opened", 1, {"PTSCAN.INP"}, "", "/data/ABCD0010.OUT", onConsole},
      {"the options file itself, relative",
       1,
       {"PTSCAN.INP"},
       "",
       "PTSCAN.INP",
       onConsole + "ptscan: \"PTSCAN.INP\" was looked for in /work/here (names are taken relative "
                   "to the current folder)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanner::endOfRunLines(c.exitStatus, c.args, c.channel, c.openFailed, "/work/here"),
              c.expected)
        << c.what;
  }
}

// A word starting with "-" that names a file is an options file like any.
TEST(EndOfRunLines, OptionLikeNameOfAnExistingFileGetsNoUsage) {
  char tmpl[] = "/tmp/-ptscan_XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir("/tmp"), 0);
  const std::string rel = std::string(tmpl).substr(5);
  const std::string lines = scanner::endOfRunLines(1, {rel}, "", "", "/tmp");
  EXPECT_EQ(chdir(here), 0);
  std::remove(tmpl);
  EXPECT_EQ(lines, "ptscan: run ended with an error; messages on the console above\n");
}

}  // namespace
