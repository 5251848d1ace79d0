#include "textrec/unit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/failing_calls.h"
#include "textrec/scratch_folder.h"

namespace fs = std::filesystem;
using textrec::OpenStatus;
using textrec::RecStatus;

namespace {

constexpr int lfn = 21;
constexpr int otherLfn = 22;

class UnitTest : public ScratchFolderTest {
 protected:
  UnitTest() : ScratchFolderTest("unit_test") {}
  void TearDown() override {
    textrec::closeUnit(lfn);
    textrec::closeUnit(otherLfn);
    ScratchFolderTest::TearDown();
  }

  static std::vector<std::string> readAll(int unit, std::size_t len) {
    std::vector<std::string> recs;
    std::string line;
    RecStatus st;
    while ((st = textrec::readRecord(unit, line, len)) == RecStatus::ok) recs.push_back(line);
    EXPECT_EQ(st, RecStatus::eof);
    return recs;
  }
};

TEST_F(UnitTest, OpenStatusesOnExistingAndMissingFiles) {
  EXPECT_EQ(textrec::openUnit(lfn, path("missing"), {.status = OpenStatus::oldFile}), 2);
  EXPECT_FALSE(textrec::unitOpen(lfn));
  EXPECT_FALSE(fs::exists(path("missing")));

  put(path("there"), "keep\n");
  EXPECT_EQ(textrec::openUnit(lfn, path("there"), {.status = OpenStatus::newFile}), EEXIST);
  EXPECT_EQ(get(path("there")), "keep\n");

  EXPECT_EQ(textrec::openUnit(lfn, path("fresh"), {.status = OpenStatus::newFile}), 0);
  EXPECT_TRUE(fs::exists(path("fresh")));
  EXPECT_EQ(textrec::openUnit(lfn, path("made") + "   ", {.status = OpenStatus::unknown}), 0);
  EXPECT_EQ(textrec::unitName(lfn), path("made"));
  EXPECT_TRUE(fs::exists(path("made")));

  EXPECT_EQ(textrec::openUnit(lfn, dir_.string(), {.status = OpenStatus::oldFile}), EISDIR);
  EXPECT_EQ(
      textrec::openUnit(lfn, dir_.string(), {.status = OpenStatus::oldFile, .readOnly = true}),
      EISDIR);
  EXPECT_FALSE(textrec::unitOpen(lfn));
}

TEST_F(UnitTest, UnknownKeepsContentUntilTheFirstWrite) {
  put(path("f"), "old1\nold2\n");
  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {}), 0);
  EXPECT_EQ(textrec::closeUnit(lfn), 0);
  EXPECT_EQ(get(path("f")), "old1\nold2\n");

  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {}), 0);
  EXPECT_EQ(textrec::writeRecord(lfn, "new"), 0);
  EXPECT_EQ(textrec::closeUnit(lfn), 0);
  EXPECT_EQ(get(path("f")), "new\n");

  // A write after a read replaces what follows the record read, although the
  // unit has read ahead well beyond it.
  put(path("f"), "old1\nold2\nold3\n");
  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {}), 0);
  std::string line;
  ASSERT_EQ(textrec::readRecord(lfn, line, 4), RecStatus::ok);
  EXPECT_EQ(textrec::writeRecord(lfn, "new"), 0);
  EXPECT_EQ(textrec::closeUnit(lfn), 0);
  EXPECT_EQ(get(path("f")), "old1\nnew\n");
}

TEST_F(UnitTest, RecordEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t len;
    std::vector<std::string> recs;
  };
  const Case cases[] = {
      {"lf", "a\nbb\n", 4, {"a   ", "bb  "}},
      {"crlf", "a\r\nbb\r\n", 4, {"a   ", "bb  "}},
      {"no final line end", "a\nbb", 4, {"a   ", "bb  "}},
      {"empty file", "", 4, {}},
      {"empty lines", "\n\r\n", 2, {"  ", "  "}},
      {"only one cr stripped", "a\r\r\n", 3, {"a\r "}},
      {"cut", "abcdefgh\nz\n", 3, {"abc", "z  "}},
      {"cr beyond the cut", "abc\r\nz\r\n", 3, {"abc", "z  "}},
      {"zero length", "abc\nz", 0, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(path("f"), c.bytes);
    ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
    EXPECT_EQ(readAll(lfn, c.len), c.recs);
    std::string line;
    EXPECT_EQ(textrec::readRecord(lfn, line, c.len), RecStatus::eof) << "eof stays eof";
    EXPECT_EQ(textrec::closeUnit(lfn), 0);
  }
}

TEST_F(UnitTest, LongLineIsCutAndItsRestSkipped) {
  const std::string huge(5 * 1024 * 1024 + 17, 'x');
  put(path("f"), "head\n" + huge + "\r\nnext\n");
  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
  EXPECT_EQ(readAll(lfn, 80),
            (std::vector<std::string>{"head" + std::string(76, ' '), std::string(80, 'x'),
                                      "next" + std::string(76, ' ')}));
}

