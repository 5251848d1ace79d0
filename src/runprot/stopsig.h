// A run asked to stop by SIGINT, SIGTERM or SIGHUP ends in order: the
// handler only notes the signal; the run looks at it between the files it
// scans, in the copy of the clock file and at the commit point, and ends
// through EXITRC with a message and return code 2, which leaves the old
// outputs as they were. A second signal ends the process at once.
#pragma once

#include "textrec/unit.h"

namespace runprot {

void installStopHandlers();

inline bool stopRequested() {
  return textrec::stopSignal != 0;
}

// Ends the run with its message when a signal has asked it to stop.
void STOPCHK();

}  // namespace runprot
