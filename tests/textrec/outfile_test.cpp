// The file system side of safe outputs: links followed to the file they
// stand for, temporary files made exclusively with the old file's mode,
// locks that exclude a second holder, and whole outputs that replace their
// file only at the commit.
#include "textrec/outfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "textrec/scratch_folder.h"
#include "textrec/unit.h"

namespace fs = std::filesystem;

namespace {

constexpr int listLfn = 23;

class OutFileTest : public ScratchFolderTest {
 protected:
  OutFileTest() : ScratchFolderTest("outfile_test") {}
  void TearDown() override {
    textrec::abandonOutputs();
    ScratchFolderTest::TearDown();
  }
  static mode_t modeOf(const std::string& p) {
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
};

TEST_F(OutFileTest, LinksAreFollowedToTheFileTheyStandFor) {
  fs::create_directory(dir_ / "sub");
  put(path("sub/real"), "x");
  fs::create_symlink("sub/real", dir_ / "rel");         // relative to its folder
  fs::create_symlink("real", dir_ / "sub" / "inner");   // relative inside a folder
  fs::create_symlink(dir_ / "rel", dir_ / "chain");     // a link to a link
  fs::create_symlink("sub/absent", dir_ / "dangling");  // to a file not there yet
  fs::create_symlink("loop2", dir_ / "loop1");
  fs::create_symlink("loop1", dir_ / "loop2");
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"plain", path("plain")},         {"rel", path("sub/real")},
      {"sub/inner", path("sub/real")},  {"chain", path("sub/real")},
      {"dangling", path("sub/absent")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textrec::resolveLinks(path(c.name)), c.expected) << c.name;
  }
  // A loop of links ends; what it ends at is one of its links.
  const std::string loop = textrec::resolveLinks(path("loop1"));
  EXPECT_TRUE(loop == path("loop1") || loop == path("loop2")) << loop;
}

TEST_F(OutFileTest, TemporaryFilesAreMadeExclusivelyWithTheOldMode) {
  put(path("old"), "old");
  ::chmod(path("old").c_str(), 0640);
  struct stat old;
  ASSERT_EQ(::stat(path("old").c_str(), &old), 0);
  int fd = -1;
  ASSERT_EQ(textrec::createTemp(path(".old.tmp"), &old, fd), 0);
  ::close(fd);
  EXPECT_EQ(modeOf(path(".old.tmp")), 0640u);

  // Never through an existing name or a link planted at the name.
  EXPECT_EQ(textrec::createTemp(path(".old.tmp"), &old, fd), EEXIST);
  fs::create_symlink("victim", dir_ / ".planted");
  EXPECT_EQ(textrec::createTemp(path(".planted"), nullptr, fd), EEXIST);
  EXPECT_FALSE(fs::exists(dir_ / "victim"));
}

TEST_F(OutFileTest, ALockHasOneHolderAndItsFileGoesWithIt) {
  int first = -1;
  int second = -1;
  ASSERT_EQ(textrec::lockTarget(path("out"), first), 0);
  EXPECT_TRUE(fs::exists(textrec::lockNameOf(path("out"))));
  EXPECT_EQ(textrec::lockTarget(path("out"), second), EWOULDBLOCK);
  int other = -1;
  EXPECT_EQ(textrec::lockTarget(path("other"), other), 0) << "another output is free";
  textrec::unlockTarget(path("other"), other);

  textrec::unlockTarget(path("out"), first);
  EXPECT_FALSE(fs::exists(textrec::lockNameOf(path("out"))));
  ASSERT_EQ(textrec::lockTarget(path("out"), second), 0);
  textrec::unlockTarget(path("out"), second);
}

TEST_F(OutFileTest, StaleTemporaryFilesOfTheTargetOnlyAreRemoved) {
  const std::string stem = textrec::tempStemOf(path("LIST"));
  put(path(stem + "123"), "stale");
  put(path(stem + "456"), "stale");
  put(path(textrec::tempStemOf(path("OTHER")) + "1"), "another output's");
  fs::create_directory(dir_ / (stem + "789"));
  textrec::removeStaleTemps(path("LIST"));
  EXPECT_FALSE(fs::exists(dir_ / (stem + "123")));
  EXPECT_FALSE(fs::exists(dir_ / (stem + "456")));
  EXPECT_TRUE(fs::exists(dir_ / (textrec::tempStemOf(path("OTHER")) + "1")));
  EXPECT_TRUE(fs::is_directory(dir_ / (stem + "789")));
}

// A whole output through the unit table: the old file stays until the
// commit, keeps its mode after it, and stays for good when abandoned.
TEST_F(OutFileTest, AWholeOutputReplacesItsFileOnlyAtTheCommit) {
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
      EXPECT_TRUE(textrec::commitOutputs().empty());
    } else {
      textrec::abandonOutputs();
    }
    EXPECT_EQ(get(path("LIST")), commit ? "new\n" : "old\n");
    EXPECT_EQ(modeOf(path("LIST")), 0664u);
    for (const auto& ent : fs::directory_iterator(dir_)) {
      EXPECT_EQ(ent.path().filename(), "LIST") << "left behind";
    }
  }
}

TEST_F(OutFileTest, AWholeOutputStillOpenAtTheCommitIsClosedAndCommitted) {
  ASSERT_EQ(textrec::openUnit(listLfn, path("LIST"), {.output = textrec::OutputKind::whole}), 0);
  ASSERT_EQ(textrec::writeRecord(listLfn, "new"), 0);
  EXPECT_TRUE(textrec::commitOutputs().empty());
  EXPECT_FALSE(textrec::unitOpen(listLfn));
  EXPECT_EQ(get(path("LIST")), "new\n");
}

TEST_F(OutFileTest, AnEmptyWholeOutputDeletesTheFileALinkPointsTo) {
  const textrec::OpenRequest whole{.output = textrec::OutputKind::whole};
  put(path("LIST"), "old\n");
  fs::create_symlink("LIST", dir_ / "LINK");
  ASSERT_EQ(textrec::openUnit(listLfn, path("LINK"), whole), 0);
  ASSERT_EQ(textrec::closeUnit(listLfn, true), 0);
  EXPECT_TRUE(fs::exists(dir_ / "LIST")) << "before the commit";
  EXPECT_TRUE(textrec::commitOutputs().empty());
  EXPECT_FALSE(fs::exists(dir_ / "LIST"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "LINK"));
}

}  // namespace
