#include "scanner/state.h"

#include <new>

#include "files/limits.h"
#include "textrec/fixtext.h"

namespace scanner {

bool rmsOpt = false;
double rmsLim = 0.0;
int linOut = 0;
std::string filBad(32, ' ');
std::string filOk(32, ' ');
std::array<std::string, 4> extNam;
std::array<std::string, 4> dirNam;
bool delPhs = false;
std::string clkInp(32, ' ');
std::string clkOut(32, ' ');
int noClk = 1;

files::FileTable filLst;
int nFil = 0;

int nSta = 0;

int nSat = 0;
std::array<int, MAXSAT + 1> satNum{};
std::array<int, MAXSAT + 1> nStaSat{};
std::array<std::vector<std::string>, MAXSAT + 1> staSat;
int nRem = 0;
std::array<int, MAXSAT + 1> satRem{};
bool satLimitReported = false;

bool havePrevEvent = false;
std::string prevEventSta(16, ' ');
int prevEventSat = 0;

long long sumBad = 0;
long long sumObs = 0;

namespace {

std::vector<Station> stations(MAXSTA + 1);

// Station name -> its entries in ascending order. Entries are only ever
// appended at nSta and dropped from nSta, and a name never changes while its
// entry is in use, so each list stays sorted and the first element with a
// property is the first match of a linear search.
std::unordered_map<std::string, std::vector<int>> staIndex;

std::vector<double> badTim;

std::size_t badTimPos(int k, int e, int w) {
  return static_cast<std::size_t>(((k - 1) * 2 + (e - 1)) * MAXWIN + (w - 1));
}

}  // namespace

Station& sta(int i) {
  return stations.at(static_cast<std::size_t>(i));
}

void indexStation() {
  staIndex[sta(nSta).staNam].push_back(nSta);
}

void unindexLastStation() {
  auto it = staIndex.find(sta(nSta).staNam);
  if (it == staIndex.end() || it->second.empty() || it->second.back() != nSta) return;
  it->second.pop_back();
  if (it->second.empty()) staIndex.erase(it);
}

int findStation(std::string_view name) {
  auto it = staIndex.find(textrec::fit(name, 16));
  if (it == staIndex.end() || it->second.empty()) return 0;
  return it->second.front();
}

int findKinematicStation(std::string_view name) {
  auto it = staIndex.find(textrec::fit(name, 16));
  if (it == staIndex.end()) return 0;
  for (int i : it->second) {
    if (sta(i).rmsMin != 0.0) return i;
  }
  return 0;
}

double& BADTIM(int k, int e, int w) {
  return badTim.at(badTimPos(k, e, w));
}

void allocBadTim() {
  int status = 0;
  if (badTim.empty()) {
    try {
      badTim.resize(static_cast<std::size_t>(MAXSAT) * 2 * MAXWIN);
    } catch (const std::bad_alloc&) {
      status = 1;
    }
  }
  files::ALCERR(status, "BADTIM", {MAXSAT, 2, MAXWIN}, "PTSCAN");
  badTim.assign(badTim.size(), unsetVal);
}

void resetOptions() {
  rmsOpt = false;
  rmsLim = 0.0;
  linOut = 0;
  filBad.assign(32, ' ');
  filOk.assign(32, ' ');
  for (auto& e : extNam) e.assign(3, ' ');
  for (auto& d : dirNam) d.assign(255, ' ');
  delPhs = false;
  clkInp.assign(32, ' ');
  clkOut.assign(32, ' ');
  noClk = 1;
}

void resetScanState() {
  filLst.resize(1, MAXFIL, 32);
  nFil = 0;

  nSta = 0;
  for (auto& s : stations) s = Station{};
  staIndex.clear();

  nSat = 0;
  satNum.fill(0);
  nStaSat.fill(0);
  for (auto& list : staSat) list.clear();
  nRem = 0;
  satRem.fill(0);
  satLimitReported = false;
  if (!badTim.empty()) badTim.assign(badTim.size(), unsetVal);

  havePrevEvent = false;
  prevEventSta.assign(16, ' ');
  prevEventSat = 0;
  sumBad = 0;
  sumObs = 0;
}

}  // namespace scanner
