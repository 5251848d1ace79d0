// A unit read ahead, or one whose file was read whole before it was opened,
// hands out what plain reads hand out, and whatever else is done with it on
// the way (a write, a rewind, a close) finds the file as plain reads leave
// it: each case runs on two copies of one file, one unit reading ahead and
// one reading plainly, and the two must agree.
#include "textrec/readahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "textrec/scratch_folder.h"
#include "textrec/unit.h"

namespace fs = std::filesystem;
using textrec::OpenStatus;
using textrec::RecStatus;

namespace {

constexpr int plainLfn = 31;
constexpr int aheadLfn = 32;
constexpr std::size_t buf = textrec::unitBufferSize;

// How the unit on aheadLfn reads: ahead of its records, or from the file
// read whole in the background before the open (then it is opened read-only,
// as only such a unit takes that over).
enum class Mode { ahead, soon };

// Lines of every kind that meet block ends: short ones, empty ones, ones
// about a block long and ones over two blocks, CR LF ends, a last line
// without its end.
std::string randomFile(std::mt19937_64& g) {
  std::string bytes;
  const std::size_t target = g() % 4 == 0 ? g() % 2000 : g() % (6 * buf);
  while (bytes.size() < target) {
    std::size_t n = g() % 120;
    if (g() % 300 == 0) n = buf - 3 + g() % 8;
    if (g() % 2000 == 0) n = 2 * buf + 10000 + g() % 1000;
    if (g() % 40 == 0) n = 0;
    std::string line(n, ' ');
    for (char& c : line) c = static_cast<char>('a' + g() % 26);
    if (!line.empty() && g() % 5 == 0) line.back() = '\r';
    bytes += line;
    bytes += g() % 3 == 0 ? "\r\n" : "\n";
  }
  if (!bytes.empty() && g() % 2 == 0) bytes.pop_back();
  return bytes;
}

class ReadAheadTest : public ScratchFolderTest {
 protected:
  ReadAheadTest() : ScratchFolderTest("readahead_test") {}
  void TearDown() override {
    textrec::closeUnit(plainLfn);
    textrec::closeUnit(aheadLfn);
    ScratchFolderTest::TearDown();
  }

  // Both copies of the file opened, the one on aheadLfn read as mode says.
  void open(const std::string& bytes, Mode mode = Mode::ahead) {
    put(path("plain"), bytes);
    put(path("ahead"), bytes);
    ASSERT_EQ(textrec::openUnit(plainLfn, path("plain"), {.status = OpenStatus::oldFile}), 0);
    if (mode == Mode::soon) {
      textrec::readSoon({path("ahead")}, true);
      // Read before the open, so that the open takes it over (one that
      // comes first reads the file itself, as a list of files shows below).
      textrec::detail::settleSoon();
      ASSERT_EQ(textrec::openUnit(aheadLfn, path("ahead"),
                                  {.status = OpenStatus::oldFile, .readOnly = true}),
                0);
    } else {
      ASSERT_EQ(textrec::openUnit(aheadLfn, path("ahead"), {.status = OpenStatus::oldFile}), 0);
      textrec::readAhead(aheadLfn, true);
    }
  }

