// Writing layouts and free-format records to a unit: the records reach the
// file in order, one line each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/record_copier.h"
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

using Write = std::function<void(int, std::string_view, std::size_t)>;

void writeByLayout(int lfn, std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.resize(width, ' ');
  putRec(lfn, "(A)", padded);
}

struct CopyScript {
  const char* name;
  std::function<std::string(int, const Write&)> script;  // what it saw on the way
};

// The ways a unit changes between two copied records: reads, rewinds, the
// end of its buffer, a watcher, the message unit, a close and a new open.
std::vector<CopyScript> copyScripts() {
  const std::string full(80, 'x');
  return {
      {"short, full and long lines over the old content",
       [=](int lfn, const Write& w) {
         w(lfn, "  1 OUT", 80);
         w(lfn, full, 80);
         w(lfn, full + "tail", 80);
         w(lfn, "", 80);
         w(lfn, "abc", 0);
         return std::string();
       }},
      {"after a read, in the middle of the file",
       [=](int lfn, const Write& w) {
         std::string line;
         EXPECT_EQ(readRecord(lfn, line, 80), RecStatus::ok);
         w(lfn, "written after the first line", 80);
         return line;
       }},
      {"right after a rewind",
       [=](int lfn, const Write& w) {
         w(lfn, "first", 10);
         w(lfn, "", 0);
         EXPECT_EQ(rewindUnit(lfn), 0);
         w(lfn, "2nd", 0);
         return std::string();
       }},
      {"between reads after a rewind",
       [=](int lfn, const Write& w) {
         w(lfn, "first", 10);
         EXPECT_EQ(rewindUnit(lfn), 0);
         std::string line;
         EXPECT_EQ(readRecord(lfn, line, 80), RecStatus::ok);
         w(lfn, "third", 10);
         return line;
       }},
      {"full lines after a rewind and a read",
       [=](int lfn, const Write& w) {
         w(lfn, full, 80);
         w(lfn, full, 80);
         EXPECT_EQ(rewindUnit(lfn), 0);
         std::string line;
         EXPECT_EQ(readRecord(lfn, line, 80), RecStatus::ok);
         w(lfn, "y" + full.substr(1), 80);
         w(lfn, full, 80);
         return line;
       }},
      {"across the end of the unit's buffer",
       [=](int lfn, const Write& w) {
         for (int i = 0; i < 7000; ++i) w(lfn, std::to_string(i), 80 + i % 3);
         w(lfn, std::string(unitBufferSize + 5, 'L'), 80);
         w(lfn, "after the long one", 80);
         return std::string();
       }},
      {"a run of full lines across the end of the buffer",
       [=](int lfn, const Write& w) {
         for (int i = 0; i < 5000; ++i) w(lfn, std::to_string(i) + full.substr(8), 80);
         return std::string();
       }},
      {"watched, paused and not",
       [=](int lfn, const Write& w) {
         tapped.clear();
         setRecordTap(lfn, keepTapped);
         w(lfn, full, 80);
         w(lfn, "seen", 8);
         {
           const TapPause pause;
           w(lfn, "not seen", 8);
         }
         w(lfn, full, 80);
         w(lfn, "seen again", 0);
         setRecordTap(-1, nullptr);
         std::string seen;
         for (const std::string& t : tapped) seen += "[" + t + "]";
         return seen;
       }},
      {"the message unit, flushed at each record",
       [=](int lfn, const Write& w) {
         w(lfn, full, 80);
         w(lfn, "before", 12);
         setMessageUnit(lfn);
         w(lfn, "message", 12);
         w(lfn, full, 80);
         w(lfn, full, 80);
         const std::string unclosed = unitName(lfn);
         setMessageUnit(0);
         return fileText(fs::path(unclosed));
       }},
      {"closed and opened again between two lines",
       [=](int lfn, const Write& w) {
         w(lfn, full, 80);
         const std::string name = unitName(lfn);
         EXPECT_EQ(closeUnit(lfn), 0);
         EXPECT_EQ(openUnit(lfn, name, {.status = OpenStatus::unknown}), 0);
         w(lfn, full, 80);
         EXPECT_EQ(closeUnit(lfn), 0);
         w(lfn, full, 80);  // to the console: the unit is closed
         EXPECT_EQ(openUnit(lfn, name, {.status = OpenStatus::oldFile}), 0);
         std::string line;
         EXPECT_EQ(readRecord(lfn, line, 80), RecStatus::ok);
         w(lfn, full, 80);
         return line;
       }},
  };
}

// Runs each script once with each writer, on a file that holds two lines at
// first; the file and what the script saw must come out the same.
void expectSameWrites(const Write& expected, const std::function<Write()>& makeActual) {
  for (const CopyScript& c : copyScripts()) {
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
      seen[k] = c.script(lfn, k == 0 ? expected : makeActual());
      ASSERT_EQ(closeUnit(lfn), 0);
      texts[k] = fileText(file);
      fs::remove(file);
    }
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(seen[1], seen[0]);
  }
}

// A copied line is written as the layout writes the padded line, whatever
// the unit's state: the same bytes in the file, the same records seen by the
// watcher, the same flushes of the message unit.
TEST(CopyRecord, WritesWhatTheLayoutWrites) {
  expectSameWrites(writeByLayout, [] {
    return [](int lfn, std::string_view text, std::size_t width) { copyRecord(lfn, text, width); };
  });
}

// A copier kept across all the changes of the unit between its records
// writes what the layout writes, and no watcher sees its records. Records
// of other widths go through copyRecord in between, as the scan's other
// writes would.
TEST(RecordCopier, WritesWhatTheLayoutWritesUnwatched) {
  const Write unwatched = [](int lfn, std::string_view text, std::size_t width) {
    const TapPause notOurs;
    writeByLayout(lfn, text, width);
  };
  expectSameWrites(unwatched, [] {
    auto copier = std::make_shared<RecordCopier<80>>(32);
    return [copier](int lfn, std::string_view text, std::size_t width) {
      ASSERT_EQ(lfn, 32);
      if (width == 80) {
        copier->copy(text);
      } else {
        const TapPause notOurs;
        copyRecord(lfn, text, width);
      }
    };
  });
}

}  // namespace
}  // namespace textrec
