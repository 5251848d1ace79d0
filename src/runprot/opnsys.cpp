#include "runprot/opnsys.h"

#include <string>
#include <string_view>

#include "files/filnam.h"
#include "files/opnfil.h"
#include "files/samefile.h"
#include "inpkey/ckopt.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/strict.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/unit.h"

namespace runprot {

namespace {

constexpr int sysOutLfn = 998;
constexpr int sysErrLfn = 997;

// The standard input is only read; the program output and the error file
// are logs written as the run goes.
void openChecked(int lfn, std::string_view name, std::string_view status, int repLfn) {
  int ios = 0;
  if (lfn == inpLfn) {
    files::OPNFIL(lfn, name, status, "", "READONLY", "", ios);
  } else {
    files::OPNFIL(lfn, name, status, "", "", "", ios, {.output = textrec::OutputKind::log});
  }
  files::OPNERR(repLfn, lfn, ios, name, "OPNSYS");
}

// An output file always starts empty: an old one is removed first (the file
// a link points to, never the link, a device or a FIFO).
void removeIfExists(int lfn, std::string_view name, int repLfn) {
  bool exist = false;
  files::INQUIRE({.file = name, .exist = &exist});
  if (!exist) return;
  openChecked(lfn, name, "UNKNOWN", repLfn);
  textrec::closeUnit(lfn, true);
}

// The error file's open failures are reported on the channel in force
// before it, since the file itself is what could not be opened.
void openErrorFile(std::string_view name, bool testExistence) {
  files::CKOUTFIL(" *** SR OPNSYS: ", "SYSERR", name);
  const int repLfn = errLfn;
  errLfn = sysErrLfn;
  if (testExistence) {
    removeIfExists(errLfn, name, repLfn);
  } else {
    openChecked(errLfn, name, "NEW", repLfn);
    textrec::closeUnit(errLfn, true);
  }
  openChecked(errLfn, name, "NEW", repLfn);
}

}  // namespace

void OPNSYS() {
  int errCnt = 0;
  int irc = 0;
  textrec::setMessageUnit(errLfn != outLfn ? errLfn : 0);
  // The register of the run's output files starts here, with the channels.
  files::outputFiles.clear();

  std::string inpNam(255, ' ');
  files::GTFLNA(0, "SYSINP", inpNam, irc);
  if (irc == 0) openChecked(inpLfn, inpNam, "OLD", errLfn);

  std::string outNam(255, ' ');
  int ircOut = 0;
  files::GTFLNA(0, "SYSOUT", outNam, ircOut);
  if (ircOut == 0) {
    files::CKOUTFIL(" *** SR OPNSYS: ", "SYSOUT", outNam);
    outLfn = sysOutLfn;
    removeIfExists(outLfn, outNam, errLfn);
    openChecked(outLfn, outNam, "NEW", errLfn);
  }

  std::string errNam(255, ' ');
  if (files::KEYEXIST("ERRMRG")) {
    bool merge = false;
    inpkey::CKOPTB(1, {"ERRMRG"}, "OPNSYS", "Merge program messages into output", errCnt,
                   {.isSet = &merge});
    if (merge) {
      errLfn = outLfn;
    } else {
      files::GTFLNA(1, "SYSERR", errNam, irc);
      if (textrec::eqPadded(errNam, "SYSOUT")) {
        errLfn = outLfn;
      } else {
        openErrorFile(errNam, true);
      }
    }
  } else {
    files::GTFLNA(0, "SYSERR", errNam, irc);
    if (irc != 0 || textrec::eqPadded(errNam, "SYSOUT")) {
      errLfn = outLfn;
    } else {
      openErrorFile(errNam, false);
    }
  }

  // A name ending in two digits looks like the menu's default program output
  // name although the user asked for a name of their own.
  const std::string_view outTrim = textrec::trimmed(outNam);
  if (ircOut == 0 && outTrim.size() >= 2 && files::KEYEXIST("SYSODEF")) {
    int number = 0;
    const bool numbered = textrec::getRec(outTrim.substr(outTrim.size() - 2), "(I2)", number) ==
                          textrec::RecStatus::ok;
    bool defName = false;
    inpkey::CKOPTB(1, {"SYSODEF"}, "OPNSYS", "Use default name for program output", errCnt,
                   {.isSet = &defName});
    if (!defName && numbered) {
      textrec::putRec(
          errLfn, "(/,A,/,16X,A,/)",
          " ### SR OPNSYS: Special program output requested, but default file name found.",
          "Program output: " + std::string(outTrim));
      STRICTCK();
    }
  }

  // What is said on a channel of its own reaches its file as it is said. A
  // channel merged into the program output is that buffered log: a flush
  // there would cost a system call for every line of the program output.
  textrec::setMessageUnit(errLfn != outLfn ? errLfn : 0);
  if (errCnt != 0) EXITRC(2);
}

}  // namespace runprot
