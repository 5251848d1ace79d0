#include "scanner/usage.h"

#include <unistd.h>

#include <cerrno>

#include "runprot/process.h"

#ifndef PTSCAN_VERSION
#error "PTSCAN_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace scanner {

namespace {

constexpr const char* helpText =
    "Usage: ptscan OPTIONS-FILE\n"
    "       ptscan --help | -h | --version\n"
    "\n"
    "Screens the stations of a run of the point-positioning program PTSOLV.\n"
    "ptscan reads the options file (keyword lines, normally written by the\n"
    "menu front end) and the PTSOLV output files that it lists, and writes:\n"
    "  - the program output and the error messages (files named by SYSOUT and\n"
    "    SYSERR, or the console): kinematic summary, a warning for every\n"
    "    rejected station, closing summary;\n"
    "  - the lists of the files of rejected and of accepted stations (FILBAD,\n"
    "    FIL_OK), when RMS_OPT is 1;\n"
    "  - a copy of the broadcast clock file CLKINP without the satellites seen\n"
    "    as repositioned at 5 stations (CLKOUT);\n"
    "  - on request a station report in CSV (STAREP) and a chart in SVG (STAPLT).\n"
    "\n"
    "The options file is the only argument; all arguments together, joined by\n"
    "one blank, name it. No environment variable is read: ${VAR} in file\n"
    "names comes from the ENVIRONMENT keyword of the options file.\n"
    "\n"
    "Exit status: 0 when the run finished successfully, 1 when it ended with\n"
    "an error (the messages are on the error channel).\n"
    "\n"
    "The manual page tells every keyword, rule, file and message: man ptscan\n";

}  // namespace

const char* programVersion() {
  return PTSCAN_VERSION;
}

std::optional<std::string> infoText(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::nullopt;
  if (args[0] == "--help" || args[0] == "-h") return std::string(helpText);
  if (args[0] == "--version") return std::string("ptscan ") + PTSCAN_VERSION + "\n";
  return std::nullopt;
}

std::optional<int> answerInfoRequest() {
  const std::optional<std::string> text = infoText(runprot::commandArgs());
  if (!text) return std::nullopt;
  const char* p = text->data();
  std::size_t n = text->size();
  while (n > 0) {
    const ssize_t k = ::write(1, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return 1;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return 0;
}

}  // namespace scanner
