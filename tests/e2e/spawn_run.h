// Starts the built program in a folder as a child process that a test can
// stop, signal and kill: through the kill shim when the test sets its
// variables, as the program is installed otherwise.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace e2e {

struct Spawn {
  std::filesystem::path dir;                 // the folder the program runs in
  std::string input = "PTSCAN.INP";          // its one argument
  std::filesystem::path out;                 // standard output goes here
  std::filesystem::path err{};               // standard error, empty: where standard output goes
  std::map<std::string, std::string> env{};  // set for the run; any: through the shim
  uid_t uid = 0;                             // run as this user when not 0
  std::optional<mode_t> umask{};
};

// Forks and starts the program as s says; returns the child's process id
// (-1 when the fork failed). Standard input is /dev/null. A child that
// cannot be set up ends with 127 (126 when it cannot become the user).
inline pid_t spawnRun(const Spawn& s) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = s.err.empty() ? out : ::open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
      ::dup2(err, 2) < 0 || ::chdir(s.dir.c_str()) != 0) {
    ::_exit(127);
  }
  // The stop signals as a shell hands them to a program in the foreground,
  // whatever the tests were started with (nohup, or in the background of a
  // shell without job control, which ignores SIGINT).
  for (const int sig : {SIGHUP, SIGINT, SIGTERM}) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (s.umask) ::umask(*s.umask);
  if (s.uid != 0 && (::setgid(s.uid) != 0 || ::setuid(s.uid) != 0)) ::_exit(126);
  for (const auto& [k, v] : s.env) ::setenv(k.c_str(), v.c_str(), 1);
  if (!s.env.empty()) {
    ::setenv("LD_PRELOAD", PTSCAN_KILLSHIM, 1);
    // In a sanitizer build the shim is loaded ahead of the sanitizer's
    // runtime, which refuses to start unless told that this is meant;
    // elsewhere nothing reads the variable.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string opts =
        std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", opts.c_str(), 1);
  }
  // The shim loads only into the dynamically linked build of the program.
  const char* exe = s.env.empty() ? PTSCAN_EXE : PTSCAN_SHIMMED_EXE;
  ::execl(exe, exe, s.input.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

// A started run that a test waits for, stops and signals. A test that gives
// up on a run does not leave it behind: it is killed with the object.
class RunningChild {
 public:
  explicit RunningChild(const Spawn& s) : pid_(spawnRun(s)) {}
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  ~RunningChild() {
    if (!ended_ && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  void signal(int sig) { ::kill(pid_, sig); }
  void resume() { ::kill(pid_, SIGCONT); }

  // Waits until the run has stopped itself (SIGSTOP from the shim); false
  // when it ended instead.
  bool waitStopped() {
    int st = 0;
    while (::waitpid(pid_, &st, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(st)) return true;
    ended_ = st;
    return false;
  }

  // The wait status of the end; a run that has not ended within the limit
  // is killed and the test fails: no fault may make a run hang.
  int waitEnd(std::chrono::seconds limit) {
    if (ended_) return *ended_;
    int st = 0;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const pid_t r = ::waitpid(pid_, &st, WNOHANG);
      if (r == pid_ || (r < 0 && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
        ADD_FAILURE() << "the run did not end within " << limit.count() << " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ended_ = st;
    return st;
  }

  // Whether the run has ended, taking its status when it has (for a wait
  // on something else that must stop when the run ends).
  bool endedNow() {
    if (ended_) return true;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) != pid_) return false;
    ended_ = st;
    return true;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> ended_;
};

}  // namespace e2e
