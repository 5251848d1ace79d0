#include "scanner/ptscan.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "files/filelist.h"
#include "files/filnam.h"
#include "files/opnfil.h"
#include "files/samefile.h"
#include "history/record.h"
#include "inpkey/ckopt.h"
#include "inpkey/inpkey.h"
#include "inpkey/prflna.h"
#include "runprot/defcon.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/opnsys.h"
#include "runprot/pritit.h"
#include "runprot/stopsig.h"
#include "runprot/strict.h"
#include "runprot/timing.h"
#include "runprot/wrterr.h"
#include "scanner/clockfile.h"
#include "scanner/keywords.h"
#include "scanner/optmessages.h"
#include "scanner/reader.h"
#include "scanner/reportfile.h"
#include "scanner/resultlists.h"
#include "scanner/runsummary.h"
#include "scanner/satevents.h"
#include "scanner/screening.h"
#include "scanner/state.h"
#include "scanner/stationchart.h"
#include "scanner/stationreport.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/unit.h"

namespace scanner {

namespace {

// The first value of a keyword (blank when it has none) and READKEYS' return code.
std::string firstValue(std::string_view keyWord, int& irc) {
  std::vector<std::string> keyValue;
  inpkey::READKEYS(keyWord, keyValue, irc);
  return keyValue.empty() ? std::string(255, ' ') : keyValue.front();
}

void wrongEntry(std::string_view keyWord) {
  const std::string msg =
      std::string(" *** PG PTSCAN: wrong entry for keyword ") + '"' + std::string(keyWord) + '"';
  textrec::putRec(runprot::errLfn, "(/,A,A,/)", msg, " in the input file");
}

// A number option of the bad station detection: blank means 0, a value that
// does not read ends the run, and so does a missing keyword.
template <class T>
void readLimit(std::string_view keyWord, T& value) {
  int irc = 0;
  const std::string text = firstValue(keyWord, irc);
  value = T{};
  bool bad = false;
  if (textrec::trimLen(text) > 0 && textrec::listRead(text, value) != textrec::RecStatus::ok) {
    wrongEntry(keyWord);
    bad = true;
  }
  if (irc != 0 || bad) runprot::EXITRC(2);
  // Free format ends a value at a blank, comma or slash: "3,5" is taken as
  // 3. A run reads it so; a strict run does not go on with a value that is
  // not the one written.
  if (runprot::strictRun() && !textrec::listReadsWhole(text)) {
    char taken[64];
    if constexpr (std::is_floating_point_v<T>) {
      std::snprintf(taken, sizeof taken, "%.2f", static_cast<double>(value));
    } else {
      std::snprintf(taken, sizeof taken, "%d", static_cast<int>(value));
    }
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,/)",
                    partlyReadMessage(keyWord, textrec::stripped(text), taken),
                    "FREE FORMAT ENDS A VALUE AT A BLANK, COMMA OR SLASH.");
    runprot::STRICTCK();
  }
}

void readOptions() {
  int errCnt = 0;
  int irc = 0;
  inpkey::CKOPTB(1, {"RMS_OPT"}, "PTSCAN", "DO BAD STATION DETECTION", errCnt, {.isSet = &rmsOpt});
  if (rmsOpt) {
    readLimit("RMSMAX", rmsLim);
    readLimit("LINOUT", linOut);
    files::GTFLNA(0, "FILBAD", filBad, irc);
    files::GTFLNA(0, "FIL_OK", filOk, irc);
    static constexpr std::string_view extKey[4] = {"EXTCZH", "EXTCZO", "EXTPZH", "EXTPZO"};
    static constexpr std::string_view dirKey[4] = {"DIRCZH", "DIRCZO", "DIRPZH", "DIRPZO"};
    for (std::size_t j = 0; j < 4; ++j) extNam[j] = textrec::fit(firstValue(extKey[j], irc), 3);
    for (std::size_t j = 0; j < 4; ++j) {
      dirNam[j] = textrec::fit(firstValue(dirKey[j], irc), 255);
      files::RPLENVAR(1, dirNam[j]);
    }
    if (textrec::trimLen(filBad) > 0) {
      inpkey::CKOPTB(1, {"DELPHS"}, "PTSCAN", "Delete code and phase files", errCnt,
                     {.isSet = &delPhs});
    }
  }

  files::GTFLNA(0, "CLKINP", clkInp, noClk);
  if (noClk == 0) {
    files::GTFLNA(0, "CLKOUT", clkOut, noClk);
    if (noClk != 0) {
      textrec::putRec(runprot::errLfn, "(/,A,/,A,/)",
                      " ### PG PTSCAN: NO BROADCAST CLOCK OUTPUT FILE SPECIFIED",
                      "                CLOCK FILE WILL NOT BE ADAPTED");
      runprot::STRICTCK();
    } else if (files::sameFile(clkInp, clkOut)) {
      textrec::putRec(runprot::errLfn, "(/,A,A,2(/,16X,A),/)",
                      " ### PG PTSCAN: ", "THE NAMES FOR THE INPUT AND RESULT SATELLITE CLOCK FILE",
                      "HAVE TO BE DIFFERENT.", "THE SATELLITE CLOCK FILE WILL NOT BE MODFIED.");
      runprot::STRICTCK();
      noClk = 1;
    }
  }
}

