/*
 * Gives each test a fresh folder under the system temporary directory and resets the program-wide
 * run state both before and after it. TearDown works in a fixed order: faults and failures are
 * cleared, units the test opened are closed, the state is reset, the old working folder is
 * restored and the test folder is removed. Helpers fill the keyword record, send output and error
 * units to capture files, and turn the end of a run into an exit status.
 */
#include "support/run_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "files/outputregister.h"
#include "files/samefile.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/pritit.h"
#include "runprot/process.h"
#include "runprot/timing.h"
#include "support/failing_calls.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"

namespace testsupport {

namespace fs = std::filesystem;

void RunFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterised tests have slashes in their names.
  std::string leaf = std::string(info->test_suite_name()) + "_" + info->name();
  std::replace(leaf.begin(), leaf.end(), '/', '_');
  // The process id keeps concurrent test programs apart; the test names keep the tests of one
  // program apart.
  dir_ = fs::temp_directory_path() / ("ptscan_test_" + std::to_string(::getpid()) + "_" + leaf);
  // A folder left by an earlier run of the same name is wiped first.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  resetState();
}

void RunFixture::TearDown() {
  testsupport::clearCallFaults();
  textrec::clearFailures();
  for (int lfn : textrec::openUnits()) {
    // Units from 10 up are closed, the capture units 90 and 91 among them; lower ones such as 5
    // and 6, which resetState makes the channels, stay open.
    if (lfn >= 10) textrec::closeUnit(lfn);
  }
  resetState();
  // The old working folder comes back before the test folder is removed, so the folder being
  // removed is not the current one.
  if (oldCwd_) fs::current_path(*oldCwd_);
  fs::remove_all(dir_);
}

void RunFixture::resetState() {
  inpkey::inpKey = inpkey::t_inpkey{};
  runprot::progName = std::string(8, ' ');
  runprot::guiHookFile = std::string(255, ' ');
  runprot::inpLfn = 5;
  runprot::outLfn = 6;
  runprot::errLfn = 6;
  runprot::setCommandLine(0, nullptr);
  runprot::CPUSTART(false);
  files::outputFiles.clear();
  // The outputs of a test that ended without its commit are not the next one's.
  files::abandonOutputs();
  files::releaseOutputLocks();
  textrec::setMessageUnit(0);
}

void RunFixture::setKeysOf(const std::string& inputFile, const KeyList& keys) {
  auto& rec = inpkey::inpKey;
  rec = inpkey::t_inpkey{};
  rec.filNam = textrec::fit(inputFile, 255);
  for (const auto& [name, values] : keys) {
    inpkey::t_key key;
    key.name = textrec::fit(name, 32);
    for (const auto& v : values) key.value.push_back(textrec::fit(v, 255));
    if (key.value.empty()) key.value.push_back(std::string(255, ' '));
    rec.keys.push_back(std::move(key));
  }
  // nKey is kept equal to the number of keys pushed.
  rec.nKey = static_cast<int>(rec.keys.size());
  rec.status = 2;
}

void RunFixture::recapture() {
  // Opening keeps a file's old contents until the first write.
  fs::remove(dir_ / "out.cap");
  fs::remove(dir_ / "err.cap");
  ASSERT_EQ(textrec::openUnit(outCapture, path("out.cap"), {}), 0);
  ASSERT_EQ(textrec::openUnit(errCapture, path("err.cap"), {}), 0);
  runprot::outLfn = outCapture;
  runprot::errLfn = errCapture;
}

std::string RunFixture::outText() const {
  // Output still buffered in a unit reaches the capture file only after the flush.
  textrec::flushAllUnits();
  return readText("out.cap");
}

std::string RunFixture::errText() const {
  textrec::flushAllUnits();
  return readText("err.cap");
}

// Exceptions other than RunEnded pass through to the test.
std::optional<int> RunFixture::endStatus(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunEnded& e) {
    return e.exitStatus;
  }
  return std::nullopt;
}

void RunFixture::enterFolder() {
  // Only the first call remembers the folder, so repeated calls still restore the one from before
  // the test.
  if (!oldCwd_) oldCwd_ = fs::current_path();
  fs::current_path(dir_);
}

std::string RunFixture::writeFile(const std::string& name, const std::string& text) const {
  std::ofstream(path(name), std::ios::binary) << text;
  return path(name);
}

void RunFixture::writeLines(const std::string& name, const std::vector<std::string>& lines) const {
  std::ofstream f(path(name), std::ios::binary);
  for (const auto& l : lines) f << l << '\n';
}

std::string RunFixture::readFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> RunFixture::linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // getline drops each line feed; a last line without one still counts, and a trailing line feed
  // adds no empty line.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace testsupport
