#include "runprot/exitrc.h"

#include <cstdlib>

#include "textrec/unit.h"

namespace runprot {

namespace {
void endProcess(int exitStatus) {
  textrec::flushAllUnits();
  std::_Exit(exitStatus);
}
Terminator terminator = endProcess;
}  // namespace

void setTerminator(Terminator t) { terminator = t ? t : endProcess; }

void EXITRC(int irc) { EXIT_PGM(irc); }

void EXIT_MEN(int) {}
void EXIT_DEL() {}

void EXIT_PGM(int irc) {
  textrec::flushAllUnits();
  terminator(irc == 0 || irc == 1 ? 0 : 1);
  std::_Exit(irc == 0 || irc == 1 ? 0 : 1);  // a terminator must not return
}

}  // namespace runprot
