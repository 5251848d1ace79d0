// The mistakes of a new user, one options file each: through "ptscan
// --check" (its lines, its exit status, and not a file written), through a
// default run (which lets most of them pass) and through a strict run
// (STRICT 1, which ends with an error where the default run goes on).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_root.h"

namespace fs = std::filesystem;

namespace {

// One row of mistakes(). campaign applies from, to and removed to a fresh copy of the example. The
// first test holds the check's output against checkLines and checkExit. The second holds a plain
// run against defaultExit and, where strictMessage is not null, makes a third run with STRICT 1
// added at the end of the options file.
struct Mistake {
  const char* name;
  const char* from;  // a text of the example's options file and what replaces it
  const char* to;
  const char* removed;                  // a file of the example taken away, or null
  std::vector<const char*> checkLines;  // whole lines that the check writes
  int checkExit;                        // exit status of the check
  int defaultExit;                      // exit status of a run without STRICT
  // Matched as a substring of the whole error file, so it may span lines: the misspelt keyword
  // rows join two lines of the error file with a newline and sixteen blanks.
  const char* strictMessage;            // in the error file of a strict run; "": the strict
                                        // run ends well; null: the default run ends already
};

// A list of 1001 files (one more than a run takes), the old list of the
// example left under a keyword of its own.
const std::string& tooManyFiles() {
  // Built on the first call and kept for the rest of the program. The table stores only the
  // c_str() of this string in Mistake::to, and that pointer stays valid only because the string
  // lives that long.
  static const std::string list = [] {
    std::string l = "FILLST 1001\n";
    // Every one of the 1001 value lines names the same file. Only the count matters to the check,
    // not whether the names differ.
    for (int k = 0; k < 1001; ++k) l += "  \"ABCD0010.OUT\"\n";
    return l + "OLDLIST 6\n";
  }();
  return list;
}

// The lines of the example's options file (the line numbers of the check).
const std::vector<Mistake>& mistakes() {
  // The line numbers in the expected lines are those of the example's options file after the row's
  // edit. An edit that adds lines shifts only the lines after it. A change to the example file
  // therefore changes these rows. A row with an empty from runs the example unedited, as do the
  // clean example and the missing input.
  static const std::vector<Mistake> table = {
      {"clean example",
       "",
       "",
       nullptr,
       {"file: FILLST(1): \"ABCD0010.OUT\", read", "file: SYSERR: \"PTSCAN.ERR\", written",
        "limit: RMSMAX 2.00: a station whose RMS of unit weight is above 2.00 m is rejected",
        "note: line 47: DELPHS 1: FILBAD names the phase files of a rejected station too",
        "result: no problem found; a run would start without a message"},
       0,
       0,
       ""},
      {"RMS limit of 0",
       "RMSMAX 1  \"2.0\"",
       "RMSMAX 1  \"0\"",
       nullptr,
       {"limit: RMSMAX blank or not above 0: no RMS limit",
        "result: no problem found; a run would start without a message"},
       0,
       0,
       nullptr},
      {"check box misspelt",
       "RMS_OPT 1",
       "RMS_OTP 1",
       nullptr,
       {"problem: line 38: RMS_OTP: unknown keyword, did you mean RMS_OPT?; a run goes on without "
        "it; a STRICT run ends and writes: *** PG PTSCAN: UNKNOWN KEYWORD IN THE INPUT FILE: "
        "RMS_OTP",
        "problem: RMS_OPT: missing; a run takes 0 (bad station detection off) and writes: *** SR "
        "READKEYS: Keyword \"RMS_OPT\" not found."},
       1,
       0,
       "UNKNOWN KEYWORD IN THE INPUT FILE: RMS_OTP\n                DID YOU MEAN RMS_OPT?"},
      {"list keyword misspelt",
       "FILLST 6",
       "FILIST 6",
       nullptr,
       {"problem: line 27: FILIST: unknown keyword, did you mean FILLST?; a run goes on without "
        "it; a STRICT run ends and writes: *** PG PTSCAN: UNKNOWN KEYWORD IN THE INPUT FILE: "
        "FILIST",
        "problem: FILLST: missing while RADIO_1 is 1; a run scans no file and writes: *** SR "
        "READKEYS: Keyword \"FILLST\" not found."},
       1,
       0,
       "DID YOU MEAN FILLST?"},
      {"list name misspelt",
       "FILBAD 1",
       "FILEBAD 1",
       nullptr,
       {"problem: line 42: FILEBAD: unknown keyword, did you mean FILBAD?; a run goes on without "
        "it; a STRICT run ends and writes: *** PG PTSCAN: UNKNOWN KEYWORD IN THE INPUT FILE: "
        "FILEBAD",
        "note: FILBAD: not given; no list of the files of rejected stations"},
       1,
       0,
       "DID YOU MEAN FILBAD?"},
      {"radio button out of range",
       "RADIO_1 1  \"1\"",
       "RADIO_1 1  \"5\"",
       nullptr,
       {"problem: line 25: RADIO_1: \"5\" is neither 1 (FILLST) nor 0 (OUTPUT); a run scans no "
        "file without a message; a STRICT run ends and writes: *** PG PTSCAN: RADIO_1 IS \"5\", "
        "NEITHER 1 (FILLST) NOR 0 (OUTPUT)"},
       1,
       0,
       "RADIO_1 IS \"5\", NEITHER 1 (FILLST) NOR 0 (OUTPUT)"},
      {"check box out of range",
       "RMS_OPT 1  \"1\"",
       "RMS_OPT 1  \"2\"",
       nullptr,
       {"problem: line 38: RMS_OPT: \"2\" is neither 0 nor 1; a run takes 0 (bad station "
        "detection off) and writes: *** SR CKOPTI: The value for keyword \"RMS_OPT\" exceeds the "
        "range."},
       1,
       0,
       "The value for keyword \"RMS_OPT\" exceeds the range."},
      {"check box with two values",
       "RMS_OPT 1  \"1\"",
       "RMS_OPT 2\n  \"1\"\n  \"1\"",
       nullptr,
       {"problem: line 38: RMS_OPT: 2 values where one is read; a run takes 0 (bad station "
        "detection off) and writes: *** SR CKOPTN: Too many items found for keyword "
        "\"RMS_OPT\".",
        "note: RMS_OPT 0: no bad station detection; RMSMAX, LINOUT, FILBAD, FIL_OK, DELPHS and the "
        "directories and extensions are not read, no list is written"},
       1,
       0,
       "Too many items found for keyword \"RMS_OPT\"."},
      {"error merge with two values",
       "ERRMRG 1  \"0\"",
       "ERRMRG 2\n  \"0\"\n  \"0\"",
       nullptr,
       {"problem: line 20: ERRMRG: 2 values where one is read; a run ends with an error and "
        "writes: *** SR CKOPTN: Too many items found for keyword \"ERRMRG\"."},
       1,
       1,
       nullptr},
      {"default output name with two values",
       "SYSODEF 1  \"1\"",
       "SYSODEF 2\n  \"1\"\n  \"1\"",
       nullptr,
       {"problem: line 19: SYSODEF: 2 values where one is read; a run ends with an error and "
        "writes: *** SR CKOPTN: Too many items found for keyword \"SYSODEF\"."},
       1,
       1,
       nullptr},
      {"variable of the shell only",
       "\"OBS\" \"obs/\"",
       "\"XOBS\" \"obs/\"",
       nullptr,
       {"directory: DIRCZH: \"${OBS}\"",
        "problem: line 48: DIRCZH: a run takes \"${OBS}\" and writes: ### SR RPLENVAR: Variable "
        "OBS not resolved in: ${OBS}"},
       1,
       0,
       "Variable OBS not resolved in: ${OBS}"},
      {"variable without its closing brace",
       "FIL_OK 1  \"OKSTA.LST\"",
       "FIL_OK 1  \"${PORX\"",
       nullptr,
       {"problem: line 44: FIL_OK: a run takes \"${PORX\" and writes: ### SR RPLENVAR: \"}\" is "
        "missing in: ${PORX"},
       1,
       0,
       "\"}\" is missing in: ${PORX"},
      {"decimal comma",
       "RMSMAX 1  \"2.0\"",
       "RMSMAX 1  \"3,5\"",
       nullptr,
       {"problem: line 40: RMSMAX: \"3,5\" is read as 3.00: free format ends a value at a blank, "
        "comma or slash; a run takes 3.00; a STRICT run ends and writes: *** PG PTSCAN: VALUE "
        "\"3,5\" OF KEYWORD RMSMAX IS READ AS 3.00",
        "limit: RMSMAX 3.00: a station whose RMS of unit weight is above 3.00 m is rejected"},
       1,
       0,
       "VALUE \"3,5\" OF KEYWORD RMSMAX IS READ AS 3.00"},
      {"limit given again to override",
       "LINOUT 1  \"3\"",
       "LINOUT 1  \"3\"\nRMSMAX 1  \"5.0\"",
       nullptr,
       {"problem: line 42: RMSMAX: given again (first on line 40); a run reads only the first, "
        "\"2.0\"; a STRICT run ends and writes: *** PG PTSCAN: KEYWORD GIVEN AGAIN IN THE INPUT "
        "FILE: RMSMAX",
        "limit: RMSMAX 2.00: a station whose RMS of unit weight is above 2.00 m is rejected"},
       1,
       0,
       "KEYWORD GIVEN AGAIN IN THE INPUT FILE: RMSMAX"},
      {"count of a list one too large",
       "FILLST 6",
       "FILLST 7",
       nullptr,
       {"problem: line 34: FILLST: value 7 of 7 is the keyword line of FILLST_TXT_COL_1, which "
        "the count 7 on line 27 takes for a value; a run takes \"FILLST_TXT_COL_1\" for a value "
        "and goes on without FILLST_TXT_COL_1; a STRICT run ends and writes: *** PG PTSCAN: "
        "VALUE 7 OF KEYWORD FILLST IS THE KEYWORD FILLST_TXT_COL_1"},
       1,
       1,
       "VALUE 7 OF KEYWORD FILLST IS THE KEYWORD FILLST_TXT_COL_1"},
      {"keyword line that cannot be read",
       "ENVIRONMENT 2\n  \"OBS\" \"obs/\"",
       "ENVIRONMENT 1\n\"OBS\" \"obs/\"",
       nullptr,
       {"problem: line 13: a run ends at once with an error and writes: *** SR READKEYS: Error "
        "decoding keyword line",
        "note: line 12: ENVIRONMENT 1 has no value of its own: with a count of 1 the value stands "
        "on the keyword line, with a count above 1 on the lines after it",
        "result: 1 problem found; a run would not start"},
       1,
       1,
       nullptr},
      {"limit in millimetres",
       "RMSMAX 1  \"2.0\"",
       "RMSMAX 1  \"2000\"",
       nullptr,
       {"note: line 40: RMSMAX: a limit of 2000.00 m is implausible for an RMS of unit weight in "
        "metres (above 100.00 m); were millimetres meant?",
        "limit: RMSMAX 2000.00: a station whose RMS of unit weight is above 2000.00 m is rejected"},
       0,
       0,
       ""},
      {"clock output names the clock input",
       "CLKOUT 1  \"BRDC343A.CLK\"",
       "CLKOUT 1  \"BRDC3430.CLK\"",
       nullptr,
       {"problem: line 60: CLKOUT: names the file of CLKINP; a run leaves it alone and writes: "
        "### PG PTSCAN: THE NAMES FOR THE INPUT AND RESULT SATELLITE CLOCK FILE"},
       1,
       0,
       "THE NAMES FOR THE INPUT AND RESULT SATELLITE CLOCK FILE"},
      {"clock output blank",
       "CLKOUT 1  \"BRDC343A.CLK\"",
       "CLKOUT 1  \"\"",
       nullptr,
       {"problem: line 60: CLKOUT: not given while CLKINP is; a run adapts no clock file and "
        "writes: ### PG PTSCAN: NO BROADCAST CLOCK OUTPUT FILE SPECIFIED"},
       1,
       0,
       "NO BROADCAST CLOCK OUTPUT FILE SPECIFIED"},
      {"title blank",
       "TITLE 1  \"Example campaign, screening of day 343 of 2013\"",
       "TITLE 1  \"\"",
       nullptr,
       {"problem: line 6: TITLE: blank; a run goes on and writes: ### SR PRITIT: Please enter a "
        "title to characterize the program run."},
       1,
       0,
       "Please enter a title to characterize the program run."},
      {"limit that is no number",
       "RMSMAX 1  \"2.0\"",
       "RMSMAX 1  \"abc\"",
       nullptr,
       {"problem: line 40: RMSMAX: \"abc\" is no number; a run ends with an error and writes: *** "
        "PG PTSCAN: wrong entry for keyword \"RMSMAX\" in the input file"},
       1,
       1,
       nullptr},
      {"radio button missing",
       "RADIO_1 1  \"1\"",
       "",
       nullptr,
       {"problem: RADIO_1: missing; a run scans no file and writes: *** SR READKEYS: Keyword "
        "\"RADIO_1\" not found."},
       1,
       0,
       "Keyword \"RADIO_1\" not found."},
      {"more files than a run takes",
       "FILLST 6\n",
       tooManyFiles().c_str(),
       nullptr,
       {},
       1,
       1,
       nullptr},
      {"keyword missing",
       "EXTCZH 1  \"CZH\"",
       "",
       nullptr,
       {"problem: EXTCZH: missing; a run takes no extension and writes: *** SR READKEYS: Keyword "
        "\"EXTCZH\" not found."},
       1,
       0,
       "Keyword \"EXTCZH\" not found."},
      {"keyword cut short (too far from any for a guess)",
       "RMSMAX 1",
       "RMSM 1",
       nullptr,
       {"problem: line 40: RMSM: unknown keyword, ptscan does not read it; a run goes on without "
        "it; a STRICT run ends and writes: *** PG PTSCAN: UNKNOWN KEYWORD IN THE INPUT FILE: RMSM",
        "problem: RMSMAX: missing; a run with RMS_OPT 1 ends with an error and writes: *** SR "
        "READKEYS: Keyword \"RMSMAX\" not found."},
       1,
       1,
       nullptr},
      {"unknown keyword",
       "TITLE 1",
       "XYZZY 1  \"1\"\nTITLE 1",
       nullptr,
       {"problem: line 6: XYZZY: unknown keyword, ptscan does not read it; a run goes on without "
        "it; a STRICT run ends and writes: *** PG PTSCAN: UNKNOWN KEYWORD IN THE INPUT FILE: "
        "XYZZY"},
       1,
       0,
       "XYZZY\n                THE PROGRAM DOES NOT READ IT."},
      {"input missing",
       "",
       "",
       "ABCD0010.OUT",
       {"problem: line 28: FILLST(1): \"ABCD0010.OUT\": No such file or directory; a run ends "
        "with an error and writes: *** SR OPNERR: OPEN FAILED"},
       1,
       1,
       nullptr},
      {"two outputs in one file",
       "FIL_OK 1  \"OKSTA.LST\"",
       "FIL_OK 1  \"BADSTA.LST\"",
       nullptr,
       {"problem: line 44: FIL_OK: names the file of FILBAD; a run ends with an error and writes: "
        "*** PG PTSCAN: TWO OUTPUT FILES WOULD BE THE SAME FILE"},
       1,
       1,
       nullptr},
      {"output over an input",
       "CLKOUT 1  \"BRDC343A.CLK\"",
       "CLKOUT 1  \"ABCD0010.OUT\"",
       nullptr,
       {"problem: line 60: CLKOUT: names the file that FILLST(1) reads; a run ends with an error "
        "and writes: *** PG PTSCAN: OUTPUT FILE WOULD OVERWRITE AN INPUT FILE"},
       1,
       1,
       nullptr},
      {"output folder missing",
       "FILBAD 1  \"BADSTA.LST\"",
       "FILBAD 1  \"nodir/BADSTA.LST\"",
       nullptr,
       {"problem: line 42: FILBAD: the folder \"nodir\" does not exist; a run ends with an error "
        "and writes: *** PG PTSCAN: THE FOLDER OF AN OUTPUT FILE DOES NOT EXIST"},
       1,
       1,
       nullptr},
      // The station history is checked as its row in the keyword table says,
      // and its own messages are the ones claimed.
      {"station history in a missing folder",
       "STAPLT 1  \"STATIONS.SVG\"",
       "STAPLT 1  \"STATIONS.SVG\"\nSTAHIS 1  \"nodir/history.sqlite\"",
       nullptr,
       {"problem: line 66: STAHIS: the folder \"nodir\" does not exist; a run ends with an error "
        "and writes: *** PG PTSCAN: THE FOLDER OF AN OUTPUT FILE DOES NOT EXIST"},
       1,
       1,
       nullptr},
      {"station history naming another output",
       "STAPLT 1  \"STATIONS.SVG\"",
       "STAPLT 1  \"STATIONS.SVG\"\nSTAHIS 1  \"STATIONS.CSV\"",
       nullptr,
       {"problem: line 66: STAHIS: names the file of STAREP; a run ends with an error and writes: "
        "*** PG PTSCAN: TWO OUTPUT FILES WOULD BE THE SAME FILE"},
       1,
       1,
       nullptr},
      {"station history window out of range",
       "STAPLT 1  \"STATIONS.SVG\"",
       "STAPLT 1  \"STATIONS.SVG\"\nSTAHIS 1  \"history.sqlite\"\nSTAHISN 1  \"0\"",
       nullptr,
       {"file: STAHIS: \"history.sqlite\", written",
        "problem: line 67: STAHISN: \"0\" is out of its range, 1 to 1000; a run ends with an error "
        "and writes: *** PG PTSCAN: wrong entry for keyword \"STAHISN\" in the input file"},
       1,
       1,
       nullptr},
      {"station history without the session",
       "SES_INFO 1  \"3430\"",
       "SES_INFO 1  \"\"\nSTAHIS 1  \"history.sqlite\"",
       nullptr,
       {"problem: line 9: STAHIS: a station history records the session of the run, and SES_INFO "
        "or YR4_INFO is blank; a run ends with an error and writes: *** PG PTSCAN: STATION "
        "HISTORY NEEDS THE SESSION OF THE RUN"},
       1,
       1,
       nullptr},
  };
  return table;
}

// Splits on newlines and keeps no line end. A final newline adds no empty line, and an empty text
// gives no line at all. For example "a\nb\n" and "a\nb" both give {"a", "b"}, while "a\n\nb" gives
// {"a", "", "b"}.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  // The next search starts at b, which the body has just moved past the newline. Without that
  // step, the same newline would be found again and the loop would never end.
  for (std::size_t e = text.find('\n'); e != std::string::npos; e = text.find('\n', b)) {
    out.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  // Takes a last line that has no newline after it.
  if (b < text.size()) out.push_back(text.substr(b));
  return out;
}

// Compares whole lines exactly, with no trimming. A line with a blank at its end does not match
// the expected text.
bool hasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : lines(text)) {
    if (l == line) return true;
  }
  return false;
}

