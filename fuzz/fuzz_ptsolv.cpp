// A PTSOLV output file: the scan into the station table and the event
// register, then the closing sequence of the driver (summaries, event report,
// clock file copy, result lists) into files of the work folder.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "files/opnfil.h"
#include "fuzz_support.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "scanner/ptscan.h"
#include "scanner/reader.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"

namespace {

void writeClockFile() {
  std::ofstream out(fuzzsupport::workPath("CLK.IN"), std::ios::binary | std::ios::trunc);
  out << "BROADCAST SATELLITE CLOCKS\nHEADER 2\nHEADER 3\nHEADER 4\nHEADER 5\n";
  for (int sat = 1; sat <= 32; ++sat) out << (sat < 10 ? "  " : " ") << sat << "  RECORD\n";
  out << "\nNOT READ\n";
}

// The options of a run with the bad station detection and a clock file.
void setOptions() {
  using namespace scanner;
  rmsOpt = true;
  rmsLim = 1.0;
  linOut = 1;
  filBad = textrec::fit(fuzzsupport::workPath("BAD.LST"), 32);
  filOk = textrec::fit(fuzzsupport::workPath("OK.LST"), 32);
  extNam = {"CZH", "CZO", "PZH", "PZO"};
  for (auto& d : dirNam) d = textrec::fit(fuzzsupport::workPath("DIR/"), 255);
  delPhs = true;
  clkInp = textrec::fit(fuzzsupport::workPath("CLK.IN"), 32);
  clkOut = textrec::fit(fuzzsupport::workPath("CLK.OUT"), 32);
  noClk = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::init();
  writeClockFile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::reset();
  setOptions();
  const std::string name = fuzzsupport::writeInput("ABCD0010.OUT", data, size);

  fuzzsupport::guarded([&] {
    int ios = 0;
    files::OPNFIL(scanner::locLfn, name, "OLD", "FORMATTED", " ", " ", ios);
    files::OPNERR(runprot::errLfn, scanner::locLfn, ios, name, "PTSCAN");
    scanner::scanPtsolvFile(name);
    textrec::closeUnit(scanner::locLfn);
    scanner::closingSequence();
  });
  return 0;
}