// The keyword of the list of PTSOLV output files that "RADIO_1" selects;
// empty when it selects none. Quiet: without the message for a missing
// "RADIO_1".
std::string_view listKeyword(bool quiet) {
  if (quiet && !files::KEYEXIST("RADIO_1")) return {};
  int irc = 0;
  const std::string radio = firstValue("RADIO_1", irc);
  if (textrec::eqPadded(radio, "1")) return "FILLST";
  if (textrec::eqPadded(radio, "0")) return "OUTPUT";
  if (!quiet && irc == 0 && runprot::strictRun()) {
    textrec::putRec(runprot::errLfn, "(/,A,A,A,/,16X,A,/)", " *** PG PTSCAN: RADIO_1 IS \"",
                    textrec::trimmed(radio), "\", NEITHER 1 (FILLST) NOR 0 (OUTPUT)",
                    "NO PTSOLV OUTPUT FILE WOULD BE SCANNED.");
    runprot::STRICTCK();
  }
  return {};
}

// Keywords that the program does not know are mostly misspelt ones, which
// leave their option at its default without a word: a strict run refuses
// them, all of them named before it ends.
void refuseUnknownKeywords() {
  // Checked only when given, so that a run without it is not touched; a
  // faulty value is reported and leaves the run not strict.
  if (files::KEYEXIST("STRICT")) {
    int errCnt = 0;
    inpkey::CKOPTB(1, {"STRICT"}, "PTSCAN", "Strict run: every message ends it", errCnt);
  }
  if (!runprot::strictRun()) return;
  bool refused = false;
  const auto& keys = inpkey::inpKey.keys;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const inpkey::t_key& k = keys[i];
    const std::string_view name = textrec::trimmed(k.name);
    // A keyword given again is read as given first: the later one, often
    // meant to override, is not.
    bool again = false;
    for (std::size_t j = 0; j < i && !again; ++j) again = textrec::eqPadded(keys[j].name, k.name);
    if (again) {
      textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,/)", repeatedKeywordMessage(name),
                      "ONLY THE FIRST IS READ.");
      refused = true;
      continue;
    }
    // A count larger than the value lines after it takes the next keyword
    // line for a value, and that keyword is lost.
    for (std::size_t j = 0; k.value.size() > 1 && j < k.value.size(); ++j) {
      const std::string_view value = textrec::stripped(k.value[j]);
      if (!valueIsKeyword(value)) continue;
      textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,/)",
                      keywordAsValueMessage(name, static_cast<int>(j + 1), value),
                      "IS THE COUNT OF VALUES TOO LARGE?");
      refused = true;
    }
    if (knownKeyword(k.name) != nullptr) continue;
    const std::string nearest = nearestKeyword(k.name);
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,/)", unknownKeywordMessage(name),
                    nearest.empty() ? std::string("THE PROGRAM DOES NOT READ IT.")
                                    : "DID YOU MEAN " + nearest + "?");
    refused = true;
  }
  if (refused) runprot::STRICTCK();
}

// The files that the run reads besides the input file and "SYSINP", for the
// checks of the output files, which must never replace one of them.
void declareReadFiles() {
  files::readKeywords = {{.keyWord = "CLKINP"}};
  const std::string_view listKey = listKeyword(true);
  if (!listKey.empty()) {
    files::readKeywords.push_back({.keyWord = std::string(listKey), .allValues = true});
  }
}

}  // namespace

