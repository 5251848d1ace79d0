/*
 * Keeps the command-line arguments, program name excluded, in a function-local static that
 * commandArgs later returns.
 */
#include "runprot/process.h"

namespace runprot {

namespace {
std::vector<std::string>& args() {
  static std::vector<std::string> a;
  return a;
}
}  // namespace

void setCommandLine(int argc, const char* const* argv) {
  args().clear();
  for (int k = 1; k < argc; ++k) args().emplace_back(argv[k]);
}

const std::vector<std::string>& commandArgs() {
  return args();
}

}  // namespace runprot
