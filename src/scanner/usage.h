// The two words that ask the program about itself instead of starting a run:
// "--help" (or "-h") and "--version", each only as the one argument of the
// command line. Every other command line names the options file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace scanner {

// The program's version, set once with the project.
const char* programVersion();

// The text to print for the command line, none when it starts a run.
std::optional<std::string> infoText(const std::vector<std::string>& args);

// Prints the text for the process's command line to standard output. The
// exit status when the command line asked for it (0, or 1 when the text could
// not be written), none when the command line starts a run.
std::optional<int> answerInfoRequest();

}  // namespace scanner
