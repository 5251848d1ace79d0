/*
 * Keeps every keyword the options reading knows in one static table and answers lookups on it.
 * knownKeyword and nearestKeyword walk the rows in table order, so a name gets the first row that
 * matches it. outputKeywords and dataOutputKeywords filter the rows by fileName and writeRank.
 * keywordInForce decides a row's KeyWhen from the options already read into the run's state, so it
 * gives meaningful answers only after that reading.
 */
#include "scanner/keywords.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "scanner/reportfile.h"
#include "scanner/runsummary.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"

namespace scanner {

namespace {

// Every keyword that a run may read, in the order the run reads them. A
// keyword that the code starts to read is one more line here (the manual
// page test fails until it is).
using K = KeyKind;
using W = KeyWhen;
// The range text shared by every check box row.
constexpr std::string_view box = "0 or 1";
// Seven rows carry a fileName: FILBAD, FIL_OK, CLKOUT, STAREP, STAPLT, RUNSUM and STAHIS, in that
// order. STAHIS has no writeRank, so it counts as an output but not as a data output.
const KnownKeyword table[] = {
    {"TITLE", "title of the run"},
    {"CAMPAIGN", "campaign of the title block"},
    {"SES_INFO", "session of the title block"},
    {"YR4_INFO", "year of the title block"},
    {"ENVIRONMENT", "variables of file names", K::list},
    {"DELETE_FILES", "files deleted at the end", K::list},
    {"SYSINP", "standard input file", K::input},
    {"SYSOUT", "program output file", K::output},
    {"SYSERR", "error file", K::output},
    {"ERRMRG", "check box: errors into the program output", K::checkBox, W::always, box},
    {"SYSODEF", "check box: default name of the program output", K::checkBox, W::always, box},
    {"DESCR_", "description of a keyword"},
    {"MSG_", "description of a keyword"},
    {"RMS_OPT", "check box: bad station detection", K::checkBox, W::always, box},
    {"RMSMAX", "RMS limit in metres", K::value, W::withRmsOpt},
    {"LINOUT", "limit on \"OUT\" lines", K::value, W::withRmsOpt},
    {"FILBAD", "list of the files of rejected stations", K::output, W::withRmsOpt, {}, &filBad, 2},
    {"FIL_OK", "list of the files of accepted stations", K::output, W::withRmsOpt, {}, &filOk, 3},
    {"DELPHS", "check box: phase files in FILBAD too", K::checkBox, W::withRmsOpt, box},
    {"EXTCZH", "extension of code header files", K::value, W::withRmsOpt},
    {"EXTCZO", "extension of code observation files", K::value, W::withRmsOpt},
    {"EXTPZH", "extension of phase header files", K::value, W::withRmsOpt},
    {"EXTPZO", "extension of phase observation files", K::value, W::withRmsOpt},
    {"DIRCZH", "directory of code header files", K::value, W::withRmsOpt},
    {"DIRCZO", "directory of code observation files", K::value, W::withRmsOpt},
    {"DIRPZH", "directory of phase header files", K::value, W::withRmsOpt},
    {"DIRPZO", "directory of phase observation files", K::value, W::withRmsOpt},
    {"RADIO_1", "radio buttons: FILLST (1) or OUTPUT (0)", K::radio, W::always, "1 or 0"},
    {"FILLST", "PTSOLV output files", K::input, W::withRadio},
    {"OUTPUT", "PTSOLV output files", K::input, W::withRadio},
    {"FILLST_TXT_COL_1", "column title of the printed list"},
    {"OUTPUT_TXT_COL_1", "column title of the printed list"},
    // The lists of this program have one column: the keywords of further
    // columns are the package's, not read here.
    {"FILLST_EXT_COL_", "extension of a further list column", K::value, W::never},
    {"FILLST_PTH_COL_", "directory of a further list column", K::value, W::never},
    {"OUTPUT_EXT_COL_", "extension of a further list column", K::value, W::never},
    {"OUTPUT_PTH_COL_", "directory of a further list column", K::value, W::never},
    {"CLKINP", "broadcast clock file read", K::input},
    {"CLKOUT", "adapted broadcast clock file", K::output, W::withClkInp, {}, &clkOut, 1},
    {"STAREP", "station report (CSV)", K::output, W::always, {}, &staRep, 4},
    {"STAPLT", "station chart (SVG)", K::output, W::always, {}, &staPlt, 5},
    {"RUNSUM", "run summary (JSON)", K::output, W::always, {}, &runSum, 6},
    // Read and written in place by the station history, not replaced whole.
    {"STAHIS", "station history (SQLite database)", K::output, W::always, {}, &staHis},
    {"STAHISN", "sessions of the station history's window", K::value, W::withStaHis, "1 to 1000"},
    {"STRICT", "check box: every message ends the run", K::checkBox, W::always, box},
    {"CONST", "constants file of the package", K::input, W::never},
};

// A row name ending in '_' stands for a family; an empty name is never a family.
bool isFamily(std::string_view name) {
  return !name.empty() && name.back() == '_';
}

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Letters to insert, delete or change, and neighbours to swap, to turn a
// into b.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // This is the restricted form of the distance: each adjacent swap costs 1, and a swapped pair is
  // not edited again. For example, "SYSOTU" against "SYSOUT" reaches d[6][6] = d[4][4] + 1 = 1.
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // The full (n + 1) by (m + 1) table costs n times m steps, which is small for names this short.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const KnownKeyword> keywordTable() {
  return table;
}

std::vector<const KnownKeyword*> outputKeywords() {
  std::vector<const KnownKeyword*> out;
  for (const KnownKeyword& k : table) {
    if (k.fileName) out.push_back(&k);
  }
  return out;
}

// The result keeps table order, not writeRank order: CLKOUT, rank 1, comes after FILBAD, rank 2.
std::vector<const KnownKeyword*> dataOutputKeywords() {
  std::vector<const KnownKeyword*> out;
  for (const KnownKeyword* k : outputKeywords()) {
    if (k->writtenWhole()) out.push_back(k);
  }
  return out;
}

// This reads the run's globals rmsOpt, noClk and staHis. withRadio and always fall to the default
// and count as in force.
bool keywordInForce(const KnownKeyword& k) {
  switch (k.when) {
    case KeyWhen::withRmsOpt:
      return rmsOpt;
    case KeyWhen::withClkInp:
      // An output clock file equal to the input one has been refused.
      return noClk == 0;
    case KeyWhen::withStaHis:
      return !textrec::isBlank(staHis);
    case KeyWhen::never:
      return false;
    default:
      return true;
  }
}

// Only edge blanks are trimmed and the comparison is case-sensitive. A family matches only a
// longer name, so "DESCR_" on its own yields null.
const KnownKeyword* knownKeyword(std::string_view name) {
  const std::string_view key = textrec::trimmed(name);
  for (const KnownKeyword& k : table) {
    if (isFamily(k.name) ? key.size() > k.name.size() && key.substr(0, k.name.size()) == k.name
                         : key == k.name) {
      return &k;
    }
  }
  return nullptr;
}

// A candidate is kept only when its distance is below the best so far, starting from limit + 1.
// Ties therefore go to the earlier row, and a name that matches exactly as typed is never offered.
// "sysout" becomes "SYSOUT" at distance 0 and is offered.
std::string nearestKeyword(std::string_view name) {
  const std::string key = upper(textrec::trimmed(name));
  // Short names are far apart already: one letter is all they may be off.
  const std::size_t limit = key.size() <= 4 ? 1 : 2;
  std::string best;
  std::size_t bestDist = limit + 1;
  for (const KnownKeyword& k : table) {
    std::string candidate(k.name);
    std::size_t dist = 0;
    // The distance is measured on the prefix up to and including the first '_'; the rest of the
    // name is then appended unchanged.
    if (isFamily(k.name)) {
      // A misspelt beginning of a family: DESC_SYSOUT is DESCR_SYSOUT.
      const std::size_t cut = key.find('_');
      if (cut == std::string::npos || cut + 1 >= key.size()) continue;
      dist = editDistance(key.substr(0, cut + 1), candidate);
      candidate += key.substr(cut + 1);
    } else {
      dist = editDistance(key, candidate);
    }
    if (dist < bestDist && candidate != std::string(textrec::trimmed(name))) {
      best = candidate;
      bestDist = dist;
    }
  }
  return best;
}

}  // namespace scanner
