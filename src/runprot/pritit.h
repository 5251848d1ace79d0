// The title block of the program output and the name of the running program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace runprot {

// 8 characters, blank until the title block is written.
extern std::string progName;

void PRITIT(std::string_view pgmNam, std::string_view purpose, std::optional<int> width = std::nullopt);

}  // namespace runprot
