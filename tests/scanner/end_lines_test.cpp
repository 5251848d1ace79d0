// The lines that a run adds on standard error: one that ends with an error,
// and one that ends well but wrote messages.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "scanner/usage.h"

namespace {

// Each case passes the exit status, the command-line words, the error channel and the name of a
// file that could not be opened, with "/work/here" as the current folder. A channel of
// "PTSCAN.ERR" means the messages went to that file, an empty channel means the console, and no
// channel at all means the console failed, in which case nothing is added. The usage line follows
// the console line only when the words name no options file: none, blanks, an unknown word, or
// more than one word.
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
  // A relative name that could not be opened gets a line saying where it was looked for, while an
  // absolute name gets none.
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

// A run that ends well says how many messages it wrote, in one line, and
// nothing when it wrote none; a run that ends on an output in a missing
// folder names that folder.
TEST(EndOfRunLines, CountTheMessagesOfAGoodEndAndNameAMissingFolder) {
  // Adds the number of messages written and a missing folder to the first test's inputs, which
  // that test leaves out of its call.
  struct Case {
    const char* what;
    int exitStatus;
    std::optional<std::string> channel;
    int messages;
    std::string openFailed;
    std::string missingFolder;
    std::string expected;
  };
  const std::string failed = "ptscan: run ended with an error; messages in PTSCAN.ERR\n";
  // On exit status 0 a count appears only when it is above zero, with "message" singular for 1,
  // and not at all when the console failed. On status 1 the count is dropped, and a missing folder
  // adds its own line after the error line.
  const Case cases[] = {
      {"none", 0, "PTSCAN.ERR", 0, "", "", ""},
      {"three in a file", 0, "PTSCAN.ERR", 3, "", "",
       "ptscan: finished; 3 messages in PTSCAN.ERR\n"},
      {"one on the console", 0, "", 1, "", "",
       "ptscan: finished; 1 message on the console above\n"},
      {"the console failed", 0, std::nullopt, 2, "", "", ""},
      {"an error end does not count them", 1, "PTSCAN.ERR", 4, "", "", failed},
      {"a missing folder", 1, "PTSCAN.ERR", 0, "out/lists/BAD.LST", "out",
       failed + "ptscan: the folder \"out\" of \"out/lists/BAD.LST\" does not exist\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanner::endOfRunLines(c.exitStatus, {"PTSCAN.INP"}, c.channel, c.openFailed,
                                     "/work/here", c.messages, c.missingFolder),
              c.expected)
        << c.what;
  }
}

// A word starting with "-" that names a file is an options file like any.
TEST(EndOfRunLines, OptionLikeNameOfAnExistingFileGetsNoUsage) {
  char tmpl[] = "/tmp/-ptscan_XXXXXX";
  // mkstemp replaces the six X's with a unique suffix and creates the file, so a name starting
  // with "-" really exists.
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // Moving into /tmp lets the relative name resolve to the created file. The old folder is
  // restored before the file is removed and the result is checked.
  ASSERT_EQ(chdir("/tmp"), 0);
  // Dropping the five characters "/tmp/" leaves the name relative to /tmp.
  const std::string rel = std::string(tmpl).substr(5);
  const std::string lines = scanner::endOfRunLines(1, {rel}, "", "", "/tmp");
  EXPECT_EQ(chdir(here), 0);
  std::remove(tmpl);
  // Only the console line, with no usage line after it.
  EXPECT_EQ(lines, "ptscan: run ended with an error; messages on the console above\n");
}

}  // namespace
