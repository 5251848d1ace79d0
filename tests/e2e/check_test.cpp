// The mistakes of a new user, one options file each: through "ptscan
// --check" (its lines, its exit status, and not a file written), through a
// default run (which lets most of them pass) and through a strict run
// (STRICT 1, which ends with an error where the default run goes on).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_root.h"

namespace fs = std::filesystem;

namespace {

struct Mistake {
  const char* name;
  const char* from;  // a text of the example's options file and what replaces it
  const char* to;
  const char* removed;                  // a file of the example taken away, or null
  std::vector<const char*> checkLines;  // whole lines that the check writes
  int defaultExit;                      // exit status of a run without STRICT
  const char* strictMessage;            // in the error file of a strict run; null: not run
  bool clean = false;                   // the check finds no problem
};

const std::vector<Mistake>& mistakes() {
  static const std::vector<Mistake> table = {
      {"clean example",
       "",
       "",
       nullptr,
       {"file: FILLST(1): \"ABCD0010.OUT\", read", "file: SYSERR: \"PTSCAN.ERR\", written",
        "limit: RMSMAX 2.0: a station whose RMS of unit weight is above 2.0 m is rejected",
        "result: no problem found; a run would start without a message"},
       0,
       "",
       true},
      {"RMS limit of 0",
       "RMSMAX 1  \"2.0\"",
       "RMSMAX 1  \"0\"",
       nullptr,
       {"limit: RMSMAX blank or not above 0: no RMS limit",
        "result: no problem found; a run would start without a message"},
       0,
       nullptr,
       true},
      {"check box misspelt",
       "RMS_OPT 1",
       "RMS_OTP 1",
       nullptr,
       {"problem: RMS_OTP: unknown keyword, did you mean RMS_OPT?",
        "problem: RMS_OPT: missing; a run says \"Keyword \"RMS_OPT\" not found.\" and takes 0 "
        "(bad station detection off)"},
       0,
       "UNKNOWN KEYWORD IN THE INPUT FILE: RMS_OTP\n                DID YOU MEAN RMS_OPT?"},
      {"list keyword misspelt",
       "FILLST 6",
       "FILIST 6",
       nullptr,
       {"problem: FILIST: unknown keyword, did you mean FILLST?",
        "problem: FILLST: missing while RADIO_1 is 1; a run says \"Keyword \"FILLST\" not found.\" "
        "and scans no file"},
       0,
       "DID YOU MEAN FILLST?"},
      {"list name misspelt",
       "FILBAD 1",
       "FILEBAD 1",
       nullptr,
       {"problem: FILEBAD: unknown keyword, did you mean FILBAD?",
        "note: FILBAD: not given; no list of the files of rejected stations"},
       0,
       "DID YOU MEAN FILBAD?"},
      {"radio button out of range",
       "RADIO_1 1  \"1\"",
       "RADIO_1 1  \"5\"",
       nullptr,
       {"problem: RADIO_1: \"5\" is neither 1 (FILLST) nor 0 (OUTPUT); a run scans no file and "
        "says nothing"},
       0,
       "RADIO_1 IS \"5\", NEITHER 1 (FILLST) NOR 0 (OUTPUT)"},
      {"check box out of range",
       "RMS_OPT 1  \"1\"",
       "RMS_OPT 1  \"2\"",
       nullptr,
       {"problem: RMS_OPT: \"2\" is neither 0 nor 1; a run reports it and takes 0 (bad station "
        "detection off)"},
       0,
       "The value for keyword \"RMS_OPT\" exceeds the range."},
      {"variable of the shell only",
       "\"OBS\" \"obs/\"",
       "\"XOBS\" \"obs/\"",
       nullptr,
       {"directory: DIRCZH: \"${OBS}\"",
        "problem: DIRCZH: ${OBS} not defined under ENVIRONMENT; a run warns \"Variable ... not "
        "resolved\" and lists the names with it"},
       0,
       "Variable OBS not resolved in: ${OBS}"},
      {"keyword missing",
       "EXTCZH 1  \"CZH\"",
       "",
       nullptr,
       {"problem: EXTCZH: missing; a run says \"Keyword \"EXTCZH\" not found.\" and takes no "
        "extension"},
       0,
       "Keyword \"EXTCZH\" not found."},
      {"keyword cut short (too far from any for a guess)",
       "RMSMAX 1",
       "RMSM 1",
       nullptr,
       {"problem: RMSM: unknown keyword, ptscan does not read it"},
       1,
       nullptr},
      {"unknown keyword",
       "TITLE 1",
       "XYZZY 1  \"1\"\nTITLE 1",
       nullptr,
       {"problem: XYZZY: unknown keyword, ptscan does not read it"},
       0,
       "XYZZY\n                THE PROGRAM DOES NOT READ IT."},
      {"input missing",
       "",
       "",
       "ABCD0010.OUT",
       {"problem: FILLST(1): \"ABCD0010.OUT\": No such file or directory; a run ends with "
        "\"OPEN FAILED\""},
       1,
       nullptr},
      {"two outputs in one file",
       "FIL_OK 1  \"OKSTA.LST\"",
       "FIL_OK 1  \"BADSTA.LST\"",
       nullptr,
       {"problem: FIL_OK: names the file of FILBAD; a run refuses to start (TWO OUTPUT FILES "
        "WOULD BE THE SAME FILE)"},
       1,
       nullptr},
      {"output over an input",
       "CLKOUT 1  \"BRDC343A.CLK\"",
       "CLKOUT 1  \"ABCD0010.OUT\"",
       nullptr,
       {"problem: CLKOUT: names the file that FILLST(1) reads; a run refuses to start (OUTPUT FILE "
        "WOULD OVERWRITE AN INPUT FILE)"},
       1,
       nullptr},
      {"output folder missing",
       "FILBAD 1  \"BADSTA.LST\"",
       "FILBAD 1  \"nodir/BADSTA.LST\"",
       nullptr,
       {"problem: FILBAD: the folder \"nodir\" does not exist"},
       1,
       nullptr},
  };
  return table;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  for (std::size_t e = text.find('\n'); e != std::string::npos; e = text.find('\n', b)) {
    out.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  if (b < text.size()) out.push_back(text.substr(b));
  return out;
}

bool hasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : lines(text)) {
    if (l == line) return true;
  }
  return false;
}

