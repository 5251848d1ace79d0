// General constants: the angle factors used by the conversions, set once at
// start-up.
#pragma once

namespace runprot {

// 0.0 until DEFCON has run.
extern double pi;
extern double degPerRad;
extern double arcSecPerRad;

// Sets the constants. Option 1 also reads the general constants file.
void DEFCON(int option);

}  // namespace runprot
