// Runs the built program, or another command, in a folder and catches its
// exit status and standard output, for the tests beside the golden cases.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes text as the whole of the file p.
inline void writeText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Sets a keyword of one value in the options file (adds it when missing).
inline void setOption(const std::filesystem::path& file, const std::string& key,
                      const std::string& value) {
  std::istringstream in(slurp(file));
  std::string out;
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    if (line.rfind(key + " ", 0) == 0) {
      line = key + " 1  \"" + value + "\"";
      found = true;
    }
    out += line + "\n";
  }
  if (!found) out += key + " 1  \"" + value + "\"\n";
  writeText(file, out);
}

struct Ran {
  int exitStatus = -1;
  std::string out;  // standard output
};

// argv[0] is the program to run (searched in PATH); standard input is
// /dev/null, standard error goes where standard output goes.
inline Ran runIn(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  std::string outFile = (std::filesystem::temp_directory_path() / "ptscan_run_XXXXXX").string();
  const int outFd = mkstemp(outFile.data());
  Ran r;
  if (outFd < 0) return r;
  std::vector<std::string> store = args;
  std::vector<char*> argv;
  for (auto& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(outFd);
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outFile);
  }
  std::filesystem::remove(outFile);
  return r;
}

}  // namespace e2e
