// The two lists of file names for the next steps of the processing chain:
// the code (and phase) files of rejected stations, the code header files of
// accepted ones.
#pragma once

namespace scanner {

void openResultLists();
void listStationFiles(int iSta, bool rejected);
void closeResultLists();

}  // namespace scanner
