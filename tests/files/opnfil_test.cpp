/*
 * Tests OPNFIL, OPNERR and INQUIRE, plus the LEFTJUST and UPPERC text helpers, on real files in
 * the fixture's folder. The cases show OPNFIL's order of work: drop leading blanks from the name
 * and resolve its variables, inquire about the file, close any unit that holds that file or the
 * requested LFN, check the status, form and action keywords, then open, retrying a failing open.
 * After a successful open or a failed open, inpKey.inOpen is false; after a failed inquiry or an
 * unknown keyword it is true. Failing opens are injected through testsupport::failCall and cleared
 * after each case.
 */
#include "files/opnfil.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "support/failing_calls.h"
#include "textrec/layout.h"

namespace {

using Lines = std::vector<std::string>;

class OpnfilTest : public FilesTest {
 protected:
  // Binary mode keeps the line ends exactly as given.
  void write(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
};

// LEFTJUST moves leading blanks to the end and keeps the length, so " A B" becomes "A B ".
TEST(TextCase, Leftjust) {
  const struct {
    std::string in, out;
  } cases[] = {{"  AB  ", "AB    "}, {"AB", "AB"}, {"    ", "    "}, {"", ""}, {" A B", "A B "}};
  for (const auto& c : cases) {
    std::string t = c.in;
    files::LEFTJUST(t);
    EXPECT_EQ(t, c.out) << '"' << c.in << '"';
  }
}

// Only the letters a to z change; the UTF-8 bytes, 0xFF, braces, digits and underscore stay as
// they are.
TEST(TextCase, UppercOnlyTouchesAsciiLetters) {
  std::string t = "old \xC3\xA4z{a}1_\xFF";
  files::UPPERC(t);
  EXPECT_EQ(t, "OLD \xC3\xA4Z{A}1_\xFF");
}

// Status, form and action are matched in either case, and blank values are accepted. Every
// combination listed opens unit 20 with ios 0.
TEST_F(OpnfilTest, AcceptedKeywordsOpen) {
  const struct {
    const char* status;
    const char* form;
    const char* action;
  } cases[] = {
      {"OLD", "FORMATTED", "READONLY"},
      {"old", "formatted", "readonly"},
      {"UNKNOWN", "UNFORMATTED", ""},
      {"", "BINARY", ""},
      {"NEW", "", "   "},
      {"  ", "", ""},
      {"SCRATCH", "UNFORMATTED", ""},
  };
  const std::string file = path("a.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + "/" + c.form + "/" + c.action);
    write(file, "line\n");
    int ios = -1;
    files::OPNFIL(20, file, c.status, c.form, c.action, "", ios);
    EXPECT_EQ(ios, 0);
    EXPECT_TRUE(textrec::unitOpen(20));
    EXPECT_FALSE(inpkey::inpKey.inOpen);
    textrec::closeUnit(20);
  }
}

// A READONLY unit refuses writeRecord with a non-zero result, so the file keeps its content.
TEST_F(OpnfilTest, ReadonlyRefusesWriting) {
  const std::string file = path("r.txt");
  write(file, "keep\n");
  int ios = -1;
  files::OPNFIL(20, file, "OLD", "", "READONLY", "", ios);
  ASSERT_EQ(ios, 0);
  EXPECT_NE(textrec::writeRecord(20, "x"), 0);
  textrec::closeUnit(20);
  EXPECT_EQ(readFile(file), "keep\n");
}

// Lower-case new on an existing file truncates it, so only the one record written remains.
TEST_F(OpnfilTest, LowerCaseNewOverwritesExistingFile) {
  const std::string file = path("n.txt");
  write(file, "OLD CONTENT\nSECOND\n");
  int ios = -1;
  files::OPNFIL(20, file, "new", "", "", "", ios);
  ASSERT_EQ(ios, 0);
  textrec::putRec(20, "(A)", "X");
  textrec::closeUnit(20);
  EXPECT_EQ(readFile(file), "X\n");
}

// OLD on a missing file only sets a non-zero ios: nothing appears on the console, the run goes on
// and no unit is opened. OPNERR then ends the run with a seven-line report that shows the IOSTAT
// as ios % 256 in six characters.
TEST_F(OpnfilTest, MissingOldFileFailsSilentlyThenOpnerrReports) {
  recapture();
  const std::string file = path("missing.inp");
  int ios = 0;
  const auto [out, ended] = console([&] { files::OPNFIL(999, file, "OLD", "", "", "", ios); });
  EXPECT_EQ(ended, std::nullopt);
  EXPECT_NE(ios, 0);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(inpkey::inpKey.inOpen);
  EXPECT_FALSE(textrec::unitOpen(999));

  EXPECT_EQ(endStatus([&] { files::OPNERR(runprot::errLfn, 999, ios, file, "readInpf"); }), 1);
  const Lines err = errLines();
  ASSERT_EQ(err.size(), 7u);
  EXPECT_EQ(err[1], " *** SR OPNERR: OPEN FAILED");
  EXPECT_EQ(err[2], "                FILE NAME : " + file);
  EXPECT_EQ(err[3], "                PGM./SUBR.:   readInpf");
  EXPECT_EQ(err[4], "                IOSTAT    : " + textrec::putStr(6, "(I6)", ios % 256));
  EXPECT_EQ(err[5], "                FILE UNIT :    999");
}

// An open that fails for a while and then succeeds: reported on the console
// with the number of attempts, the successful one included, unless the
// running program is PANVAL. The first open of a call, which answers in
// place of the inquiry, is not an attempt.
TEST_F(OpnfilTest, OpenThatSucceedsOnALaterAttemptIsReported) {
  const std::string file = path("busy.txt");
  write(file, "x\n");
  const std::string report =
      "\n ### SR OPNFIL: Problem to access file for opening\n"
      "                File name : " +
      file + "\n                Successful after ";
  // Worked example: with 2 failures the first open, which stands for the inquiry, fails, attempt 1
  // fails and attempt 2 succeeds, so the report names 2 in a five-character field. With 10000
  // failures, attempt 10000 succeeds; with 10001, every attempt fails and ios keeps EAGAIN without
  // a report.
  const struct {
    const char* what;
    int failures;  // opens of the file that fail in a row
    const char* program;
    int ios;
    std::string out;
  } cases[] = {
      {"only the first open fails", 1, "PTSCAN", 0, ""},
      {"the second attempt succeeds", 2, "PTSCAN", 0, report + "    2 open commands\n\n"},
      {"the last attempt succeeds", 10000, "PTSCAN", 0, report + "10000 open commands\n\n"},
      {"every attempt fails", 10001, "PTSCAN", EAGAIN, ""},
      {"PANVAL is not told", 5, "PANVAL", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The program name is checked in its 8-character form.
    runprot::progName = textrec::fit(c.program, 8);
    testsupport::failCall(
        {.file = file, .call = testsupport::Call::open, .times = c.failures, .err = EAGAIN});
    int ios = -1;
    const auto [out, ended] = console([&] { files::OPNFIL(20, file, "OLD", "", "", "", ios); });
    EXPECT_EQ(ended, std::nullopt);
    EXPECT_EQ(ios, c.ios);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(textrec::unitOpen(20), c.ios == 0);
    EXPECT_FALSE(inpkey::inpKey.inOpen);
    textrec::closeUnit(20);
    // Clearing the injected faults lets the next case start with a working open.
    testsupport::clearCallFaults();
  }
}

// The same file reached on unit 21 under another spelling closes unit 20 first, and the record
// written on 20 reaches the file.
TEST_F(OpnfilTest, FileOpenElsewhereIsClosedFirst) {
  const std::string file = path("shared.txt");
  int ios = -1;
  files::OPNFIL(20, file, "UNKNOWN", "", "", "", ios);
  ASSERT_EQ(ios, 0);
  textrec::putRec(20, "(A)", "written on 20");
  // Another spelling of the same file.
  files::OPNFIL(21, path(".") + "/shared.txt", "OLD", "", "", "", ios);
  ASSERT_EQ(ios, 0);
  EXPECT_FALSE(textrec::unitOpen(20));
  EXPECT_TRUE(textrec::unitOpen(21));
  EXPECT_EQ(readFile(file), "written on 20\n");
}

// Reopening LFN 20 with another file closes the first file, with its record written.
TEST_F(OpnfilTest, LfnHoldingAnotherFileIsClosedFirst) {
  int ios = -1;
  files::OPNFIL(20, path("first.txt"), "UNKNOWN", "", "", "", ios);
  ASSERT_EQ(ios, 0);
  textrec::putRec(20, "(A)", "first");
  files::OPNFIL(20, path("second.txt"), "UNKNOWN", "", "", "", ios);
  ASSERT_EQ(ios, 0);
  EXPECT_EQ(textrec::unitName(20), path("second.txt"));
  EXPECT_EQ(readFile(path("first.txt")), "first\n");
}

// The unit's name and the created file carry no leading blanks.
TEST_F(OpnfilTest, LeadingBlanksAreDropped) {
  int ios = -1;
  files::OPNFIL(20, "   " + path("lead.txt"), "UNKNOWN", "", "", "", ios);
  ASSERT_EQ(ios, 0);
  EXPECT_EQ(textrec::unitName(20), path("lead.txt"));
  EXPECT_TRUE(std::filesystem::exists(path("lead.txt")));
}

// ${P} is resolved from ENVIRONMENT before the open. Only the first delete-list entry equal to the
// unresolved name is changed to the resolved one; the later duplicate keeps ${P}. Nothing is
// written to the error channel.
TEST_F(OpnfilTest, VariableInNameIsResolvedAndDeleteListFollows) {
  setKeys({{"ENVIRONMENT", {"\"P\" \"" + path("") + "\""}}});
  auto& rec = inpkey::inpKey;
  rec.delFil = {textrec::fit("OTHER.TXT", 255), textrec::fit("${P}OUT.TXT", 255),
                textrec::fit("${P}OUT.TXT", 255)};
  rec.nDel = 3;
  recapture();
  int ios = -1;
  files::OPNFIL(20, "${P}OUT.TXT", "UNKNOWN", "", "", "", ios);
  ASSERT_EQ(ios, 0);
  EXPECT_EQ(textrec::unitName(20), path("OUT.TXT"));
  EXPECT_TRUE(std::filesystem::exists(path("OUT.TXT")));
  EXPECT_EQ(rec.delFil[0], textrec::fit("OTHER.TXT", 255));
  EXPECT_EQ(rec.delFil[1], textrec::fit(path("OUT.TXT"), 255));
  EXPECT_EQ(rec.delFil[2], textrec::fit("${P}OUT.TXT", 255));  // only the first entry
  EXPECT_TRUE(errLines().empty());
}

// With status 1, ${P} is kept in the name and the file is opened under it literally.
TEST_F(OpnfilTest, VariablesStayBeforeTheInputFileIsRead) {
  inpkey::inpKey.status = 1;
  int ios = -1;
  files::OPNFIL(20, path("${P}x.txt"), "UNKNOWN", "", "", "", ios);
  ASSERT_EQ(ios, 0);
  EXPECT_EQ(textrec::unitName(20), path("${P}x.txt"));
}

// A failed inquiry returns a non-zero ios at once, without opening the unit, and leaves inOpen
// set.
TEST_F(OpnfilTest, FailedInquiryReturnsAtOnceWithFlagSet) {
  // A symbolic link that points to itself cannot be looked through.
  std::filesystem::create_symlink(path("loop"), path("loop"));
  int ios = 0;
  files::OPNFIL(20, path("loop") + "/x.txt", "UNKNOWN", "", "", "", ios);
  EXPECT_NE(ios, 0);
  EXPECT_TRUE(inpkey::inpKey.inOpen);
  EXPECT_FALSE(textrec::unitOpen(20));
}

// runStatus goes to inpKey.status; shown is the keyword as the report gives it, and lfnShown is
// the LFN in a two-character cell.
struct UnknownCase {
  const char* what;
  int runStatus;
  int lfn;
  const char* status;
  const char* form;
  const char* action;
  const char* shown;
  const char* lfnShown;
};

// An unknown keyword ends the run with status 1: OPNFIL writes a console report and leaves inOpen
// set, and EXITRC writes a stop note to the error channel. Status is checked first, so APPEND is
// reported and TEXT and READ are not reached. LFN 999 does not fit two characters and is shown as
// **. With status 3 the keyword is not converted, so lower-case old is reported as given. The file
// name is shown without its leading blanks.
TEST_F(OpnfilTest, UnknownKeywordEndsRunWithConsoleReport) {
  const UnknownCase cases[] = {
      {"form TEXT", 2, 12, "OLD", "text", "", "TEXT", "12"},
      {"action READ", 2, 12, "UNKNOWN", "", "READ", "READ", "12"},
      {"status first, later ones unexamined", 2, 5, "APPEND", "TEXT", "READ", "APPEND", " 5"},
      {"three-digit LFN", 2, 999, "OLD", "", "WRITE", "WRITE", "**"},
      {"no conversion while the run ends", 3, 12, "old", "", "", "old", "12"},
  };
  const std::string file = path("k.txt");
  write(file, "x\n");
  for (const UnknownCase& c : cases) {
    SCOPED_TRACE(c.what);
    setKeys({});
    inpkey::inpKey.status = c.runStatus;
    recapture();
    int ios = 0;
    const auto [out, ended] =
        console([&] { files::OPNFIL(c.lfn, "  " + file, c.status, c.form, c.action, "", ios); });
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(out, "\n SR OPNFIL: UNKNOWN KEYWORD    : " + textrec::fit(c.shown, 20) +
                       "\n            LOGICAL FILENUMBER : " + c.lfnShown +
                       "\n            FILENAME           : " + textrec::fit(file, 255) + "\n\n");
    EXPECT_TRUE(inpkey::inpKey.inOpen);
    EXPECT_EQ(errLines(), (Lines{"", " ### SR EXITRC: PROGRAM HAS BEEN STOPPED IN OPNFIL", ""}));
  }
}

// A stop for an unknown keyword comes after the inquiry and its closes, as
// before: the unit's records reach its file, and a file to be created is not.
TEST_F(OpnfilTest, UnknownKeywordCreatesNothingButClosesTheUnit) {
  // The unit held on LFN 12 is closed with its record written, and absent.txt is never created.
  const std::string held = path("held.txt");
  const std::string absent = path("absent.txt");
  int ios = -1;
  files::OPNFIL(12, held, "UNKNOWN", "", "", "", ios);
  ASSERT_EQ(ios, 0);
  textrec::putRec(12, "(A)", "kept");
  const auto [out, ended] =
      console([&] { files::OPNFIL(12, absent, "UNKNOWN", "TEXT", "", "", ios); });
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(std::filesystem::exists(absent));
  EXPECT_FALSE(textrec::unitOpen(12));
  EXPECT_EQ(readFile(held), "kept\n");
}

// Whatever the spelling, the file opened again is the one another unit holds:
// that unit is closed first, its records written, and the new unit reads them.
TEST_F(OpnfilTest, FileHeldUnderAnotherSpellingIsClosedFirst) {
  // The first OPNFIL call, with UNKNOWN, creates f.txt. The three spellings reach it through a
  // symbolic link, through sub/.., and through ./.
  std::filesystem::create_directories(path("sub"));
  std::filesystem::create_symlink(path("f.txt"), path("link.txt"));
  const struct {
    const char* spelling;
    const char* status;
    const char* action;
  } cases[] = {
      {"link.txt", "OLD", ""}, {"sub/../f.txt", "OLD", "READONLY"}, {"./f.txt", "UNKNOWN", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spelling);
    int ios = -1;
    files::OPNFIL(20, path("f.txt"), "UNKNOWN", "", "", "", ios);
    ASSERT_EQ(ios, 0);
    textrec::putRec(20, "(A)", "on 20");
    files::OPNFIL(21, "  " + path(c.spelling), c.status, "", c.action, "", ios);
    ASSERT_EQ(ios, 0);
    EXPECT_FALSE(textrec::unitOpen(20));
    std::string line;
    EXPECT_EQ(textrec::readRecord(21, line, 5), textrec::RecStatus::ok);
    EXPECT_EQ(line, "on 20");
    EXPECT_FALSE(inpkey::inpKey.inOpen);
    textrec::closeUnit(21);
  }
}

// Only the low byte of ios counts: 0, 256 and -512 all leave a remainder of 0, so OPNERR writes
// nothing and the run goes on.
TEST_F(OpnfilTest, OpnerrPassesMultiplesOf256) {
  recapture();
  for (const int ios : {0, 256, -512}) {
    EXPECT_EQ(endStatus([&] { files::OPNERR(runprot::errLfn, 11, ios, "A.OUT", "PTSCAN"); }),
              std::nullopt)
        << ios;
  }
  EXPECT_TRUE(errLines().empty());
}

// The remainder keeps its sign: 257 gives 1 and -258 gives -2. With lfnPrt 0 the report goes to
// standard output. The name loses its trailing blanks, and PTSCAN_DRIVER is cut to its first 10
// characters.
TEST_F(OpnfilTest, OpnerrReportsLowByteWithSign) {
  const struct {
    int ios;
    int lfnPrt;
    const char* iostat;
  } cases[] = {{257, 0, "     1"}, {-258, 0, "    -2"}, {2, 0, "     2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ios);
    const auto [out, ended] = console([&] {
      files::OPNERR(c.lfnPrt, 11, c.ios, std::string("IN.OUT") + std::string(20, ' '),
                    "PTSCAN_DRIVER");
    });
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(out,
              "\n *** SR OPNERR: OPEN FAILED\n"
              "                FILE NAME : IN.OUT\n"
              "                PGM./SUBR.: PTSCAN_DRI\n"
              "                IOSTAT    : " +
                  std::string(c.iostat) +
                  "\n"
                  "                FILE UNIT :     11\n\n");
    inpkey::inpKey = inpkey::t_inpkey{};
  }
}

class InquireTest : public FilesTest {};

// ${D} in the name is resolved before the inquiry. Each answer starts from its opposite so that a
// write shows; number is the LFN of the open unit, or -1 when the file is not open.
TEST_F(InquireTest, ByName) {
  setKeys({{"ENVIRONMENT", {"\"D\" \"" + path("") + "\""}}});
  std::ofstream(path("there.txt")) << "x\n";
  ASSERT_EQ(textrec::openUnit(33, path("open.txt"), {}), 0);
  const struct {
    std::string name;
    bool exist, opened;
    int number;
  } cases[] = {
      {path("there.txt"), true, false, -1},
      {"${D}open.txt", true, true, 33},
      {path("none.txt"), false, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool exist = !c.exist;
    bool opened = !c.opened;
    int number = 0;
    files::INQUIRE({.file = c.name, .exist = &exist, .opened = &opened, .number = &number});
    EXPECT_EQ(exist, c.exist);
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(number, c.number);
  }
}

// A name that cannot be checked counts as a missing, unopened file with number -1.
TEST_F(InquireTest, UnanswerableNameCountsAsMissing) {
  std::filesystem::create_symlink(path("loop"), path("loop"));
  bool exist = true;
  bool opened = true;
  int number = 0;
  files::INQUIRE(
      {.file = path("loop") + "/x", .exist = &exist, .opened = &opened, .number = &number});
  EXPECT_FALSE(exist);
  EXPECT_FALSE(opened);
  EXPECT_EQ(number, -1);
}

// An unresolved variable in the name ends the run with RPLENVAR's *** report.
TEST_F(InquireTest, UnresolvedVariableEndsRun) {
  setKeys({{"ENVIRONMENT", {R"("D" "/tmp/")"}}});
  recapture();
  bool exist = true;
  EXPECT_EQ(endStatus([&] { files::INQUIRE({.file = "${X}a.txt", .exist = &exist}); }), 1);
  const Lines err = errLines();
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err[1], " *** SR RPLENVAR: Variable X not resolved in: ${X}a.txt");
}

// By LFN, the name is fitted to the string's own length, 40 here, and number is left as it was.
// LFN 34 is not open, so both flags are false and the empty name stays empty. LFN 6 is the console
// and counts as existing and open.
TEST_F(InquireTest, ByLfn) {
  ASSERT_EQ(textrec::openUnit(33, path("open.txt"), {}), 0);
  std::string name(40, 'x');
  bool exist = false;
  bool opened = false;
  int number = 77;
  files::INQUIRE({.lfn = 33, .name = &name, .exist = &exist, .opened = &opened, .number = &number});
  EXPECT_EQ(name, textrec::fit(path("open.txt"), 40));
  EXPECT_TRUE(exist);
  EXPECT_TRUE(opened);
  EXPECT_EQ(number, 77);  // not filled for an LFN

  std::string none;
  files::INQUIRE({.lfn = 34, .name = &none, .exist = &exist, .opened = &opened});
  EXPECT_EQ(none, "");
  EXPECT_FALSE(exist);
  EXPECT_FALSE(opened);

  files::INQUIRE({.lfn = 6, .exist = &exist, .opened = &opened});
  EXPECT_TRUE(exist);
  EXPECT_TRUE(opened);
}

// With neither an LFN nor a name given, INQUIRE writes none of its answers.
TEST_F(InquireTest, NeitherLfnNorNameDoesNothing) {
  bool exist = true;
  bool opened = true;
  int number = 5;
  files::INQUIRE({.exist = &exist, .opened = &opened, .number = &number});
  EXPECT_TRUE(exist);
  EXPECT_TRUE(opened);
  EXPECT_EQ(number, 5);
}

}  // namespace
