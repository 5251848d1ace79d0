#include "files/outputset.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "runprot/wrterr.h"
#include "textrec/outfile.h"
#include "textrec/unit.h"

namespace files {

namespace {

struct HeldLock {
  std::string target;
  int fd = -1;
};
std::vector<HeldLock> heldLocks;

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
  for (const textrec::CommitFailure& f : failed) {
    using Step = textrec::CommitFailure::Step;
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

}  // namespace files
