/*
 * Copies the broadcast clock file clkInp to clkOut, leaving out the records of satellites listed
 * in satRem. It first reports the removed numbers on the program output. It then marks the title
 * line as adapted and copies the next four header lines unchanged. Data records are copied until
 * end of file or the first blank line, dropping those whose first three columns name a removed
 * satellite. Any read failure ends the run with return code 2, and both files are checked on
 * closing before the output is noted as written.
 */
#include "scanner/clockfile.h"

#include <algorithm>
#include <string>
#include <vector>

#include "files/opnfil.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/stopsig.h"
#include "runprot/wrterr.h"
#include "scanner/runsummary.h"
#include "scanner/satevents.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/unit.h"
#include "textrec/values.h"

namespace scanner {

namespace {

[[noreturn]] void clockReadError() {
  textrec::putRec(
      runprot::errLfn,
      R"L((/," *** PG PTSCAN: READING ERROR IN CLOCK FILE",/,"                FILE: ",A,/))L",
      textrec::trimmed(clkInp));
  runprot::EXITRC(2);
}

// satRem is used from index 1 on: its nRem entries after index 0 are the removed satellites.
bool removed(int satNr) {
  return std::find(satRem.begin() + 1, satRem.begin() + 1 + nRem, satNr) !=
         satRem.begin() + 1 + nRem;
}

}  // namespace

void adaptClockFile() {
  using runprot::auxLfn;
  using runprot::errLfn;
  using runprot::outLfn;

  int ios = 0;
  files::OPNFIL(clkLfn, clkInp, "OLD", "FORMATTED", "READONLY", " ", ios);
  files::OPNERR(errLfn, clkLfn, ios, clkInp, "PTSCAN");
  files::OPNFIL(auxLfn, clkOut, "UNKNOWN", "FORMATTED", " ", " ", ios,
                {.output = textrec::OutputKind::whole});
  files::OPNERR(errLfn, auxLfn, ios, clkOut, "PTSCAN");

  std::vector<textrec::Val> items;
  items.emplace_back("    SATELLITE NUMBER(S):");
  for (int r : removalOrder()) items.emplace_back(satRem[static_cast<std::size_t>(r)]);
  textrec::putRec(outLfn, "(1X,I3,A)", nRem, " SATELLITE(S) REMOVED FROM BROADCAST CLOCK FILE.");
  textrec::listWriteV(outLfn, items);
  textrec::putRec(outLfn, "(A)", "");

  std::string line;
  line.reserve(80);

  // The title says that the file is no longer the original one.
  if (textrec::readRecord(clkLfn, line, 80) != textrec::RecStatus::ok) clockReadError();
  // Columns 44 to 64 of the title take the note, padded to 21 characters.
  line.replace(43, 21, textrec::fit(" (ADAPTED BY PTSCAN)", 21));
  textrec::putRec(auxLfn, "(A)", line);

  for (int i = 2; i <= 5; ++i) {
    if (textrec::readRecord(clkLfn, line, 80) != textrec::RecStatus::ok) clockReadError();
    textrec::putRec(auxLfn, "(A)", line);
  }

  for (;;) {
    // A stop signal is checked once per record, before the next read.
    if (runprot::stopRequested()) runprot::STOPCHK();
    const textrec::RecStatus st = textrec::readRecord(clkLfn, line, 80);
    if (st == textrec::RecStatus::eof) break;
    if (st != textrec::RecStatus::ok) clockReadError();
    if (textrec::isBlank(line)) {
      // A blank line ends the copy; nothing that follows it in the input is read or written.
      textrec::putRec(auxLfn, "(//)");
      break;
    }
    int satNr = 0;
    if (textrec::getRec(line, "(I3)", satNr) != textrec::RecStatus::ok) clockReadError();
    if (!removed(satNr)) textrec::putRec(auxLfn, "(A)", line);
  }

  runprot::CLSINP(clkLfn, " *** PG PTSCAN: ");
  runprot::CLSCHK(auxLfn, " *** PG PTSCAN: ");
  noteOutput("CLKOUT", OutputFate::written);
}

}  // namespace scanner
