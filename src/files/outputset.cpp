#include "files/outputset.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "runprot/wrterr.h"
#include "textrec/fixtext.h"
#include "textrec/outfile.h"
#include "textrec/unit.h"

namespace files {

namespace {

struct HeldLock {
  std::string target;
  int fd = -1;
};
std::vector<HeldLock> heldLocks;

// The last commit: whether one took place, and the outputs it could not put
// in place.
bool commitDone = false;
bool commitFailedWhole = false;
std::vector<std::string> notCommitted;

}  // namespace

bool lockOutput(std::string_view name) {
  const std::string target = textrec::resolveLinks(name);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return true;
  if (std::any_of(heldLocks.begin(), heldLocks.end(),
                  [&](const HeldLock& h) { return h.target == target; })) {
    return true;
  }
  int fd = -1;
  const int rc = textrec::lockTarget(target, fd);
  if (rc == EWOULDBLOCK) return false;
  if (rc != 0) return true;
  heldLocks.push_back({target, fd});
  textrec::removeStaleTemps(target);
  return true;
}

void releaseOutputLocks() {
  for (const HeldLock& h : heldLocks) textrec::unlockTarget(h.target, h.fd);
  heldLocks.clear();
}

bool commitOutputs(std::string_view msgHead) {
  const std::vector<textrec::CommitFailure> failed = textrec::commitOutputs();
  const std::string head(msgHead);
  commitDone = true;
  for (const textrec::CommitFailure& f : failed) {
    using Step = textrec::CommitFailure::Step;
    // A failed sync leaves every old file; a failed rename or removal its
    // own; a failed sync of a folder none (its files are in place).
    if (f.step == Step::sync) commitFailedWhole = true;
    if (f.step == Step::rename || f.step == Step::remove) notCommitted.push_back(f.name);
    const char* what = "WRITE FAILED";
    if (f.step == Step::rename) what = "FILE COULD NOT BE REPLACED";
    if (f.step == Step::remove) what = "FILE COULD NOT BE DELETED";
    runprot::WRTERR(head + what, f.lfn, f.name, f.err);
  }
  return failed.empty();
}

void abandonOutputs() {
  textrec::abandonOutputs();
}

bool outputCommitted(std::string_view name) {
  if (!commitDone || commitFailedWhole) return false;
  return std::none_of(notCommitted.begin(), notCommitted.end(), [&](const std::string& n) {
    return textrec::trimmed(n) == textrec::trimmed(name);
  });
}

void forgetCommit() {
  commitDone = false;
  commitFailedWhole = false;
  notCommitted.clear();
}

}  // namespace files
