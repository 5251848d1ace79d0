// A single line of 100 MB without a line end, in each file the program reads:
// the run goes through with the line cut to its record length, and its peak
// memory stays small. The file is made at test time, never kept.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t lineBytes = 100u * 1024u * 1024u;

// Peak resident memory allowed to a run, in kilobytes. Sanitizer builds
// carry their own shadow memory, but still stay below the size of the line.
#if defined(__SANITIZE_ADDRESS__)
constexpr long maxRssKb = 96 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long maxRssKb = 96 * 1024;
#else
constexpr long maxRssKb = 32 * 1024;
#endif
#else
constexpr long maxRssKb = 32 * 1024;
#endif

void writeLongLine(const fs::path& p, const std::string& start) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << start;
  const std::string chunk(1024 * 1024, 'X');
  for (std::size_t n = start.size(); n < lineBytes; n += chunk.size()) out << chunk;
}

struct RunOutcome {
  int exitStatus = -1;
  long maxRssKb = 0;
};

RunOutcome runIn(const fs::path& dir) {
  RunOutcome r;
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open((dir / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    execl(PTSCAN_EXE, PTSCAN_EXE, "PTSCAN.INP", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.maxRssKb = ru.ru_maxrss;
  return r;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LongLine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ptscan_long_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    dir_ = tmpl;
    // The example campaign: its clock file is adapted, so every kind of
    // input is read.
    fs::copy(fs::path(PTSCAN_CASES) / "example_campaign" / "in", dir_, fs::copy_options::recursive);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the program; the long file must come out of the run as it went in.
  RunOutcome runChecked(const fs::path& longFile) {
    const auto size = fs::file_size(longFile);
    const RunOutcome r = runIn(dir_);
    EXPECT_EQ(fs::file_size(longFile), size) << "the run changed the file it reads";
    EXPECT_GT(r.maxRssKb, 0) << "no memory figure for the run";
    EXPECT_LT(r.maxRssKb, maxRssKb) << "peak memory of the run in kB";
    return r;
  }

  fs::path dir_;
};

TEST_F(LongLine, PtsolvOutputIsOneLongLine) {
  writeLongLine(dir_ / "EFGH0010.OUT", " STATION:  EFGH                    EFGH0010.CZH");
  const RunOutcome r = runChecked(dir_ / "EFGH0010.OUT");
  EXPECT_EQ(r.exitStatus, 0) << slurp(dir_ / "console");
  // The station line, cut to 80 columns, still makes a station.
  EXPECT_NE(slurp(dir_ / "PTSCAN.OUT").find("EFGH"), std::string::npos);
}

TEST_F(LongLine, OptionsFileEndsWithOneLongLine) {
  std::string opts = slurp(dir_ / "PTSCAN.INP");
  opts += "TITLE_LONG 1  \"";
  writeLongLine(dir_ / "PTSCAN.INP", opts);
  const RunOutcome r = runChecked(dir_ / "PTSCAN.INP");
  // The line is cut to 255 characters; its value is an unterminated quote.
  EXPECT_EQ(r.exitStatus, 0) << slurp(dir_ / "console");
}

TEST_F(LongLine, ClockFileIsOneLongLine) {
  writeLongLine(dir_ / "BRDC3430.CLK", "BROADCAST SATELLITE CLOCKS");
  const RunOutcome r = runChecked(dir_ / "BRDC3430.CLK");
  // Its title is there, its four header lines are not.
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(slurp(dir_ / "PTSCAN.ERR").find("READING ERROR IN CLOCK FILE"), std::string::npos);
}

}  // namespace
