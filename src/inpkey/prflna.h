// The list of the run's input and output files in the program output.
#pragma once

#include <optional>

namespace inpkey {

void PRFLNA(std::optional<int> lineLen = std::nullopt);

}  // namespace inpkey
