// The copy of a broadcast satellite-clock file without the records of the
// satellites that the event register removes.
#pragma once

namespace scanner {

void adaptClockFile();

}  // namespace scanner
