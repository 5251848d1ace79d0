#include "scanner/stationreport.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "history/record.h"
#include "scanner/reportfile.h"
#include "scanner/runsummary.h"
#include "scanner/screening.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"

namespace scanner {

namespace {

// Record ends of the report, as RFC 4180 has them; the unit adds the LF.
constexpr std::string_view crlfEnd = "\r";

std::string intText(int value) {
  return std::to_string(value);
}

// A value of the report: empty where PTSOLV printed asterisks, since the
// number they stand for is no measurement.
std::string measured(double value) {
  return value == overflowVal ? std::string() : fullPrecision(value);
}

}  // namespace

std::string sourceFile(int i) {
  const auto it = std::lower_bound(nStaAfterFile.begin(), nStaAfterFile.end(), i);
  if (i < 1 || it == nStaAfterFile.end()) return {};
  const int file = static_cast<int>(it - nStaAfterFile.begin()) + 1;
  return std::string(textrec::trimmed(textrec::stripped(filLst.at(1, file))));
}

std::string overflowedColumns(int i) {
  const Station& s = sta(i);
  // Only the three values of a statistics block can be asterisks; the other
  // value lines end the run when they do not hold a number. Whatever kind
  // the station is taken for (a minimum of 0.00 makes it static), every
  // value in asterisks is named: its cell is empty for that reason.
  std::string cols;
  const std::pair<double, const char*> values[] = {
      {s.rms, "rms_m"}, {s.rmsMin, "rms_min_m"}, {s.rmsMax, "rms_max_m"}};
  for (const auto& [value, name] : values) {
    if (value != overflowVal) continue;
    if (!cols.empty()) cols += ';';
    cols += name;
  }
  return cols;
}

std::string csvField(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string fullPrecision(double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

StationJudgement judgement(int i) {
  const std::vector<Verdict>& verdicts = stationVerdicts();
  const Verdict v = i >= 1 && static_cast<std::size_t>(i) <= verdicts.size()
                        ? verdicts[static_cast<std::size_t>(i) - 1]
                        : Verdict::accepted;
  switch (v) {
    case Verdict::noResults:
      return {"rejected", "no results", true, true};
    case Verdict::rmsAboveLimit:
      return {"rejected", "RMS above the limit", true, true};
    case Verdict::badObsOutLines:
      return {"rejected", "bad observations with too many OUT lines", true, true};
    case Verdict::accepted:
      break;
  }
  // Without the bad station detection only a missing result is judged; a
  // station with results goes to no list, so it is not called accepted.
  if (!rmsOpt) return {"not screened", "bad station detection is off (RMS_OPT)", false, false};
  return {"accepted", "", false, true};
}

void writeStationReport() {
  if (textrec::isBlank(staRep)) return;
  ReportFile rep(repLfn, staRep);
  rep.write(
      "station,file,kind,rms_m,rms_min_m,rms_max_m,bad_obs_percent,out_lines,epochs,"
      "few_obs_epochs,singular_epochs,verdict,reason,ptsolv_file,overflowed" +
      history::reportHeaderColumns() + std::string(crlfEnd));
  std::string row;
  for (int i = 1; i <= nSta; ++i) {
    const Station& s = sta(i);
    const bool kinematic = s.rmsMin != 0.0;
    const bool results = s.rms != unsetVal;
    const StationJudgement j = judgement(i);
    row.clear();
    row += csvField(textrec::trimmed(s.staNam));
    row += ',';
    row += csvField(textrec::trimmed(textrec::stripped(s.staFil)));
    row += ',';
    row += kinematic ? "kinematic" : "static";
    row += ',';
    if (results) row += measured(s.rms);
    row += ',';
    if (kinematic) row += measured(s.rmsMin);
    row += ',';
    if (kinematic) row += measured(s.rmsMax);
    row += ',';
    row += fullPrecision(s.badObs);
    row += ',';
    row += intText(s.nOut);
    row += ',';
    if (kinematic)
      row += intText(s.nEpo) + ',' + intText(s.nFew) + ',' + intText(s.nSing);
    else
      row += ",,";
    row += ',';
    row += csvField(j.verdict);
    row += ',';
    row += csvField(j.reason);
    // Added at the end, so that readers by position keep their columns.
    row += ',';
    row += csvField(sourceFile(i));
    row += ',';
    row += overflowedColumns(i);
    row += history::reportColumns(i);
    row += crlfEnd;
    rep.write(row);
  }
  rep.close();
  noteOutput("STAREP", OutputFate::written);
}

}  // namespace scanner
