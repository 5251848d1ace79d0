// What every fuzz target shares: a work folder of its own, a run that ends
// without ending the process, and the program-wide state set back between
// inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// Thrown by the terminator that the fuzz targets install in EXIT_PGM.
struct RunEnded {
  int exitStatus;
};

// Once per process: a fresh temporary folder for the files of the inputs, the
// console sent to /dev/null, the throwing terminator.
void init();

// Before every input: the keyword record, the scanner's options and tables
// and the LFNs back to their initial state, every unit from 10 to 999 closed,
// and the program output and error channel on files of the work folder.
void reset();

// The absolute name of a file of the work folder (at most 32 characters).
std::string workPath(const std::string& leaf);

// Writes the input as a file of the work folder and gives its absolute name.
std::string writeInput(const std::string& leaf, const std::uint8_t* data, std::size_t size);

// Runs a call that may end the run through EXITRC; the exit status of an
// ended run, or -1 when the call returned.
template <class F>
int guarded(F&& call) {
  try {
    call();
  } catch (const RunEnded& e) {
    return e.exitStatus;
  }
  return -1;
}

}  // namespace fuzzsupport
