// A clean run for each test: a temporary folder of its own, the program-wide
// run state at the values the driver starts from, and the program output and
// error channel caught in files of that folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/run_ended.h"

namespace testsupport {

// A keyword of an input file and its values, untrimmed.
using Key = std::pair<std::string, std::vector<std::string>>;
using KeyList = std::vector<Key>;

class RunFixture : public ::testing::Test {
 protected:
  // Units of the capture files; no routine under test uses them.
  static constexpr int errCapture = 90;
  static constexpr int outCapture = 91;

  void SetUp() override;
  void TearDown() override;

  // The keyword record, program name, channels, command line and timer as a
  // run starts with them.
  static void resetState();

  // The keyword record as after reading the input file TEST.INP with these
  // keywords; keywords without values get one blank value.
  static void setKeys(const KeyList& keys) { setKeysOf("TEST.INP", keys); }
  static void setKeysOf(const std::string& inputFile, const KeyList& keys);

  // Program output and error channel on empty capture files from now on. The
  // end of a run closes the units, so a test that goes on after it calls this
  // again.
  void recapture();
  // Everything written to a channel since the last recapture().
  std::string outText() const;
  std::string errText() const;
  std::vector<std::string> outLines() const { return linesOf(outText()); }
  std::vector<std::string> errLines() const { return linesOf(errText()); }

  // Runs a call; the exit status when it ended the run, none when it went on.
  static std::optional<int> endStatus(const std::function<void()>& call);

  // Makes the temporary folder the working directory until the test ends,
  // for names that the routines take relative to it.
  void enterFolder();

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes the file into the folder; gives its full name.
  std::string writeFile(const std::string& name, const std::string& text) const;
  // Writes the records into the folder, each ended by a line feed.
  void writeLines(const std::string& name, const std::vector<std::string>& lines) const;
  // The contents of a file anywhere, and of a file of the folder.
  static std::string readFile(const std::string& file);
  std::string readText(const std::string& name) const { return readFile(path(name)); }
  std::vector<std::string> readLines(const std::string& name) const {
    return linesOf(readText(name));
  }
  static std::vector<std::string> linesOf(const std::string& text);

  std::filesystem::path dir_;

 private:
  std::optional<std::filesystem::path> oldCwd_;
};

}  // namespace testsupport
