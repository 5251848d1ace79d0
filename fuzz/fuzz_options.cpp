// The options file: READINPF on arbitrary bytes, then the keyword access
// that the program makes on what was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/filnam.h"
#include "fuzz_support.h"
#include "inpkey/ckopt.h"
#include "inpkey/inpkey.h"
#include "textrec/fixtext.h"

namespace {

// The keywords that the program itself asks for.
const char* const programKeys[] = {
    "SYSINP", "SYSOUT", "SYSERR",      "ERRMRG",       "SYSODEF", "RMS_OPT",  "RMSMAX", "LINOUT",
    "FILBAD", "FIL_OK", "EXTCZH",      "DIRCZH",       "DELPHS",  "CLKINP",   "CLKOUT", "RADIO_1",
    "FILLST", "OUTPUT", "ENVIRONMENT", "DELETE_FILES", "TITLE",   "DUMMY_KEY"};

// A long keyword list is sampled, not walked: each input stays quick.
constexpr std::size_t maxKeys = 40;

void useKeyword(const std::string& keyWord) {
  std::vector<std::string> keyValue;
  int irc = 0;
  inpkey::READKEYS(keyWord, keyValue, irc);
  for (std::string value : keyValue) {
    value = textrec::fit(value, 255);
    files::RPLENVAR(1, value);
  }
  std::string filNam(255, ' ');
  files::GTFLNA(0, keyWord, filNam, irc);
  int errCnt = 0;
  bool isSet = false;
  inpkey::CKOPTB(1, {keyWord}, "FUZZ", "fuzzed check box", errCnt, {.isSet = &isSet});
  int nVal = 0;
  inpkey::CKOPTN(1, keyWord, keyValue, nVal, "FUZZ", "fuzzed list", errCnt, 10);
  std::vector<int> result(keyValue.size());
  inpkey::CKOPTI(
      1, keyWord, keyValue, "FUZZ", "fuzzed number", irc, errCnt,
      {.lowLim = 0, .upLim = 100, .maxVal = static_cast<int>(keyValue.size()), .result = &result});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::reset();
  const std::string name = fuzzsupport::writeInput("PTSCAN.INP", data, size);

  fuzzsupport::guarded([&] { inpkey::READINPF(name, inpkey::inpKey); });
  if (inpkey::inpKey.status != 2) return 0;

  std::vector<std::string> names;
  int irc = 0;
  inpkey::READKEYS("*", names, irc);
  if (names.size() > maxKeys) names.resize(maxKeys);
  for (const char* k : programKeys) names.emplace_back(k);
  for (const std::string& k : names) {
    // A check that stops the run ends this keyword only.
    fuzzsupport::guarded([&] { useKeyword(std::string(textrec::trimmed(k))); });
    // EXITRC moved the record on to its last phase.
    inpkey::inpKey.status = 2;
    inpkey::inpKey.inOpen = false;
  }
  return 0;
}
