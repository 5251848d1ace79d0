// The layout and free-format reading of text records: the reading layouts of
// the program, free-format reading into text, integer and real targets, and
// the record reader on arbitrary bytes. Values read are written back with the
// same layouts, as the program copies what it reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/unit.h"

namespace {

using textrec::getRec;
using textrec::listRead;
using textrec::RecStatus;

constexpr int recLfn = 20;

void layoutReads(std::uint8_t which, std::string_view rec) {
  std::string a(16, ' ');
  std::string b(32, ' ');
  std::string c(3, ' ');
  std::string w(36, ' ');
  std::string line(255, ' ');
  int i1 = 0, i2 = 0, i3 = 0, i4 = 0, i5 = 0, i6 = 0;
  double d = 0.0;
  switch (which % 10) {
    case 0:
      if (getRec(rec, "(11X,A16,8X,A32)", a, b) == RecStatus::ok)
        (void)textrec::putStr(255, "(11X,A16,8X,A32)", a, b);
      break;
    case 1:
      if (getRec(rec, "(22X,F13.2)", d) == RecStatus::ok) {
        (void)textrec::putStr(255, "(22X,F13.2)", d);
        (void)textrec::putStr(255, "(F9.2,E12.4)", d, d);
      }
      break;
    case 2:
      if (getRec(rec, "(I6,14X,A16,I2,1X,I2)", i1, a, i2, i3) == RecStatus::ok)
        (void)textrec::putStr(255, "(I6,14X,A16,I2,1X,I2)", i1, a, i2, i3);
      break;
    case 3:
      b.resize(32);
      if (getRec(rec, "(35X,A32)", b) == RecStatus::ok) (void)textrec::putStr(255, "(35X,A32)", b);
      break;
    case 4:
      if (getRec(rec, "(5X,4X,2X,A16,2X,A3,I4,2X,A36,I6)", a, c, i1, w, i2) == RecStatus::ok)
        (void)textrec::putStr(255, "(5X,4X,2X,A16,2X,A3,I4,2X,A36,I6)", a, c, i1, w, i2);
      break;
    case 5:
      if (getRec(rec, "(I2,1X,I2,1X,I2,1X,I2,1X,I2,1X,I2)", i1, i2, i3, i4, i5, i6) ==
          RecStatus::ok)
        (void)textrec::formatRecords("(I2.2,1X,I2.2,1X,I2.2,1X,I2.2,1X,I2.2,1X,I2.2)",
                                     {{i1, i2, i3, i4, i5, i6}});
      break;
    case 6:
      (void)getRec(rec, "(I3)", i1);
      (void)getRec(rec, "(I2)", i2);
      (void)textrec::putStr(255, "(1X,I3,A)", i1, "x");
      break;
    case 7: {
      std::string name(6, ' ');
      if (getRec(rec, "(A6,3X,A16)", name, a) == RecStatus::ok)
        (void)textrec::putStr(255, "(A6,3X,A16)", name, a);
      break;
    }
    case 8:
      (void)getRec(rec, "(A)", line);
      break;
    default: {
      // Free format: the keyword line of the input file, one value, numbers.
      std::string name(255, ' ');
      std::string value(255, ' ');
      int count = 0;
      (void)listRead(rec, name, count, value);
      (void)listRead(rec, value);
      (void)listRead(rec, i1);
      (void)listRead(rec, d);
      (void)listRead(rec, name, value);
      (void)textrec::listWriteStr(255, name, count, value, d);
      break;
    }
  }
}

// Every record of the bytes as a file, at the two record lengths the
// program reads.
void recordReads(const std::string& name, std::size_t len) {
  if (textrec::openUnit(recLfn, name, {.status = textrec::OpenStatus::oldFile, .readOnly = true}) !=
      0) {
    return;
  }
  std::string line;
  while (textrec::readRecord(recLfn, line, len) == RecStatus::ok) {
    if (line.size() != len) __builtin_trap();
  }
  textrec::closeUnit(recLfn);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzsupport::reset();
  const std::string_view rec(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzzsupport::guarded([&] {
    layoutReads(data[0], rec);
    const std::string name = fuzzsupport::writeInput("records.txt", data + 1, size - 1);
    recordReads(name, 80);
    recordReads(name, 255);
  });
  return 0;
}
