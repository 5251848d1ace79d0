/*
 * Builds two lists of station file names: one for rejected stations on locLfn and one for accepted
 * ones on resLfn. openResultLists opens each list only when its name is given, listStationFiles
 * adds one station's names and counts it, and closeResultLists closes both and notes their fate
 * for the run summary. The lists must be opened before any station is listed.
 */
#include "scanner/resultlists.h"

#include <string>

#include "files/filelist.h"
#include "files/opnfil.h"
#include "runprot/lfns.h"
#include "runprot/wrterr.h"
#include "scanner/runsummary.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"
#include "textrec/listio.h"
#include "textrec/unit.h"

namespace scanner {

namespace {

// One open flag and one station count per list, set back by openList.
bool badOpen = false;
bool okOpen = false;
int nBadListed = 0;
int nOkListed = 0;

void openList(int lfn, const std::string& name, bool& isOpen, int& count) {
  isOpen = false;
  count = 0;
  // A blank name leaves the list closed, so listStationFiles writes nothing to it.
  if (textrec::trimLen(name) == 0) return;
  int ios = 0;
  files::OPNFIL(lfn, name, "UNKNOWN", "FORMATTED", " ", " ", ios,
                {.output = textrec::OutputKind::whole});
  files::OPNERR(runprot::errLfn, lfn, ios, name, "PTSCAN");
  isOpen = true;
}

// An empty list is removed, so that no empty list remains on disk.
void closeList(int lfn, std::string_view keyWord, bool& isOpen, int count) {
  if (!isOpen) return;
  runprot::CLSCHK(lfn, " *** PG PTSCAN: ", count == 0);
  isOpen = false;
  noteOutput(keyWord, count == 0 ? OutputFate::deletedEmpty : OutputFate::written);
}

// The file of kind j (1..4) of a station whose base name is baseName.
std::string kindName(int j, std::string_view baseName) {
  // The 1-based kind indexes the 0-based arrays; for example, a directory "A/", a base name "ST01"
  // and an extension "X" give "A/ST01.X".
  std::string name(textrec::trimmed(dirNam[j - 1]));
  name += textrec::trimmed(baseName);
  name += '.';
  name += textrec::trimmed(extNam[j - 1]);
  return name;
}

}  // namespace

void openResultLists() {
  openList(locLfn, filBad, badOpen, nBadListed);
  openList(resLfn, filOk, okOpen, nOkListed);
}

void listStationFiles(int iSta, bool rejected) {
  const bool writing = rejected ? badOpen : okOpen;
  if (!writing) return;
  files::FileParts parts;
  int irc = 0;
  files::SPLITFIL(0, sta(iSta).staFil, parts, irc);
  // A name that SPLITFIL cannot split is neither listed nor counted.
  if (irc != 0) return;
  if (rejected) {
    // With delPhs the four kinds are listed, otherwise the first two; the count is of stations,
    // not of lines.
    const int nKind = delPhs ? 4 : 2;
    for (int j = 1; j <= nKind; ++j) textrec::listWrite(locLfn, kindName(j, parts.name));
    ++nBadListed;
  } else {
    textrec::listWrite(resLfn, kindName(1, parts.name));
    ++nOkListed;
  }
}

void closeResultLists() {
  closeList(locLfn, "FILBAD", badOpen, nBadListed);
  closeList(resLfn, "FIL_OK", okOpen, nOkListed);
}

}  // namespace scanner
