#include <string>

#include "files/filelist.h"
#include "textrec/fixtext.h"

namespace files {

int LENSIG(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return static_cast<int>(n);
}

namespace {

// Characters from..to (1-based, inclusive) of the name; blank when empty.
std::string part(std::string_view name, std::size_t from, std::size_t to) {
  if (to < from) return {};
  return std::string(name.substr(from - 1, to - from + 1));
}

}  // namespace

void SPLITFIL(int option, std::string& name, FileParts& parts, int& irc) {
  parts = FileParts{};
  if (LENSIG(name) == 0) {
    irc = 1;
    return;
  }
  textrec::leftAdjust(name);
  const std::size_t n = static_cast<std::size_t>(LENSIG(name));

  std::size_t dev = 0;  // last ':'
  std::size_t dir = 0;  // last '\'
  std::size_t ext = 0;  // last '.' right of the last '\'
  for (std::size_t k = n; k >= 1; --k) {
    const char c = name[k - 1];
    if (c == ':' && dev == 0) dev = k;
    if (c == '\\' && dir == 0) dir = k;
    if (c == '.' && ext == 0 && dir == 0) ext = k;
  }

  // The separators that are present must come in the order device, directory, extension.
  std::size_t prev = 0;
  for (const std::size_t pos : {dev, dir, ext}) {
    if (pos == 0) continue;
    if (pos <= prev) {
      irc = 2;
      return;
    }
    prev = pos;
  }

  const std::size_t devEnd = dev;
  const std::size_t dirEnd = dir != 0 ? dir : devEnd;
  const std::size_t nameEnd = ext != 0 ? ext : n;
  const std::size_t keep = option == 1 ? 0 : 1;  // option 1 keeps the separators

  parts.device = part(name, 1, devEnd - (devEnd > 0 ? keep : 0));
  parts.dir = part(name, devEnd + 1, dirEnd - (dir != 0 ? keep : 0));
  parts.name = part(name, dirEnd + 1, nameEnd - (ext != 0 ? keep : 0));
  if (ext != 0) parts.ext = part(name, ext + 1, n);

  if (option == 1) {
    irc = textrec::eqPadded(parts.name, ".") ? 2 : 0;
  } else {
    irc = textrec::isBlank(parts.name) ? 2 : 0;
  }
}

}  // namespace files
