// The program driver: runs a whole PTSCAN run and ends it through EXITRC.
#pragma once

namespace scanner {

[[noreturn]] void PTSCAN();

// What follows the scan of the last file, up to the closing summary: the
// reports, the adapted clock file and the result lists.
void closingSequence();

}  // namespace scanner
