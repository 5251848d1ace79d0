// The program driver: runs a whole PTSCAN run and ends it through EXITRC.
#pragma once

#include <string_view>

namespace scanner {

// Ends the run before anything is written when the folder of an output
// (named by keyWord; variables resolved) does not exist: the run would
// find out only when it opens the output, after the scan of every file.
void CKOUTDIR(std::string_view keyWord, std::string_view name);

[[noreturn]] void PTSCAN();

// What follows the scan of the last file, up to the closing summary: the
// reports, the adapted clock file and the result lists.
void closingSequence();

}  // namespace scanner
