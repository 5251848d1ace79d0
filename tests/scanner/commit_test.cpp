// The commit of a whole run's outputs when one of its renames fails (the
// target has become a folder, say) or a sync, made to fail through the table
// of system calls. A failed rename: the commit stops there, the outputs renamed before are new,
// the one that failed and those after it keep their old files, no
// temporary file stays, and the error channel says which is which.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign_run.h"
#include "textrec/syscalls.h"

namespace {

namespace fs = std::filesystem;
using campaigntest::CampaignRun;

// The data outputs of the example campaign.
const std::vector<std::string> outputs = {"BRDC343A.CLK", "BADSTA.LST", "OKSTA.LST", "STATIONS.CSV",
                                          "STATIONS.SVG"};

int renamesSeen = 0;
int failingRename = 0;  // the rename that fails, counted from 1; 0 for none
std::vector<std::string> renamed;

int countedRename(const char* from, const char* to) {
  if (++renamesSeen == failingRename) {
    errno = EISDIR;
    return -1;
  }
  const int rc = textrec::realSysCalls().rename(from, to);
  if (rc == 0) renamed.push_back(fs::path(to).filename().string());
  return rc;
}

int syncsSeen = 0;
int failingSync = 0;

int countedSync(int fd) {
  if (++syncsSeen == failingSync) {
    errno = EIO;
    return -1;
  }
  return textrec::realSysCalls().fsync(fd);
}

class CommitStops : public CampaignRun {
 protected:
  void SetUp() override {
    CampaignRun::SetUp();
    for (const std::string& name : outputs) writeFile(name, old(name));
    renamesSeen = 0;
    failingRename = 0;
    renamed.clear();
    textrec::SysCalls calls = textrec::realSysCalls();
    calls.rename = countedRename;
    calls.fsync = countedSync;
    syncsSeen = 0;
    failingSync = 0;
    textrec::replaceSysCalls(calls);
  }
  void TearDown() override {
    textrec::restoreSysCalls();
    CampaignRun::TearDown();
  }
  static std::string old(const std::string& name) { return "OLD " + name + "\n"; }
  bool isOld(const std::string& name) const { return readText(name) == old(name); }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().find(".ptscan-tmp") != std::string::npos) {
        out.push_back(e.path().filename().string());
      }
    }
    return out;
  }
};

TEST_F(CommitStops, AllRenamedOneAfterTheOtherWhenNoneFails) {
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(renamed.size(), outputs.size());
  for (const std::string& name : outputs) EXPECT_FALSE(isOld(name)) << name;
  // The two lists replaced next to each other.
  const auto bad = std::find(renamed.begin(), renamed.end(), "BADSTA.LST");
  const auto ok = std::find(renamed.begin(), renamed.end(), "OKSTA.LST");
  ASSERT_NE(bad, renamed.end());
  ASSERT_NE(ok, renamed.end());
  EXPECT_EQ(std::abs(bad - ok), 1);
}

TEST_F(CommitStops, AtTheFirstFailedRenameLeavingTheRestOld) {
  for (const int failAt : {1, 2, 4}) {
    SCOPED_TRACE("rename " + std::to_string(failAt) + " fails");
    for (const std::string& name : outputs) writeFile(name, old(name));
    renamesSeen = 0;
    failingRename = failAt;
    renamed.clear();
    ASSERT_EQ(run(), 1);
    // Only the renames before the failure happened, and no other after it.
    EXPECT_EQ(static_cast<int>(renamed.size()), failAt - 1);
    EXPECT_EQ(renamesSeen, failAt);
    const std::string err = readText("PTSCAN.ERR");
    EXPECT_NE(err.find(" *** SR EXITRC: FILE COULD NOT BE REPLACED"), std::string::npos) << err;
    EXPECT_NE(err.find(" *** SR EXITRC: THE REPLACING OF THE OUTPUTS STOPPED THERE"),
              std::string::npos)
        << err;
    for (const std::string& name : outputs) {
      const bool isNew = std::find(renamed.begin(), renamed.end(), name) != renamed.end();
      EXPECT_EQ(isOld(name), !isNew) << name;
      EXPECT_NE(err.find(std::string(16, ' ') + (isNew ? "NEW FILE: " : "OLD FILE: ") + name),
                std::string::npos)
          << name << ":\n"
          << err;
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(readText("PTSCAN.OUT").find("finished successfully"), std::string::npos);
  }
}

// A temporary file that cannot be synced: nothing is renamed, every output
// keeps its old file.
TEST_F(CommitStops, NothingIsReplacedWhenATemporaryFileCannotBeSynced) {
  failingSync = 2;
  ASSERT_EQ(run(), 1);
  EXPECT_EQ(renamesSeen, 0);
  for (const std::string& name : outputs) EXPECT_TRUE(isOld(name)) << name;
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  const std::string err = readText("PTSCAN.ERR");
  EXPECT_NE(err.find(" *** SR EXITRC: WRITE FAILED"), std::string::npos) << err;
  EXPECT_EQ(err.find("STOPPED THERE"), std::string::npos) << err;
}

}  // namespace
