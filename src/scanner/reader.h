// The scan of one PTSOLV output file into the station table, the "OUT"
// counts and the satellite event register.
#pragma once

#include <string_view>

namespace scanner {

// Scans the file open on locLfn; filNam names it in error messages.
void scanPtsolvFile(std::string_view filNam);

}  // namespace scanner
