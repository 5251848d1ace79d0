// The verdict on every station and the summary report of the run.
#pragma once

namespace scanner {

// Largest RMS found by the screening and the entry that holds it; the
// closing summary prints them.
extern double rmsTop;
extern int iRmsTop;

void kinematicSummary();
void screenStations();
void closingSummary();

}  // namespace scanner
