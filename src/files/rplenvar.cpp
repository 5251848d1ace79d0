#include <string>
#include <vector>

#include "files/filnam.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/strict.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"

namespace files {

namespace {

constexpr std::size_t kWork = 255;

// Index (1-based) of the keyword "ENVIRONMENT" in inpKey.keys; 0 while not
// found. Kept for the life of the process and checked before every use, since
// the input file may have been read again meanwhile.
int envIndex = 0;

void findEnvironment() {
  const auto& keys = inpkey::inpKey.keys;
  if (envIndex > 0 &&
      (static_cast<std::size_t>(envIndex) > keys.size() ||
       !textrec::eqPadded(keys[static_cast<std::size_t>(envIndex) - 1].name, "ENVIRONMENT"))) {
    envIndex = 0;
  }
  if (envIndex != 0) return;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (textrec::eqPadded(keys[k].name, "ENVIRONMENT")) {
      envIndex = static_cast<int>(k) + 1;
      return;
    }
  }
}

// The value of a variable from the "ENVIRONMENT" lines; false when no line
// defines it. A value holding "$" never defines a variable.
bool lookUp(std::string_view name, std::string& value) {
  if (envIndex == 0) return false;
  const auto& lines = inpkey::inpKey.keys[static_cast<std::size_t>(envIndex) - 1].value;
  for (const std::string& line : lines) {
    // A line that does not hold two items is taken for what could be read,
    // without a report; a line of no item defines nothing.
    std::string varName(kWork, ' ');
    std::string varValue(kWork, ' ');
    (void)textrec::listRead(line, varName, varValue);
    if (varValue.find('$') == std::string::npos && textrec::eqPadded(varName, name)) {
      value = varValue;
      return true;
    }
  }
  return false;
}

// The bodies of the reports are also gathered into said, when given.
std::vector<std::string>* said = nullptr;

void report(int option, const std::string& body) {
  if (said != nullptr) said->push_back(body);
  if (option == 0) return;
  const std::string head = option == 2 ? " *** SR RPLENVAR: " : " ### SR RPLENVAR: ";
  textrec::putRec(runprot::errLfn, "(/,A,/)", head + body);
  if (option == 2) runprot::EXITRC(2);
  runprot::STRICTCK();
}

}  // namespace

void RPLENVAR(int option, std::string& text) {
  if (textrec::trimLen(text) <= 1) return;
  std::size_t s = 1;
  for (;;) {
    const std::size_t found = text.find('$', s - 1);
    if (found == std::string::npos) return;
    const std::size_t p = found + 1;

    findEnvironment();

    std::string name(kWork, ' ');
    std::size_t e = p + 1;
    if (p < text.size() && text[p] == '{') {
      const std::size_t close = text.find('}', p + 1);
      if (close != std::string::npos) {
        textrec::assignField(name, std::string_view(text).substr(p + 1, close - p - 1));
        e = close + 1;
      } else {
        report(option, "\"}\" is missing in: " + std::string(textrec::trimmed(text)));
      }
    } else if (p < text.size()) {
      textrec::assignField(name, std::string_view(text).substr(p, 1));
    }

    if (!textrec::isBlank(name)) {
      std::string value;
      if (lookUp(name, value)) {
        std::string rebuilt = text.substr(0, p - 1);
        rebuilt += textrec::trimmed(value);
        if (e < text.size()) rebuilt += textrec::trimmed(std::string_view(text).substr(e));
        textrec::assignField(text, textrec::fit(rebuilt, kWork));
      } else {
        report(option, "Variable " + std::string(textrec::trimmed(name)) +
                           " not resolved in: " + std::string(textrec::trimmed(text)));
      }
    }

    s = e + 1;
    if (textrec::trimLen(text) <= s) return;
  }
}

std::vector<std::string> RPLENVARSAYS(std::string_view text) {
  std::vector<std::string> bodies;
  std::string work = textrec::fit(text, kWork);
  said = &bodies;
  RPLENVAR(0, work);
  said = nullptr;
  return bodies;
}

}  // namespace files
