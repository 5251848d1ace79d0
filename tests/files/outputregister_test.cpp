// The output register: a lock has one holder, stale temporary files of a
// target are removed, and a whole output replaces its file only at the
// commit (or is deleted there, as an empty list).
#include "files/outputregister.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "textrec/outfile.h"
#include "textrec/scratch_folder.h"
#include "textrec/unit.h"

namespace fs = std::filesystem;

namespace {

constexpr int listLfn = 23;

class OutputRegisterTest : public ScratchFolderTest {
 protected:
  OutputRegisterTest() : ScratchFolderTest("outputregister_test") {}
  void TearDown() override {
    files::abandonOutputs();
    ScratchFolderTest::TearDown();
  }
  static mode_t modeOf(const std::string& p) {
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
};

TEST_F(OutputRegisterTest, ALockHasOneHolderAndItsFileGoesWithIt) {
  int first = -1;
  int second = -1;
  ASSERT_EQ(files::lockTarget(path("out"), first), 0);
  EXPECT_TRUE(fs::exists(files::lockNameOf(path("out"))));
  EXPECT_EQ(files::lockTarget(path("out"), second), EWOULDBLOCK);
  int other = -1;
  EXPECT_EQ(files::lockTarget(path("other"), other), 0) << "another output is free";
  files::unlockTarget(path("other"), other);

  files::unlockTarget(path("out"), first);
  EXPECT_FALSE(fs::exists(files::lockNameOf(path("out"))));
  ASSERT_EQ(files::lockTarget(path("out"), second), 0);
  files::unlockTarget(path("out"), second);
}

TEST_F(OutputRegisterTest, StaleTemporaryFilesOfTheTargetOnlyAreRemoved) {
  const std::string stem = textrec::tempStemOf(path("LIST"));
  put(path(stem + "123"), "stale");
  put(path(stem + "456"), "stale");
  put(path(textrec::tempStemOf(path("OTHER")) + "1"), "another output's");
  fs::create_directory(dir_ / (stem + "789"));
  files::removeStaleTemps(path("LIST"));
  EXPECT_FALSE(fs::exists(dir_ / (stem + "123")));
  EXPECT_FALSE(fs::exists(dir_ / (stem + "456")));
  EXPECT_TRUE(fs::exists(dir_ / (textrec::tempStemOf(path("OTHER")) + "1")));
  EXPECT_TRUE(fs::is_directory(dir_ / (stem + "789")));
}

// A whole output through the unit table: the old file stays until the
// commit, keeps its mode after it, and stays for good when abandoned.
// A whole output through the unit table: the old file stays until the
// commit, keeps its mode after it, and stays for good when abandoned.
TEST_F(OutputRegisterTest, AWholeOutputReplacesItsFileOnlyAtTheCommit) {
  const textrec::OpenRequest whole{.output = textrec::OutputKind::whole};
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "abandoned");
    put(path("LIST"), "old\n");
    ::chmod(path("LIST").c_str(), 0664);
    ASSERT_EQ(textrec::openUnit(listLfn, path("LIST"), whole), 0);
    ASSERT_EQ(textrec::writeRecord(listLfn, "new"), 0);
    ASSERT_EQ(textrec::closeUnit(listLfn), 0);
    EXPECT_EQ(get(path("LIST")), "old\n") << "before the commit";
    if (commit) {
      EXPECT_TRUE(files::commitOutputs(" *** TEST: "));
    } else {
      files::abandonOutputs();
    }
    EXPECT_EQ(get(path("LIST")), commit ? "new\n" : "old\n");
    EXPECT_EQ(modeOf(path("LIST")), 0664u);
    for (const auto& ent : fs::directory_iterator(dir_)) {
      EXPECT_EQ(ent.path().filename(), "LIST") << "left behind";
    }
  }
}

TEST_F(OutputRegisterTest, AWholeOutputStillOpenAtTheCommitIsClosedAndCommitted) {
  ASSERT_EQ(textrec::openUnit(listLfn, path("LIST"), {.output = textrec::OutputKind::whole}), 0);
  ASSERT_EQ(textrec::writeRecord(listLfn, "new"), 0);
  EXPECT_TRUE(files::commitOutputs(" *** TEST: "));
  EXPECT_FALSE(textrec::unitOpen(listLfn));
  EXPECT_EQ(get(path("LIST")), "new\n");
}

TEST_F(OutputRegisterTest, AnEmptyWholeOutputDeletesTheFileALinkPointsTo) {
  const textrec::OpenRequest whole{.output = textrec::OutputKind::whole};
  put(path("LIST"), "old\n");
  fs::create_symlink("LIST", dir_ / "LINK");
  ASSERT_EQ(textrec::openUnit(listLfn, path("LINK"), whole), 0);
  ASSERT_EQ(textrec::closeUnit(listLfn, true), 0);
  EXPECT_TRUE(fs::exists(dir_ / "LIST")) << "before the commit";
  EXPECT_TRUE(files::commitOutputs(" *** TEST: "));
  EXPECT_FALSE(fs::exists(dir_ / "LIST"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "LINK"));
}

}  // namespace
