// Writing layouts and free-format records to a unit: the records reach the
// file in order, one line each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

}  // namespace
}  // namespace textrec
