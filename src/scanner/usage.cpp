/*
 * Answers the requests about the program itself and writes the closing lines of a run on standard
 * error. answerInfoRequest prints the help text or the version line when infoText finds one of
 * those words as the only argument. endRunProcess collects what the run leaves behind: the name
 * whose open failed, the error channel's unit and keyword file, the current folder, the message
 * count and the first missing folder of that name. It passes these to endOfRunLines, which only
 * builds text, and then exits the process, so it must be the last call of a run.
 */
#include "scanner/usage.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "files/filnam.h"
#include "files/opnfil.h"
#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "runprot/process.h"
#include "scanner/runsummary.h"
#include "textrec/fixtext.h"
#include "textrec/syscalls.h"
#include "textrec/unit.h"

#ifndef PTSCAN_VERSION
#error "PTSCAN_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace scanner {

namespace {

constexpr const char* helpText =
    "Usage: ptscan OPTIONS-FILE\n"
    "       ptscan --check OPTIONS-FILE\n"
    "       ptscan --history DB [STATION] [--csv | --json] [--last N]\n"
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
    "  - on request a station report in CSV (STAREP), a chart in SVG (STAPLT)\n"
    "    and a run summary in JSON (RUNSUM) that says how the run ended, its\n"
    "    messages, the limits in force, the files read and what became of\n"
    "    every output.\n"
    "\n"
    "The options file is the only argument; all arguments together, joined by\n"
    "one blank, name it. No environment variable is read: ${VAR} in file\n"
    "names comes from the ENVIRONMENT keyword of the options file.\n"
    "\n"
    "--check reads the options file and writes nothing: it says, line by line,\n"
    "what a run would meet (unknown keywords, missing ones and the value taken\n"
    "instead, values outside their choices, every file name, missing inputs,\n"
    "output clashes, the limits and rules in force); exit status 0 when a run\n"
    "would start without a message, 1 when not. STRICT 1 in the options file\n"
    "makes every message that a run would let pass end it with an error.\n"
    "\n"
    "--history reads the station history that runs with STAHIS record (an\n"
    "SQLite file) and writes nothing: the stations of the last N sessions\n"
    "(default 7) of each campaign, the most often rejected first, or the\n"
    "sessions of one STATION; a table, or CSV or JSON on request.\n"
    "\n"
    "Exit status: 0 when the run finished successfully, 1 when it ended with\n"
    "an error (the messages are on the error channel; standard error says\n"
    "where). A run that ends with 0 but wrote messages says how many on\n"
    "standard error.\n"
    "\n"
    "The manual page tells every keyword, rule, file and message: man ptscan\n";

// The first value of a keyword as the run took it, its variables resolved;
// read from the record directly, since the run is over.
std::string keywordFile(std::string_view keyWord) {
  // Takes the first entry whose padded name matches and that has a value; an entry without a value
  // is passed over for a later one of the same name.
  for (const inpkey::t_key& k : inpkey::inpKey.keys) {
    if (!textrec::eqPadded(k.name, keyWord) || k.value.empty()) continue;
    // Fitted to 255 columns for RPLENVAR, then stripped of the padding.
    std::string name = textrec::fit(k.value[0], 255);
    files::RPLENVAR(0, name);
    return std::string(textrec::stripped(name));
  }
  // No such keyword gives an empty name, which endOfRunLines reports as the console.
  return {};
}

// Where the messages of the run went: the console (empty), the file of the
// error channel, or nowhere when the console itself failed.
std::optional<std::string> errorChannel() {
  const int lfn = runprot::errLfn;
  // Unit 6 is the console: an error on it means the messages went nowhere.
  if (lfn == 6) {
    if (textrec::unitError(6) != 0) return std::nullopt;
    return std::string();
  }
  // Unit 997 takes its name from SYSERR, any other unit from SYSOUT.
  return keywordFile(lfn == 997 ? "SYSERR" : "SYSOUT");
}

std::string currentFolder() {
  char buf[PATH_MAX];
  // When getcwd fails, for instance on a path longer than the buffer, the folder is given as ".".
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The folder of a name that does not exist, the first missing one on its
// way (for "a/b/c.lst" with no "a": "a"); empty when its folder is there.
std::string missingFolderOf(const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty()) return {};
  std::error_code ec;
  fs::path folder = fs::path(name).parent_path();
  if (folder.empty() || fs::is_directory(folder, ec)) return {};
  fs::path missing = folder;
  // Climbs while the parent is missing, stopping at an empty parent or at the root, whose parent
  // is itself; an error of exists counts as missing. For "a/b/c.lst" with "a" but no "a/b", the
  // result is "a/b".
  while (!missing.parent_path().empty() && missing.parent_path() != missing &&
         !fs::exists(missing.parent_path(), ec)) {
    missing = missing.parent_path();
  }
  return missing.string();
}

}  // namespace

