#include "runprot/process.h"
#include "scanner/ptscan.h"
#include "scanner/usage.h"

int main(int argc, char** argv) {
  runprot::setCommandLine(argc, argv);
  if (const auto status = scanner::answerInfoRequest()) return *status;
  scanner::PTSCAN();
  return 0;
}
