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

// How the process finally ends, given the exit status. The shipped program
// flushes its units and ends the process; tests and fuzzers install a
// terminator that ends the run without ending themselves.
using Terminator = void (*)(int exitStatus);
void setTerminator(Terminator t);

}  // namespace runprot
