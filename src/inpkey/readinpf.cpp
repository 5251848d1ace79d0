// Reads the input file into the keyword record. The file is read twice so
// that the keyword list is created once, with its final size, before it is
// filled.
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "files/limits.h"
#include "files/opnfil.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/wrterr.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/unit.h"

namespace inpkey {

namespace {

constexpr std::size_t lineLen = 255;
constexpr std::size_t valueLen = 255;
constexpr std::size_t nameLen = 32;

// Reports a keyword line that cannot be used and ends the run.
[[noreturn]] void badLine(std::string_view message, const t_inpkey& rec, std::string_view line) {
  textrec::putRec(runprot::errLfn, "(/,A,/,A,A,/,A,A,/)", message,
                  "                 panel: ", textrec::trimmed(rec.filNam),
                  "                 line : ", textrec::trimmed(line));
  runprot::EXITRC(2);
}

[[noreturn]] void decodingError(const t_inpkey& rec, std::string_view line) {
  badLine("*** SR READKEYS: Error decoding keyword line", rec, line);
}

// Reads name and count of a keyword line; the name field's length decides
// how much of the name is kept.
void readNameCount(const t_inpkey& rec, const std::string& line, std::string& name, int& count) {
  count = 0;
  if (textrec::listRead(line, name, count) != textrec::RecStatus::ok) decodingError(rec, line);
  if (count < 0) {
    badLine("*** SR READKEYS: Negative number of values in keyword line", rec, line);
  }
}

// Every quoted piece "#...#" loses its two "#", and a value wrapped in "#"
// on both ends loses them: the menu front end marks its placeholders so.
void normalise(std::string& value) {
  std::size_t len = textrec::trimLen(value);
  if (len < 2) return;
  // Most values hold no "#" at all and stay as they are.
  if (std::memchr(value.data(), '#', len) == nullptr) return;
  if (value[0] == '#' && value[len - 1] == '#') {
    textrec::assignField(value, std::string(value.substr(1, len - 2)));
    len = textrec::trimLen(value);
  }
  if (len < 4) return;
  // Positions below are 1-based, as the columns of the value; len follows
  // the trimmed length of the value as pieces lose their "#".
  std::size_t i = 1;
  while (i + 3 <= len) {
    const auto at = [&value](std::size_t pos) { return value[pos - 1]; };
    bool closed = false;
    if (at(i) == '"' && at(i + 1) == '#') {
      const std::size_t last = len - 1;
      for (std::size_t k = i + 2; k <= last; ++k) {
        if (at(k) == '"') break;
        if (at(k) == '#' && at(k + 1) == '"') {
          std::string shortened = value.substr(0, i);
          shortened += value.substr(i + 1, k - 1 - (i + 1));
          shortened += value.substr(k);
          textrec::assignField(value, shortened);
          len = textrec::trimLen(value);
          i = k - 1;  // the closing double quote
          closed = true;
          break;
        }
      }
    }
    if (!closed) ++i;
  }
}

void makeValues(t_key& key, int count) {
  const std::size_t n = static_cast<std::size_t>(count);
  files::ALCERR(files::allocStatus([&] { key.value.assign(n, std::string(valueLen, ' ')); }),
                "inpKey%keys(ikey)%value", {static_cast<long>(n)}, "readkeys");
}

bool moreThanTwoQuotes(std::string_view line) {
  int first = 0;
  return CNTSTR("\"", line, first) > 2;
}

// First pass: counts the keyword lines and checks name and count of each.
int countKeywords(const t_inpkey& rec) {
  int nKey = 0;
  for (std::string line = NEXTLINE(runprot::auxLfn, 1); !textrec::isBlank(line);
       line = NEXTLINE(runprot::auxLfn, 1)) {
    std::string name(lineLen, ' ');
    int count = 0;
    readNameCount(rec, line, name, count);
    ++nKey;
    for (int j = 0; j < (count > 1 ? count : 0); ++j) {
      // A value list cut short is found here already, so that the second pass
      // never creates a list for values that the file does not hold.
      if (textrec::isBlank(NEXTLINE(runprot::auxLfn, 1))) {
        badLine("*** SR READKEYS: Value list cut short by the end of the file", rec, line);
      }
    }
  }
  return nKey;
}

// Second pass: one keyword line and its values into key; returns the count.
int readKeyword(const t_inpkey& rec, const std::string& line, t_key& key) {
  int count = 0;
  readNameCount(rec, line, key.name, count);

  if (count == 0) {
    makeValues(key, 1);
    return 0;
  }
  makeValues(key, count);
  if (count == 1) {
    int first = 0;
    if (CNTSTR("\"", line, first) > 2) {
      textrec::assignField(key.value[0], std::string_view(line).substr(first - 1));
    } else {
      std::string name(nameLen, ' ');
      int n = 0;
      if (textrec::listRead(line, name, n, key.value[0]) != textrec::RecStatus::ok) {
        badLine("*** SR READKEYS: Error decoding keyword value", rec, line);
      }
    }
  } else {
    for (std::string& value : key.value) {
      const std::string valLine = NEXTLINE(runprot::auxLfn, 1);
      if (textrec::isBlank(valLine)) {
        badLine("*** SR READKEYS: Value list cut short by the end of the file", rec, line);
      }
      if (moreThanTwoQuotes(valLine)) {
        textrec::assignField(value, valLine);
      } else if (textrec::listRead(valLine, value) != textrec::RecStatus::ok) {
        badLine("*** SR READKEYS: Error decoding keyword value", rec, valLine);
      }
    }
  }
  for (std::string& value : key.value) normalise(value);
  return count;
}

void setDeleteList(t_inpkey& rec, const t_key& key, int count) {
  const std::size_t n = static_cast<std::size_t>(count);
  files::ALCERR(files::allocStatus([&] { rec.delFil.assign(n, std::string(valueLen, ' ')); }),
                "inpKey%delFil", {static_cast<long>(n)}, "readInpf");
  rec.nDel = count;
  for (std::size_t j = 0; j < n; ++j) textrec::assignField(rec.delFil[j], key.value[j]);
}

// Entries that name a keyword of the file stand for that keyword's file.
void resolveDeleteList(t_inpkey& rec) {
  for (std::string& entry : rec.delFil) {
    for (const t_key& key : rec.keys) {
      if (!textrec::eqPadded(key.name, entry)) continue;
      if (!key.value.empty()) textrec::assignField(entry, key.value[0]);
      break;
    }
  }
}

}  // namespace

void READINPF(std::string_view inpFilNam, t_inpkey& rec) {
  if (rec.status > 0 && !textrec::isBlank(inpFilNam) && textrec::eqPadded(rec.filNam, inpFilNam)) {
    return;
  }
  rec = t_inpkey{};
  rec.status = 1;

  if (!textrec::isBlank(inpFilNam)) {
    textrec::assignField(rec.filNam, inpFilNam);
  } else {
    ARGLINE(rec.filNam);
  }

  int ios = 0;
  files::OPNFIL(runprot::auxLfn, rec.filNam, "OLD", "FORMATTED", "READONLY", " ", ios);
  files::OPNERR(runprot::errLfn, runprot::auxLfn, ios, rec.filNam, "readInpf");

  const int nKey = countKeywords(rec);
  files::ALCERR(
      files::allocStatus([&] { rec.keys.assign(static_cast<std::size_t>(nKey), t_key{}); }),
      "inpKey%keys", {static_cast<long>(nKey)}, "readInpf");
  rec.nKey = nKey;
  textrec::rewindUnit(runprot::auxLfn);

  std::size_t iKey = 0;
  for (std::string line = NEXTLINE(runprot::auxLfn, 1);
       !textrec::isBlank(line) && iKey < rec.keys.size(); line = NEXTLINE(runprot::auxLfn, 1)) {
    t_key& key = rec.keys[iKey++];
    const int count = readKeyword(rec, line, key);
    if (textrec::eqPadded(key.name, "DELETE_FILES")) setDeleteList(rec, key, count);
  }
  runprot::CLSINP(runprot::auxLfn, " *** SR READINPF: ");
  resolveDeleteList(rec);
  rec.status = 2;
}

}  // namespace inpkey
