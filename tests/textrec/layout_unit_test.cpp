// Writing layouts and free-format records to a unit: the records reach the
// file in order, one line each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/unit.h"

namespace textrec {
namespace {

namespace fs = std::filesystem;

TEST(LayoutToUnit, RecordsReachTheFile) {
  const fs::path file =
      fs::temp_directory_path() / ("layout_unit_" + std::to_string(::getpid()) + ".txt");
  constexpr int lfn = 31;
  ASSERT_EQ(openUnit(lfn, file.string(), {.status = OpenStatus::unknown}), 0);
  putRec(lfn, "(/,A,/)", " ### SR PRITIT: no title");
  putRec(lfn, "(1X,I3,A)", 2, " SATELLITE(S)");
  listWrite(lfn, "    SATELLITE NUMBER(S):", 3, 17);
  listWrite(lfn);
  putRec(lfn, "(//)");
  ASSERT_EQ(closeUnit(lfn), 0);

  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  fs::remove(file);
  EXPECT_EQ(all.str(),
            "\n ### SR PRITIT: no title\n\n"
            "   2 SATELLITE(S)\n"
            "     SATELLITE NUMBER(S):            3           17\n"
            " \n"
            "\n\n\n");
}

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::vector<std::string> tapped;
void keepTapped(std::string_view rec) {
  tapped.emplace_back(rec);
}

// A copied line is written as the layout writes the padded line, whatever
// the unit's state: the same bytes in the file, the same records seen by the
// watcher, the same flushes of the message unit. Each script runs once with
// the layout and once with the copy, on a file that holds two lines at first.
TEST(CopyRecord, WritesWhatTheLayoutWrites) {
  using Write = std::function<void(int, std::string_view, std::size_t)>;
  const Write byLayout = [](int lfn, std::string_view text, std::size_t width) {
    std::string padded(text);
    if (padded.size() < width) padded.resize(width, ' ');
    putRec(lfn, "(A)", padded);
  };
  const Write byCopy = [](int lfn, std::string_view text, std::size_t width) {
    copyRecord(lfn, text, width);
  };
  const std::string full(80, 'x');
  struct Case {
    const char* name;
    std::function<std::string(int, const Write&)> script;  // what it saw on the way
  };
  const std::vector<Case> cases = {
      {"short, full and long lines over the old content",
       [&](int lfn, const Write& w) {
         w(lfn, "  1 OUT", 80);
         w(lfn, full, 80);
         w(lfn, full + "tail", 80);
         w(lfn, "", 80);
         w(lfn, "abc", 0);
         return std::string();
       }},
      {"after a read, in the middle of the file",
       [&](int lfn, const Write& w) {
         std::string line;
         EXPECT_EQ(readRecord(lfn, line, 80), RecStatus::ok);
         w(lfn, "written after the first line", 80);
         return line;
       }},
      {"right after a rewind",
       [&](int lfn, const Write& w) {
         w(lfn, "first", 10);
         w(lfn, "", 0);
         EXPECT_EQ(rewindUnit(lfn), 0);
         w(lfn, "2nd", 0);
         return std::string();
       }},
      {"between reads after a rewind",
       [&](int lfn, const Write& w) {
         w(lfn, "first", 10);
         EXPECT_EQ(rewindUnit(lfn), 0);
         std::string line;
         EXPECT_EQ(readRecord(lfn, line, 80), RecStatus::ok);
         w(lfn, "third", 10);
         return line;
       }},
      {"across the end of the unit's buffer",
       [&](int lfn, const Write& w) {
         for (int i = 0; i < 7000; ++i) w(lfn, std::to_string(i), 80 + i % 3);
         w(lfn, std::string(unitBufferSize + 5, 'L'), 80);
         w(lfn, "after the long one", 80);
         return std::string();
       }},
      {"watched, paused and not",
       [&](int lfn, const Write& w) {
         tapped.clear();
         setRecordTap(lfn, keepTapped);
         w(lfn, "seen", 8);
         {
           const TapPause pause;
           w(lfn, "not seen", 8);
         }
         w(lfn, "seen again", 0);
         setRecordTap(-1, nullptr);
         std::string seen;
         for (const std::string& t : tapped) seen += "[" + t + "]";
         return seen;
       }},
      {"the message unit, flushed at each record",
       [&](int lfn, const Write& w) {
         w(lfn, "before", 12);
         setMessageUnit(lfn);
         w(lfn, "message", 12);
         const std::string unclosed = unitName(lfn);
         setMessageUnit(0);
         return fileText(fs::path(unclosed));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string texts[2];
    std::string seen[2];
    for (int k = 0; k < 2; ++k) {
      const fs::path file =
          fs::temp_directory_path() /
          ("copy_record_" + std::to_string(::getpid()) + "_" + std::to_string(k) + ".txt");
      std::ofstream(file, std::ios::binary) << "old line one\nold line two\n";
      constexpr int lfn = 32;
      ASSERT_EQ(openUnit(lfn, file.string(), {.status = OpenStatus::unknown}), 0);
      seen[k] = c.script(lfn, k == 0 ? byLayout : byCopy);
      ASSERT_EQ(closeUnit(lfn), 0);
      texts[k] = fileText(file);
      fs::remove(file);
    }
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(seen[1], seen[0]);
  }
}

}  // namespace
}  // namespace textrec