  // Reads the unit on aheadLfn to its end through a line source, and the
  // plain one beside it: every line of 80 columns and the end must agree.
  // The lines read.
  int expectSameLines() {
    textrec::LineSource source(aheadLfn);
    for (int line = 0;; ++line) {
      textrec::Line want;
      const RecStatus wantSt = textrec::readLine(plainLfn, 80, want);
      const std::string wanted(want.view());
      textrec::Line got;
      const RecStatus gotSt = source.next(80, got);
      if (gotSt != wantSt || (wantSt == RecStatus::ok && got.view() != wanted)) {
        ADD_FAILURE() << "line " << line << ": \"" << got.view() << "\", not \"" << wanted << "\"";
        return line;
      }
      if (wantSt != RecStatus::ok) return line;
    }
  }
};

TEST_F(ReadAheadTest, HandsOutWhatPlainReadsHandOut) {
  std::mt19937_64 g(21);
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE(round);
    open(round < 2 ? std::string() : randomFile(g), round % 2 == 0 ? Mode::ahead : Mode::soon);
    const std::size_t len = g() % 2 == 0 ? 80 : 1 + g() % 400;
    textrec::LineSource source(aheadLfn);
    for (int k = 0;; ++k) {
      textrec::Line want;
      const RecStatus wantSt = textrec::readLine(plainLfn, len, want);
      const std::string wanted(want.view());
      textrec::Line got;
      RecStatus gotSt;
      std::string rec;
      switch (g() % 16) {
        case 0:
          gotSt = textrec::readLine(aheadLfn, len, got);
          break;
        case 1:
          gotSt = textrec::readRecord(aheadLfn, rec, len);
          rec.resize(std::min(rec.size(), wanted.size()));
          got = textrec::Line(rec);
          break;
        default:
          gotSt = source.next(len, got);
          break;
      }
      ASSERT_EQ(gotSt, wantSt) << k;
      if (wantSt != RecStatus::ok) break;
      ASSERT_EQ(got.view(), wanted) << k;
    }
    EXPECT_EQ(textrec::closeUnit(plainLfn), 0);
    EXPECT_EQ(textrec::closeUnit(aheadLfn), 0);
  }
}

// After some records: a write cuts the file behind the last record handed
// out, a rewind reads from the start again, a close leaves the file as it
// was; the unit read ahead and the plain one leave the same files and hand
// out the same records.
TEST_F(ReadAheadTest, WritesRewindsAndClosesFindThePlainPosition) {
  enum class Then { write, rewind, close };
  std::mt19937_64 g(22);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::string bytes = randomFile(g);
    const Mode mode = round % 2 == 0 ? Mode::ahead : Mode::soon;
    open(bytes, mode);
    // A unit opened read-only is not written: it is rewound or closed.
    Then then = static_cast<Then>(g() % 3);
    if (mode == Mode::soon && then == Then::write) then = Then::rewind;
    const int taken = static_cast<int>(g() % 3000);
    std::vector<std::string> plain;
    std::vector<std::string> ahead;
    textrec::LineSource source(aheadLfn);
    for (int k = 0; k < taken; ++k) {
      textrec::Line a;
      textrec::Line b;
      if (textrec::readLine(plainLfn, 80, a) == RecStatus::ok) plain.emplace_back(a.view());
      if (source.next(80, b) == RecStatus::ok) ahead.emplace_back(b.view());
    }
    for (const int unit : {plainLfn, aheadLfn}) {
      switch (then) {
        case Then::write:
          EXPECT_EQ(textrec::writeRecord(unit, "written"), 0);
          EXPECT_EQ(textrec::rewindUnit(unit), 0);
          break;
        case Then::rewind:
          EXPECT_EQ(textrec::rewindUnit(unit), 0);
          break;
        case Then::close:
          EXPECT_EQ(textrec::closeUnit(unit), 0);
          break;
      }
    }
    if (then != Then::close) {
      for (const int unit : {plainLfn, aheadLfn}) {
        std::vector<std::string>& into = unit == plainLfn ? plain : ahead;
        textrec::Line l;
        while (textrec::readLine(unit, 80, l) == RecStatus::ok) into.emplace_back(l.view());
        EXPECT_EQ(textrec::closeUnit(unit), 0);
      }
    }
    EXPECT_EQ(ahead, plain);
    EXPECT_EQ(get(path("ahead")), get(path("plain")));
    if (then == Then::close) {
      EXPECT_EQ(get(path("ahead")), bytes);
    }
  }
}

