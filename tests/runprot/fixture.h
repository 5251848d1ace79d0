// A clean run state for each test: an input file put straight into the
// keyword record, the channels on capture files, a blank program name.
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
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/pritit.h"
#include "runprot/timing.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"

namespace runprot_test {

namespace fs = std::filesystem;

inline constexpr int outCapLfn = 20;
inline constexpr int errCapLfn = 21;

class RunprotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("runprot_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    resetState();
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
    runprot::guiHookFile = std::string(255, ' ');
    runprot::inpLfn = 5;
    runprot::outLfn = 6;
    runprot::errLfn = 6;
    runprot::CPUSTART(false);
  }

  // The keyword record of an input file that has been read.
  static void setKeys(const std::vector<std::pair<std::string, std::vector<std::string>>>& keys) {
    auto& k = inpkey::inpKey;
    k.filNam = textrec::fit("TEST.INP", 255);
    k.keys.clear();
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

  fs::path path(const std::string& name) const { return dir_ / name; }

  void writeText(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string readText(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Program output and error channel into files of their own.
  void captureChannels() {
    fs::remove(path("out.txt"));
    fs::remove(path("err.txt"));
    textrec::openUnit(outCapLfn, path("out.txt").string(), {});
    textrec::openUnit(errCapLfn, path("err.txt").string(), {});
    runprot::outLfn = outCapLfn;
    runprot::errLfn = errCapLfn;
  }
  // What the channels hold; closes them first.
  std::string output() {
    textrec::closeUnit(outCapLfn);
    return readText("out.txt");
  }
  std::string errors() {
    textrec::closeUnit(errCapLfn);
    return readText("err.txt");
  }

  fs::path dir_;
};

}  // namespace runprot_test