// Every file of a folder with its size and time of last change.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Each entry is keyed by the path relative to dir, with a value of "size/seconds.nanoseconds" of
  // the last change. Two snapshots are equal only when no file or folder was added, removed,
  // resized or touched in between.
  std::map<std::string, std::string> files;
  // The recursive walk lists folders too, so a new empty subfolder also makes the snapshots
  // differ.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    files[fs::relative(e.path(), dir).string()] = std::to_string(st.st_size) + "/" +
                                                  std::to_string(st.st_mtim.tv_sec) + "." +
                                                  std::to_string(st.st_mtim.tv_nsec);
  }
  return files;
}

// Every campaign is built under root_ of the scratch root, in a folder named by the test.
class OptionsCheck : public e2e::ScratchRoot {
 protected:
  OptionsCheck() : ScratchRoot("check") {}
  // The example campaign with the mistake made, in a folder of its own.
  fs::path campaign(const Mistake& m, const std::string& folder, const std::string& extra = "") {
    // The same folder name serves every row of a loop, so each loop removes its folder at the end
    // of a row. fs::copy without overwrite_existing would fail on the files a previous row left
    // behind.
    const fs::path dir = root_ / folder;
    fs::create_directories(dir);
    fs::copy(PTSCAN_EXAMPLES, dir, fs::copy_options::recursive);
    std::string inp = e2e::slurp(dir / "PTSCAN.INP");
    // An empty from leaves the options file as copied. Otherwise only the first occurrence of from
    // is replaced.
    if (*m.from) {
      const std::size_t at = inp.find(m.from);
      // EXPECT rather than ASSERT: the row still runs on the unedited file, and the failure names
      // the row and the text it did not find.
      EXPECT_NE(at, std::string::npos) << m.name << ": the example has no " << m.from;
      if (at != std::string::npos) inp.replace(at, std::string(m.from).size(), m.to);
    }
    // The file is rewritten whole. extra goes after every edit, so the STRICT line of a strict run
    // is the last keyword of the file.
    std::ofstream(dir / "PTSCAN.INP", std::ios::binary | std::ios::trunc) << inp << extra;
    // The file is removed after the copy, so it is absent only from this campaign.
    if (m.removed) fs::remove(dir / m.removed);
    return dir;
  }
};

