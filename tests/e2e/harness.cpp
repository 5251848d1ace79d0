// End-to-end cases: each folder under the cases directory is one run of the
// built program in a fresh temporary folder, compared with what it must
// write. PTSCAN_E2E_UPDATE=1 writes the actual results as the expected ones
// (every such golden has to be reviewed line by line before it is kept).

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compare_texts.h"

namespace fs = std::filesystem;

namespace {

using e2e::compareTexts;
using e2e::readFile;
using e2e::splitLines;
using e2e::writeFile;

std::set<std::string> filesUnder(const fs::path& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& ent : fs::recursive_directory_iterator(root)) {
    if (ent.is_regular_file()) out.insert(fs::relative(ent.path(), root).generic_string());
  }
  return out;
}

std::vector<std::string> splitArgs(const std::string& line) {
  std::vector<std::string> args;
  std::istringstream s(line);
  std::string a;
  while (s >> a) args.push_back(a);
  return args;
}

struct RunResult {
  int exitStatus = -1;
  std::string console;
  std::string errors;  // standard error, shown when a case fails
};

// How a case runs besides its arguments: standard output to a device of its
// own (say /dev/full) instead of the capture file, and the user that runs it
// (the harness must run as root to switch).
struct RunSetup {
  std::string stdoutPath;
  const passwd* user = nullptr;
  std::string program = PTSCAN_EXE;  // a copy that the user can reach, when it runs as one
};

// Runs the program in dir with the given arguments, standard input from
// /dev/null, standard output and standard error captured into files outside
// dir.
RunResult runProgram(const fs::path& dir, const std::vector<std::string>& args,
                     const fs::path& outFile, const fs::path& errFile, const RunSetup& setup = {}) {
  std::vector<std::string> argvStore;
  argvStore.push_back(setup.program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argvStore) argv.push_back(s.data());
  argv.push_back(nullptr);

  RunResult r;
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = setup.stdoutPath.empty()
                        ? open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                        : open(setup.stdoutPath.c_str(), O_WRONLY);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(127);
    }
    if (setup.user && (setgroups(0, nullptr) != 0 || setgid(setup.user->pw_gid) != 0 ||
                       setuid(setup.user->pw_uid) != 0)) {
      _exit(127);
    }
    if (chdir(dir.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.console = readFile(outFile);
  r.errors = readFile(errFile);
  return r;
}

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  const fs::path root(PTSCAN_CASES);
  if (!fs::exists(root)) return names;
  for (const auto& ent : fs::directory_iterator(root)) {
    if (ent.is_directory()) names.push_back(ent.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class E2E : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ptscan_e2e_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    tmp_ = tmpl;
    work_ = tmp_ / "work";
    fs::create_directories(work_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!tmp_.empty() && !HasFailure()) fs::remove_all(tmp_, ec);
  }
  fs::path tmp_;
  fs::path work_;
};

TEST_P(E2E, Run) {
  const fs::path dir = fs::path(PTSCAN_CASES) / GetParam();
  const bool update =
      std::getenv("PTSCAN_E2E_UPDATE") && std::string(std::getenv("PTSCAN_E2E_UPDATE")) == "1";

  if (fs::exists(dir / "in")) {
    fs::copy(dir / "in", work_, fs::copy_options::recursive);
  }
  std::string argLine = readFile(dir / "args");
  if (auto nl = argLine.find('\n'); nl != std::string::npos) argLine.resize(nl);

  // Optional one-line files of the case: "stdout" names the device that
  // standard output goes to, "user" the user that runs the program.
  RunSetup setup;
  if (fs::exists(dir / "stdout")) setup.stdoutPath = splitLines(readFile(dir / "stdout")).front();
  if (fs::exists(dir / "user")) {
    const std::string name = splitLines(readFile(dir / "user")).front();
    if (::geteuid() != 0) GTEST_SKIP() << "running as " << name << " needs root";
    setup.user = ::getpwnam(name.c_str());
    ASSERT_NE(setup.user, nullptr) << "no user " << name;
    // The user must reach the work folder and make files in it; what the case
    // brings along stays the harness's own.
    fs::permissions(tmp_, fs::perms::all);
    fs::permissions(work_, fs::perms::all);
    // The build folder may lie below one that only its owner may enter (a
    // checkout in a mktemp folder): the user runs a copy of the program.
    setup.program = (tmp_ / "ptscan").string();
    fs::copy_file(PTSCAN_EXE, setup.program);
    fs::permissions(setup.program, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
  }

  const RunResult r =
      runProgram(work_, splitArgs(argLine), tmp_ / "stdout", tmp_ / "stderr", setup);
  ASSERT_NE(r.exitStatus, 127) << "the program could not be started: " << setup.program;

  const fs::path exp = dir / "expected";
  if (update) {
    writeFile(exp / "console", r.console);
    writeFile(exp / "exit", std::to_string(r.exitStatus) + "\n");
    if (!r.errors.empty()) writeFile(exp / "stderr", r.errors);
    fs::remove_all(exp / "files");
    for (const auto& rel : filesUnder(work_)) {
      writeFile(exp / "files" / rel, readFile(work_ / rel));
    }
    GTEST_SKIP() << "expected results written for " << GetParam() << ": review them";
  }

  const std::string why =
      "\n(standard error of the run: [" + r.errors + "]; work folder kept: " + work_.string() + ")";

  EXPECT_EQ(std::to_string(r.exitStatus), splitLines(readFile(exp / "exit")).front())
      << "exit status" << why;

  if (std::string d = compareTexts(readFile(exp / "console"), r.console); !d.empty()) {
    ADD_FAILURE() << "console: " << d << why;
  }
  // Standard error is compared where the case expects something there.
  if (fs::exists(exp / "stderr")) {
    if (std::string d = compareTexts(readFile(exp / "stderr"), r.errors); !d.empty()) {
      ADD_FAILURE() << "standard error: " << d << why;
    }
  }

  const auto expectedFiles = filesUnder(exp / "files");
  const auto actualFiles = filesUnder(work_);
  for (const auto& rel : expectedFiles) {
    if (!actualFiles.count(rel)) {
      ADD_FAILURE() << "file missing after the run: " << rel << why;
      continue;
    }
    if (std::string d = compareTexts(readFile(exp / "files" / rel), readFile(work_ / rel));
        !d.empty()) {
      ADD_FAILURE() << "file " << rel << ": " << d << why;
    }
  }
  for (const auto& rel : actualFiles) {
    if (!expectedFiles.count(rel)) ADD_FAILURE() << "unexpected file after the run: " << rel << why;
  }

  if (fs::exists(dir / "expected" / "absent")) {
    for (const auto& rel : splitLines(readFile(dir / "expected" / "absent"))) {
      if (rel.empty()) continue;
      EXPECT_FALSE(fs::exists(work_ / rel)) << "must not exist after the run: " << rel << why;
    }
  }
}

std::string caseLabel(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, E2E, ::testing::ValuesIn(caseNames()), caseLabel);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(E2E);

}  // namespace
