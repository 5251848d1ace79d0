// The list of the run's input and output files, as the input file describes
// them, in the program output.
#include "inpkey/prflna.h"

#include <array>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "files/limits.h"
#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "scanner/listhelp.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace inpkey {

namespace {

// General input files: listed first, in this order.
constexpr std::array<std::string_view, 45> inputFiles = {
    "CONST",   "DATUM",   "GPSUTC",  "JPLEPH", "POTCOE",  "SETIDES", "OTIDES", "ALBEMIS", "ALBREFL",
    "SATCRUX", "SATELL",  "PHASECC", "ANTAZI", "RECEIVR", "FRQINFO", "NUTMOD", "SUBMOD",  "POLE",
    "STDORB",  "STDOR1",  "RPRCOE",  "TABFIL", "SATCLK",  "RXCLKIN", "DCBINP", "ISBINP",  "ABBREV",
    "STAINFO", "STAFILE", "COORD",   "COORD1", "COORD2",  "CRDINP",  "CRDMTR", "VELOS",   "VELAPR",
    "VELINP",  "VELMTR",  "VELOCI",  "ECCENT", "OCNLOAD", "ATMLOAD", "STAWGT", "TROPEST", "IONOS"};

// Output and auxiliary files: listed last, after the files of neither table.
constexpr std::array<std::string_view, 27> outputFiles = {
    "REPOSSUM", "SUMOUT",  "SUMFIL", "SUMACC",  "SUMMARY", "HISTOGRAM",    "SMCINO",
    "SMEINO",   "WEKSUM",  "WKSSUM", "RESID",   "RESPLOT", "PLOTSKL",      "PLOTRS",
    "PLTFIL",   "RESIDRS", "SYSOUT", "SYSERR",  "AUXFIL",  "AUXCOD",       "AUXFIL1",
    "AUXFIL2",  "AUXPHS",  "OBCOPY", "SCRATCH", "TABAUX",  "SESSION_TABLE"};

constexpr std::string_view descrPrefix = "DESCR_";
constexpr int unknownFile = 1000;

// The described keyword: 32 characters from the seventh of the name.
std::string describedKey(std::string_view name) {
  return textrec::fit(name.size() > descrPrefix.size() ? name.substr(descrPrefix.size()) : "", 32);
}

// 0 for a keyword that describes nothing; else the place of the described
// keyword in the listing.
int orderIndex(std::string_view name) {
  if (!textrec::colsEq(name, 1, descrPrefix)) return 0;
  const std::string key = describedKey(name);
  int idx = unknownFile;
  for (std::size_t k = 0; k < inputFiles.size(); ++k) {
    if (textrec::eqPadded(key, inputFiles[k])) {
      idx = static_cast<int>(k + 1);
      break;
    }
  }
  for (std::size_t k = 0; k < outputFiles.size(); ++k) {
    if (textrec::eqPadded(key, outputFiles[k])) {
      idx = unknownFile + static_cast<int>(k + 1);
      break;
    }
  }
  return idx;
}

std::string_view firstValue(const std::vector<std::string_view>& values) {
  return values.empty() ? std::string_view{} : values[0];
}

}  // namespace

void PRFLNA(std::optional<int> lineLen) {
  const std::string sep(static_cast<std::size_t>(std::max(lineLen.value_or(79), 0)), '-');

  std::vector<std::string> names;
  int irc = 0;
  READKEYS("*", names, irc);

  textrec::putRec(runprot::outLfn, "(A)", " INPUT AND OUTPUT FILENAMES");
  textrec::putRec(runprot::outLfn, "(1X,A,//,1X,A)", std::string_view(sep).substr(0, 26), sep);

  const std::size_t n = names.size();
  std::vector<int> idxKeyw;
  std::vector<int> indKeyw;
  files::ALCERR(files::allocStatus([&] { idxKeyw.assign(n, 0); }), "idxKeyw",
                {static_cast<long>(n)}, "prflna");
  files::ALCERR(files::allocStatus([&] { indKeyw.assign(n, 0); }), "indKeyw",
                {static_cast<long>(n)}, "prflna");

  for (std::size_t i = 0; i < n; ++i) idxKeyw[i] = orderIndex(names[i]);
  scanner::SORTIDX(idxKeyw, indKeyw);

  // Views: only the first values are listed, and the described keyword may
  // hold a thousand file names.
  std::vector<std::string_view> descrVal;
  std::vector<std::string_view> fileVal;
  for (const int pos : indKeyw) {
    const std::size_t i = static_cast<std::size_t>(pos - 1);
    if (idxKeyw[i] == 0) continue;
    READKEYS(names[i], descrVal, irc);
    READKEYS(textrec::trimmed(describedKey(names[i])), fileVal, irc);
    const std::string_view file = firstValue(fileVal);
    const std::string fileName =
        textrec::isBlank(file) ? std::string(" ---") : textrec::fit(file, 32);
    textrec::putRec(runprot::outLfn, "(1X,A32,A2,A)", firstValue(descrVal), ": ",
                    textrec::trimmed(fileName));
  }
  textrec::putRec(runprot::outLfn, "(1X,A,/,/)", sep);
}

}  // namespace inpkey
