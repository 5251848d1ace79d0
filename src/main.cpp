/*
 * Records the command line, then answers an info, check or history request with that request's
 * status; otherwise it sets the scanner's end routine as terminator and runs the scan.
 */
#include "history/reader.h"
#include "runprot/exitrc.h"
#include "runprot/process.h"
#include "scanner/optcheck.h"
#include "scanner/ptscan.h"
#include "scanner/usage.h"

int main(int argc, char** argv) {
  runprot::setCommandLine(argc, argv);
  if (const auto status = scanner::answerInfoRequest()) return *status;
  if (const auto status = scanner::answerCheckRequest()) return *status;
  if (const auto status = history::answerHistoryRequest()) return *status;
  runprot::setTerminator(scanner::endRunProcess);
  scanner::PTSCAN();
  return 0;
}
