#include "scanner/ptscan.h"

#include "runprot/exitrc.h"

namespace scanner {

void PTSCAN() { runprot::EXITRC(0); }

}  // namespace scanner
