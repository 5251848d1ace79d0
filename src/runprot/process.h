// The process's own facts: its command line.
#pragma once

#include <string>
#include <vector>

namespace runprot {

// Kept by the process entry before the driver starts.
void setCommandLine(int argc, const char* const* argv);

// The arguments after the program name.
const std::vector<std::string>& commandArgs();

}  // namespace runprot
