// The program-wide state of the scanner: its options, the list of PTSOLV
// output files, the station table and the satellite event register. The
// driver fills the options once; the reader fills the tables; the screening,
// the event report and the result lists read them afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/filelist.h"

namespace scanner {

// Logical file numbers of the scanner (the program-wide ones live in runprot).
constexpr int locLfn = 11;   // each PTSOLV output file; later the list filBad
constexpr int resLfn = 501;  // the list filOk
constexpr int clkLfn = 993;  // the clock file read

constexpr int MAXSTA = 3000;     // entries of the station table
constexpr int MAXSAT = 95;       // satellites of the event register
constexpr int MAXSTASAT = 3000;  // station names per satellite
constexpr int MAXWIN = 5;        // outlier windows per satellite
constexpr int MAXFIL = 1000;     // PTSOLV output files of one run
constexpr int MAXLIN = 100000;   // lines read per file (and per outlier table)
constexpr int STATHRESH = 5;     // stations that make a satellite event

// Marks a station without results and an empty window.
constexpr double unsetVal = 1.0E20;

// PTSOLV writes a value too wide for its field as asterisks; the value it
// stands for is its single-precision field maximum. No value of the nine
// columns it is read from reads as this number, so it also tells afterwards
// which values overflowed.
inline const double overflowVal = static_cast<double>(99999.99f);

// ---- options -------------------------------------------------------------
extern bool rmsOpt;
extern double rmsLim;
extern int linOut;
// Names of files to open, compare or delete are never cut: they hold the
// whole keyword value (255). Printed listings cut them to their columns.
extern std::string filBad;                 // 255
extern std::string filOk;                  // 255
extern std::array<std::string, 4> extNam;  // 3 each; code header, code obs, phase header, phase obs
extern std::array<std::string, 4> dirNam;  // 255 each, same order
extern bool delPhs;
extern std::string clkInp;  // 255
extern std::string clkOut;  // 255
extern int noClk;

// ---- file list -----------------------------------------------------------
extern files::FileTable filLst;  // 1 column x MAXFIL rows of 255 characters
extern int nFil;

// ---- station table (entries 1..nSta) ------------------------------------
struct Station {
  std::string staNam = std::string(16, ' ');
  std::string staFil = std::string(32, ' ');
  double rms = 0.0;
  double badObs = 0.0;
  double rmsMin = 0.0;  // 0.0: not kinematic
  double rmsMax = 0.0;
  int nEpo = 0;
  int nFew = 0;
  int nSing = 0;
  int nOut = 0;
};

namespace detail {
// Slots 0 up to the highest one asked for; the others are blank entries
// not made yet. The room for all MAXSTA + 1 is taken before the first slot
// is made, so that a slot never moves while the table grows.
extern std::vector<Station> stations;
// The slot that pendingStation() hands out while the table is full.
extern Station beyond;
[[noreturn]] void badSlot(int i);
// Makes the blank slots up to slot i.
Station& growTo(int i);
}  // namespace detail

// Slot i (1-based) of the table. Slots beyond nSta keep what a dropped epoch
// entry left in them, as the merging of epoch lines relies on. Inline: the
// scan asks for a slot several times per epoch line.
inline Station& sta(int i) {
  if (static_cast<std::size_t>(i) < detail::stations.size()) [[likely]]
    return detail::stations[static_cast<std::size_t>(i)];
  return detail::growTo(i);
}
extern int nSta;

// nSta after each file of the list was scanned (element k - 1 for file k):
// entry i was begun in the first file whose count reaches i. Kept by the
// driver; the reports name the file from it.
extern std::vector<int> nStaAfterFile;

// The slot after the last entry, into which an epoch line is read before it
// is known whether the line starts an entry or merges into the last one; a
// slot outside the table while the table is full, so that a line that merges
// needs no room. Inline: every epoch line asks for it.
inline Station& pendingStation() {
  if (nSta < MAXSTA) return sta(nSta + 1);
  detail::beyond = Station{};
  return detail::beyond;
}

// Makes slot nSta (just created and kept) known to the look-ups.
void indexStation();
// First entry in 1..nSta whose staNam equals name (16 characters), 0 if none.
int findStation(std::string_view name);
// First entry in 1..nSta with rmsMin not 0.0 whose staNam equals name, 0 if none.
int findKinematicStation(std::string_view name);

// ---- satellite event register -------------------------------------------
extern int nSat;
extern std::array<int, MAXSAT + 1> satNum;   // 1-based
extern std::array<int, MAXSAT + 1> nStaSat;  // 1-based
// The station names (16 characters each) of one satellite, in the order of
// their first report. The lists of all satellites draw on one pool of the
// distinct names, and each holds the numbers of its names in the pool and a
// bit per pool entry: a list costs four bytes a name, and the test whether a
// name is in it looks at a few cache lines that all satellites share, as
// every counted "OUT" line that starts a new pair asks. Since a name is in a
// list at most once, the test answers what the first-match search of
// FINDSTR answers.
class StaNames {
 public:
  std::size_t size() const { return size_; }
  // Name i (0-based).
  std::string_view operator[](std::size_t i) const;
  // Whether the name is in the list, its first 16 characters compared as
  // blank-padded texts.
  bool contains(std::string_view name) const;
  // Adds the name, cut or padded to 16 characters, unless it is in the list
  // already; true when it was added. The caller keeps the list within
  // MAXSTASAT.
  bool add(std::string_view name);
  void clear();  // keeps the blocks for the next run

 private:
  // The pool numbers, in the order of adding, in blocks that never move:
  // block b holds firstBlock << b of them. Lists that grew by copying into
  // ever larger arrays touched twice the memory they kept: on a campaign of
  // 4500 stations and 95 satellites, 507 of the run's 935 page faults, on a
  // machine where a page costs some fifteen microseconds at its first touch.
  static constexpr std::size_t firstBlock = 16;
  // How many numbers the first b blocks hold, and the block of number i.
  static constexpr std::size_t heldBy(std::size_t b) {
    return firstBlock * ((std::size_t{1} << b) - 1);
  }
  static std::size_t blockOf(std::size_t i);

  std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
  std::size_t size_ = 0;
  std::vector<std::uint64_t> member_;  // bit n: pool name n is in the list
};
// staSat[k]: the station names of satellite k.
extern std::array<StaNames, MAXSAT + 1> staSat;
extern int nRem;
extern std::array<int, MAXSAT + 1> satRem;  // 1-based
// Whether the 96th satellite has been reported already.
extern bool satLimitReported;

// The window table, allocated once at run time (allocBadTim).
double& BADTIM(int k, int e, int w);  // k 1..MAXSAT, e 1 start / 2 end, w 1..MAXWIN
// The MAXWIN values BADTIM(k, e, 1..MAXWIN), which lie side by side.
double* badTimRow(int k, int e);
void allocBadTim();  // allocates, reports a failure through ALCERR, sets every value to 1.0E20

// The previous counted "OUT" event (station, satellite), kept across files.
extern bool havePrevEvent;
extern std::string prevEventSta;  // 16
extern int prevEventSat;

// The running sums of the kinematic epoch lines of the current station.
extern long long sumBad;
extern long long sumObs;

// The options as they are before the input file is consulted.
void resetOptions();

// The initial state of the file list, the station table and the register,
// set by the driver before the first file is read (and by tests between
// cases). BADTIM, once allocated, is set back to empty windows.
void resetScanState();

}  // namespace scanner