TEST_F(UnitTest, CrLfSplitAcrossReadBuffers) {
  // The CR LF of the first line falls at every offset around the end of the
  // read buffer.
  constexpr std::size_t b = textrec::unitBufferSize;
  for (std::size_t n = b - 6; n < b + 4; ++n) {
    SCOPED_TRACE(n);
    put(path("f"), std::string(n, 'y') + "\r\nz\r\n");
    ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
    EXPECT_EQ(readAll(lfn, b + 64),
              (std::vector<std::string>{std::string(n, 'y') + std::string(b + 64 - n, ' '),
                                        "z" + std::string(b + 63, ' ')}));
  }
}

// A CR LF line longer than the read buffer loses its CR exactly when the
// CR lies within the length asked for, as a short line does; a line source
// and a plain read agree.
TEST_F(UnitTest, LongCrLfLineAroundTheRequestedLength) {
  constexpr std::size_t b = textrec::unitBufferSize;
  constexpr std::size_t n = b + 100;  // the characters before the CR
  const struct {
    const char* what;
    std::size_t len;
    std::string rec;  // as read, unpadded
  } cases[] = {
      {"the CR one past the length", n, std::string(n, 'y')},
      {"the CR exactly at the length", n + 1, std::string(n, 'y')},
      {"the CR before the length", n + 2, std::string(n, 'y')},
      {"a cut well before the CR", b + 1, std::string(b + 1, 'y')},
  };
  put(path("f"), std::string(n, 'y') + "\r\nz\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
    EXPECT_EQ(readAll(lfn, c.len),
              (std::vector<std::string>{c.rec + std::string(c.len - c.rec.size(), ' '),
                                        "z" + std::string(c.len - 1, ' ')}));
    ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
    textrec::LineSource source(lfn);
    textrec::Line l;
    ASSERT_EQ(source.next(c.len, l), RecStatus::ok);
    EXPECT_EQ(l.view(), c.rec);
    ASSERT_EQ(source.next(c.len, l), RecStatus::ok);
    EXPECT_EQ(l.view(), "z");
    EXPECT_EQ(source.next(c.len, l), RecStatus::eof);
  }
}

TEST_F(UnitTest, InquireFindsAnOpenFileUnderOtherSpellings) {
  fs::create_directories(dir_ / "sub");
  put(path("f"), "x\n");
  fs::create_symlink(path("f"), path("link"));

  textrec::NameInquiry q;
  EXPECT_EQ(textrec::inquireName(path("f"), q), 0);
  EXPECT_TRUE(q.exists);
  EXPECT_FALSE(q.open);
  EXPECT_EQ(q.lfn, -1);

  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
  for (const std::string& spelling :
       {path("f"), path("link"), path("sub/../f"), path("f") + "  "}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(textrec::inquireName(spelling, q), 0);
    EXPECT_TRUE(q.exists);
    EXPECT_TRUE(q.open);
    EXPECT_EQ(q.lfn, lfn);
  }

  EXPECT_EQ(textrec::inquireName(path("missing"), q), 0);
  EXPECT_FALSE(q.exists);
  EXPECT_FALSE(q.open);
  EXPECT_EQ(textrec::inquireName(path("f/below"), q), 0) << "ENOTDIR means: does not exist";
  EXPECT_FALSE(q.exists);
  EXPECT_EQ(textrec::inquireName(std::string(5000, 'n'), q), ENAMETOOLONG);
}

