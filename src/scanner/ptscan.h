// The program driver: runs a whole PTSCAN run and ends it through EXITRC.
#pragma once

namespace scanner {

[[noreturn]] void PTSCAN();

}  // namespace scanner
