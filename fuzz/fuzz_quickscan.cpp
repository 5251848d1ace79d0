// A PTSOLV output file scanned twice: with the common epoch and table lines
// read where they stand and runs of lines that no rule acts on passed over
// in one sweep, the file read whole in the background before it is
// opened read-only, as a campaign's files are, and with every line going
// through the layouts, the file read plainly. The
// two must leave the same station table (with the slot after its last
// entry), running sums, event register, channels and end of the run; any
// difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "files/opnfil.h"
#include "fuzz_support.h"
#include "scanner/reader.h"
#include "scanner/state.h"
#include "support/scan_snapshot.h"
#include "textrec/unit.h"

namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string scanned(const std::string& name, bool quick) {
  using namespace scanner;
  // The channels start empty: a run that writes nothing must not show what
  // the run before wrote.
  std::remove(fuzzsupport::workPath("out.txt").c_str());
  std::remove(fuzzsupport::workPath("err.txt").c_str());
  fuzzsupport::reset();
  allocBadTim();
  detail::quickLines = quick;
  const int ended = fuzzsupport::guarded([&] {
    int ios = 0;
    if (quick) {
      // Read before the open, so that the open takes it over.
      textrec::readSoon({name}, true);
      textrec::detail::settleSoon();
    }
    files::OPNFIL(locLfn, name, "OLD", "FORMATTED", quick ? "READONLY" : " ", " ", ios);
    if (ios != 0) return;
    scanPtsolvFile(name);
    textrec::closeUnit(locLfn);
  });
  textrec::flushAllUnits();

  return "ended " + std::to_string(ended) + "\n" + testsupport::scanStateText() + "--- out\n" +
         fileText(fuzzsupport::workPath("out.txt")) + "--- err\n" +
         fileText(fuzzsupport::workPath("err.txt"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = fuzzsupport::writeInput("ABCD0010.OUT", data, size);
  const std::string general = scanned(name, false);
  const std::string quick = scanned(name, true);
  if (quick != general) {
    std::fprintf(stderr, "quick reading differs\n--- quick\n%s\n--- general\n%s\n", quick.c_str(),
                 general.c_str());
    std::abort();
  }
  return 0;
}
