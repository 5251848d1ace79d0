/*
 * Tests how a run ends. EXITRC sets the input phase to 3, writes a stop message chosen by phase,
 * OPNFIL flag and program name, and closes units from 10 up. It ends by throwing RunEnded with
 * exit status 0 for return codes 0 and 1, and 1 otherwise. EXIT_DEL deletes the listed files once
 * the title block is written. EXIT_MEN puts the return code into the menu helper file when the
 * program is GUIHOOK.
 */
#include <string>

#include "fixture.h"
#include "support/run_ended.h"

namespace runprot_test {
namespace {

using ExitrcTest = RunprotTest;

// Ends a run with EXITRC and gives the exit status that the process would have.
int endRun(int irc) {
  // RunEnded stands in for the end of the process, so catching it gives the status the process
  // would exit with.
  try {
    runprot::EXITRC(irc);
  } catch (const RunEnded& e) {
    return e.exitStatus;
  }
  // Reached only if EXITRC came back. The -1 matches no expected status.
  ADD_FAILURE() << "EXITRC returned";
  return -1;
}

TEST_F(ExitrcTest, StopMessageAndExitStatusFollowThePhase) {
  struct Case {
    const char* label;
    int status;
    bool inOpen;
    const char* pgm;
    int irc;
    const char* message;  // nullptr: nothing on the error channel
    int exitStatus;
  };
  // Phase 0 and a normal phase 2 end write nothing. Phase 1 writes "during initialization" and
  // phase 3 writes "during exiting". The OPNFIL flag overrides the phase message. PANVAL never
  // gets a message.
  const Case cases[] = {
      {"nothing read", 0, false, "", 2, nullptr, 1},
      {"input file being read", 1, false, "", 2,
       " ### SR EXITRC: PROGRAM HAS BEEN STOPPED DURING INITIALIZATION", 1},
      {"normal end", 2, false, "PTSCAN", 0, nullptr, 0},
      {"return code 1 counts as success", 2, false, "PTSCAN", 1, nullptr, 0},
      {"error after the input file", 2, false, "PTSCAN", 2, nullptr, 1},
      {"inside OPNFIL", 2, true, "PTSCAN", 2, " ### SR EXITRC: PROGRAM HAS BEEN STOPPED IN OPNFIL",
       1},
      {"inside OPNFIL while reading", 1, true, "", 2,
       " ### SR EXITRC: PROGRAM HAS BEEN STOPPED IN OPNFIL", 1},
      {"stop while ending", 3, false, "PTSCAN", 2,
       " ### SR EXITRC: PROGRAM HAS BEEN STOPPED DURING EXITING", 1},
      {"PANVAL writes no stop message", 1, false, "PANVAL", 2, nullptr, 1},
      {"PANVAL inside OPNFIL", 2, true, "PANVAL", 2, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetState();
    recapture();
    inpkey::inpKey.status = c.status;
    inpkey::inpKey.inOpen = c.inOpen;
    runprot::progName = textrec::fit(c.pgm, 8);

    EXPECT_EQ(endRun(c.irc), c.exitStatus);
    // Whatever the phase before, EXITRC leaves the status at 3.
    EXPECT_EQ(inpkey::inpKey.status, 3);
    const std::string expected = c.message ? "\n" + std::string(c.message) + "\n\n" : "";
    EXPECT_EQ(errText(), expected);
  }
}

TEST_F(ExitrcTest, EndClosesUnitsFrom10UpAndKeepsTheirFiles) {
  // Units 10, 500 and 999 cover the low end and high numbers of the range that EXITRC closes.
  for (int lfn : {10, 500, 999}) {
    ASSERT_EQ(textrec::openUnit(lfn, path("u" + std::to_string(lfn)), {}), 0);
    textrec::writeRecord(lfn, "data " + std::to_string(lfn));
  }
  EXPECT_EQ(endRun(0), 0);
  for (int lfn : {10, 500, 999}) {
    EXPECT_FALSE(textrec::unitOpen(lfn)) << lfn;
    EXPECT_EQ(readText("u" + std::to_string(lfn)), "data " + std::to_string(lfn) + "\n");
  }
}

TEST_F(ExitrcTest, CloseFailureIsReportedOnTheConsoleAndTheLoopGoesOn) {
  // A device that takes no data: the buffered record fails when the unit is closed.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Writes to /dev/full fail with ENOSPC, so the close of unit 12 fails.
  ASSERT_EQ(textrec::openUnit(12, "/dev/full", {}), 0);
  ASSERT_EQ(textrec::openUnit(13, path("u13"), {}), 0);
  // Flushed before the records are written, so that they are still buffered
  // when the run ends; console lines of earlier tests stay out of the capture.
  textrec::flushAllUnits();
  ::testing::internal::CaptureStdout();
  textrec::writeRecord(12, "first");
  textrec::writeRecord(12, "kept in the buffer until the close");
  textrec::writeRecord(13, "data 13");

  // Return code 2 gives exit status 1 even though a close failed.
  const int status = endRun(2);
  textrec::flushAllUnits();
  const std::string console = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(status, 1);
  // The lost records are reported before the end lines, the failed close as always.
  EXPECT_EQ(console,
            "\n"
            " *** SR EXIT_PGM: WRITE FAILED\n"
            "                FILE NAME : /dev/full\n"
            "                FILE UNIT :     12\n"
            "                ERROR     : No space left on device\n"
            "\n"
            "  *** SR EXIT_PGM: Cannot close LFN           12\n");
  // Unit 13 is still closed and written after the failure on unit 12.
  EXPECT_FALSE(textrec::unitOpen(13));
  EXPECT_EQ(readText("u13"), "data 13\n");
}

using ExitDelTest = RunprotTest;

TEST_F(ExitDelTest, DeletesListedFilesThatItCan) {
  writeFile("closed.tmp", "x\n");
  writeFile("open.tmp", "x\n");
  // The names with ${P} and $P are given after path(), so they still hold an unresolved variable.
  writeFile("${P}var.tmp", "x\n");
  writeFile("$Pvar.tmp", "x\n");
  ASSERT_EQ(textrec::openUnit(30, path("open.tmp"), {}), 0);

  auto& k = inpkey::inpKey;
  // missing.tmp has no file, and its name brings no error.
  for (const char* n : {"closed.tmp", "open.tmp", "${P}var.tmp", "$Pvar.tmp", "missing.tmp"}) {
    k.delFil.push_back(textrec::fit(path(n), 255));
  }
  k.nDel = static_cast<int>(k.delFil.size());
  k.status = 3;
  runprot::progName = textrec::fit("PTSCAN", 8);

  runprot::EXIT_DEL();

  EXPECT_FALSE(fs::exists(path("closed.tmp")));
  EXPECT_FALSE(fs::exists(path("open.tmp")));
  // Unit 30 had the file open, and EXIT_DEL closes it as well as deleting the file.
  EXPECT_FALSE(textrec::unitOpen(30));
  // Names with an unresolved variable are never touched.
  EXPECT_TRUE(fs::exists(path("${P}var.tmp")));
  EXPECT_TRUE(fs::exists(path("$Pvar.tmp")));
  EXPECT_FALSE(fs::exists(path("missing.tmp")));
}

// progName is left empty here, which is the state before the title block.
TEST_F(ExitDelTest, NothingIsDeletedBeforeTheTitleBlock) {
  writeFile("keep.tmp", "x\n");
  auto& k = inpkey::inpKey;
  k.delFil.push_back(textrec::fit(path("keep.tmp"), 255));
  k.nDel = 1;
  k.status = 3;

  runprot::EXIT_DEL();
  EXPECT_TRUE(fs::exists(path("keep.tmp")));
}

TEST_F(ExitDelTest, NormalEndDeletesButStopWhileReadingDoesNot) {
  // Phase 2 with return code 0 deletes the file. Phase 1 with return code 2 keeps it.
  for (int status : {2, 1}) {
    SCOPED_TRACE(status);
    resetState();
    writeFile("gone.tmp", "x\n");
    auto& k = inpkey::inpKey;
    k.delFil.push_back(textrec::fit(path("gone.tmp"), 255));
    k.nDel = 1;
    k.status = status;
    runprot::progName = textrec::fit("PTSCAN", 8);
    recapture();
    endRun(status == 2 ? 0 : 2);
    EXPECT_EQ(fs::exists(path("gone.tmp")), status != 2);
  }
}

using ExitMenTest = RunprotTest;

TEST_F(ExitMenTest, WritesTheReturnCodeIntoTheMenuHelperFile) {
  // Only the first 14 characters at column 1 are matched. The GUIHOOK_IRCODEX line is rewritten,
  // but the line with a leading blank is not. Trailing blanks of other lines are dropped.
  const std::string before =
      "! menu helper input\n"
      "GUIHOOK_IRCODE  1  \"0\"\n"
      " GUIHOOK_IRCODE  1  \"0\"\n"
      "GUIHOOK_IRCODEX 1  \"7\"\n"
      "OTHER  1  \"x\"     \n"
      "\n"
      "LAST 0\n";
  struct Case {
    const char* pgm;
    int irc;
    const char* code;  // nullptr: the file stays as it was
  };
  // Return code 0 is written as "0", and codes 1 and 2 both as "2". A program other than GUIHOOK
  // leaves the file untouched.
  const Case cases[] = {
      {"GUIHOOK", 0, "0"}, {"GUIHOOK", 1, "2"}, {"GUIHOOK", 2, "2"}, {"PTSCAN", 2, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pgm) + " " + std::to_string(c.irc));
    writeFile("guihook.inp", before);
    runprot::progName = textrec::fit(c.pgm, 8);
    runprot::guiHookFile = textrec::fit(path("guihook.inp"), 255);
    inpkey::inpKey.status = 3;

    runprot::EXIT_MEN(c.irc);

    if (!c.code) {
      EXPECT_EQ(readText("guihook.inp"), before);
      continue;
    }
    const std::string line = "GUIHOOK_IRCODE  1  \"" + std::string(c.code) + "\"\n";
    EXPECT_EQ(readText("guihook.inp"), "! menu helper input\n" + line +
                                           " GUIHOOK_IRCODE  1  \"0\"\n" + line +
                                           "OTHER  1  \"x\"\n"
                                           "\n"
                                           "LAST 0\n");
  }
}

TEST_F(ExitMenTest, ALongRunOfBlankLinesEndsTheFile) {
  struct Case {
    int blanks;
    bool tailKept;
  };
  // With 1000 blank lines the whole file is kept. With 1001 the rest is dropped, together with the
  // blank lines.
  for (const Case c : {Case{1000, true}, Case{1001, false}}) {
    SCOPED_TRACE(c.blanks);
    const std::string head = "GUIHOOK_IRCODE  1  \"0\"\nA 1 \"b\"\n";
    writeFile("guihook.inp",
              head + std::string(static_cast<std::size_t>(c.blanks), '\n') + "TAIL 0\n");
    runprot::progName = textrec::fit("GUIHOOK", 8);
    runprot::guiHookFile = textrec::fit(path("guihook.inp"), 255);
    inpkey::inpKey.status = 3;

    runprot::EXIT_MEN(2);

    const std::string newHead = "GUIHOOK_IRCODE  1  \"2\"\nA 1 \"b\"\n";
    EXPECT_EQ(readText("guihook.inp"),
              c.tailKept
                  ? newHead + std::string(static_cast<std::size_t>(c.blanks), '\n') + "TAIL 0\n"
                  : newHead);
  }
}

TEST_F(ExitMenTest, MissingMenuHelperFileIsNoError) {
  runprot::progName = textrec::fit("GUIHOOK", 8);
  runprot::guiHookFile = textrec::fit(path("none.inp"), 255);
  inpkey::inpKey.status = 3;
  recapture();
  runprot::EXIT_MEN(0);
  // A missing file is not created, and no message is written.
  EXPECT_FALSE(fs::exists(path("none.inp")));
  EXPECT_EQ(errText(), "");
}

}  // namespace
}  // namespace runprot_test
