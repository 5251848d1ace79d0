#include "scanner/keywords.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "textrec/fixtext.h"

namespace scanner {

namespace {

// Every keyword that a run may read. A keyword that the code starts to read
// is one more line here (the manual page test fails until it is).
constexpr KnownKeyword table[] = {
    {"TITLE", "title of the run"},
    {"CAMPAIGN", "campaign of the title block"},
    {"SES_INFO", "session of the title block"},
    {"YR4_INFO", "year of the title block"},
    {"ENVIRONMENT", "variables of file names"},
    {"DELETE_FILES", "files deleted at the end"},
    {"SYSINP", "standard input file"},
    {"SYSOUT", "program output file"},
    {"SYSERR", "error file"},
    {"ERRMRG", "check box: errors into the program output"},
    {"SYSODEF", "check box: default name of the program output"},
    {"DESCR_", "description of a keyword"},
    {"MSG_", "description of a keyword"},
    {"RMS_OPT", "check box: bad station detection"},
    {"RMSMAX", "RMS limit in metres"},
    {"LINOUT", "limit on \"OUT\" lines"},
    {"FILBAD", "list of the files of rejected stations"},
    {"FIL_OK", "list of the files of accepted stations"},
    {"DELPHS", "check box: phase files in FILBAD too"},
    {"EXTCZH", "extension of code header files"},
    {"EXTCZO", "extension of code observation files"},
    {"EXTPZH", "extension of phase header files"},
    {"EXTPZO", "extension of phase observation files"},
    {"DIRCZH", "directory of code header files"},
    {"DIRCZO", "directory of code observation files"},
    {"DIRPZH", "directory of phase header files"},
    {"DIRPZO", "directory of phase observation files"},
    {"RADIO_1", "radio buttons: FILLST (1) or OUTPUT (0)"},
    {"FILLST", "PTSOLV output files"},
    {"OUTPUT", "PTSOLV output files"},
    {"FILLST_TXT_COL_1", "column title of the printed list"},
    {"OUTPUT_TXT_COL_1", "column title of the printed list"},
    // The lists of this program have one column: the keywords of further
    // columns are the package's, not read here.
    {"FILLST_EXT_COL_", "extension of a further list column", false},
    {"FILLST_PTH_COL_", "directory of a further list column", false},
    {"OUTPUT_EXT_COL_", "extension of a further list column", false},
    {"OUTPUT_PTH_COL_", "directory of a further list column", false},
    {"CLKINP", "broadcast clock file read"},
    {"CLKOUT", "adapted broadcast clock file"},
    {"STAREP", "station report (CSV)"},
    {"STAPLT", "station chart (SVG)"},
    {"RUNSUM", "run summary (JSON)"},
    {"STAHIS", "station history (SQLite database)"},
    {"STAHISN", "sessions of the station history's window"},
    {"STRICT", "check box: every message ends the run"},
    {"CONST", "constants file of the package", false},
};

bool isFamily(std::string_view name) {
  return !name.empty() && name.back() == '_';
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Letters to insert, delete or change, and neighbours to swap, to turn a
// into b.
std::size_t editDistance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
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

std::span<const KnownKeyword> keywordTable() {
  return table;
}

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

std::string nearestKeyword(std::string_view name) {
  const std::string key = upper(textrec::trimmed(name));
  // Short names are far apart already: one letter is all they may be off.
  const std::size_t limit = key.size() <= 4 ? 1 : 2;
  std::string best;
  std::size_t bestDist = limit + 1;
  for (const KnownKeyword& k : table) {
    std::string candidate(k.name);
    std::size_t dist = 0;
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
