// The program-wide logical file numbers of the run protocol.
#pragma once

namespace runprot {

// Standard input, or the file that reconnects it.
extern int inpLfn;
// Program output: the console, or the file that the input file names.
extern int outLfn;
// Error channel: the console, a file of its own, or the program output.
extern int errLfn;

// Short-lived files; also the highest LFN that the end of the run closes.
inline constexpr int auxLfn = 999;

}  // namespace runprot
