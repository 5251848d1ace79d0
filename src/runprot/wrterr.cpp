#include "runprot/wrterr.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/layout.h"
#include "textrec/syscalls.h"
#include "textrec/unit.h"

namespace runprot {

namespace {

constexpr int consoleLfn = 6;

constexpr std::string_view reportLayout =
    "(/,A,/,16X,\"FILE NAME : \",A,/,16X,\"FILE UNIT : \",I6,/,16X,\"ERROR     : \",A,/)";

}  // namespace

// Standard error is no unit of the table: the last resort when the console
// itself cannot be written.
void toStandardError(const std::vector<std::string>& records) {
  for (const std::string& r : records) {
    if (textrec::writeAll(2, r + '\n') != 0) return;
  }
}

void WRTERR(std::string_view title, int lfn, std::string_view filNam, int err) {
  const std::string name =
      filNam.empty() && lfn == consoleLfn ? "standard output" : std::string(filNam);
  const std::string text = std::strerror(err);
  for (const int channel : {errLfn, consoleLfn}) {
    if (channel == lfn || !textrec::unitOpen(channel) || textrec::unitError(channel) != 0) continue;
    textrec::putRec(channel, reportLayout, title, name, lfn, text);
    // Made sure of at once: a report that fails in turn goes on to the next channel.
    if (textrec::flushUnit(channel) == 0) return;
  }
  const textrec::Val vals[] = {textrec::Val(title), textrec::Val(name), textrec::Val(lfn),
                               textrec::Val(text)};
  toStandardError(textrec::formatRecords(reportLayout, vals));
}

bool CKWRITE(std::string_view msgHead) {
  const std::string title = std::string(msgHead) + "WRITE FAILED";
  bool reported = false;
  // A report can make its own channel fail: then that failure is reported too.
  for (auto failures = textrec::takeFailures(); !failures.empty();
       failures = textrec::takeFailures()) {
    for (const auto& f : failures) WRTERR(title, f.lfn, f.name, f.err);
    reported = true;
  }
  return reported || textrec::anyUnitFailed();
}

void CLSCHK(int lfn, std::string_view msgHead, bool deleteFile) {
  const std::string name = textrec::unitName(lfn);
  const int rc = textrec::closeUnit(lfn, deleteFile);
  // Only this unit: the failures of the others wait for their own close or
  // the end of the run.
  bool failed = false;
  for (const auto& f : textrec::takeFailures(lfn)) {
    WRTERR(std::string(msgHead) + "WRITE FAILED", f.lfn, f.name, f.err);
    failed = true;
  }
  if (rc != 0 && deleteFile) {
    WRTERR(std::string(msgHead) + "FILE COULD NOT BE DELETED", lfn, name, rc);
    failed = true;
  }
  if (failed) EXITRC(2);
}

void CLSINP(int lfn, std::string_view msgHead) {
  const std::string name = textrec::unitName(lfn);
  const bool changed = textrec::inputChanged(lfn);
  textrec::closeUnit(lfn);
  if (!changed) return;
  textrec::putRec(errLfn, "(/,A,/,16X,A,A,/)",
                  std::string(msgHead) + "FILE CHANGED WHILE BEING READ", "FILE NAME : ", name);
  EXITRC(2);
}

}  // namespace runprot
