// A folder of its own for each test of the store, with the history file in
// it; kept for a look when the test failed.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class HistoryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ptscan_history_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!HasFailure()) std::filesystem::remove_all(dir_);
  }
  std::string path() const { return (dir_ / "h.sqlite").string(); }

  std::filesystem::path dir_;
};