// Every file of a folder with its size and time of last change.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    files[fs::relative(e.path(), dir).string()] = std::to_string(st.st_size) + "/" +
                                                  std::to_string(st.st_mtim.tv_sec) + "." +
                                                  std::to_string(st.st_mtim.tv_nsec);
  }
  return files;
}

class OptionsCheck : public e2e::ScratchRoot {
 protected:
  OptionsCheck() : ScratchRoot("check") {}
  // The example campaign with the mistake made, in a folder of its own.
  fs::path campaign(const Mistake& m, const std::string& folder, const std::string& extra = "") {
    const fs::path dir = root_ / folder;
    fs::create_directories(dir);
    fs::copy(PTSCAN_EXAMPLES, dir, fs::copy_options::recursive);
    std::string inp = e2e::slurp(dir / "PTSCAN.INP");
    if (*m.from) {
      const std::size_t at = inp.find(m.from);
      EXPECT_NE(at, std::string::npos) << m.name << ": the example has no " << m.from;
      if (at != std::string::npos) inp.replace(at, std::string(m.from).size(), m.to);
    }
    std::ofstream(dir / "PTSCAN.INP", std::ios::binary | std::ios::trunc) << inp << extra;
    if (m.removed) fs::remove(dir / m.removed);
    return dir;
  }
};

