#include <string>

#include "files/filnam.h"
#include "files/opnfil.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"

namespace files {

namespace {

void putName(std::string& out, std::string_view name) {
  if (out.empty()) {
    out = name;
  } else {
    textrec::assignField(out, name);
  }
}

}  // namespace

void INQUIRE(const InquireOpts& q) {
  if (q.lfn) {
    const int lfn = *q.lfn;
    const bool open = textrec::unitOpen(lfn);
    const std::string name = open ? textrec::unitName(lfn) : std::string();
    if (q.name) putName(*q.name, name);
    if (q.opened) *q.opened = open;
    if (q.exist) {
      // Standard input and the console have no name and always exist.
      bool exists = open && textrec::isBlank(name);
      textrec::NameInquiry file;
      if (open && !exists && textrec::inquireName(name, file) == 0) exists = file.exists;
      *q.exist = exists;
    }
    return;
  }
  if (!q.file) return;

  std::string workName = textrec::fit(*q.file, 255);
  RPLENVAR(2, workName);
  textrec::NameInquiry file;
  // A file system that cannot answer leaves the file unknown: it neither
  // exists nor is open.
  if (textrec::inquireName(workName, file) != 0) file = textrec::NameInquiry{};
  if (q.exist) *q.exist = file.exists;
  if (q.opened) *q.opened = file.open;
  if (q.number) *q.number = file.lfn;
}

}  // namespace files