// The open that answers its own inquiry leaves the table as an inquiry, the
// closes and openUnit would: the unit that held the file under any spelling
// is closed (its records written) before the file is read anew, and so is
// whatever lfn held; a failed open changes nothing.
TEST_F(UnitTest, OpenTakingOverClosesWhatHeldTheFileOrTheUnit) {
  fs::create_directories(dir_ / "sub");
  fs::create_symlink(path("f"), path("link"));
  const struct {
    const char* what;
    int holder;        // the unit on which f is open with a record not written yet
    std::string name;  // as the new open spells it
    OpenStatus status;
    int rc;
    bool lfnHoldsOther;  // lfn held the file "other" before
  } cases[] = {
      {"held elsewhere, same spelling", otherLfn, path("f"), OpenStatus::oldFile, 0, false},
      {"held elsewhere, through a link", otherLfn, path("link"), OpenStatus::unknown, 0, true},
      {"held elsewhere, through ..", otherLfn, path("sub/../f"), OpenStatus::oldFile, 0, true},
      {"held on lfn itself", lfn, path("f"), OpenStatus::oldFile, 0, false},
      {"failed open", otherLfn, path("missing"), OpenStatus::oldFile, ENOENT, true},
      {"scratch is not for it", otherLfn, path("f"), OpenStatus::scratch, EINVAL, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(path("f"), "old\n");
    ASSERT_EQ(textrec::openUnit(c.holder, path("f"), {}), 0);
    ASSERT_EQ(textrec::writeRecord(c.holder, "new"), 0);
    if (c.lfnHoldsOther) {
      ASSERT_EQ(textrec::openUnit(lfn, path("other"), {}), 0);
      ASSERT_EQ(textrec::writeRecord(lfn, "other"), 0);
    }
    const bool holderWasLfn = c.holder == lfn;

    EXPECT_EQ(textrec::openUnitTakingOver(lfn, c.name, {.status = c.status}), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(textrec::unitName(lfn), c.name);
      EXPECT_EQ(readAll(lfn, 3), (std::vector<std::string>{"new"}));
      if (!holderWasLfn) {
        EXPECT_FALSE(textrec::unitOpen(c.holder));
      }
      if (c.lfnHoldsOther) {
        EXPECT_EQ(get(path("other")), "other\n");
      }
    } else {
      EXPECT_TRUE(textrec::unitOpen(c.holder));
      EXPECT_EQ(get(path("f")), "") << "the record waits in the buffer of the unit holding f";
      if (c.lfnHoldsOther) {
        EXPECT_EQ(textrec::unitName(lfn), path("other"));
      }
    }
    textrec::closeUnit(lfn);
    textrec::closeUnit(otherLfn);
  }
}

// A read that stops short at the size the file had when it was opened ends
// it; a file whose size has changed since, or that the unit has written, is
// read to its real end.
TEST_F(UnitTest, FileIsReadToItsEndWhateverItsSizeAtTheOpen) {
  // One record that fills the read buffer with its end.
  const std::string full(textrec::unitBufferSize - 1, 'a');
  const struct {
    const char* what;
    std::string atOpen;
    std::string beforeReading;  // what the file holds when the unit reads it
    std::vector<std::string> records;
  } cases[] = {
      {"empty", "", "", {}},
      {"unchanged", "x\ny\n", "x\ny\n", {"x", "y"}},
      {"one full buffer", full + "\n", full + "\n", {full}},
      {"one byte past the buffer", full + "\nz", full + "\nz", {full, "z"}},
      {"grown", "x\n", "x\ny\nz\n", {"x", "y", "z"}},
      {"grown from empty", "", "x\n", {"x"}},
      {"grown past the buffer", "x\n", full + "\nz\n", {full, "z"}},
      {"shrunk", "x\ny\nz\n", "x\n", {"x"}},
  };
  auto lines = [](int unit) {
    std::vector<std::string> recs;
    textrec::Line view;
    RecStatus st;
    while ((st = textrec::readLine(unit, textrec::unitBufferSize, view)) == RecStatus::ok) {
      recs.emplace_back(view.view());
    }
    EXPECT_EQ(st, RecStatus::eof);
    return recs;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(path("f"), c.atOpen);
    ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
    put(path("f"), c.beforeReading);
    EXPECT_EQ(lines(lfn), c.records);
    textrec::closeUnit(lfn);
  }

  put(path("f"), "x\n");
  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
  EXPECT_EQ(readAll(lfn, 1), (std::vector<std::string>{"x"}));
  EXPECT_EQ(textrec::writeRecord(lfn, "y"), 0);
  EXPECT_EQ(textrec::rewindUnit(lfn), 0);
  EXPECT_EQ(readAll(lfn, 1), (std::vector<std::string>{"x", "y"})) << "written past the size";
}

// A unit that reads after another one was closed shows its own file only,
// whatever the other had read ahead: lines, a last line without its end, and
// the end of the file where the other's bytes went on.
TEST_F(UnitTest, UnitReadingAfterAClosedOneShowsOnlyItsOwnFile) {
  put(path("long"), std::string(300, 'L') + "\n" + std::string(5000, 'M') + "\nN\n");
  put(path("short"), "s1\ns2");
  ASSERT_EQ(textrec::openUnit(lfn, path("long"), {.status = OpenStatus::oldFile}), 0);
  textrec::Line view;
  ASSERT_EQ(textrec::readLine(lfn, 400, view), RecStatus::ok);
  EXPECT_EQ(textrec::closeUnit(lfn), 0);

  ASSERT_EQ(textrec::openUnit(otherLfn, path("short"), {.status = OpenStatus::oldFile}), 0);
  std::vector<std::string> lines;
  while (textrec::readLine(otherLfn, 400, view) == RecStatus::ok) lines.emplace_back(view.view());
  EXPECT_EQ(lines, (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(textrec::readLine(otherLfn, 400, view), RecStatus::eof);
}

TEST_F(UnitTest, CloseDeletesWhenAsked) {
  ASSERT_EQ(textrec::openUnit(lfn, path("keep"), {}), 0);
  ASSERT_EQ(textrec::openUnit(otherLfn, path("gone"), {}), 0);
  EXPECT_EQ(textrec::writeRecord(otherLfn, "data"), 0);
  EXPECT_EQ(textrec::closeUnit(lfn), 0);
  EXPECT_EQ(textrec::closeUnit(otherLfn, true), 0);
  EXPECT_TRUE(fs::exists(path("keep")));
  EXPECT_FALSE(fs::exists(path("gone")));
  EXPECT_FALSE(textrec::unitOpen(otherLfn));
  EXPECT_EQ(textrec::closeUnit(otherLfn, true), 0) << "not open";
}

TEST_F(UnitTest, RewindRereadsAndRewrites) {
  put(path("f"), "one\ntwo\n");
  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
  EXPECT_EQ(readAll(lfn, 3), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(textrec::rewindUnit(lfn), 0);
  EXPECT_EQ(readAll(lfn, 3), (std::vector<std::string>{"one", "two"}));

  // Written, rewound and read back on the same unit: the output is flushed
  // before the read.
  EXPECT_EQ(textrec::rewindUnit(lfn), 0);
  EXPECT_EQ(textrec::writeRecord(lfn, "new"), 0);
  EXPECT_EQ(textrec::rewindUnit(lfn), 0);
  EXPECT_EQ(readAll(lfn, 3), (std::vector<std::string>{"new"}));
  EXPECT_EQ(textrec::rewindUnit(otherLfn), EBADF);
}

TEST_F(UnitTest, OutputIsBufferedUntilFlushOrClose) {
  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::newFile}), 0);
  EXPECT_EQ(textrec::writeRecord(lfn, "first"), 0);
  EXPECT_EQ(get(path("f")), "");
  textrec::flushAllUnits();
  EXPECT_EQ(get(path("f")), "first\n");

  // Enough records to fill the buffer several times, and one larger than it.
  std::string want = "first\n";
  for (int k = 0; k < 20000; ++k) {
    std::string rec = "record " + std::to_string(k);
    want += rec + "\n";
    ASSERT_EQ(textrec::writeRecord(lfn, rec), 0);
  }
  const std::string big(textrec::unitBufferSize * 3 / 2, 'b');
  want += big + "\nlast\n";
  EXPECT_EQ(textrec::writeRecord(lfn, big), 0);
  EXPECT_EQ(textrec::writeRecord(lfn, "last"), 0);
  EXPECT_EQ(textrec::closeUnit(lfn), 0);
  EXPECT_EQ(get(path("f")), want);
}

TEST_F(UnitTest, ReopeningAnLfnClosesItsFileFirst) {
  ASSERT_EQ(textrec::openUnit(lfn, path("a"), {}), 0);
  EXPECT_EQ(textrec::writeRecord(lfn, "to a"), 0);
  ASSERT_EQ(textrec::openUnit(lfn, path("b"), {}), 0);
  EXPECT_EQ(get(path("a")), "to a\n");
  EXPECT_EQ(textrec::unitName(lfn), path("b"));
}

TEST_F(UnitTest, MisuseIsReportedNotFatal) {
  std::string line;
  EXPECT_EQ(textrec::writeRecord(lfn, "x"), EBADF);
  EXPECT_EQ(textrec::readRecord(lfn, line, 5), RecStatus::error);
  EXPECT_EQ(textrec::readRecord(6, line, 5), RecStatus::error) << "the console is write-only";

  put(path("ro"), "r\n");
  ASSERT_EQ(textrec::openUnit(lfn, path("ro"), {.status = OpenStatus::oldFile, .readOnly = true}),
            0);
  EXPECT_EQ(textrec::writeRecord(lfn, "x"), EBADF);
  EXPECT_EQ(readAll(lfn, 1), (std::vector<std::string>{"r"}));
  EXPECT_EQ(get(path("ro")), "r\n");
}

TEST_F(UnitTest, FileWithoutWritePermissionOpensForReading) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  put(path("ro"), "r\n");
  fs::permissions(path("ro"), fs::perms::owner_read);
  ASSERT_EQ(textrec::openUnit(lfn, path("ro"), {.status = OpenStatus::oldFile}), 0);
  EXPECT_EQ(textrec::writeRecord(lfn, "x"), EBADF);
  EXPECT_EQ(readAll(lfn, 1), (std::vector<std::string>{"r"}));
}

