#include "scanner/reportfile.h"

#include <cstring>
#include <utility>
#include <vector>

#include "files/filnam.h"
#include "files/opnfil.h"
#include "files/samefile.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/unit.h"

namespace scanner {

std::string staRep(255, ' ');
std::string staPlt(255, ' ');

namespace {

constexpr int consoleLfn = 6;

// The files that the run writes besides the reports, by keyword.
std::vector<std::pair<std::string, std::string>> otherOutputs() {
  std::vector<std::pair<std::string, std::string>> out;
  if (runprot::outLfn != consoleLfn) out.emplace_back("SYSOUT", textrec::unitName(runprot::outLfn));
  if (runprot::errLfn != consoleLfn && runprot::errLfn != runprot::outLfn) {
    out.emplace_back("SYSERR", textrec::unitName(runprot::errLfn));
  }
  out.emplace_back("FILBAD", filBad);
  out.emplace_back("FIL_OK", filOk);
  if (noClk == 0) out.emplace_back("CLKOUT", clkOut);
  return out;
}

void refuse(std::string_view keyWord, std::string_view name, std::string_view otherKey) {
  textrec::putRec(runprot::errLfn, "(/,A,3(/,16X,A,A),/)",
                  " *** PG PTSCAN: OUTPUT FILE WOULD OVERWRITE ANOTHER OUTPUT FILE",
                  "KEYWORD: ", textrec::trimmed(keyWord),
                  "FILE   : ", textrec::trimmed(textrec::stripped(name)),
                  "ALSO   : ", textrec::trimmed(otherKey));
  runprot::EXITRC(2);
}

}  // namespace

void readReportOptions() {
  int irc = 0;
  staRep.assign(255, ' ');
  staPlt.assign(255, ' ');
  files::GTFLNA(0, "STAREP", staRep, irc);
  files::GTFLNA(0, "STAPLT", staPlt, irc);
}

void checkReportsAgainstOutputs() {
  const std::pair<std::string_view, const std::string*> reports[] = {{"STAREP", &staRep},
                                                                     {"STAPLT", &staPlt}};
  for (const auto& [key, name] : reports) {
    if (textrec::isBlank(*name)) continue;
    for (const auto& [otherKey, otherName] : otherOutputs()) {
      if (files::sameFile(*name, otherName)) refuse(key, *name, otherKey);
    }
  }
  if (files::sameFile(staRep, staPlt)) refuse("STAPLT", staPlt, "STAREP");
}

ReportFile::ReportFile(int lfn, std::string_view keyWord, const std::string& name)
    : lfn_(lfn), keyWord_(keyWord), name_(name) {
  int ios = 0;
  files::OPNFIL(lfn_, name_, "UNKNOWN", "FORMATTED", " ", " ", ios);
  files::OPNERR(runprot::errLfn, lfn_, ios, name_, "PTSCAN");
}

void ReportFile::write(std::string_view rec) {
  if (firstErrno_ != 0) return;
  firstErrno_ = textrec::writeRecord(lfn_, rec);
}

void ReportFile::close() {
  const int rc = textrec::closeUnit(lfn_);
  const int err = firstErrno_ != 0 ? firstErrno_ : rc;
  if (err == 0) return;
  textrec::putRec(runprot::errLfn, "(/,A,3(/,16X,A,A),/)", " *** PG PTSCAN: WRITING FAILED",
                  "FILE NAME : ", textrec::trimmed(textrec::stripped(name_)),
                  "KEYWORD   : ", keyWord_, "REASON    : ", std::strerror(err));
  runprot::EXITRC(2);
}

}  // namespace scanner
