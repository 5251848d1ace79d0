// Test builds end a run by throwing RunEnded from the terminator of EXIT_PGM,
// so that a test can look at what the run wrote and at its exit status.
#pragma once

struct RunEnded {
  int exitStatus;
};
