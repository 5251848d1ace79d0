// The two words that ask the program about itself instead of starting a run:
// "--help" (or "-h") and "--version", each only as the one argument of the
// command line. Every other command line names the options file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// The lines that a run adds on standard error, given where its error channel
// went (the console, or the name of its file; empty when even the console
// failed) and how many messages it got. A run that does not end cleanly:
// that it ended with an error and where its messages are; the usage when
// the command line named no options file (nothing, or a word starting with
// "-" that is no file); the folder in which a relative name that could not
// be opened was looked for, or the folder that is missing when that is why
// (missingFolder). A run with exit status 0: one line when it wrote
// messages, which a chain that looks only at the exit status would miss;
// nothing when it wrote none. Standard output and the files of the run are
// not touched.
std::string endOfRunLines(int exitStatus, const std::vector<std::string>& args,
                          std::optional<std::string> errChannel, std::string_view openFailed,
                          std::string_view folder, int messages = 0,
                          std::string_view missingFolder = {});

// Ends the process of a run of the shipped program: flushes the units, adds
// the lines above on standard error and exits with the status.
[[noreturn]] void endRunProcess(int exitStatus);

}  // namespace scanner