// An output deleted at its close, small and large (a large one is closed in
// the background once deleted): the file a link names goes and the link
// stays; a name that no longer holds a file by then is left alone, and its
// failure comes back from the close.
TEST_F(UnitTest, DeletedAtCloseTakesTheFileTheNameStandsFor) {
  for (const std::size_t size : {std::size_t{1000}, std::size_t{9} << 20}) {
    SCOPED_TRACE(size);
    const std::string body(size, 'x');
    const textrec::OpenRequest log{.output = textrec::OutputKind::log};

    put(path("target"), body);
    fs::create_symlink("target", path("link"));
    ASSERT_EQ(textrec::openUnit(lfn, path("link"), log), 0);
    EXPECT_EQ(textrec::closeUnit(lfn, true), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("target"))));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    fs::remove(path("link"));

    put(path("out"), body);
    ASSERT_EQ(textrec::openUnit(lfn, path("out"), log), 0);
    fs::rename(path("out"), path("moved"));
    fs::create_directory(path("out"));
    EXPECT_EQ(textrec::closeUnit(lfn, true), EISDIR);
    EXPECT_FALSE(textrec::unitOpen(lfn));
    EXPECT_TRUE(fs::is_directory(path("out")));
    EXPECT_EQ(get(path("moved")), body);
    fs::remove(path("out"));
    fs::remove(path("moved"));
  }
}

TEST_F(UnitTest, ScratchUnitIsAnonymous) {
  ASSERT_EQ(textrec::openUnit(lfn, path("named"), {.status = OpenStatus::scratch}), 0);
  EXPECT_FALSE(fs::exists(path("named")));
  EXPECT_EQ(textrec::writeRecord(lfn, "tmp"), 0);
  EXPECT_EQ(textrec::rewindUnit(lfn), 0);
  EXPECT_EQ(readAll(lfn, 3), (std::vector<std::string>{"tmp"}));
  EXPECT_EQ(textrec::closeUnit(lfn, true), 0);
}

