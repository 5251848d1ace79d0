// The broadcast clock file: its copy without the records of the removed
// satellites.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "scanner/clockfile.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::reset();
  using namespace scanner;
  const std::string name = fuzzsupport::writeInput("BRDC.CLK", data, size);
  clkInp = textrec::fit(name, 32);
  clkOut = textrec::fit(fuzzsupport::workPath("BRDC.OUT"), 32);
  noClk = 0;
  // Satellites that the example files and usual clock files hold.
  for (int s : {12, 5, 1, 23}) satRem[static_cast<std::size_t>(++nRem)] = s;

  fuzzsupport::guarded([] { adaptClockFile(); });
  return 0;
}
