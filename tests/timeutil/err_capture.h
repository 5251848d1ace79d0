// Runs a call that is expected to end the run and gives back what it wrote to
// the error channel, caught in a temporary file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "support/run_ended.h"
#include "textrec/unit.h"

struct Ended {
  bool ended = false;
  int exitStatus = -1;
  std::string err;
};

inline Ended runToEnd(const std::function<void()>& call) {
  constexpr int captureLfn = 77;
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("err_capture_" + std::to_string(::getpid()) + ".txt");
  EXPECT_EQ(textrec::openUnit(captureLfn, file.string(), {.status = textrec::OpenStatus::unknown}),
            0);
  const int savedErr = runprot::errLfn;
  runprot::errLfn = captureLfn;
  // Each call is a run of its own, stopped before any input file was read,
  // so that EXITRC adds no stop message of its own.
  inpkey::inpKey.status = 0;
  inpkey::inpKey.inOpen = false;
  Ended out;
  try {
    call();
  } catch (const RunEnded& e) {
    out.ended = true;
    out.exitStatus = e.exitStatus;
  }
  runprot::errLfn = savedErr;
  textrec::closeUnit(captureLfn);
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  out.err = s.str();
  std::filesystem::remove(file);
  return out;
}
