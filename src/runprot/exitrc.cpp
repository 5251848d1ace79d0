#include "runprot/exitrc.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "files/opnfil.h"
#include "files/outputregister.h"
#include "history/record.h"
#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "runprot/pritit.h"
#include "runprot/stopsig.h"
#include "runprot/timing.h"
#include "runprot/wrterr.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/unit.h"

namespace runprot {

std::string guiHookFile(255, ' ');

namespace {

void endProcess(int exitStatus) {
  textrec::flushAllUnits();
  std::_Exit(exitStatus);
}
Terminator terminator = endProcess;
EndStep endStep = nullptr;

// More blank lines than this in a row end the menu helper file for good.
constexpr int maxBlankRun = 1000;

}  // namespace

void setTerminator(Terminator t) {
  terminator = t ? t : endProcess;
}

void setEndStep(EndStep step) {
  endStep = step;
}

void EXITRC(int irc) {
  auto& key = inpkey::inpKey;
  // The commit point of the data outputs: a run that ends well puts them in
  // place before anything else of its end, so that the menu helper and the
  // delete list see the new files; any other end leaves the old ones.
  if ((irc == 0 || irc == 1) && key.status == 2 && !key.inOpen) {
    // The last moment a stop is honoured: afterwards the new files are in place.
    STOPCHK();
    if (!history::commitTogether([](const files::CommitOptions& options) {
          return files::commitOutputs(" *** SR EXITRC: ", options);
        })) {
      irc = 2;
    }
  } else {
    files::abandonOutputs();
  }
  if (key.status == 2 && !key.inOpen) {
    // Set before the clean-up so that a stop inside it comes back here and
    // goes straight to the end.
    key.status = 3;
    EXIT_MEN(irc);
    EXIT_DEL();
  } else if (!textrec::eqPadded(progName, "PANVAL")) {
    const char* msg = nullptr;
    if (key.inOpen) {
      msg = " ### SR EXITRC: PROGRAM HAS BEEN STOPPED IN OPNFIL";
    } else if (key.status == 1) {
      msg = " ### SR EXITRC: PROGRAM HAS BEEN STOPPED DURING INITIALIZATION";
    } else if (key.status >= 3) {
      msg = " ### SR EXITRC: PROGRAM HAS BEEN STOPPED DURING EXITING";
    }
    if (msg) textrec::putRec(errLfn, "(/,A,/)", msg);
  }
  key.status = 3;
  EXIT_PGM(irc);
}

void EXIT_MEN(int irc) {
  if (!textrec::eqPadded(progName, "GUIHOOK")) return;

  int ios = 0;
  files::OPNFIL(auxLfn, guiHookFile, "OLD", "FORMATTED", "", "", ios);
  if (ios != 0) return;

  // A long run of blank lines is taken as the end of the file's contents.
  std::string line;
  int nLin = 0;
  int nBlank = 0;
  while (textrec::readRecord(auxLfn, line, 255) == textrec::RecStatus::ok) {
    if (textrec::isBlank(line)) {
      if (++nBlank > maxBlankRun) {
        nLin -= maxBlankRun;
        break;
      }
    } else {
      nBlank = 0;
    }
    ++nLin;
  }

  std::vector<std::string> buffer;
  try {
    buffer.resize(static_cast<std::size_t>(nLin));
  } catch (const std::bad_alloc&) {
    textrec::putRec(errLfn, "(/,A,/)",
                    " *** SR EXIT_MEN: Variable \"buffer\" could not be allocated");
    return;
  }

  const std::string ircLine = std::string("GUIHOOK_IRCODE  1  \"") + (irc == 0 ? "0" : "2") + "\"";
  textrec::rewindUnit(auxLfn);
  for (auto& l : buffer) {
    if (textrec::readRecord(auxLfn, l, 255) != textrec::RecStatus::ok) l = std::string(255, ' ');
    if (textrec::colsEq(l, 1, "GUIHOOK_IRCODE")) l = textrec::fit(ircLine, 255);
  }
  textrec::closeUnit(auxLfn);

  files::OPNFIL(auxLfn, guiHookFile, "OLD", "FORMATTED", "", "", ios);
  if (ios != 0) return;
  for (const auto& l : buffer) textrec::putRec(auxLfn, "(A)", textrec::trimmed(l));
  textrec::closeUnit(auxLfn);
}

void EXIT_DEL() {
  if (textrec::isBlank(progName)) return;

  const auto& key = inpkey::inpKey;
  for (int i = 0; i < key.nDel && i < static_cast<int>(key.delFil.size()); ++i) {
    const std::string_view name = textrec::trimmed(key.delFil[static_cast<std::size_t>(i)]);
    // An unresolved variable would make the inquiry end the run.
    if (name.find('$') != std::string_view::npos) continue;

    bool exist = false;
    bool opened = false;
    int lfn = -1;
    files::INQUIRE({.file = name, .exist = &exist, .opened = &opened, .number = &lfn});
    if (!exist) continue;
    if (opened) {
      textrec::closeUnit(lfn, true);
      continue;
    }
    int ios = 0;
    files::OPNFIL(auxLfn, name, "UNKNOWN", "UNFORMATTED", "", "", ios);
    if (ios != 0) files::OPNFIL(auxLfn, name, "UNKNOWN", "FORMATTED", "", "", ios);
    if (ios == 0) textrec::closeUnit(auxLfn, true);
  }
}

void EXIT_PGM(int irc) {
  // An output that has lost records turns the end into a failure before the
  // program output says how the run ended.
  constexpr std::string_view head = " *** SR EXIT_PGM: ";
  if (CKWRITE(head)) irc = 2;
  if (const EndStep step = endStep) {
    endStep = nullptr;
    irc = step(irc);
  }
  CPUFINAL(irc);

  for (int lfn = 10; lfn <= auxLfn; ++lfn) {
    if (!textrec::unitOpen(lfn)) continue;
    // The empty record that would follow for the unit has nowhere to go: the
    // unit is closed, and the console has the line above.
    if (textrec::closeUnit(lfn) != 0) {
      textrec::listWrite(6, " *** SR EXIT_PGM: Cannot close LFN", lfn);
    }
  }
  // Failures of the end lines and at the closes, and the console's last lines.
  if (CKWRITE(head)) irc = 2;
  // Nothing is committed any more; the outputs of the run are free for the next.
  files::abandonOutputs();
  files::releaseOutputLocks();
  history::closeHistory();

  const int exitStatus = irc == 0 || irc == 1 ? 0 : 1;
  terminator(exitStatus);
  std::_Exit(exitStatus);  // a terminator that returns still ends the run
}

}  // namespace runprot
