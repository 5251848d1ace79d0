// The same-file test and the guard of output files against files the run reads.
#include "files/samefile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files_fixture.h"

namespace fs = std::filesystem;

namespace {

class SameFileTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    enterFolder();
    for (const char* f : {"a.txt", "b.txt"}) std::ofstream(f) << f << '\n';
    fs::create_directory("sub");
    fs::create_symlink("a.txt", "link.txt");
    fs::create_hard_link("a.txt", "hard.txt");
  }
  void TearDown() override {
    files::readKeywords.clear();
    FilesTest::TearDown();
  }
};

TEST_F(SameFileTest, NamesOfOneFile) {
  setKeys({{"ENVIRONMENT", {"\"D\" \"" + path("") + "/\""}}});
  struct Row {
    std::string a, b;
    bool same;
  };
  const Row rows[] = {
      {"a.txt", "a.txt", true},
      {"a.txt", "  a.txt", true},
      {"a.txt", "./a.txt", true},
      {"a.txt", "sub/../a.txt", true},
      {"a.txt", path("a.txt"), true},
      {"a.txt", "${D}a.txt", true},
      {"a.txt", "link.txt", true},
      {"a.txt", "hard.txt", true},
      {"a.txt", "b.txt", false},
      {"link.txt", "b.txt", false},
      // Not there yet: the same name once resolved and normalised.
      {"new.txt", "./sub/../new.txt", true},
      {"new.txt", "${D}new.txt", true},
      {"new.txt", "other.txt", false},
      {"new.txt", "a.txt", false},
      {"", "a.txt", false},
      {"", "", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(files::sameFile(r.a, r.b), r.same) << "[" << r.a << "] [" << r.b << "]";
    EXPECT_EQ(files::sameFile(r.b, r.a), r.same) << "[" << r.b << "] [" << r.a << "]";
  }
}

TEST_F(SameFileTest, OutputNamingAnInputEndsTheRun) {
  setKeys({{"SYSINP", {"stdin.txt"}},
           {"FILLST", {"x.out", "y.out", std::string(32, 'L') + ".out"}},
           {"CLKINP", {"c.clk", "extra.clk"}}});
  files::readKeywords = {{.keyWord = "CLKINP", .width = 32},
                         {.keyWord = "FILLST", .width = 32, .allValues = true}};
  struct Row {
    std::string name;
    bool stops;
  };
  const Row rows[] = {
      {"./test.inp", true},  // the input file itself
      {"stdin.txt", true},
      {"sub/../y.out", true},
      {"c.clk", true},
      {std::string(32, 'L'), true},  // the list entry as it is opened, cut to 32
      {"extra.clk", false},          // only the first value of CLKINP is read
      {"z.out", false},
      {" ", false},
  };
  for (const Row& r : rows) {
    recapture();
    const auto ended = endStatus([&] { files::CKOUTFIL(" *** SR OPNSYS: ", "SYSOUT", r.name); });
    const auto err = errLines();
    if (!r.stops) {
      EXPECT_FALSE(ended) << r.name;
      EXPECT_TRUE(err.empty()) << r.name;
      continue;
    }
    EXPECT_EQ(ended, 1) << r.name;
    const std::vector<std::string> want = {
        "", " *** SR OPNSYS: OUTPUT FILE WOULD OVERWRITE AN INPUT FILE",
        "                KEYWORD: SYSOUT",
        "                FILE   : " + std::string(textrec::trimmed(textrec::stripped(r.name))), ""};
    EXPECT_EQ(err, want) << r.name;
    inpkey::inpKey.status = 2;  // the ended run moved it on
  }
}

// The inputs are identified once for many checks; a later check still sees
// a file that has appeared under an input's name and a list that has grown.
TEST_F(SameFileTest, LaterChecksSeeTheInputsAsTheyAreThen) {
  setKeys({{"CLKINP", {"later.txt"}}, {"FILLST", {"b.txt"}}});
  files::readKeywords = {{.keyWord = "CLKINP", .width = 32}};
  struct Step {
    std::function<void()> before;
    std::string output;
    bool stops;
  };
  const Step steps[] = {
      {[] {}, "hard.txt", false},  // later.txt does not exist yet
      {[] { fs::create_hard_link("a.txt", "later.txt"); }, "hard.txt", true},
      {[] {}, "b.txt", false},  // not listed yet
      {[] { files::readKeywords.push_back({.keyWord = "FILLST", .width = 32, .allValues = true}); },
       "b.txt", true},
      {[] {}, "link.txt", true},  // later.txt, as before
  };
  for (const Step& st : steps) {
    st.before();
    recapture();
    const auto ended = endStatus([&] { files::CKOUTFIL(" *** SR OPNSYS: ", "SYSOUT", st.output); });
    EXPECT_EQ(ended.has_value(), st.stops) << st.output;
    EXPECT_EQ(errLines().empty(), !st.stops) << st.output;
    inpkey::inpKey.status = 2;  // an ended run moved it on
  }
}

TEST_F(SameFileTest, TwoOutputsInOneFileEndTheRun) {
  setKeys({{"ENVIRONMENT", {"\"D\" \"" + path("") + "/\""}}});
  // Checked in this order, each against the outputs that passed before it.
  struct Row {
    std::string keyWord, name;
    std::string clashesWith;  // empty: passes
  };
  const Row rows[] = {
      {"SYSOUT", "out.txt", ""},
      {"SYSERR", "./out.txt", "SYSOUT"},
      {"SYSERR", "err.txt", ""},
      {"FILBAD", "a.txt", ""},
      {"FIL_OK", "hard.txt", "FILBAD"},  // one file on disk under two names
      {"FIL_OK", "${D}err.txt", "SYSERR"},
      {"FIL_OK", "ok.txt", ""},
      {"CLKOUT", "sub/../ok.txt", "FIL_OK"},
      {"FIL_OK", " ", ""},         // a blank name names no file
      {"FILBAD", "bad.txt", ""},   // checked again: the new name replaces the old
      {"CLKOUT", "link.txt", ""},  // so the file of the old name is free
      {"SYSOUT", "out.txt", ""},   // an output is no clash with itself
  };
  for (const Row& r : rows) {
    recapture();
    const auto ended = endStatus([&] { files::CKOUTFIL(" *** PG PTSCAN: ", r.keyWord, r.name); });
    const auto err = errLines();
    if (r.clashesWith.empty()) {
      EXPECT_FALSE(ended) << r.keyWord << " " << r.name;
      EXPECT_TRUE(err.empty()) << r.keyWord << " " << r.name;
      continue;
    }
    EXPECT_EQ(ended, 1) << r.keyWord << " " << r.name;
    const std::vector<std::string> want = {
        "", " *** PG PTSCAN: TWO OUTPUT FILES WOULD BE THE SAME FILE",
        "                KEYWORDS: " + r.clashesWith + " AND " + r.keyWord,
        "                FILE    : " + r.name, ""};
    EXPECT_EQ(err, want) << r.keyWord << " " << r.name;
    inpkey::inpKey.status = 2;  // the ended run moved it on
  }
}

}  // namespace