// For each row in turn: build the campaign, snapshot it, run the check, compare its lines and exit
// status, then compare the folder with the snapshot.
TEST_F(OptionsCheck, EachMistakeIsNamedAndNothingIsWritten) {
  for (const Mistake& m : mistakes()) {
    const fs::path dir = campaign(m, "check");
    // Taken after campaign has written the options file, so only what the check itself does shows
    // up in the comparison below.
    const auto before = snapshot(dir);
    const e2e::Ran r = e2e::runIn(dir, {PTSCAN_EXE, "--check", "PTSCAN.INP"});
    EXPECT_EQ(r.exitStatus, m.checkExit) << m.name << "\n" << r.out;
    for (const char* l : m.checkLines) {
      EXPECT_TRUE(hasLine(r.out, l)) << m.name << ": no line\n  " << l << "\nin\n" << r.out;
    }
    const auto out = lines(r.out);
    ASSERT_FALSE(out.empty()) << m.name;
    // rfind at position 0 is a prefix test. The text after "current folder" is the folder of the
    // run, which differs from run to run.
    EXPECT_EQ(out.front().rfind("options file: \"PTSCAN.INP\"; names in it are taken relative "
                                "to the current folder ",
                                0),
              0u)
        << m.name << "\n"
        << r.out;
    // Every line is of one of the kinds, the last is the result, and only
    // problems make the check fail.
    const std::regex kind("(options file|problem|note|directory|file|limit|rule|result): .*");
    // regex_match needs the whole line to fit: one of the kinds, a colon and a blank.
    for (const std::string& l : out) EXPECT_TRUE(std::regex_match(l, kind)) << m.name << ": " << l;
    // A check that passes must end in "result: no problem". A failing one need only end in a
    // result line.
    EXPECT_EQ(out.back().rfind(m.checkExit == 0 ? "result: no problem" : "result: ", 0), 0u)
        << m.name;
    std::size_t problems = 0;
    // The bool adds as 0 or 1, so this counts the lines that begin with "problem: ".
    for (const std::string& l : out) problems += l.rfind("problem: ", 0) == 0;
    // Notes, limits and directories never make the check fail: the exit status is 0 exactly when
    // no line is a problem.
    EXPECT_EQ(problems == 0, m.checkExit == 0) << m.name << "\n" << r.out;
    // The map comparison catches files that were written, removed or touched.
    EXPECT_EQ(snapshot(dir), before) << m.name << ": the check changed the folder";
    // Cleared so that the next row's campaign copies into an empty folder.
    fs::remove_all(dir);
  }
}

