#include "runprot/defcon.h"

#include <cmath>

namespace runprot {

double pi = 0.0;
double degPerRad = 0.0;
double arcSecPerRad = 0.0;

void DEFCON(int option) {
  pi = 4.0 * std::atan(1.0);
  degPerRad = 180.0 / pi;
  arcSecPerRad = 3600.0 * 180.0 / pi;
  if (option != 1) return;

  // Option 1: the general constants file. Not read yet; the file constants
  // and their reading belong here.
}

}  // namespace runprot
