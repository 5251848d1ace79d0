#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/pritit.h"
#include "scanner/state.h"
#include "textrec/unit.h"

namespace fuzzsupport {

namespace {

namespace fs = std::filesystem;

// The program output and the error channel of the inputs.
constexpr int outCapture = 61;
constexpr int errCapture = 62;

fs::path workDir;

[[noreturn]] void throwRunEnded(int exitStatus) {
  throw RunEnded{exitStatus};
}

void removeWorkDir() {
  std::error_code ec;
  if (!workDir.empty()) fs::remove_all(workDir, ec);
}

}  // namespace

void init() {
  if (!workDir.empty()) return;
  // The working directory stays: libFuzzer names its corpus and artifacts
  // relative to it. Short, so that names of 32 characters hold the folder.
  std::string tmpl = (fs::temp_directory_path() / "ptfz_XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  workDir = tmpl;
  std::atexit(removeWorkDir);

  // The timing line of every ended run goes to the console; libFuzzer
  // reports on standard error.
  const int devNull = ::open("/dev/null", O_WRONLY);
  if (devNull >= 0) {
    ::dup2(devNull, 1);
    ::close(devNull);
  }
  runprot::setTerminator(throwRunEnded);
}

void reset() {
  init();
  // A run ended through EXITRC leaves its files open and the record in its
  // last phase.
  for (int lfn : textrec::openUnits()) {
    if (lfn >= 10 && lfn <= runprot::auxLfn) textrec::closeUnit(lfn);
  }
  inpkey::inpKey = inpkey::t_inpkey{};
  // A blank program name keeps EXIT_DEL from deleting what a fuzzed delete
  // list names.
  runprot::progName.assign(8, ' ');
  runprot::inpLfn = 5;
  runprot::outLfn = 6;
  runprot::errLfn = 6;
  scanner::resetOptions();
  scanner::resetScanState();
  scanner::allocBadTim();

  if (textrec::openUnit(outCapture, (workDir / "out.txt").string(), {}) != 0 ||
      textrec::openUnit(errCapture, (workDir / "err.txt").string(), {}) != 0) {
    std::abort();
  }
  runprot::outLfn = outCapture;
  runprot::errLfn = errCapture;
}

std::string workPath(const std::string& leaf) {
  const std::string p = (workDir / leaf).string();
  if (p.size() > 32) {
    std::fprintf(stderr, "work folder name too long for 32-character names: %s\n", p.c_str());
    std::abort();
  }
  return p;
}

std::string writeInput(const std::string& leaf, const std::uint8_t* data, std::size_t size) {
  const std::string p = workPath(leaf);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) std::abort();
  return p;
}

}  // namespace fuzzsupport