// What a run wrote: its error file, its program output and its console,
// each line without its edge blanks.
std::set<std::string> runLines(const fs::path& dir, const e2e::Ran& r) {
  // A set: repeated lines collapse, and the order and the source of each line are lost. The test
  // only asks whether a message was written at all. For example, "   *** SR X: text  " is kept as
  // "*** SR X: text". Lines of blanks alone are dropped.
  std::set<std::string> said;
  for (const std::string& text :
       {e2e::slurp(dir / "PTSCAN.ERR"), e2e::slurp(dir / "PTSCAN.OUT"), r.out}) {
    for (const std::string& l : lines(text)) {
      const std::size_t b = l.find_first_not_of(' ');
      if (b == std::string::npos) continue;
      // b was found, so find_last_not_of cannot fail here. The length runs from b to the last
      // character that is not a blank.
      said.insert(l.substr(b, l.find_last_not_of(' ') - b + 1));
    }
  }
  return said;
}

// Up to three runs per row, each in a folder of its own: the check, the plain run and the strict
// run. The outputs of one cannot then reach the others.
TEST_F(OptionsCheck, StrictRunEndsWhereTheDefaultRunGoesOn) {
  for (const Mistake& m : mistakes()) {
    const fs::path check = campaign(m, "check");
    const e2e::Ran c = e2e::runIn(check, {PTSCAN_EXE, "--check", "PTSCAN.INP"});
    const fs::path plain = campaign(m, "plain");
    const e2e::Ran d = e2e::runIn(plain, {PTSCAN_EXE, "PTSCAN.INP"});
    EXPECT_EQ(d.exitStatus, m.defaultExit) << m.name << "\n" << d.out;
    const std::set<std::string> plainSaid = runLines(plain, d);

    std::set<std::string> strictSaid;
    if (m.strictMessage != nullptr) {
      // The strict campaign differs from the plain one only in the STRICT line added at the end of
      // the options file.
      const fs::path dir = campaign(m, "strict", "STRICT 1  \"1\"\n");
      const e2e::Ran r = e2e::runIn(dir, {PTSCAN_EXE, "PTSCAN.INP"});
      const std::string err = e2e::slurp(dir / "PTSCAN.ERR");
      strictSaid = runLines(dir, r);
      // An empty strictMessage: the strict run must succeed and write the same files as the plain
      // run.
      if (!*m.strictMessage) {
        EXPECT_EQ(r.exitStatus, 0) << m.name << "\n" << r.out << err;
        // Strictness of a clean run changes none of its outputs.
        for (const char* f : {"PTSCAN.ERR", "BADSTA.LST", "OKSTA.LST", "BRDC343A.CLK"}) {
          // Each output is compared with the plain run's file of the same name.
          EXPECT_EQ(e2e::slurp(dir / f), e2e::slurp(plain / f)) << f;
        }
      } else {
        EXPECT_EQ(r.exitStatus, 1) << m.name << "\n" << r.out << err;
        EXPECT_NE(err.find(m.strictMessage), std::string::npos) << m.name << ": no\n"
                                                                << m.strictMessage << "\nin\n"
                                                                << err;
        // Besides the mistake's own message, the error file must hold the line saying that this
        // message ended the run.
        EXPECT_NE(err.find(" *** SR STRICTCK: THE MESSAGE ABOVE ENDS THE RUN\n"), std::string::npos)
            << m.name << "\n"
            << err;
        EXPECT_NE(r.out.find("ptscan: run ended with an error; messages in PTSCAN.ERR\n"),
                  std::string::npos)
            << m.name << "\n"
            << r.out;
        // The missing OKSTA.LST shows that the strict run stopped before it wrote its lists.
        EXPECT_FALSE(fs::exists(dir / "OKSTA.LST")) << m.name << ": the strict run went on";
      }
      fs::remove_all(dir);
    }

    // Every message that the check says a run writes is written by that run,
    // word for word.
    const std::string strictMark = "a STRICT run ends and writes: ";
    // The strict mark is looked for first. Such a line also holds "a run goes on without it", and
    // its only "writes: " belongs to the strict part. Without this branch, the strict message
    // would be sought among the plain run's lines. Rows without a strict run skip those lines.
    for (const std::string& l : lines(c.out)) {
      const std::size_t strictAt = l.find(strictMark);
      if (strictAt != std::string::npos) {
        if (m.strictMessage == nullptr) continue;
        // The rest of the line must equal one trimmed line of the strict run exactly.
        const std::string msg = l.substr(strictAt + strictMark.size());
        EXPECT_TRUE(strictSaid.count(msg)) << m.name << ": a strict run does not write\n  " << msg;
        continue;
      }
      const std::size_t at = l.find("writes: ");
      if (at == std::string::npos) continue;
      // Eight is the length of "writes: ". The message is the rest of the line, looked up among
      // the plain run's lines.
      const std::string msg = l.substr(at + 8);
      EXPECT_TRUE(plainSaid.count(msg)) << m.name << ": a run does not write\n  " << msg;
    }
    fs::remove_all(check);
    fs::remove_all(plain);
  }
}