TEST_F(UnitTest, ConsoleAndInputStayOpen) {
  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {}), 0);
  const std::vector<int> units = textrec::openUnits();
  EXPECT_TRUE(std::is_sorted(units.begin(), units.end()));
  for (int u : {5, 6, lfn}) EXPECT_NE(std::find(units.begin(), units.end(), u), units.end()) << u;

  EXPECT_EQ(textrec::closeUnit(5), 0);
  EXPECT_EQ(textrec::closeUnit(6), 0);
  EXPECT_TRUE(textrec::unitOpen(5));
  EXPECT_TRUE(textrec::unitOpen(6));

  // Input reconnected to a file goes back to standard input when closed.
  put(path("in"), "i\n");
  ASSERT_EQ(textrec::openUnit(5, path("in"), {.status = OpenStatus::oldFile}), 0);
  EXPECT_EQ(readAll(5, 1), (std::vector<std::string>{"i"}));
  EXPECT_EQ(textrec::closeUnit(5), 0);
  EXPECT_TRUE(textrec::unitOpen(5));
  EXPECT_EQ(textrec::unitName(5), "");
}

}  // namespace

namespace {

// The failed system calls and what the file and the unit show afterwards.
// Three records are written, each flushed when asked, and the unit is closed
// (deleting the file when asked).
struct FaultCase {
  const char* label;
  testsupport::Call call;
  int nth;
  bool flushEach;
  bool deleteAtClose;
  const char* fileAfter;  // nullptr: the file is gone
  bool failureLeft;       // a failure is left for the report
};

const FaultCase faultCases[] = {
    // The second write fails: neither its record nor any later one reaches the file.
    {"SecondWrite", testsupport::Call::write, 2, true, false, "r1\n", true},
    // The buffer is written out only at the close, where it fails whole.
    {"WriteAtClose", testsupport::Call::write, 1, false, false, "", true},
    // The records are in the file, but the close says it may not be.
    {"Close", testsupport::Call::close, 1, false, false, "r1\nr2\nr3\n", true},
    // A failed file that is deleted at its close leaves nothing to report.
    {"WriteOfDeletedFile", testsupport::Call::write, 1, false, true, nullptr, false},
};

// The fault tests: the faults and failures are cleared after each, whatever
// it left armed.
class UnitSeamTest : public UnitTest {
 protected:
  void TearDown() override {
    UnitTest::TearDown();
    testsupport::clearCallFaults();
    textrec::clearFailures();
  }
};

class UnitFaultTest : public UnitSeamTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UnitFaultTest, FailureSticksToTheUnitAndIsHandedOutOnce) {
  const FaultCase& c = GetParam();
  testsupport::failCall({.file = path("f"), .call = c.call, .nth = c.nth, .err = ENOSPC});
  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {}), 0);
  std::vector<int> rcs;
  for (const char* rec : {"r1", "r2", "r3"}) {
    rcs.push_back(textrec::writeRecord(lfn, rec));
    if (c.flushEach) rcs.push_back(textrec::flushUnit(lfn));
  }
  if (c.flushEach) {
    // The flush of r2 fails; r3 is refused.
    EXPECT_EQ(rcs, (std::vector<int>{0, 0, 0, ENOSPC, ENOSPC, ENOSPC}));
    EXPECT_EQ(textrec::unitError(lfn), ENOSPC);
    EXPECT_EQ(textrec::writeRecord(lfn, "later"), ENOSPC) << "a failed unit takes no more records";
  } else {
    EXPECT_EQ(rcs, (std::vector<int>{0, 0, 0})) << "records are buffered";
  }

  const int closeRc = textrec::closeUnit(lfn, c.deleteAtClose);
  EXPECT_EQ(closeRc, c.deleteAtClose ? 0 : ENOSPC);
  if (c.fileAfter) {
    EXPECT_EQ(get(path("f")), c.fileAfter);
  } else {
    EXPECT_FALSE(fs::exists(path("f")));
  }

  const auto failures = textrec::takeFailures();
  ASSERT_EQ(failures.size(), c.failureLeft ? 1U : 0U);
  if (c.failureLeft) {
    EXPECT_EQ(failures[0].lfn, lfn);
    EXPECT_EQ(failures[0].name, path("f"));
    EXPECT_EQ(failures[0].err, ENOSPC);
  }
  EXPECT_TRUE(textrec::takeFailures().empty()) << "handed out once";
}

INSTANTIATE_TEST_SUITE_P(Faults, UnitFaultTest, ::testing::ValuesIn(faultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& p) {
                           return std::string(p.param.label);
                         });

