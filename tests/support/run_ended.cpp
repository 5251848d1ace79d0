/*
 * Installs, at static initialisation, a terminator that ends a run by throwing RunEnded with its
 * exit status.
 */
#include "support/run_ended.h"

#include "runprot/exitrc.h"

namespace {
[[noreturn]] void throwRunEnded(int exitStatus) { throw RunEnded{exitStatus}; }
const bool installed = (runprot::setTerminator(throwRunEnded), true);
}  // namespace