// A list of as many files as a run takes is no problem; one more is.
TEST_F(OptionsCheck, AFileListAtItsLimitIsNoProblem) {
  // Must match the example's FILLST block character for character, or the ASSERT below stops this
  // count.
  const std::string example =
      "FILLST 6\n"
      "  \"ABCD0010.OUT\"\n"
      "  \"EFGH0010.OUT\"\n"
      "  \"IJKL0010.OUT\"\n"
      "  \"MNOP0010.OUT\"\n"
      "  \"QRST0010.OUT\"\n"
      "  \"KINE0010.OUT\"\n";
  const char* const names[] = {"ABCD0010.OUT", "EFGH0010.OUT", "IJKL0010.OUT",
                               "MNOP0010.OUT", "QRST0010.OUT", "KINE0010.OUT"};
  // The limit itself and one past it.
  for (const int n : {1000, 1001}) {
    SCOPED_TRACE(n);
    std::string list = "FILLST " + std::to_string(n) + "\n";
    // The six names of the example repeat in turn, so every listed file exists in the campaign.
    for (int i = 0; i < n; ++i) list += "  \"" + std::string(names[i % 6]) + "\"\n";
    // An empty from: campaign only copies the example, and the list is put in place just below.
    const Mistake m{"file list", "", "", nullptr, {}, 0, 0, nullptr};
    const fs::path dir = campaign(m, "list");
    std::string inp = e2e::slurp(dir / "PTSCAN.INP");
    const std::size_t at = inp.find(example);
    ASSERT_NE(at, std::string::npos) << "the example lists other files";
    inp.replace(at, example.size(), list);
    std::ofstream(dir / "PTSCAN.INP", std::ios::binary | std::ios::trunc) << inp;
    const e2e::Ran r = e2e::runIn(dir, {PTSCAN_EXE, "--check", "PTSCAN.INP"});
    if (n == 1000) {
      EXPECT_EQ(r.exitStatus, 0) << r.out;
      EXPECT_TRUE(hasLine(r.out, "result: no problem found; a run would start without a message"))
          << r.out;
    } else {
      // The run's message is matched with " +" before the count, so any width of the field that
      // free format gives passes. The asterisks are escaped for the regex.
      EXPECT_EQ(r.exitStatus, 1) << r.out;
      // The run's message as free format writes it, the count in a field.
      EXPECT_TRUE(std::regex_search(
          r.out, std::regex("\nproblem: line 27: FILLST: 1001 files, more than 1000; a run ends "
                            "with an error and writes: \\*\\*\\* gtfile: too many files: "
                            "FILLST +1001\n")))
          << r.out;
    }
    fs::remove_all(dir);
  }
}

