// A fresh scanner state, a temporary folder for PTSOLV-like files, and the
// program output and error channel caught in files of their own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "scanner/state.h"
#include "support/run_ended.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/unit.h"

namespace scantest {

namespace fs = std::filesystem;

// Lines of a PTSOLV output file, in the columns that the reader recognises.
inline std::string stationLine(const std::string& name, const std::string& file) {
  return textrec::putStr(80, "(1X,'STATION:',2X,A16,8X,A32)", textrec::fit(name, 16),
                         textrec::fit(file, 32));
}
inline std::string badObsLine(const std::string& value) {
  return textrec::putStr(80, "(1X,'BAD OBSERVATIONS    :',A13)", value);
}
inline std::string rmsLine(const std::string& value) {
  return textrec::putStr(80, "(1X,'RMS OF UNIT WEIGHT  :',A13)", value);
}
inline std::string epochHeader() {
  return " EPOCH     STATION           BAD/OBS";
}
// One epoch of a kinematic solution; solved puts "+-" into columns 67-68.
inline std::string epochLine(int epo, const std::string& name, int bad, int obs, bool solved) {
  return textrec::putStr(80, "(I6,14X,A16,I2,'/',I2,25X,A)", epo, textrec::fit(name, 16), bad, obs,
                         solved ? "+-" : "  ");
}
// A statistics line ("MIN:" in columns 38-41) and its two followers; the
// values stand in columns 42-50.
inline std::vector<std::string> statLines(const std::string& mn, const std::string& mx,
                                          const std::string& mean) {
  return {textrec::putStr(80, "(1X,'RMS OF EPOCH SOLUTIONS',14X,'MIN:',A9)", mn),
          textrec::putStr(80, "(37X,'MAX:',A9)", mx),
          textrec::putStr(80, "(36X,'MEAN:',A9)", mean)};
}
inline std::string fewLine(const std::string& value) {
  return textrec::putStr(80, "(1X,'NUMBER OF EPOCHS WITH TOO LESS OBS.',6X,A7)", value);
}
inline std::string singLine(const std::string& value) {
  return textrec::putStr(80, "(1X,'NUMBER OF SINGULAR KINEMATIC EPOCHS',7X,A7)", value);
}
inline std::vector<std::string> tableHeader() {
  return {" NUMB FIL STATION NAME      TYP  SAT  FROM               TO                 #OBS",
          " ---------------------------------------------------------------------------------"};
}
constexpr const char* window1 = "13 12 09 16 05 07  13 12 09 16 20 00";
inline std::string tableLine(const std::string& name, const std::string& type, int sat, int count,
                             const std::string& window = window1) {
  return textrec::putStr(80, "(I5,I4,2X,A16,2X,A3,I4,2X,A36,I6)", 1, 1, textrec::fit(name, 16),
                         textrec::fit(type, 3), sat, textrec::fit(window, 36), count);
}

class ScanFixture : public ::testing::Test {
 protected:
  static constexpr int outCapture = 61;
  static constexpr int errCapture = 62;

  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() /
           ("scanner_test_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    fs::create_directories(dir_);
    // Names of 32 characters (lists, clock files) are given relative to it.
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
    inpkey::inpKey = inpkey::t_inpkey{};  // an earlier ended run leaves it in its last phase
    scanner::resetOptions();
    scanner::resetScanState();
    scanner::allocBadTim();
    ASSERT_EQ(textrec::openUnit(outCapture, path("out.txt"), {}), 0);
    ASSERT_EQ(textrec::openUnit(errCapture, path("err.txt"), {}), 0);
    runprot::outLfn = outCapture;
    runprot::errLfn = errCapture;
  }

  void TearDown() override {
    runprot::outLfn = 6;
    runprot::errLfn = 6;
    for (int lfn : {outCapture, errCapture, scanner::locLfn, scanner::resLfn, scanner::clkLfn,
                    runprot::auxLfn}) {
      textrec::closeUnit(lfn);
    }
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
  }

  std::string path(const std::string& leaf) const { return (dir_ / leaf).string(); }

  void writeFile(const std::string& leaf, const std::vector<std::string>& lines) const {
    std::ofstream f(path(leaf), std::ios::binary);
    for (const auto& l : lines) f << l << '\n';
  }

  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  // What the run wrote to the program output and the error channel so far.
  std::vector<std::string> outLines() const {
    textrec::flushAllUnits();
    return linesOf(slurp(path("out.txt")));
  }
  std::vector<std::string> errLines() const {
    textrec::flushAllUnits();
    return linesOf(slurp(path("err.txt")));
  }

  // Runs a call that may end the run; gives the exit status, or -1 when the
  // run went on.
  template <class F>
  static int endStatus(F&& call) {
    try {
      call();
    } catch (const RunEnded& e) {
      return e.exitStatus;
    }
    return -1;
  }

  fs::path dir_;
  fs::path oldCwd_;
};

}  // namespace scantest