TEST_F(UnitSeamTest, FaultOnOneUnitLeavesTheOthersAlone) {
  testsupport::failCall({.file = path("a"), .call = testsupport::Call::write, .err = EIO});
  ASSERT_EQ(textrec::openUnit(lfn, path("a"), {}), 0);
  ASSERT_EQ(textrec::openUnit(otherLfn, path("b"), {}), 0);
  textrec::writeRecord(lfn, "a");
  textrec::writeRecord(otherLfn, "b");
  EXPECT_EQ(textrec::flushUnit(otherLfn), 0);
  EXPECT_FALSE(textrec::anyUnitFailed());
  EXPECT_EQ(textrec::flushUnit(lfn), EIO);
  EXPECT_TRUE(textrec::anyUnitFailed());
  // Only the unit asked for, without flushing the others.
  const auto mine = textrec::takeFailures(otherLfn);
  EXPECT_TRUE(mine.empty());
  EXPECT_EQ(textrec::takeFailures(lfn).size(), 1U);
  EXPECT_EQ(get(path("b")), "b\n");
}

// A failed open of a file is the open's answer, as often as it fails in a
// row; opens of other names are neither failed nor counted, and both kinds
// of open reach the file by its name trimmed.
TEST_F(UnitSeamTest, FailedOpensAreAnsweredForTheNamedFileOnly) {
  put(path("a"), "a\n");
  put(path("b"), "b\n");
  const textrec::OpenRequest old{.status = OpenStatus::oldFile};
  struct Case {
    const char* label;
    int nth;
    int times;
    std::vector<int> rcs;  // of six opens of "a" on lfn
  };
  const Case cases[] = {
      {"first", 1, 1, {EBUSY, 0, 0, 0, 0, 0}},
      {"third twice", 3, 2, {0, 0, EBUSY, EBUSY, 0, 0}},
      {"second three times", 2, 3, {0, EBUSY, EBUSY, EBUSY, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::failCall({.file = path("a"),
                           .call = testsupport::Call::open,
                           .nth = c.nth,
                           .times = c.times,
                           .err = EBUSY});
    std::vector<int> rcs;
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(textrec::openUnit(otherLfn, path("b"), old), 0);
      rcs.push_back(k % 2 == 0 ? textrec::openUnit(lfn, path("a") + "  ", old)
                               : textrec::openUnitTakingOver(lfn, path("a"), old));
    }
    EXPECT_EQ(rcs, c.rcs);
    EXPECT_TRUE(textrec::unitOpen(lfn));
    testsupport::clearCallFaults();
  }
}

// A failed read fails one record read without taking its record; the reads
// of other units, and the reads after it, are as without the failure,
// through each of the ways of reading.
TEST_F(UnitSeamTest, ReadFaultFailsOneReadAndTakesNothing) {
  put(path("f"), "r1\nr2\nr3\n");
  put(path("g"), "g1\ng2\n");
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    // The third read call of f, one line each: the record after r2.
    testsupport::failCall(
        {.file = path("f"), .call = testsupport::Call::read, .nth = 3, .err = EIO});
    ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
    ASSERT_EQ(textrec::openUnit(otherLfn, path("g"), {.status = OpenStatus::oldFile}), 0);
    textrec::LineSource source(lfn);
    auto read = [&](std::string& rec) {
      textrec::Line l;
      RecStatus st = RecStatus::error;
      if (way == 0) st = textrec::readRecord(lfn, rec, 2);
      if (way == 1) st = textrec::readLine(lfn, 2, l);
      if (way == 2) st = source.next(2, l);
      if (way != 0) rec = std::string(l.view());
      return st;
    };
    std::string rec;
    ASSERT_EQ(read(rec), RecStatus::ok);
    EXPECT_EQ(rec, "r1");
    EXPECT_EQ(read(rec), RecStatus::ok);
    EXPECT_EQ(rec, "r2");
    EXPECT_EQ(textrec::readRecord(otherLfn, rec, 2), RecStatus::ok);
    EXPECT_EQ(rec, "g1");
    errno = 0;
    EXPECT_EQ(read(rec), RecStatus::error);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(read(rec), RecStatus::ok);
    EXPECT_EQ(rec, "r3");
    EXPECT_EQ(read(rec), RecStatus::eof);
    EXPECT_EQ(textrec::readRecord(otherLfn, rec, 2), RecStatus::ok);
    EXPECT_EQ(rec, "g2");
    EXPECT_FALSE(textrec::anyUnitFailed()) << "a failed read does not stick to the unit";
    textrec::closeUnit(lfn);
    textrec::closeUnit(otherLfn);
    testsupport::clearCallFaults();
  }
}

// The action runs once, between the nth read of the file and the one after
// it: the record that read handed out is kept, and the reads after it see
// the file cut.
TEST_F(UnitSeamTest, ActionRunsBetweenTheNthReadAndTheNext) {
  put(path("f"), "r1\nr2\nr3\n");
  std::vector<std::string> seen;
  textrec::Line l;
  testsupport::failCall(
      {.file = path("f"), .call = testsupport::Call::read, .nth = 2, .action = [&] {
         seen.push_back("after " + std::string(l.view()));
         fs::resize_file(path("f"), 3);
       }});
  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
  textrec::LineSource source(lfn);
  for (int k = 0; k < 4; ++k) {
    const RecStatus st = source.next(2, l);
    seen.push_back(st == RecStatus::ok ? std::string(l.view()) : "end");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"r1", "r2", "after r2", "end", "end"}));
  EXPECT_EQ(get(path("f")), "r1\n");
}

