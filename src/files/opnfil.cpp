#include "files/opnfil.h"

#include <cerrno>
#include <optional>
#include <string>

#include "files/filnam.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/pritit.h"
#include "runprot/stopsig.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/unit.h"

namespace files {

namespace {

constexpr std::size_t kNameLen = 255;
constexpr std::size_t kKeyLen = 20;
constexpr int kMaxAttempts = 10000;

// Ends the run: an open keyword that this system does not know. The report
// goes to the console whatever the error channel is.
[[noreturn]] void unknownKeyword(const std::string& key, int lfn, const std::string& workName) {
  textrec::putRec(6,
                  "(/,\" SR OPNFIL: UNKNOWN KEYWORD    : \",A,/,"
                  "\"            LOGICAL FILENUMBER : \",I2,/,"
                  "\"            FILENAME           : \",A,/)",
                  key, lfn, workName);
  runprot::EXITRC(2);
}

// The keyword cut to 20 characters; upper case unless the run is ending.
std::string openKeyword(std::string_view given) {
  std::string key = textrec::fit(given, kKeyLen);
  if (inpkey::inpKey.status != 3) UPPERC(key);
  return key;
}

std::optional<textrec::OpenStatus> mapStatus(const std::string& key) {
  using textrec::OpenStatus;
  if (textrec::isBlank(key) || textrec::eqPadded(key, "NEW") || textrec::eqPadded(key, "UNKNOWN"))
    return OpenStatus::unknown;
  if (textrec::eqPadded(key, "SCRATCH")) return OpenStatus::scratch;
  if (textrec::eqPadded(key, "OLD")) return OpenStatus::oldFile;
  return std::nullopt;
}

// True for a text file of records, false for binary records.
std::optional<bool> mapForm(const std::string& key) {
  if (textrec::isBlank(key) || textrec::eqPadded(key, "FORMATTED")) return true;
  if (textrec::eqPadded(key, "UNFORMATTED") || textrec::eqPadded(key, "BINARY")) return false;
  return std::nullopt;
}

// True for read-only.
std::optional<bool> mapAction(const std::string& key) {
  if (textrec::isBlank(key)) return false;
  if (textrec::eqPadded(key, "READONLY")) return true;
  return std::nullopt;
}

}  // namespace

void OPNFIL(int lfn, std::string_view filNam, std::string_view status, std::string_view form,
            std::string_view action, std::string_view /*further*/, int& ios, const OpenOpts& opts) {
  inpkey::t_inpkey& rec = inpkey::inpKey;
  rec.inOpen = true;

  std::string workName = textrec::fit(filNam, kNameLen);
  LEFTJUST(workName);

  if (rec.status == 2 && workName.find('$') != std::string::npos) {
    RPLENVAR(1, workName);
    // The file is to be deleted at the end under the name really opened.
    for (std::string& del : rec.delFil) {
      if (textrec::eqPadded(del, filNam)) {
        textrec::assignField(del, workName);
        break;
      }
    }
  }

  // The keywords as the open takes them; an unknown one is reported below,
  // after the inquiry, as before any open.
  const std::string statusKey = openKeyword(status);
  const std::string formKey = openKeyword(form);
  const std::string actionKey = openKeyword(action);
  const auto st = mapStatus(statusKey);
  const auto formatted = mapForm(formKey);
  const auto readOnly = mapAction(actionKey);
  textrec::OpenRequest req;
  if (st && formatted && readOnly)
    req = {.status = *st, .formatted = *formatted, .readOnly = *readOnly, .output = opts.output};

  // Nearly every open succeeds at once, and then the open itself tells which
  // unit held the file: one open instead of an inquiry by name and an open,
  // for each of a thousand input files. An open that fails here is not
  // counted: the inquiry and the attempts below are made as if it had not
  // been, so that failures and retries are reported alike.
  if (st && formatted && readOnly && *st != textrec::OpenStatus::scratch &&
      textrec::openUnitTakingOver(lfn, workName, req) == 0) {
    rec.inOpen = false;
    ios = 0;
    return;
  }

  textrec::NameInquiry held;
  ios = textrec::inquireName(workName, held);
  if (ios != 0) return;
  if (held.open) textrec::closeUnit(held.lfn);
  if (textrec::unitOpen(lfn)) textrec::closeUnit(lfn);

  if (!st) unknownKeyword(statusKey, lfn, workName);
  if (!formatted) unknownKeyword(formKey, lfn, workName);
  if (!readOnly) unknownKeyword(actionKey, lfn, workName);

  // Temporary failures (a file still held by another process, a busy network
  // share) pass when tried again.
  // An open that waits (a FIFO without a writer) comes back when the run is
  // asked to stop, and is not tried again: the run ends in order.
  int attempt = 0;
  ios = EINTR;
  while (ios != 0 && attempt < kMaxAttempts && textrec::stopSignal == 0) {
    ++attempt;
    ios = textrec::openUnit(lfn, workName, req);
  }

  if (ios != 0) {
    rec.inOpen = false;
    if (ios == EINTR && textrec::stopSignal != 0 && rec.status != 3) runprot::STOPCHK();
    return;
  }
  if (attempt > 1 && !textrec::eqPadded(runprot::progName, "PANVAL")) {
    textrec::putRec(6, "(/,A,/,16X,A,/,16X,A,I5,A,/)",
                    " ### SR OPNFIL: Problem to access file for opening",
                    "File name : " + std::string(textrec::trimmed(workName)), "Successful after ",
                    attempt, " open commands");
  }
  rec.inOpen = false;
  ios = 0;
}

}  // namespace files
