// The run fixture with a fresh scanner state, working in its temporary folder
// of PTSOLV-like files, both channels caught from the start.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "scanner/reader.h"
#include "scanner/state.h"
#include "support/run_fixture.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/unit.h"

namespace scantest {

// Lines of a PTSOLV output file, in the columns that the reader recognises.
inline std::string stationLine(const std::string& name, const std::string& file) {
  return textrec::putStr(80, "(1X,'STATION:',2X,A16,8X,A32)", textrec::fit(name, 16),
                         textrec::fit(file, 32));
}
inline std::string badObsLine(const std::string& value) {
  return textrec::putStr(80, "(1X,'BAD OBSERVATIONS    :',A13)", value);
}
inline std::string rmsLine(const std::string& value) {
  return textrec::putStr(80, "(1X,'RMS OF UNIT WEIGHT  :',A13)", value);
}
inline std::string epochHeader() {
  return " EPOCH     STATION           BAD/OBS";
}
// One epoch of a kinematic solution; solved puts "+-" into columns 67-68.
inline std::string epochLine(int epo, const std::string& name, int bad, int obs, bool solved) {
  return textrec::putStr(80, "(I6,14X,A16,I2,'/',I2,25X,A)", epo, textrec::fit(name, 16), bad, obs,
                         solved ? "+-" : "  ");
}
// A statistics line ("MIN:" in columns 38-41) and its two followers; the
// values stand in columns 42-50.
inline std::vector<std::string> statLines(const std::string& mn, const std::string& mx,
                                          const std::string& mean) {
  return {textrec::putStr(80, "(1X,'RMS OF EPOCH SOLUTIONS',14X,'MIN:',A9)", mn),
          textrec::putStr(80, "(37X,'MAX:',A9)", mx),
          textrec::putStr(80, "(36X,'MEAN:',A9)", mean)};
}
inline std::string fewLine(const std::string& value) {
  return textrec::putStr(80, "(1X,'NUMBER OF EPOCHS WITH TOO LESS OBS.',6X,A7)", value);
}
inline std::string singLine(const std::string& value) {
  return textrec::putStr(80, "(1X,'NUMBER OF SINGULAR KINEMATIC EPOCHS',7X,A7)", value);
}
inline std::vector<std::string> tableHeader() {
  return {" NUMB FIL STATION NAME      TYP  SAT  FROM               TO                 #OBS",
          " ---------------------------------------------------------------------------------"};
}
constexpr const char* window1 = "13 12 09 16 05 07  13 12 09 16 20 00";
inline std::string tableLine(const std::string& name, const std::string& type, int sat, int count,
                             const std::string& window = window1) {
  return textrec::putStr(80, "(I5,I4,2X,A16,2X,A3,I4,2X,A36,I6)", 1, 1, textrec::fit(name, 16),
                         textrec::fit(type, 3), sat, textrec::fit(window, 36), count);
}

// Joins records and groups of records into the lines of one file.
template <class... V>
std::vector<std::string> cat(const V&... parts) {
  std::vector<std::string> out;
  auto add = [&](const auto& p) {
    if constexpr (std::is_convertible_v<decltype(p), std::string>) {
      out.push_back(p);
    } else {
      out.insert(out.end(), p.begin(), p.end());
    }
  };
  (add(parts), ...);
  return out;
}

class ScanFixture : public testsupport::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // Names of 32 characters (lists, clock files) are given relative to it.
    enterFolder();
    scanner::resetOptions();
    scanner::resetScanState();
    scanner::allocBadTim();
    recapture();
  }

  // Writes the lines as one PTSOLV output file and scans it as the driver does.
  void scan(const std::vector<std::string>& lines, const std::string& leaf = "A.OUT") {
    writeLines(leaf, lines);
    ASSERT_EQ(
        textrec::openUnit(scanner::locLfn, path(leaf), {.status = textrec::OpenStatus::oldFile}),
        0);
    scanner::scanPtsolvFile(path(leaf));
    textrec::closeUnit(scanner::locLfn);
  }
};

}  // namespace scantest
