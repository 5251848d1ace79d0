#include "runprot/process.h"
#include "scanner/ptscan.h"

int main(int argc, char** argv) {
  runprot::setCommandLine(argc, argv);
  scanner::PTSCAN();
  return 0;
}
