// The opt-in strict run: an options file with STRICT 1 wants no run that
// has something to say. Every message after which a run would go on (a
// keyword not found, a variable not resolved, a value outside its choices, a
// warning) ends it instead, right after the message.
#pragma once

namespace runprot {

// True while the options file has been read and asks for STRICT 1.
bool strictRun();

// Called after a message after which the run would go on: in a strict run it
// says so and ends the run through EXITRC with return code 2. Does nothing
// once the run is ending.
void STRICTCK();

}  // namespace runprot
