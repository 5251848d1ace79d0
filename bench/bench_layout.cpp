// The layout engine on the lines that a scan handles most: a summary line
// written to a unit, an outlier-table line read into its fields, a PTSOLV line
// copied to the program output, and a time window read as two epochs.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "textrec/layout.h"
#include "textrec/unit.h"
#include "timeutil/timestr.h"

namespace {

constexpr int benchLfn = 77;

// A scratch unit that is rewound now and then, so that the file stays small
// and the writes measure the engine and the buffered unit, not the disk.
class ScratchUnit {
 public:
  ScratchUnit() { textrec::openUnit(benchLfn, "", {.status = textrec::OpenStatus::scratch}); }
  ~ScratchUnit() { textrec::closeUnit(benchLfn); }
  void tick() {
    if (++n_ % 20000 == 0) textrec::rewindUnit(benchLfn);
  }

 private:
  long n_ = 0;
};

void BM_writeSummaryLine(benchmark::State& state) {
  ScratchUnit unit;
  const std::string staNam = "A123 10123M004  ";
  double rms = 1.234;
  for (auto _ : state) {
    textrec::putRec(benchLfn, "(1X,A16,3X,3(F8.2,1X),1X,3(4X,I6))", staNam, rms, 0.41, 99999.99,
                    2880, 12, 3);
    rms += 0.001;
    unit.tick();
  }
}
BENCHMARK(BM_writeSummaryLine);

const std::string tableLine =
    "   17   1  A123 10123M004    OUT  12  13 12 09 10 00 00  13 12 09 10 30 00    61";

void BM_readTableLine(benchmark::State& state) {
  std::string staName(16, ' ');
  std::string type(3, ' ');
  std::string window(36, ' ');
  int satNr = 0;
  int count = 0;
  for (auto _ : state) {
    const textrec::RecStatus st = textrec::getRec(tableLine, "(5X,4X,2X,A16,2X,A3,I4,2X,A36,I6)",
                                                  staName, type, satNr, window, count);
    benchmark::DoNotOptimize(st);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_readTableLine);

void BM_copyLine(benchmark::State& state) {
  ScratchUnit unit;
  for (auto _ : state) {
    textrec::putRec(benchLfn, "(A)", tableLine);
    unit.tick();
  }
}
BENCHMARK(BM_copyLine);

void BM_readTimeWindow(benchmark::State& state) {
  const std::string window = tableLine.substr(38, 36);
  std::array<double, 2> epo{};
  for (auto _ : state) {
    timeutil::STRTIM(2, window, epo.data());
    benchmark::DoNotOptimize(epo);
  }
}
BENCHMARK(BM_readTimeWindow);

}  // namespace