TEST_F(UnitTest, DeviceIsWrittenWithoutBeingCut) {
  // A device cannot be cut to the write position; that is no failure.
  if (!fs::exists("/dev/null")) GTEST_SKIP() << "no /dev/null";
  ASSERT_EQ(textrec::openUnit(lfn, "/dev/null", {}), 0);
  EXPECT_EQ(textrec::writeRecord(lfn, "gone"), 0);
  EXPECT_EQ(textrec::closeUnit(lfn), 0);
}

TEST_F(UnitTest, FileToWriteIsNeverOpenedForReadingOnly) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  put(path("ro"), "old\n");
  fs::permissions(path("ro"), fs::perms::owner_read);
  EXPECT_EQ(textrec::openUnit(lfn, path("ro"), {.status = OpenStatus::unknown}), EACCES);
  EXPECT_FALSE(textrec::unitOpen(lfn));
  EXPECT_EQ(get(path("ro")), "old\n");
}

TEST_F(UnitTest, RecordForAUnitNotOpenGoesToTheConsole) {
  EXPECT_EQ(textrec::recordUnit(lfn), 6);
  ASSERT_EQ(textrec::openUnit(lfn, path("f"), {}), 0);
  EXPECT_EQ(textrec::recordUnit(lfn), lfn);
}

}  // namespace

namespace {

// Records handed out as views, against the plain reading of the same bytes:
// split at LF, a CR before the LF dropped, cut to the length. Lines cross
// the ends of the read buffer, outgrow it, end in CR LF or not at all, and
// views and padded copies are asked for in turns.
// The lengths that the line sources below are told most lines have.
constexpr std::size_t knownShort = 41;
constexpr std::size_t knownLong = 75;

// Lines that cross the ends of the read buffer, outgrow it, end in CR LF, in
// a lone CR or not at all, and now and then are empty; often of a known
// length, one off it, or two lines that together span one (a LF where a
// known length puts the line end, and another before it).
std::string randomLines(std::mt19937_64& g) {
  std::string bytes;
  const int nLines = 1 + static_cast<int>(g() % 400);
  for (int k = 0; k < nLines; ++k) {
    std::size_t n = g() % 120;
    if (g() % 2 == 0) {
      static constexpr std::size_t near[] = {
          knownShort,      knownLong, knownShort - 1, knownLong + 1, 10,
          knownShort - 11, 30,        knownLong - 31};
      n = near[g() % std::size(near)];
    }
    if (g() % 50 == 0) n = textrec::unitBufferSize - 3 + g() % 8;  // about the buffer's size
    if (g() % 200 == 0) n = 2 * textrec::unitBufferSize + 10000 + g() % 1000;  // over two buffers
    if (g() % 40 == 0) n = 0;
    std::string line(n, ' ');
    for (char& c : line) c = static_cast<char>('a' + g() % 26);
    // Now and then bytes that differ from a line feed in one bit or are
    // not characters at all.
    while (!line.empty() && g() % 4 != 0) {
      static constexpr char odd[] = {'\x8a', '\x0b', '\x08', '\x0e', '\x00', '\xff', '\t'};
      line[g() % line.size()] = odd[g() % sizeof odd];
    }
    if (!line.empty() && g() % 5 == 0) line.back() = '\r';
    bytes += line;
    if (k + 1 < nLines || g() % 2 == 0) bytes += g() % 3 == 0 ? "\r\n" : "\n";
  }
  return bytes;
}

TEST_F(UnitTest, LineViewsAgreeWithThePlainSplitOfTheBytes) {
  std::mt19937_64 g(15);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const std::string bytes = randomLines(g);
    const std::size_t len = g() % 2 == 0 ? 80 : 255;
    std::vector<std::string> want;
    for (std::size_t b = 0; b < bytes.size();) {
      std::size_t e = bytes.find('\n', b);
      const bool ended = e != std::string::npos;
      if (!ended) e = bytes.size();
      std::string rec = bytes.substr(b, e - b);
      if (ended && !rec.empty() && rec.back() == '\r') rec.pop_back();
      want.push_back(rec.substr(0, len));
      b = e + 1;
    }
    put(path("f"), bytes);
    ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
    for (std::size_t k = 0; k < want.size(); ++k) {
      if (g() % 2 == 0) {
        textrec::Line view;
        ASSERT_EQ(textrec::readLine(lfn, len, view), RecStatus::ok) << k;
        EXPECT_EQ(view.view(), want[k]) << k;
      } else {
        std::string rec;
        ASSERT_EQ(textrec::readRecord(lfn, rec, len), RecStatus::ok) << k;
        EXPECT_EQ(rec, want[k] + std::string(len - want[k].size(), ' ')) << k;
      }
    }
    textrec::Line view;
    EXPECT_EQ(textrec::readLine(lfn, len, view), RecStatus::eof);
    EXPECT_EQ(textrec::closeUnit(lfn), 0);
  }
}

