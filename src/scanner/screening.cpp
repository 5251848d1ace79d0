/*
 * Screens every entry of the station table against the run's rules and writes the findings to the
 * output listing. screenStations sets back and then fills the verdicts, the per-rule breaks, the
 * verdict counts and the largest RMS, which the other functions here read. closingSummary
 * therefore depends on a screening having run first, since it prints rmsTop and iRmsTop.
 * kinematicSummary only reads the station table and writes its header just before the first
 * kinematic entry, so a run without one prints nothing.
 */
#include "scanner/screening.h"

#include "runprot/lfns.h"
#include "scanner/resultlists.h"
#include "scanner/state.h"
#include "textrec/layout.h"

namespace scanner {

// With no entry having results these stay 0.0 and 1, and the summary names entry 1 with an RMS of
// 0.00.
double rmsTop = 0.0;
int iRmsTop = 1;

namespace {

std::vector<Verdict> verdicts;
std::vector<RuleBreaks> breaks;
VerdictCounts counts;

// The same test as findKinematicStation: a nonzero rmsMin marks the entry.
bool isKinematic(const Station& s) {
  return s.rmsMin != 0.0;
}

}  // namespace

const std::vector<Verdict>& stationVerdicts() {
  return verdicts;
}

const VerdictCounts& verdictCounts() {
  return counts;
}

namespace {

void count(Verdict v) {
  switch (v) {
    case Verdict::noResults:
      ++counts.noResults;
      break;
    case Verdict::rmsAboveLimit:
      ++counts.rmsAboveLimit;
      break;
    case Verdict::badObsOutLines:
      ++counts.badObsOutLines;
      break;
    case Verdict::accepted:
      // Without the detection a station with results is judged on nothing.
      ++(rmsOpt ? counts.accepted : counts.notScreened);
      break;
  }
}

}  // namespace

std::vector<std::string> builtInRules() {
  return {
      "a station without results is rejected",
      "the closing summary warns about every station with more than 50 % bad observations",
      "an \"OUT\" line counts for a station when its number of epochs is above 50",
      "a satellite counted \"OUT\" at " + std::to_string(STATHRESH) +
          " stations is reported and removed from the adapted clock file",
      "at most " + std::to_string(MAXFIL) + " files, " + std::to_string(MAXLIN) +
          " lines read of each (the rest is ignored), " + std::to_string(MAXSTA) +
          " stations and " + std::to_string(MAXSAT) + " satellites",
  };
}

// Out of range, or before any screening, both flags come back false.
RuleBreaks ruleBreaks(int i) {
  if (i < 1 || static_cast<std::size_t>(i) > breaks.size()) return {};
  return breaks[static_cast<std::size_t>(i) - 1];
}

void kinematicSummary() {
  using runprot::outLfn;
  bool headerDone = false;
  for (int i = 1; i <= nSta; ++i) {
    const Station& s = sta(i);
    if (!isKinematic(s)) continue;
    if (!headerDone) {
      textrec::putRec(
          outLfn, "(4(/,A),/)",
          " SUMMARY FOR KINEMATIC SOLUTIONS:", " -------------------------------",
          "                     RMS OF EPOCH SOLUTION (M)           NUMBER OF EPOCHS",
          " STATION NAME         MEAN      MIN      MAX         TOTAL   FEW OBS   SINGULAR");
      headerDone = true;
    }
    textrec::putRec(outLfn, "(1X,A16,3X,3(F8.2,1X),1X,3(4X,I6))", s.staNam, s.rms, s.rmsMin,
                    s.rmsMax, s.nEpo, s.nFew, s.nSing);
  }
}

void screenStations() {
  using runprot::outLfn;
  rmsTop = 0.0;
  iRmsTop = 1;
  verdicts.clear();
  breaks.clear();
  counts = VerdictCounts{};
  for (int i = 1; i <= nSta; ++i) {
    const Station& s = sta(i);
    // Entries without results never become the top; with equal RMS values the strict test keeps
    // the first entry.
    if (s.rms != unsetVal && s.rms > rmsTop) {
      rmsTop = s.rms;
      iRmsTop = i;
    }

    // Every rule against its limit; the first broken one is the verdict.
    const bool results = s.rms != unsetVal;
    RuleBreaks broke;
    // RMSMAX 0 turns this rule off.
    broke.rms = results && rmsLim > 0.0 && s.rms > rmsLim;
    // Both halves must hold, e.g. badObs 50.0 with nOut 12 against LINOUT 10 breaks it, badObs
    // 49.9 does not; LINOUT 0 turns it off.
    broke.share = results && s.badObs >= badObsLimit && linOut != 0 && s.nOut >= linOut;
    breaks.push_back(broke);

    // The rules are tried in a fixed order, so an entry breaking both the RMS and the third rule
    // gets rmsAboveLimit while breaks still records both.
    Verdict verdict = Verdict::accepted;
    if (!results) {
      verdict = Verdict::noResults;
      textrec::putRec(
          outLfn,
          R"L((/," ### PG PTSCAN: NO RESULTS ARE AVAILABLE ","FOR STATION: ",A16,/,16X,"FILE: ",A32))L",
          s.staNam, s.staFil);
    } else if (broke.rms) {
      verdict = Verdict::rmsAboveLimit;
      textrec::putRec(
          outLfn,
          R"L((/," ### PG PTSCAN: RMS LARGER THAN ",F7.2," M FOR STATION: ",A16,/,16X,"FILE: ",A32,/,16X,"RMS : ",F8.2," M"))L",
          rmsLim, s.staNam, s.staFil, s.rms);
    } else if (broke.share) {
      verdict = Verdict::badObsOutLines;
      textrec::putRec(
          outLfn,
          R"L((/," ### PG PTSCAN: IN CASE OF BAD OBSERVATIONS > 50.0","% NUMBER OF",/,16X,"""OUT"" LINES LARGER THAN",I5," FOR STATION: ",A16,/,16X,"FILE : ",A32,/,16X,"LINES: ",I6))L",
          linOut, s.staNam, s.staFil, s.nOut);
    }
    verdicts.push_back(verdict);
    count(verdict);
    listStationFiles(i, verdict != Verdict::accepted);
  }
}

void closingSummary() {
  using runprot::outLfn;
  double badTop = 0.0;
  int iBadTop = 0;
  for (int i = 1; i <= nSta; ++i) {
    const Station& s = sta(i);
    // Entries without results take no part in the largest share or the warnings.
    if (s.rms == unsetVal) continue;
    if (s.badObs > badTop) {
      badTop = s.badObs;
      iBadTop = i;
    }
    // This test is strictly above the limit, while the third rule acts from the limit itself, so a
    // share of exactly 50.0 draws no warning here.
    if (s.badObs > badObsLimit) {
      textrec::putRec(
          outLfn,
          R"L((/," ### PG PTSCAN: NUMBER OF BAD OBS LARGER THAN ","50% FOR STATION: ",A16,/,16X,"FILE   : ",A32,/,16X,"BAD OBS: ",F8.2," %"))L",
          s.staNam, s.staFil, s.badObs);
    }
  }
  textrec::putRec(outLfn, R"L((/,1X,I3," FILES, MAX. RMS:",F8.2," M FOR STATION: ",A16))L", nSta,
                  rmsTop, sta(iRmsTop).staNam);
  // iBadTop stays 0 when no entry with results has a share above 0.0, and then this line is left
  // out.
  if (iBadTop > 0) {
    textrec::putRec(outLfn, R"L((11X," MAX. BAD:",F8.2," % FOR STATION: ",A16))L", badTop,
                    sta(iBadTop).staNam);
  }
}

}  // namespace scanner
