/*
 * Reads the names of the station report, the station chart and the station history from the
 * options, and wraps the unit of one report. A report is opened through OPNFIL with any open
 * failure passed to OPNERR, written record by record, and closed through CLSCHK, which reports a
 * failed write.
 */
#include "scanner/reportfile.h"

#include "files/filnam.h"
#include "files/opnfil.h"
#include "runprot/lfns.h"
#include "runprot/wrterr.h"
#include "textrec/unit.h"

namespace scanner {

std::string staRep(255, ' ');
std::string staPlt(255, ' ');
std::string staHis(255, ' ');

void readReportOptions() {
  int irc = 0;
  // Blanked first, so that a name from an earlier call does not remain.
  staRep.assign(255, ' ');
  staPlt.assign(255, ' ');
  staHis.assign(255, ' ');
  // The return code is not looked at: all three keywords are optional.
  files::GTFLNA(0, "STAREP", staRep, irc);
  files::GTFLNA(0, "STAPLT", staPlt, irc);
  files::GTFLNA(0, "STAHIS", staHis, irc);
}

ReportFile::ReportFile(int lfn, const std::string& name) : lfn_(lfn) {
  int ios = 0;
  files::OPNFIL(lfn_, name, "UNKNOWN", "FORMATTED", " ", " ", ios,
                {.output = textrec::OutputKind::whole});
  files::OPNERR(runprot::errLfn, lfn_, ios, name, "PTSCAN");
}

void ReportFile::write(std::string_view rec) {
  // A failure sticks to the unit and is reported by close().
  textrec::writeRecord(lfn_, rec);
}

void ReportFile::close() {
  runprot::CLSCHK(lfn_, " *** PG PTSCAN: ");
}

}  // namespace scanner