void CKOUTDIR(std::string_view keyWord, std::string_view name) {
  if (textrec::isBlank(name)) return;
  std::string opened = textrec::fit(textrec::stripped(name), 255);
  files::RPLENVAR(0, opened);
  opened = std::string(textrec::stripped(opened));
  const std::filesystem::path folder = std::filesystem::path(opened).parent_path();
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return;
  textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,/,16X,A,A,/,16X,A,A,/)", missingFolderMessage(),
                  "KEYWORD: ", keyWord, "FILE   : ", opened, "FOLDER : ", folder.string());
  // The end of the run names the folder that is missing on the console.
  files::openFailed = opened;
  runprot::EXITRC(2);
}

namespace {

// The outputs that the run writes. Each must be a file of its own: not an
// input, not the program output or error file, not another of these; and
// its folder must be there before the scan. The run summary has been
// checked as soon as the channels were open. The station history is not
// held like the data outputs: runs of many sessions share it.
void checkOutputFiles() {
  for (const KnownKeyword* k : outputKeywords()) {
    if (k->name == "RUNSUM" || !keywordInForce(*k)) continue;
    files::CKOUTFIL(" *** PG PTSCAN: ", k->name, *k->fileName, k->writtenWhole());
    CKOUTDIR(k->name, *k->fileName);
  }
}

void getFileList() {
  const std::string_view listKey = listKeyword(false);
  if (listKey.empty()) return;
  files::GTFILE(listKey, 1, MAXFIL, nFil, filLst);
  files::PRFILE(listKey, "", 1);
}

}  // namespace

void PTSCAN() {
  markRunStart();
  watchRunMessages();
  runprot::installStopHandlers();
  runprot::CPUSTART(true);
  inpkey::inpKey = inpkey::t_inpkey{};
  inpkey::READINPF("", inpkey::inpKey);
  declareReadFiles();
  runprot::OPNSYS();
  readRunSummaryOption();
  runprot::DEFCON(0);
  runprot::PRITIT("PTSCAN", "Extract PTSOLV program output");
  // Before the listing of the files, which looks up the keywords that the
  // descriptions name: a misspelt one is best refused with its name.
  refuseUnknownKeywords();
  inpkey::PRFLNA();

  resetOptions();
  readOptions();
  readReportOptions();

  resetScanState();
  allocBadTim();
  getFileList();
  checkOutputFiles();
  history::openHistory();

  // The next files are read on the side while one is scanned: a campaign
  // is a thousand files of a few hundred KiB.
  std::vector<std::string> toRead;
  for (int i = 1; i <= nFil; ++i) toRead.emplace_back(textrec::trimmed(filLst.at(1, i)));
  textrec::readSoon(std::move(toRead));
  for (int i = 1; i <= nFil; ++i) {
    const std::string& filNam = filLst.at(1, i);
    int ios = 0;
    // A run asked to stop ends between two files: the scan of one (at most
    // 100000 lines) takes milliseconds, and a look at every line would cost
    // the scan more than that.
    if (runprot::stopRequested()) runprot::STOPCHK();
    files::OPNFIL(locLfn, filNam, "OLD", "FORMATTED", "READONLY", " ", ios);
    files::OPNERR(runprot::errLfn, locLfn, ios, filNam, "PTSCAN");
    const int nStaBefore = nSta;
    const FileScanned scanned = scanPtsolvFile(filNam);
    runprot::CLSINP(locLfn, " *** PG PTSCAN: ");
    nStaAfterFile.push_back(nSta);
    noteInputFile(filNam, nSta - nStaBefore, scanned.lines, scanned.cut);
  }

  closingSequence();
  runprot::EXITRC(0);
}

void closingSequence() {
  if (runprot::stopRequested()) runprot::STOPCHK();
  // The findings of the run (satellite events, rejected stations) belong to
  // the program output: where the error channel is the program output too,
  // they are still no messages of the run.
  {
    const textrec::TapPause findings;
    kinematicSummary();
    if (nRem > 0) reportSatEvents();
  }
  if (noClk == 0 && nRem > 0) adaptClockFile();
  openResultLists();
  {
    const textrec::TapPause findings;
    screenStations();
  }
  noteScreeningDone();
  history::startRecording();
  closeResultLists();
  {
    const textrec::TapPause findings;
    closingSummary();
  }
  writeStationReport();
  writeStationChart();
}

}  // namespace scanner