// The read calls that the process (all its threads) or the calling thread
// have made so far, or -1 where the system does not count them. The call
// that reads the count is counted after it.
long long readCalls(const char* of) {
  const int fd = ::open(of, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* at = std::strstr(text, "syscr: ");
  return at ? std::atoll(at + 7) : -1;
}
constexpr const char* ofProcess = "/proc/self/io";
constexpr const char* ofThread = "/proc/thread-self/io";

// A file read ahead is read in blocks that double from a small first one up
// to the read buffer, every whole line of a block handed out from it, so
// that the reading ahead goes on to the end: a dense file takes about one
// read per buffer, as plain reads of whole buffers would. A scan that
// takes its time over each block finds every block after the first read
// by the background thread; a quick one reads those that the thread has
// not started on itself, rather than wait for them.
TEST_F(ReadAheadTest, ADenseFileTakesAboutAReadPerBuffer) {
  std::string bytes;
  for (int k = 0; bytes.size() < 4 * buf; ++k) {
    bytes += "line " + std::to_string(k) + " of a dense file\n";
  }
  for (const bool slowScan : {false, true}) {
    SCOPED_TRACE(slowScan ? "a slow scan" : "a quick scan");
    open(bytes);
    const long long before = readCalls(ofProcess);
    const long long ownBefore = readCalls(ofThread);
    if (before < 0 || ownBefore < 0) {
      GTEST_SKIP() << "the system does not count read calls (/proc/self/io)";
    }
    textrec::LineSource source(aheadLfn);
    textrec::Line l;
    std::size_t got = 0;
    for (int k = 1; source.next(80, l) == RecStatus::ok; ++k) {
      got += l.n + 1;
      if (slowScan && k % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long long own = readCalls(ofThread) - ownBefore - 1;
    const long long reads = readCalls(ofProcess) - before - 3;
    EXPECT_EQ(got, bytes.size());
    // Four blocks of 16 to 128 KiB, then whole buffers.
    EXPECT_LE(reads, static_cast<long long>(bytes.size() / buf) + 5);
    EXPECT_GE(reads, static_cast<long long>(bytes.size() / buf));
    EXPECT_GE(own, 1);
    if (slowScan) {
      EXPECT_EQ(own, 1) << "blocks read by the thread that reads the lines";
    }
    EXPECT_EQ(textrec::closeUnit(plainLfn), 0);
    EXPECT_EQ(textrec::closeUnit(aheadLfn), 0);
  }
}

// The state that a read in the background found is taken for the state at
// the open only when nothing tells the two apart: the same file, of the
// same size, modified and changed at the same nanosecond. A read of the
// file (its access time) is no change.
TEST(SameFileState, EveryChangeTellsTheStatesApart) {
  struct stat base {};
  base.st_dev = 1;
  base.st_ino = 2;
  base.st_size = 3;
  base.st_mtim = {4, 5};
  base.st_ctim = {6, 7};
  base.st_atim = {8, 9};
  const struct {
    const char* what;
    std::function<void(struct stat&)> change;
    bool same;
  } cases[] = {
      {"nothing", [](struct stat&) {}, true},
      {"read since", [](struct stat& s) { ++s.st_atim.tv_nsec; }, true},
      {"another device", [](struct stat& s) { ++s.st_dev; }, false},
      {"another file", [](struct stat& s) { ++s.st_ino; }, false},
      {"another size", [](struct stat& s) { ++s.st_size; }, false},
      {"modified a second later", [](struct stat& s) { ++s.st_mtim.tv_sec; }, false},
      {"modified a nanosecond later", [](struct stat& s) { ++s.st_mtim.tv_nsec; }, false},
      {"changed a second later", [](struct stat& s) { ++s.st_ctim.tv_sec; }, false},
      {"changed a nanosecond later", [](struct stat& s) { ++s.st_ctim.tv_nsec; }, false},
  };
  for (const auto& c : cases) {
    struct stat other = base;
    c.change(other);
    EXPECT_EQ(textrec::detail::sameFileState(base, other), c.same) << c.what;
    EXPECT_EQ(textrec::detail::sameFileState(other, base), c.same) << c.what;
  }
}

// A file read whole before its open that changed before the open is read
// anew: the records are those of the file as it is at the open.
TEST_F(ReadAheadTest, FileChangedBeforeItsOpenIsReadAnew) {
  const std::string before = "first line\nsecond line\n";
  const std::string after = "FIRST LINE\nSECOND LINE\n";
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
  } cases[] = {
      {"rewritten, same size, a later time",
       [&](const std::string& p) {
         put(p, after);
         const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), later, 0), 0);
       }},
      {"replaced by another file",
       [&](const std::string& p) {
         put(p + ".new", after);
         ASSERT_EQ(::rename((p + ".new").c_str(), p.c_str()), 0);
       }},
      {"grown", [&](const std::string& p) { put(p, after + "third line\n"); }},
      {"removed and made again",
       [&](const std::string& p) {
         ASSERT_EQ(::unlink(p.c_str()), 0);
         put(p, after);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path("changed");
    put(p, before);
    textrec::readSoon({p}, true);
    textrec::detail::settleSoon();
    c.change(p);
    ASSERT_EQ(textrec::openUnit(aheadLfn, p, {.status = OpenStatus::oldFile, .readOnly = true}), 0);
    std::string got;
    textrec::Line l;
    while (textrec::readLine(aheadLfn, 80, l) == RecStatus::ok) got += std::string(l.view()) + "\n";
    EXPECT_EQ(got, get(p));
    EXPECT_EQ(textrec::closeUnit(aheadLfn), 0);
  }
}

// A campaign's files named in the order they are opened: each hands out
// what plain reads of it hand out, whether it was read whole in the
// background and taken over, read by the scan itself because the background
// had not started on it, or too large to be read whole; and a file opened
// out of the list's order is read plainly without upsetting the others.
TEST_F(ReadAheadTest, FilesOfAListHandOutWhatPlainReadsHandOut) {
  std::mt19937_64 g(23);
  std::vector<std::string> names;
  for (int k = 0; k < 12; ++k) {
    names.push_back(path("list" + std::to_string(k)));
    put(names.back(), k == 5 ? std::string(2 * buf * 3, 'x') + "\n" : randomFile(g));
  }
  // File 7 is opened between 3 and 4, out of order.
  const std::vector<int> order = {0, 1, 2, 3, 7, 4, 5, 6, 7, 8, 9, 10, 11};
  textrec::readSoon(names, true);
  for (const int k : order) {
    SCOPED_TRACE(k);
    ASSERT_EQ(textrec::openUnit(plainLfn, names[k], {.status = OpenStatus::oldFile}), 0);
    ASSERT_EQ(
        textrec::openUnit(aheadLfn, names[k], {.status = OpenStatus::oldFile, .readOnly = true}),
        0);
    expectSameLines();
    EXPECT_EQ(textrec::closeUnit(plainLfn), 0);
    EXPECT_EQ(textrec::closeUnit(aheadLfn), 0);
  }
}

// A campaign whose files grow past the size of a whole read: once a file
// too large for one is opened, the files after it are not handed to the
// second thread (it would only give them back), until a smaller one is
// opened again. Every file hands out what plain reads hand out all along.
TEST_F(ReadAheadTest, FilesAfterALargeOneWaitForASmallOne) {
  std::vector<std::string> names;
  auto sizeOf = [](int k) { return k >= 17 && k <= 22 ? 1024 * 1024 + 100 : 3000; };
  for (int k = 0; k < 30; ++k) {
    names.push_back(path("grow" + std::to_string(k)));
    std::string bytes;
    while (static_cast<int>(bytes.size()) < sizeOf(k)) bytes += std::to_string(k) + " line\n";
    put(names.back(), bytes);
  }
  textrec::readSoon(names);
  std::vector<std::size_t> submitted;
  for (int k = 0; k < 30; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(textrec::openUnit(plainLfn, names[k], {.status = OpenStatus::oldFile}), 0);
    ASSERT_EQ(
        textrec::openUnit(aheadLfn, names[k], {.status = OpenStatus::oldFile, .readOnly = true}),
        0);
    submitted.push_back(textrec::detail::soonReadsSubmitted());
    expectSameLines();
    EXPECT_EQ(textrec::closeUnit(plainLfn), 0);
    EXPECT_EQ(textrec::closeUnit(aheadLfn), 0);
  }
  if (submitted.back() == submitted.front()) {
    GTEST_SKIP() << "nothing was read in the second thread: the process may use one processor";
  }
  // The reads start at the 17th file; from the open of the first large file
  // to that of the last, nothing more is handed over; after the next small
  // one, the reads go on.
  EXPECT_GT(submitted[16], submitted[14]);
  EXPECT_EQ(submitted[22], submitted[17]);
  EXPECT_GT(submitted[23], submitted[22]);
}

// Large files opened one after another, as a campaign opens them, each
// read ahead or plainly as the pace of the files before says: every one
// hands out what plain reads hand out, also one rewound in its middle and
// read again, and one closed before its end (neither tells a pace).
TEST_F(ReadAheadTest, LargeFilesReadEitherWayHandOutWhatPlainReadsHandOut) {
  std::mt19937_64 g(29);
  for (int k = 0; k < 14; ++k) {
    SCOPED_TRACE(k);
    std::string bytes;
    while (bytes.size() <= 1024 * 1024 + 70000) {
      std::string line(g() % 90, ' ');
      for (char& c : line) c = static_cast<char>('0' + g() % 10);
      bytes += line + "\n";
    }
    put(path("plain"), bytes);
    put(path("ahead"), bytes);
    ASSERT_EQ(textrec::openUnit(plainLfn, path("plain"), {.status = OpenStatus::oldFile}), 0);
    ASSERT_EQ(textrec::openUnit(aheadLfn, path("ahead"), {.status = OpenStatus::oldFile}), 0);
    textrec::readAhead(aheadLfn);
    if (k == 4 || k == 9) {
      textrec::Line line;
      for (int n = 0; n < 5000; ++n) {
        ASSERT_EQ(textrec::readLine(aheadLfn, 80, line), RecStatus::ok);
      }
      if (k == 4) {
        ASSERT_EQ(textrec::rewindUnit(aheadLfn), 0);
        EXPECT_GT(expectSameLines(), 5000);
      }
    } else {
      EXPECT_GT(expectSameLines(), 20000);
    }
    EXPECT_EQ(textrec::closeUnit(plainLfn), 0);
    EXPECT_EQ(textrec::closeUnit(aheadLfn), 0);
  }
}

// Holds the background thread in a read of an empty pipe until it is let
// go, at the latest at the end of the scope. A watched one is let go by a
// watcher after ten seconds all the same, so that a test that waits for the
// thread fails instead of hanging.
class HeldThread {
 public:
  explicit HeldThread(bool watched) {
    EXPECT_EQ(::pipe(ends_), 0);
    job_.submit(ends_[0], &byte_, 1);
    if (!watched) return;
    watcher_ = std::thread([this] {
      for (int k = 0; k < 1000 && !released_; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      letGo();
    });
  }
  ~HeldThread() {
    letGo();
    if (watcher_.joinable()) watcher_.join();
    job_.wait();
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  HeldThread(const HeldThread&) = delete;
  HeldThread& operator=(const HeldThread&) = delete;

  // Lets the thread go: it reads the byte written to the pipe. False when
  // it had been let go before (by the watcher).
  bool letGo() {
    if (released_.exchange(true)) return false;
    EXPECT_EQ(::write(ends_[1], "!", 1), 1);
    return true;
  }
  textrec::detail::BackgroundRead& job() { return job_; }
  char byte() const { return byte_; }

 private:
  int ends_[2] = {-1, -1};
  char byte_ = 0;
  textrec::detail::BackgroundRead job_;
  std::atomic<bool> released_{false};
  std::thread watcher_;
};

// A job that the background thread has not started is taken back, one it
// has started is not: the other job waits behind a held one.
TEST_F(ReadAheadTest, JobNotStartedIsTakenBack) {
  HeldThread held(false);
  const std::string p = path("later");
  put(p, "later\n");
  std::vector<char> into(16);
  textrec::detail::BackgroundWholeFile later;
  later.submit(p, into.data(), into.size());
  // The read of the pipe may not have been started either; the file's job
  // is behind it either way.
  EXPECT_TRUE(later.cancel());
  EXPECT_FALSE(later.inFlight());
  EXPECT_TRUE(held.letGo());
  EXPECT_EQ(held.job().wait(), 1);
  EXPECT_EQ(held.byte(), '!');
  EXPECT_FALSE(held.job().cancel());
}

// A unit read ahead does not wait for a block that the thread has not
// started: while the thread is held by another job (as by the close of a
// large deleted file at the start of a run), the scan reads each block
// itself and hands out what plain reads hand out; a rewind and a close take
// a queued block back.
TEST_F(ReadAheadTest, BlockNotStartedIsReadByTheScan) {
  HeldThread held(true);
  std::string bytes;
  for (int k = 0; bytes.size() < 5 * buf; ++k) {
    bytes += std::to_string(k) + std::string(70, 'x') + "\n";
  }
  open(bytes);
  EXPECT_GT(expectSameLines(), 10000);
  // The lines after the rewind are the file's first ones.
  EXPECT_EQ(textrec::closeUnit(plainLfn), 0);
  EXPECT_EQ(textrec::closeUnit(aheadLfn), 0);
  open(bytes);
  textrec::Line first;
  ASSERT_EQ(textrec::readLine(aheadLfn, 80, first), RecStatus::ok);
  EXPECT_EQ(textrec::rewindUnit(aheadLfn), 0);
  for (int k = 0; k < 3; ++k) {
    textrec::Line want;
    textrec::Line got;
    ASSERT_EQ(textrec::readLine(plainLfn, 80, want), RecStatus::ok);
    const std::string wanted(want.view());
    ASSERT_EQ(textrec::readLine(aheadLfn, 80, got), RecStatus::ok);
    EXPECT_EQ(got.view(), wanted) << k;
  }
  EXPECT_EQ(textrec::closeUnit(aheadLfn), 0);
  EXPECT_EQ(textrec::closeUnit(plainLfn), 0);
  open(bytes);
  ASSERT_EQ(textrec::readLine(aheadLfn, 80, first), RecStatus::ok);
  EXPECT_EQ(textrec::closeUnit(aheadLfn), 0);
  EXPECT_TRUE(held.letGo()) << "the scan waited for the thread";
}

// A FIFO named as the next file is not opened in the background: its
// records stay for the reader they are meant for.
TEST_F(ReadAheadTest, FifoNamedNextIsNotRead) {
  const std::string p = path("fifo");
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  // Both ends in one descriptor, so that neither the open nor the write waits.
  const int fd = ::open(p.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "kept\n", 5), 5);
  textrec::readSoon({p}, true);
  textrec::detail::settleSoon();
  char back[16] = {};
  EXPECT_EQ(::read(fd, back, sizeof back), 5);
  EXPECT_EQ(std::string(back), "kept\n");
  ::close(fd);
}

// The thread that reads ahead takes no signal: a signal that asks the run to
// stop must reach the thread that runs it, and interrupt what it waits for.
TEST_F(ReadAheadTest, ThreadThatReadsAheadTakesNoSignal) {
  open(std::string(3 * buf, 'x') + "\n" + std::string(3 * buf, 'y') + "\n");
  textrec::Line l;
  ASSERT_EQ(textrec::readLine(aheadLfn, 80, l), RecStatus::ok);
  int others = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == std::to_string(::getpid())) continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    std::string blocked;
    while (std::getline(status, line)) {
      if (line.rfind("SigBlk:", 0) == 0) blocked = line.substr(7);
    }
    const unsigned long long mask = std::stoull(blocked, nullptr, 16);
    for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) {
      EXPECT_NE(mask >> (sig - 1) & 1u, 0u) << "signal " << sig << " of thread " << task.path();
    }
    ++others;
  }
  EXPECT_GE(others, 1) << "no thread reads ahead";
}

}  // namespace
