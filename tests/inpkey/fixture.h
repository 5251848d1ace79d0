// A clean run state for each test: a temporary folder for input files, the
// keyword record at its initial values and the two channels on capture files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "runprot/pritit.h"
#include "runprot/process.h"
#include "runprot/timing.h"
#include "support/run_ended.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"

namespace inpkey_test {

namespace fs = std::filesystem;

inline constexpr int outCapLfn = 30;
inline constexpr int errCapLfn = 31;

using KeyList = std::vector<std::pair<std::string, std::vector<std::string>>>;

class InpkeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("inpkey_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    resetState();
    recapture();
  }
  void TearDown() override {
    for (int lfn : textrec::openUnits()) {
      if (lfn >= 10) textrec::closeUnit(lfn);
    }
    resetState();
    fs::remove_all(dir_);
  }

  static void resetState() {
    inpkey::inpKey = inpkey::t_inpkey{};
    runprot::progName = std::string(8, ' ');
    runprot::outLfn = 6;
    runprot::errLfn = 6;
    runprot::setCommandLine(0, nullptr);
    runprot::CPUSTART(false);
  }

  // Both channels on fresh capture files (the end of a run closes them).
  void recapture() {
    // Opening does not empty a file until the first write.
    fs::remove(dir_ / "out.cap");
    fs::remove(dir_ / "err.cap");
    ASSERT_EQ(textrec::openUnit(outCapLfn, path("out.cap"), {}), 0);
    ASSERT_EQ(textrec::openUnit(errCapLfn, path("err.cap"), {}), 0);
    runprot::outLfn = outCapLfn;
    runprot::errLfn = errCapLfn;
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::string writeFile(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  // Writes the text as input file TEST.INP and reads it into inpKey, which
  // starts from its initial values as the program driver sets them.
  std::string readInput(const std::string& text) {
    inpkey::inpKey = inpkey::t_inpkey{};
    const std::string name = writeFile("TEST.INP", text);
    inpkey::READINPF(name, inpkey::inpKey);
    return name;
  }

  // Reads the input file; returns the exit status when the run ended, -1 otherwise.
  int readInputEnds(const std::string& text) {
    try {
      readInput(text);
    } catch (const RunEnded& e) {
      return e.exitStatus;
    }
    return -1;
  }

  // A keyword record as READINPF leaves it, without going through a file.
  static void setKeys(const KeyList& keys) {
    auto& k = inpkey::inpKey;
    k = inpkey::t_inpkey{};
    k.filNam = textrec::fit("TEST.INP", 255);
    for (const auto& [name, values] : keys) {
      inpkey::t_key key;
      key.name = textrec::fit(name, 32);
      for (const auto& v : values) key.value.push_back(textrec::fit(v, 255));
      if (key.value.empty()) key.value.push_back(std::string(255, ' '));
      k.keys.push_back(key);
    }
    k.nKey = static_cast<int>(k.keys.size());
    k.status = 2;
  }

  std::string captured(int lfn, const char* file) const {
    textrec::closeUnit(lfn);
    std::ifstream in(dir_ / file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Everything written to the error channel (closes the capture).
  std::string errText() const { return captured(errCapLfn, "err.cap"); }
  // Everything written to the program output (closes the capture).
  std::string outText() const { return captured(outCapLfn, "out.cap"); }

  fs::path dir_;
};

// The records as one text, each ended by a line feed.
inline std::string lines(const std::vector<std::string>& recs) {
  std::string s;
  for (const auto& r : recs) s += r + "\n";
  return s;
}

inline std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

// The values of a keyword as stored, trimmed.
inline std::vector<std::string> trimmedAll(const std::vector<std::string>& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.emplace_back(textrec::trimmed(s));
  return out;
}

}  // namespace inpkey_test
