// File names from keywords and the resolution of ${NAME} references in them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace files {

// The file name of a keyword, into filNam (cut or padded to its size()).
// option 1: required (a missing or blank name ends the run); else optional.
void GTFLNA(int option, std::string_view keyWord, std::string& filNam, int& irc);

// Replaces ${NAME} and $X references from the keyword "ENVIRONMENT", in place
// and within the text's own length. option 0 silent, 1 warn, 2 error.
void RPLENVAR(int option, std::string& text);
// What RPLENVAR with a report would say about text: the body of each of its
// messages (after " ### SR RPLENVAR: " or " *** SR RPLENVAR: "), in order;
// nothing is written. For the check of an options file, which tells the
// messages of a run without running it.
std::vector<std::string> RPLENVARSAYS(std::string_view text);

// True when the input file has been read and holds the keyword.
bool KEYEXIST(std::string_view keyWord);

}  // namespace files
