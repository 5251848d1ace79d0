// The file system side of safe outputs: links followed to the file they
// stand for, temporary files made exclusively with the old file's mode, and
// hidden names beside a target that fit whatever name the target has.
#include "textrec/outfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "textrec/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class OutFileTest : public ScratchFolderTest {
 protected:
  OutFileTest() : ScratchFolderTest("outfile_test") {}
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

// Every name an output may have (up to 255 bytes) gets a temporary name
// that the file system takes, beside it, recognisable, and of its own.
TEST_F(OutFileTest, HiddenNamesFitBesideTargetsOfEveryLength) {
  const std::string shared(220, 'N');
  const struct {
    std::string base;
    bool shortened;
  } cases[] = {
      {"LIST", false},
      {std::string(232, 'A'), false},
      {std::string(233, 'A'), true},
      {shared + std::string(35, 'X'), true},
      {shared + std::string(35, 'Y'), true},
  };
  std::vector<std::string> temps;
  for (const auto& c : cases) {
    const std::string target = path(c.base);
    const std::string temp = textrec::tempNameOf(target);
    const std::string base = fs::path(temp).filename().string();
    EXPECT_LE(base.size(), std::size_t{NAME_MAX}) << c.base.size();
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path(target).parent_path());
    EXPECT_EQ(
        temp.rfind(fs::path(target).parent_path().string() + "/" + textrec::tempStemOf(target), 0),
        0u);
    EXPECT_EQ(base.rfind("." + c.base.substr(0, std::min<std::size_t>(c.base.size(), 200)), 0), 0u);
    EXPECT_NE(base.find(".ptscan-tmp."), std::string::npos);
    EXPECT_EQ(textrec::hiddenBaseOf(target) != c.base, c.shortened) << c.base.size();
    // The file system takes it.
    int fd = -1;
    ASSERT_EQ(textrec::createTemp(temp, nullptr, fd), 0) << c.base.size();
    ::close(fd);
    temps.push_back(temp);
  }
  // Two long names that share their first 200 bytes keep names of their own.
  EXPECT_NE(temps[3], temps[4]);
}

}  // namespace
