/*
 * Sets the angle factors and, for option 1, reads the general constants file named by the keyword
 * CONST into the global constants. Each record names a constant in columns 1 to 6 and gives its
 * value in columns 10 to 25. Records that cannot be split into these fields or that name no known
 * constant are skipped. A value that cannot be decoded ends the run with code 2. The wavelength
 * and per-satellite tables are derived from C, FREQ1 and FREQ2 only after the whole file is read.
 */
#include "runprot/defcon.h"

#include <cmath>
#include <string>
#include <string_view>

#include "files/filnam.h"
#include "files/opnfil.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/unit.h"

namespace runprot {

double pi = 0.0;
double degPerRad = 0.0;
double arcSecPerRad = 0.0;

double C = 0.0, FREQ1 = 0.0, FREQ2 = 0.0, FREQ5 = 0.0, FREQP = 0.0, FREQG1 = 0.0, FREQG2 = 0.0,
       DFRQG1 = 0.0, DFRQG2 = 0.0, FREQGP = 0.0;
double FRQE1 = 0.0, FRQE5 = 0.0, FRQE5a = 0.0, FRQE5b = 0.0, FRQE6 = 0.0, FRQS1 = 0.0, FRQS5 = 0.0;
double FRQC1 = 0.0, FRQC2 = 0.0, FRQC5b = 0.0, FRQC6 = 0.0, FRQJ1 = 0.0, FRQJ2 = 0.0, FRQJ5 = 0.0,
       FRQJ6 = 0.0;
double GM = 0.0, GMS = 0.0, GMM = 0.0, AU = 0.0, AE = 0.0, J2 = 0.0, CONRE = 0.0, FACTEC = 0.0,
       P0 = 0.0, OMEGA = 0.0, ETUTC = 0.0;
double WGTPHA = 0.0, WGTCOD = 0.0, HREF = 0.0, PREF = 0.0, TREF = 0.0, HUMREF = 0.0;

std::array<double, nWlgt> wlgt{};
std::array<std::array<double, 2>, maxSatSlots> satFreq{};
std::array<std::array<double, nWlgt>, maxSatSlots> satWlgt{};

namespace {

struct FileConstant {
  const char* name;  // as it stands in columns 1 to 6 of the file
  double* value;
};

// Maps each name in the file to the global it sets; constantNamed returns the first entry that
// compares blank-padded equal, or null for a record to ignore.
const FileConstant fileConstants[] = {
    {"C", &C},           {"FREQ1", &FREQ1},   {"FREQ2", &FREQ2},   {"FREQ5", &FREQ5},
    {"FREQP", &FREQP},   {"FREQG1", &FREQG1}, {"FREQG2", &FREQG2}, {"DFRQG1", &DFRQG1},
    {"DFRQG2", &DFRQG2}, {"FREQGP", &FREQGP}, {"FRQE1", &FRQE1},   {"FRQE5", &FRQE5},
    {"FRQE5a", &FRQE5a}, {"FRQE5b", &FRQE5b}, {"FRQE6", &FRQE6},   {"FRQS1", &FRQS1},
    {"FRQS5", &FRQS5},   {"FRQC1", &FRQC1},   {"FRQC2", &FRQC2},   {"FRQC5b", &FRQC5b},
    {"FRQC6", &FRQC6},   {"FRQJ1", &FRQJ1},   {"FRQJ2", &FRQJ2},   {"FRQJ5", &FRQJ5},
    {"FRQJ6", &FRQJ6},   {"GM", &GM},         {"GMS", &GMS},       {"GMM", &GMM},
    {"AU", &AU},         {"AE", &AE},         {"J2", &J2},         {"CONRE", &CONRE},
    {"FACTEC", &FACTEC}, {"P0", &P0},         {"OMEGA", &OMEGA},   {"ET-UTC", &ETUTC},
    {"WGTPHA", &WGTPHA}, {"WGTCOD", &WGTCOD}, {"HREF", &HREF},     {"PREF", &PREF},
    {"TREF", &TREF},     {"HUMREF", &HUMREF},
};

double* constantNamed(std::string_view name6) {
  for (const auto& fc : fileConstants) {
    if (textrec::eqPadded(name6, fc.name)) return fc.value;
  }
  return nullptr;
}

void setWavelengths() {
  const double l1 = C / FREQ1;
  const double l2 = C / FREQ2;
  wlgt = {l1, l2, l1 * l2 / (l1 + l2), l1 - l2, l1 * l2 / (l2 - l1)};
  for (int k = 0; k < maxSatSlots; ++k) {
    satFreq[static_cast<std::size_t>(k)] = {FREQ1, FREQ2};
    satWlgt[static_cast<std::size_t>(k)] = wlgt;
  }
}

}  // namespace

void DEFCON(int option) {
  // Set on every call, whatever the option: degPerRad is about 57.2958 and arcSecPerRad about
  // 206264.8.
  pi = 4.0 * std::atan(1.0);
  degPerRad = 180.0 / pi;
  arcSecPerRad = 3600.0 * 180.0 / pi;
  if (option != 1) return;

  // Zeroing first means a constant the file does not set reads 0.0 afterwards, also when DEFCON
  // runs again.
  for (const auto& fc : fileConstants) *fc.value = 0.0;

  std::string filNam(32, ' ');
  int irc = 0;
  files::GTFLNA(1, "CONST", filNam, irc);
  int ios = 0;
  files::OPNFIL(auxLfn, filNam, "OLD", "FORMATTED", "READONLY", "", ios);
  files::OPNERR(errLfn, auxLfn, ios, filNam, "DEFCON");

  std::string line;
  while (textrec::readRecord(auxLfn, line, 255) == textrec::RecStatus::ok) {
    std::string name(6, ' ');
    std::string valText(16, ' ');
    if (textrec::getRec(line, "(A6,3X,A16)", name, valText) != textrec::RecStatus::ok) continue;
    double* target = constantNamed(name);
    if (!target) continue;
    // A blank value field cannot give a number either: it is reported the same way.
    // A value field that ends the read at once ("/") leaves the constant as it was.
    double value = *target;
    if (textrec::listRead(valText, value) != textrec::RecStatus::ok) {
      textrec::putRec(errLfn,
                      "(/,\" *** SR DEFCON: ERROR DECODING DATA ON THE \",\"FOLLOWING LINE:\",/,"
                      "1X,A6,3X,A16,/)",
                      name, valText);
      EXITRC(2);
    }
    *target = value;
  }

  setWavelengths();
  textrec::closeUnit(auxLfn);
}

}  // namespace runprot
