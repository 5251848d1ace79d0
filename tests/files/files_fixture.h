// A fresh run state for every test: an input file "read" from a table of
// keywords, the error channel and program output caught in files of a
// temporary folder, and the console caught from standard output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "runprot/pritit.h"
#include "support/run_ended.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"

struct Key {
  std::string name;
  std::vector<std::string> values;
};

class FilesTest : public ::testing::Test {
 protected:
  static constexpr int errCapture = 90;
  static constexpr int outCapture = 91;

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("files_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    reset();
  }

  void TearDown() override {
    for (int lfn : textrec::openUnits()) {
      if (lfn >= 10) textrec::closeUnit(lfn);
    }
    reset();
    std::filesystem::remove_all(dir_);
  }

  static void reset() {
    inpkey::inpKey = inpkey::t_inpkey{};
    runprot::errLfn = 6;
    runprot::outLfn = 6;
    runprot::progName = std::string(8, ' ');
  }

  // The keyword record as after reading an input file with these keywords.
  static void setKeys(const std::vector<Key>& keys) {
    auto& rec = inpkey::inpKey;
    rec = inpkey::t_inpkey{};
    rec.filNam = textrec::fit("test.inp", 255);
    for (const Key& k : keys) {
      inpkey::t_key key;
      key.name = textrec::fit(k.name, 32);
      for (const std::string& v : k.values) key.value.push_back(textrec::fit(v, 255));
      if (key.value.empty()) key.value.push_back(std::string(255, ' '));
      rec.keys.push_back(std::move(key));
    }
    rec.nKey = static_cast<int>(rec.keys.size());
    rec.status = 2;
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Error channel and program output go to two files from now on.
  void capture() {
    // Opening keeps a file's old contents until the first write.
    std::filesystem::remove(path("err.txt"));
    std::filesystem::remove(path("out.txt"));
    ASSERT_EQ(textrec::openUnit(errCapture, path("err.txt"), {}), 0);
    ASSERT_EQ(textrec::openUnit(outCapture, path("out.txt"), {}), 0);
    runprot::errLfn = errCapture;
    runprot::outLfn = outCapture;
  }

  // The lines caught so far; the capture ends.
  std::vector<std::string> errLines() { return caught(errCapture, "err.txt"); }
  std::vector<std::string> outLines() { return caught(outCapture, "out.txt"); }

  // Runs a call; the exit status when it ended the run.
  static std::optional<int> run(const std::function<void()>& call) {
    try {
      call();
    } catch (const RunEnded& e) {
      return e.exitStatus;
    }
    return std::nullopt;
  }

  // What the call wrote to the console (LFN 6), and its exit status.
  static std::pair<std::string, std::optional<int>> console(const std::function<void()>& call) {
    textrec::flushAllUnits();
    ::testing::internal::CaptureStdout();
    const std::optional<int> ended = run(call);
    textrec::flushAllUnits();
    return {::testing::internal::GetCapturedStdout(), ended};
  }

  static std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

 private:
  std::vector<std::string> caught(int lfn, const std::string& name) {
    textrec::closeUnit(lfn);
    if (runprot::errLfn == lfn) runprot::errLfn = 6;
    if (runprot::outLfn == lfn) runprot::outLfn = 6;
    return lines(readFile(path(name)));
  }

  std::filesystem::path dir_;
};