// Residual lines, nearly all with a blank or a digit in column 2, now and
// then a line with a letter there, an empty line or a CR LF.
std::string residualLines(std::mt19937_64& g) {
  std::string bytes;
  const int nLines = 1 + static_cast<int>(g() % 6000);
  for (int k = 0; k < nLines; ++k) {
    std::string line = "   117  00:08:00   29  L3     -0.6322   23.0  142.8";
    line[1] = g() % 2 == 0 ? ' ' : static_cast<char>('0' + g() % 10);
    if (g() % 300 == 0) line[1] = 'S';
    if (g() % 100 == 0) line.clear();
    bytes += line;
    bytes += g() % 10 == 0 ? "\r\n" : "\n";
  }
  return bytes;
}

// A line source hands out what readLine hands out, line for line: the same
// file is read through a source on one unit and through readLine on another.
// The source hands lines out singly and in runs (takeWhile, each run ending
// at a declined line, at its most lines or at the end of the read buffer),
// with and without the lengths that most lines have, and passes over lines
// plain in column 2 (passPlain), in files of random and of residual lines.
// Reads of the source's own unit through readLine come in between now and
// then; the source must notice them and go on after the line they took.
TEST_F(UnitTest, LineSourceAgreesWithReadLine) {
  std::mt19937_64 g(16);
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    put(path("f"), round == 0 ? std::string() : round % 2 == 0 ? randomLines(g) : residualLines(g));
    const std::size_t len = g() % 2 == 0 ? 80 : 1 + g() % 255;
    ASSERT_EQ(textrec::openUnit(lfn, path("f"), {.status = OpenStatus::oldFile}), 0);
    ASSERT_EQ(textrec::openUnit(otherLfn, path("f"), {.status = OpenStatus::oldFile}), 0);
    textrec::LineSource source(lfn);
    int k = 0;
    // The next line as readLine reads it on the other unit; false at its end.
    const auto expectNext = [&](const textrec::Line& got) {
      textrec::Line want;
      EXPECT_EQ(textrec::readLine(otherLfn, len, want), RecStatus::ok) << k;
      EXPECT_EQ(got.view(), want.view()) << k;
      ++k;
    };
    for (;;) {
      if (len >= 2 && g() % 8 == 0) {
        // The lines passed are those readLine hands out next, each plain
        // in column 2 (or shorter).
        const int max = g() % 2 == 0 ? static_cast<int>(g() % 40) : 1 << 20;
        const int passed = source.passPlain<2>(max);
        ASSERT_LE(passed, max);
        for (int p = 0; p < passed; ++p) {
          textrec::Line want;
          ASSERT_EQ(textrec::readLine(otherLfn, len, want), RecStatus::ok) << k;
          const char c = want.col(2);
          EXPECT_TRUE(c == ' ' || (c >= '0' && c <= '9')) << k << " [" << want.view() << "]";
          ++k;
        }
        continue;
      }
      if (g() % 3 == 0) {
        const int max = static_cast<int>(g() % 40);
        const int accept = static_cast<int>(g() % 30);
        int seen = 0;
        std::string last;
        textrec::Line declined;
        const auto take = [&](const textrec::Line& l) {
          expectNext(l);
          last = l.view();
          return seen++ < accept;
        };
        const auto taken =
            g() % 2 == 0 ? source.takeWhile(len, declined, max, take)
                         : source.takeWhile<false, knownShort, knownLong>(len, declined, max, take);
        ASSERT_EQ(taken.lines, seen);
        ASSERT_LE(taken.lines, max);
        ASSERT_EQ(taken.declined, seen > accept);
        // The declined line is handed out as next would hand it out.
        if (taken.declined) {
          EXPECT_EQ(declined.view(), last) << k;
        }
        continue;
      }
      textrec::Line want;
      const RecStatus wantSt = textrec::readLine(otherLfn, len, want);
      const std::string wanted(want.view());
      textrec::Line got;
      const RecStatus gotSt =
          g() % 16 == 0 ? textrec::readLine(lfn, len, got) : source.next(len, got);
      ASSERT_EQ(gotSt, wantSt) << k;
      if (wantSt != RecStatus::ok) break;
      EXPECT_EQ(got.view(), wanted) << k;
      ++k;
    }
    textrec::Line after;
    EXPECT_EQ(source.next(len, after), RecStatus::eof);
    EXPECT_EQ(textrec::closeUnit(lfn), 0);
    EXPECT_EQ(textrec::closeUnit(otherLfn), 0);
  }
}

// The block search for line ends marks exactly the line feeds, for blocks
// of every length and bytes that are one bit off a line feed.
TEST(NewlineMask, MarksExactlyTheLineFeeds) {
  std::mt19937_64 g(17);
  static constexpr char bytes[] = {'\n', '\x8a', '\x0b', '\x08', '\x00', '\xff', 'a', '\r', '\x0a'};
  for (int round = 0; round < 2000; ++round) {
    std::string block(64, ' ');
    for (char& c : block) c = bytes[g() % sizeof bytes];
    const std::size_t n = static_cast<std::size_t>(round) % 65;
    std::uint64_t want = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (block[k] == '\n') want |= std::uint64_t{1} << k;
    }
    EXPECT_EQ(textrec::detail::newlineMask(block.data(), n), want) << n;
  }
}

}  // namespace
