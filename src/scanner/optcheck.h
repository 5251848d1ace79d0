// The check of an options file without a run: "ptscan --check OPTIONS_FILE"
// reads the options file as a run would and says, in plain lines on standard
// output, what a run of it would meet, without opening any file for writing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scanner {

// The lines of the check of the options file inpFil, which has been read
// into inpKey; problems counts the lines that name something a run would
// say a message about, end on, or silently do otherwise than meant (an
// unknown keyword, a value outside its choices).
std::string CHKOPT(std::string_view inpFil, int& problems);

// For the command line "--check OPTIONS_FILE": reads the options file, writes
// the lines of CHKOPT and gives the exit status, 0 when nothing was found and
// 1 otherwise; none for every other command line.
std::optional<int> answerCheckRequest();

}  // namespace scanner
