// Satellite events: long outlier intervals of one satellite seen at several
// stations, which point to a repositioning or a clock reset of the satellite.
#pragma once

#include <string_view>
#include <vector>

namespace scanner {

// A satellite numbered 50 above its usual number counts with its usual number.
// Inline: every line of an outlier table asks.
inline int SATBASE(int satNr) {
  if (satNr >= 900) return satNr;
  return satNr % 100 > 50 ? satNr - 50 : satNr;
}

// Enters one counted "OUT" event of satellite s (after SATBASE) at a station.
void enterSatEvent(int s, std::string_view staName, double start, double end);

// Whether enterSatEvent keeps the window of an event of satellite s: only
// once the satellite is in the register. The first event of a satellite
// enters it without its window, and the register turns the events of other
// satellites away when it is full.
bool satEventKeepsWindow(int s);

// Forgets what the look-ups of satellite numbers have learnt about the
// register; called whenever the register is set back.
void forgetSatLookups();

// Indices (1-based) into satRem of the removed satellites by ascending number.
std::vector<int> removalOrder();

// The report of the satellites that reached the station threshold.
void reportSatEvents();

}  // namespace scanner