// STRICT takes 0 or 1 like every check box: any other value is reported as
// wrong, by the check and by a run, and leaves the run not strict (it goes
// on past the unknown keyword that a strict run refuses).
TEST_F(OptionsCheck, StrictOtherThanZeroOrOneIsReportedAndNoStrictRun) {
  // Two values that are not 0 or 1: one an integer out of range, one no integer at all.
  const struct {
    const char* value;
    const char* what;
    const char* runMessage;
  } cases[] = {
      {"2", "is neither 0 nor 1", "The value for keyword \"STRICT\" exceeds the range."},
      {"x", "is no integer, neither 0 nor 1",
       "An integer string is expected for keyword \"STRICT\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // XYZZY is an unknown keyword that a strict run refuses. The run going on past it shows that
    // STRICT was taken as 0.
    const std::string strict = std::string("STRICT 1  \"") + c.value + "\"\nXYZZY 1  \"1\"\n";
    const Mistake m{"strict box", "", "", nullptr, {}, 0, 0, nullptr};
    const fs::path dir = campaign(m, "strict", strict);
    const e2e::Ran check = e2e::runIn(dir, {PTSCAN_EXE, "--check", "PTSCAN.INP"});
    EXPECT_EQ(check.exitStatus, 1);
    // Found anywhere in the output, since the line number and the kind of line before ": STRICT:"
    // are not fixed here.
    EXPECT_NE(check.out.find(std::string(": STRICT: \"") + c.value + "\" " + c.what +
                             "; a run takes 0 (strict run off) and writes: *** SR CKOPTI: " +
                             c.runMessage + "\n"),
              std::string::npos)
        << check.out;

    const e2e::Ran r = e2e::runIn(dir, {PTSCAN_EXE, "PTSCAN.INP"});
    const std::string err = e2e::slurp(dir / "PTSCAN.ERR");
    EXPECT_EQ(r.exitStatus, 0) << r.out << err;
    EXPECT_NE(err.find(c.runMessage), std::string::npos) << err;
    // No STRICTCK line: the run did not act as a strict run.
    EXPECT_EQ(err.find("STRICTCK"), std::string::npos) << err;
    EXPECT_TRUE(fs::exists(dir / "OKSTA.LST")) << "the run did not go on";
    fs::remove_all(dir);
  }
}

// Started from another folder, the names of the options file are taken
// relative to the folder of the start: the check says which folder, and a
// run that fails to open a file says on standard error where it looked.
TEST_F(OptionsCheck, NamesAreLookedForInTheCurrentFolder) {
  // The campaign stands in camp, but the runs start from root_. Names in the options file are
  // resolved against root_, where ABCD0010.OUT is not, so the check finds a problem.
  campaign(mistakes().front(), "camp");
  // The expected lines carry the canonical path of root_.
  const std::string here = fs::canonical(root_).string();

  const e2e::Ran c = e2e::runIn(root_, {PTSCAN_EXE, "--check", "camp/PTSCAN.INP"});
  EXPECT_EQ(c.exitStatus, 1);
  EXPECT_EQ(lines(c.out).front(),
            "options file: \"camp/PTSCAN.INP\"; names in it are taken "
            "relative to the current folder " +
                here);
  EXPECT_TRUE(hasLine(c.out,
                      "problem: line 28: FILLST(1): \"ABCD0010.OUT\": No such file or directory; "
                      "a run ends with an error and writes: *** SR OPNERR: OPEN FAILED"))
      << c.out;

  // Run through the shell so that standard output and standard error land in files of their own,
  // each compared whole.
  const e2e::Ran r = e2e::runIn(
      root_, {"sh", "-c", std::string(PTSCAN_EXE) + " camp/PTSCAN.INP >out.txt 2>err.txt"});
  EXPECT_EQ(r.exitStatus, 1);
  // Standard error names both the error file and the folder in which the missing input was looked
  // for.
  EXPECT_EQ(e2e::slurp(root_ / "err.txt"),
            "ptscan: run ended with an error; messages in PTSCAN.ERR\n"
            "ptscan: \"ABCD0010.OUT\" was looked for in " +
                here + " (names are taken relative to the current folder)\n");
  // Standard output is what it always was: the timing line alone.
  EXPECT_EQ(e2e::slurp(root_ / "out.txt").find("ptscan:"), std::string::npos);
}

// An output in a folder that does not exist ends the run before it scans
// a file, and standard error names the folder that is missing.
TEST_F(OptionsCheck, MissingOutputFolderEndsTheRunBeforeTheScan) {
  // A copy of the clean row with its edit replaced. Neither out nor out/lists exists in the
  // campaign.
  Mistake m = mistakes().front();
  m.from = "FILBAD 1  \"BADSTA.LST\"";
  m.to = "FILBAD 1  \"out/lists/BADSTA.LST\"";
  const fs::path dir = campaign(m, "camp");
  const e2e::Ran r =
      e2e::runIn(dir, {"sh", "-c", std::string(PTSCAN_EXE) + " PTSCAN.INP >out.txt 2>err.txt"});
  EXPECT_EQ(r.exitStatus, 1);
  // Standard error names the first folder that is missing, "out". The error file names the whole
  // folder of the file, "out/lists".
  EXPECT_EQ(e2e::slurp(dir / "err.txt"),
            "ptscan: run ended with an error; messages in PTSCAN.ERR\n"
            "ptscan: the folder \"out\" of \"out/lists/BADSTA.LST\" does not exist\n");
  const std::string err = e2e::slurp(dir / "PTSCAN.ERR");
  EXPECT_NE(err.find(" *** PG PTSCAN: THE FOLDER OF AN OUTPUT FILE DOES NOT EXIST\n"
                     "                KEYWORD: FILBAD\n"
                     "                FILE   : out/lists/BADSTA.LST\n"
                     "                FOLDER : out/lists\n"),
            std::string::npos)
      << err;
  // Nothing was scanned: no line of a PTSOLV file reached the program output.
  EXPECT_EQ(e2e::slurp(dir / "PTSCAN.OUT").find("PTSOLV: KINEMATIC MODE"), std::string::npos);
  // Neither the mode line nor the RMS line of a scanned file reached the program output.
  EXPECT_EQ(e2e::slurp(dir / "PTSCAN.OUT").find("MAX. RMS"), std::string::npos);
}

TEST_F(OptionsCheck, CommandLinesOfTheCheck) {
  // --check without a file name: a usage line follows the result.
  const e2e::Ran none = e2e::runIn(root_, {PTSCAN_EXE, "--check"});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.out,
            "problem: no options file named\nresult: 1 problem found; nothing checked\n"
            "usage: ptscan --check OPTIONS_FILE (see ptscan --help)\n");

  // A name that does not exist: the message gives the canonical folder in which it was looked for.
  const e2e::Ran missing = e2e::runIn(root_, {PTSCAN_EXE, "--check", "NO.INP"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.out,
            "problem: options file \"NO.INP\": No such file or directory (looked for "
            "in " +
                fs::canonical(root_).string() +
                ")\nresult: 1 problem found; a run would not start\n");
  // Neither call left a file behind. root_ held nothing before, as this test builds no campaign.
  EXPECT_TRUE(fs::is_empty(root_));
}

}  // namespace