const char* programVersion() {
  return PTSCAN_VERSION;
}

std::optional<std::string> infoText(const std::vector<std::string>& args) {
  // Only a single argument asks; "--help x" starts a run instead.
  if (args.size() != 1) return std::nullopt;
  if (args[0] == "--help" || args[0] == "-h") return std::string(helpText);
  if (args[0] == "--version") return std::string("ptscan ") + PTSCAN_VERSION + "\n";
  return std::nullopt;
}

std::optional<int> answerInfoRequest() {
  const std::optional<std::string> text = infoText(runprot::commandArgs());
  if (!text) return std::nullopt;
  return textrec::writeAll(1, *text) == 0 ? 0 : 1;
}

std::string endOfRunLines(int exitStatus, const std::vector<std::string>& args,
                          std::optional<std::string> errChannel, std::string_view openFailed,
                          std::string_view folder, int messages, std::string_view missingFolder) {
  if (exitStatus == 0) {
    // With exit 0 and 3 messages in the SYSERR file, one line says "3 messages in" that name; no
    // messages, or a failed console, gives nothing.
    if (messages <= 0 || !errChannel) return {};
    const std::string count = std::to_string(messages) + (messages == 1 ? " message" : " messages");
    return errChannel->empty() ? "ptscan: finished; " + count + " on the console above\n"
                               : "ptscan: finished; " + count + " in " + *errChannel + "\n";
  }
  std::string out;
  // With the console failed, the channel line is left out, but the other lines are still built.
  if (errChannel) {
    out += errChannel->empty()
               ? "ptscan: run ended with an error; messages on the console above\n"
               : "ptscan: run ended with an error; messages in " + *errChannel + "\n";
  }
  // The options file as the run took it: all arguments joined by one blank.
  std::string joined;
  // Blank arguments are skipped and each is stripped: {" opts", "", "a.inp"} gives "opts a.inp".
  for (const std::string& a : args) {
    const std::string_view t = textrec::stripped(a);
    if (t.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += t;
  }
  // An existing file whose name starts with "-" is still taken as the options file; the dash is
  // checked on the first argument as given, before stripping.
  const bool noFile = joined.empty() || (!args.empty() && !args[0].empty() && args[0][0] == '-' &&
                                         ::access(joined.c_str(), F_OK) != 0);
  if (noFile) out += "usage: ptscan OPTIONS_FILE (see ptscan --help)\n";
  // When a folder is missing, that line is written instead of the line about the folder searched.
  if (!missingFolder.empty()) {
    out += "ptscan: the folder \"" + std::string(missingFolder) + "\" of \"" +
           std::string(openFailed) + "\" does not exist\n";
  } else if (!openFailed.empty() && openFailed.front() != '/' &&
             !(noFile && openFailed == joined)) {
    out += "ptscan: \"" + std::string(openFailed) + "\" was looked for in " + std::string(folder) +
           " (names are taken relative to the current folder)\n";
  }
  return out;
}

void endRunProcess(int exitStatus) {
  // std::_Exit below runs no destructors or exit handlers, so the units are flushed here, and
  // before the end lines so that those come last.
  textrec::flushAllUnits();
  std::string failed = files::openFailed;
  if (!failed.empty()) {
    // As the open took it: variables resolved, leading blanks gone.
    failed = textrec::fit(failed, 255);
    files::RPLENVAR(0, failed);
    failed = std::string(textrec::stripped(failed));
  }
  (void)textrec::writeAll(
      2, endOfRunLines(exitStatus, runprot::commandArgs(), errorChannel(), failed, currentFolder(),
                       runMessageCount(), missingFolderOf(failed)));
  std::_Exit(exitStatus);
}

}  // namespace scanner
