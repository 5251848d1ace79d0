// Starts the built program in a folder as a child process that a test can
// stop, signal and kill: through the kill shim when the test sets its
// variables, as the program is installed otherwise.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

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

}  // namespace e2e
