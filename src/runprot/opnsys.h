// Where the program output and the error channel go.
#pragma once

namespace runprot {

void OPNSYS();

}  // namespace runprot