TEST_F(OptionsCheck, EachMistakeIsNamedAndNothingIsWritten) {
  for (const Mistake& m : mistakes()) {
    const fs::path dir = campaign(m, "check");
    const auto before = snapshot(dir);
    const e2e::Ran r = e2e::runIn(dir, {PTSCAN_EXE, "--check", "PTSCAN.INP"});
    const bool clean = m.clean;
    EXPECT_EQ(r.exitStatus, clean ? 0 : 1) << m.name << "\n" << r.out;
    for (const char* l : m.checkLines) {
      EXPECT_TRUE(hasLine(r.out, l)) << m.name << ": no line\n  " << l << "\nin\n" << r.out;
    }
    const auto out = lines(r.out);
    ASSERT_FALSE(out.empty()) << m.name;
    EXPECT_EQ(out.front().rfind("options file: \"PTSCAN.INP\"; names in it are taken relative "
                                "to the current folder ",
                                0),
              0u)
        << m.name << "\n"
        << r.out;
    EXPECT_EQ(out.back().rfind(clean ? "result: no problem" : "result: ", 0), 0u) << m.name;
    // Only problems make the check fail, and each counts.
    std::size_t problems = 0;
    for (const std::string& l : out) problems += l.rfind("problem: ", 0) == 0;
    EXPECT_EQ(problems == 0, clean) << m.name << "\n" << r.out;
    EXPECT_EQ(snapshot(dir), before) << m.name << ": the check changed the folder";
    fs::remove_all(dir);
  }
}

TEST_F(OptionsCheck, StrictRunEndsWhereTheDefaultRunGoesOn) {
  for (const Mistake& m : mistakes()) {
    if (m.strictMessage == nullptr) continue;
    const fs::path plain = campaign(m, "plain");
    const e2e::Ran d = e2e::runIn(plain, {PTSCAN_EXE, "PTSCAN.INP"});
    EXPECT_EQ(d.exitStatus, m.defaultExit) << m.name << "\n" << d.out;

    const fs::path dir = campaign(m, "strict", "STRICT 1  \"1\"\n");
    const e2e::Ran r = e2e::runIn(dir, {PTSCAN_EXE, "PTSCAN.INP"});
    const std::string err = e2e::slurp(dir / "PTSCAN.ERR");
    if (!*m.strictMessage) {
      EXPECT_EQ(r.exitStatus, 0) << m.name << "\n" << r.out << err;
      // Strictness of a clean run changes none of its outputs.
      for (const char* f : {"PTSCAN.ERR", "BADSTA.LST", "OKSTA.LST", "BRDC343A.CLK"}) {
        EXPECT_EQ(e2e::slurp(dir / f), e2e::slurp(plain / f)) << f;
      }
    } else {
      EXPECT_EQ(r.exitStatus, 1) << m.name << "\n" << r.out << err;
      EXPECT_NE(err.find(m.strictMessage), std::string::npos) << m.name << ": no\n"
                                                              << m.strictMessage << "\nin\n"
                                                              << err;
      EXPECT_NE(err.find(" *** SR STRICTCK: THE MESSAGE ABOVE ENDS THE RUN\n"), std::string::npos)
          << m.name << "\n"
          << err;
      EXPECT_NE(r.out.find("ptscan: run ended with an error; messages in PTSCAN.ERR\n"),
                std::string::npos)
          << m.name << "\n"
          << r.out;
      EXPECT_FALSE(fs::exists(dir / "OKSTA.LST")) << m.name << ": the strict run went on";
    }
    fs::remove_all(plain);
    fs::remove_all(dir);
  }
}

// A list of as many files as a run takes is no problem; one more is.
TEST_F(OptionsCheck, AFileListAtItsLimitIsNoProblem) {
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
  for (const int n : {1000, 1001}) {
    SCOPED_TRACE(n);
    std::string list = "FILLST " + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) list += "  \"" + std::string(names[i % 6]) + "\"\n";
    const Mistake m{"file list", "", "", nullptr, {}, 0, nullptr};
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
      EXPECT_EQ(r.exitStatus, 1) << r.out;
      EXPECT_TRUE(hasLine(r.out,
                          "problem: FILLST: 1001 files, more than 1000; a run ends with \"too many "
                          "files\""))
          << r.out;
    }
    fs::remove_all(dir);
  }
}

