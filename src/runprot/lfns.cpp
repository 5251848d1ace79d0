/*
 * Default unit numbers; output and errors share unit 6 at the start.
 */
#include "runprot/lfns.h"

namespace runprot {

int inpLfn = 5;
int outLfn = 6;
int errLfn = 6;

}  // namespace runprot
