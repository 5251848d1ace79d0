// The end of every run.
#pragma once

#include <string>

namespace runprot {

// The name of the menu helper's own input file (255 characters), set by the
// menu helper program only; the end of its run writes the return code there.
extern std::string guiHookFile;

// Ends the run with a return code; never returns.
[[noreturn]] void EXITRC(int irc);

// The final step: timing report, closing every unit, ending the process.
[[noreturn]] void EXIT_PGM(int irc);
void EXIT_MEN(int irc);
void EXIT_DEL();

// A last step of a run that asked for one (the run summary): called once by
// EXIT_PGM, after every output has been flushed and checked and before the
// end lines, with the return code the run ends with; returns the return code
// to end with, which its own failure may turn into 2. Taken away before it
// is called, so that a stop inside it ends the run without it.
using EndStep = int (*)(int irc);
void setEndStep(EndStep step);

// How the process finally ends, given the exit status. The shipped program
// flushes its units and ends the process; tests and fuzzers install a
// terminator that ends the run without ending themselves.
using Terminator = void (*)(int exitStatus);
void setTerminator(Terminator t);

}  // namespace runprot
