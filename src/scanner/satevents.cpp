#include "scanner/satevents.h"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "files/limits.h"
#include "runprot/lfns.h"
#include "scanner/listhelp.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "timeutil/timestr.h"

namespace scanner {

namespace {

// The register's position of a satellite number, kept for the numbers of
// the usual range: every counted "OUT" line that starts a new pair asks. A
// kept position is used only while the register still holds the number
// there; the register holds each number once, so that position is the one
// the search from the front finds.
std::array<int, 1000> satPos{};

// The numbers of the usual range that a full register was searched for in
// vain: a full register takes no more numbers, so the answer holds until the
// register is set back (forgetSatLookups). A campaign of more satellites
// than the register holds asks for them line after line.
std::array<bool, 1000> notInFull{};

bool usualSat(int s) {
  return s >= 0 && s < static_cast<int>(satPos.size());
}

int findSat(int s) {
  const bool usual = usualSat(s);
  if (usual) {
    const int k = satPos[static_cast<std::size_t>(s)];
    if (k >= 1 && k <= nSat && satNum[k] == s) return k;
    if (nSat == MAXSAT && notInFull[static_cast<std::size_t>(s)]) return 0;
  }
  for (int k = 1; k <= nSat; ++k) {
    if (satNum[k] == s) {
      if (usual) satPos[static_cast<std::size_t>(s)] = k;
      return k;
    }
  }
  if (usual && nSat == MAXSAT) notInFull[static_cast<std::size_t>(s)] = true;
  return 0;
}

// Keeps the windows ordered by start; an equal start stays before the new
// one, and a window later than all five stored ones is not kept.
void insertWindow(int k, double start, double end) {
  double* starts = badTimRow(k, 1);
  double* ends = badTimRow(k, 2);
  int w = 0;
  while (w < MAXWIN && !(starts[w] > start)) ++w;
  if (w == MAXWIN) return;
  for (int j = MAXWIN - 1; j > w; --j) {
    starts[j] = starts[j - 1];
    ends[j] = ends[j - 1];
  }
  starts[w] = start;
  ends[w] = end;
}

}  // namespace

bool satEventKeepsWindow(int s) {
  return findSat(s) != 0;
}

void enterSatEvent(int s, std::string_view staName, double start, double end) {
  const int k = findSat(s);
  if (k == 0) {
    if (nSat >= MAXSAT) {
      // The register is full: the satellite is left out and the run goes on;
      // one warning is enough for the whole run.
      if (!satLimitReported) {
        satLimitReported = true;
        int irc = 0;
        files::DIMTST(0, 2, 1, "PTSCAN", "MAXSAT", "NUMBER OF SATELLITES", " ", MAXSAT + 1, MAXSAT,
                      irc);
      }
      return;
    }
    // The first event of a satellite names its first station; its window is
    // not kept.
    ++nSat;
    satNum[nSat] = s;
    nStaSat[nSat] = 1;
    staSat[nSat].clear();
    staSat[nSat].add(staName);
    return;
  }

  const int before = nStaSat[k];
  // A search of the list with appending: a new station is added while the
  // list has room; a known one, or a full list, changes nothing. The search
  // costs the same for 3000 names as for 3.
  StaNames& names = staSat[k];
  if (nStaSat[k] < MAXSTASAT && names.add(staName)) nStaSat[k] = static_cast<int>(names.size());
  insertWindow(k, start, end);
  if (nStaSat[k] != before && nStaSat[k] == STATHRESH) {
    ++nRem;
    satRem[nRem] = s;
  }
}

void forgetSatLookups() {
  notInFull.fill(false);
}

std::vector<int> removalOrder() {
  std::vector<int> order(static_cast<std::size_t>(nRem));
  SORTIDX(std::span<const int>(satRem.data() + 1, static_cast<std::size_t>(nRem)), order);
  return order;
}

void reportSatEvents() {
  using runprot::outLfn;
  textrec::putRec(
      outLfn,
      R"L((/," ### SATELLITE REPOSITIONING OR CLOCK RESET ","DETECTED! ",/,"     # SATELLITES    :",I3))L",
      nRem);

  const std::vector<int> order = removalOrder();

  for (int r = 0; r < nRem; ++r) {
    const int s = satRem[order[static_cast<std::size_t>(r)]];
    const int k = findSat(s);
    std::string t(36, ' ');
    if (k > 0) {
      // The event is dated by the first window that overlaps the next one;
      // without overlap, by the last window stored.
      double epoch = BADTIM(k, 1, MAXWIN);
      for (int w = 1; w < MAXWIN; ++w) {
        if (BADTIM(k, 1, w + 1) == unsetVal || BADTIM(k, 2, w) > BADTIM(k, 1, w + 1)) {
          epoch = BADTIM(k, 1, w);
          break;
        }
      }
      timeutil::TIMST2(1, 1, epoch, t);
    }
    textrec::putRec(outLfn, R"L(("     SATELLITE NUMBER:",I3,10X,A))L", s, textrec::trimmed(t));
  }
  textrec::putRec(outLfn, "(A)", "");
}

}  // namespace scanner