// STRICT takes 0 or 1 like every check box: any other value is reported as
// wrong, by the check and by a run, and leaves the run not strict (it goes
// on past the unknown keyword that a strict run refuses).
TEST_F(OptionsCheck, StrictOtherThanZeroOrOneIsReportedAndNoStrictRun) {
  const struct {
    const char* value;
    const char* runMessage;
  } cases[] = {
      {"2", "The value for keyword \"STRICT\" exceeds the range."},
      {"x", "An integer string is expected for keyword \"STRICT\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string strict = std::string("STRICT 1  \"") + c.value + "\"\nXYZZY 1  \"1\"\n";
    const Mistake m{"strict box", "", "", nullptr, {}, 0, nullptr};
    const fs::path dir = campaign(m, "strict", strict);
    const e2e::Ran check = e2e::runIn(dir, {PTSCAN_EXE, "--check", "PTSCAN.INP"});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_TRUE(hasLine(check.out, std::string("problem: STRICT: \"") + c.value +
                                       "\" is neither 0 nor 1; a run reports it and takes 0 "
                                       "(strict run off)"))
        << check.out;

    const e2e::Ran r = e2e::runIn(dir, {PTSCAN_EXE, "PTSCAN.INP"});
    const std::string err = e2e::slurp(dir / "PTSCAN.ERR");
    EXPECT_EQ(r.exitStatus, 0) << r.out << err;
    EXPECT_NE(err.find(c.runMessage), std::string::npos) << err;
    EXPECT_EQ(err.find("STRICTCK"), std::string::npos) << err;
    EXPECT_TRUE(fs::exists(dir / "OKSTA.LST")) << "the run did not go on";
    fs::remove_all(dir);
  }
}

// Started from another folder, the names of the options file are taken
// relative to the folder of the start: the check says which folder, and a
// run that fails to open a file says on standard error where it looked.
TEST_F(OptionsCheck, NamesAreLookedForInTheCurrentFolder) {
  campaign(mistakes().front(), "camp");
  const std::string here = fs::canonical(root_).string();

  const e2e::Ran c = e2e::runIn(root_, {PTSCAN_EXE, "--check", "camp/PTSCAN.INP"});
  EXPECT_EQ(c.exitStatus, 1);
  EXPECT_EQ(lines(c.out).front(),
            "options file: \"camp/PTSCAN.INP\"; names in it are taken "
            "relative to the current folder " +
                here);
  EXPECT_TRUE(hasLine(c.out,
                      "problem: FILLST(1): \"ABCD0010.OUT\": No such file or directory; a "
                      "run ends with \"OPEN FAILED\""))
      << c.out;

  const e2e::Ran r = e2e::runIn(
      root_, {"sh", "-c", std::string(PTSCAN_EXE) + " camp/PTSCAN.INP >out.txt 2>err.txt"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(e2e::slurp(root_ / "err.txt"),
            "ptscan: run ended with an error; messages in PTSCAN.ERR\n"
            "ptscan: \"ABCD0010.OUT\" was looked for in " +
                here + " (names are taken relative to the current folder)\n");
  // Standard output is what it always was: the timing line alone.
  EXPECT_EQ(e2e::slurp(root_ / "out.txt").find("ptscan:"), std::string::npos);
}

TEST_F(OptionsCheck, CommandLinesOfTheCheck) {
  const e2e::Ran none = e2e::runIn(root_, {PTSCAN_EXE, "--check"});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.out, "usage: ptscan --check OPTIONS_FILE (see ptscan --help)\n");

  const e2e::Ran missing = e2e::runIn(root_, {PTSCAN_EXE, "--check", "NO.INP"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.out,
            "problem: options file \"NO.INP\": No such file or directory (looked for "
            "in " +
                fs::canonical(root_).string() + ")\n");
  EXPECT_TRUE(fs::is_empty(root_));
}

}  // namespace
