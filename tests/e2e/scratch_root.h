// A fresh folder per test for the end-to-end tests that set up campaigns of
// their own; kept when the test failed, so that its files can be looked at.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace e2e {

class ScratchRoot : public ::testing::Test {
 protected:
  // prefix tells whose folder a leftover is.
  explicit ScratchRoot(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / ("ptscan_" + prefix_ + "_XXXXXX")).string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    root_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) std::filesystem::remove_all(root_, ec);
  }

  std::filesystem::path root_;

 private:
  std::string prefix_;
};

}  // namespace e2e
