// The keywords of the options file that the program knows, in one table: the
// check of an options file and the strict run tell unknown keywords by it,
// and the manual page test holds it to the code and to the manual.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace scanner {

struct KnownKeyword {
  // A keyword, or the beginning of a family of keywords when it ends in "_"
  // ("DESCR_" stands for DESCR_SYSOUT, DESCR_FILBAD, ...).
  std::string_view name;
  // What it gives, in a few words.
  std::string_view what;
  // False for a keyword of the package that this program leaves alone.
  bool read = true;
};

std::span<const KnownKeyword> keywordTable();

// The entry of the table for a keyword of the options file (a family's for
// a member of it); null for a keyword the program does not know.
const KnownKeyword* knownKeyword(std::string_view name);

// The known keyword nearest to an unknown name when one is close: equal but
// for case, or one or two letters off (a letter missing, added, changed or
// two letters swapped); empty otherwise.
std::string nearestKeyword(std::string_view name);

}  // namespace scanner
