// Whether two file names name one file, and the guard that keeps an output
// file of the run from replacing a file that the run reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/outputregister.h"

namespace files {

// True when both names name one file: equal as written, the same file on
// disk when both exist, or else the same absolute name once ${NAME}
// references are resolved and "." and ".." are gone. A blank name names no
// file.
bool sameFile(std::string_view name1, std::string_view name2);

// A keyword whose values name files that the running program reads, besides
// the input file and "SYSINP"; width is that of the name field that the
// program opens (a longer value is cut to it), allValues whether every value
// is a file or only the first.
struct ReadKeyword {
  std::string keyWord;
  std::size_t width = 255;
  bool allValues = false;
};
// Set by the program before the output channels are opened.
extern std::vector<ReadKeyword> readKeywords;

// The names of the files that the run reads: the input file, "SYSINP" and
// the values of readKeywords, as far as they are given; each as it is
// opened (cut to the width of its keyword), without trailing blanks.
std::vector<std::string> readFileNames();

// Called when CKOUTFIL finds that the output of keyWord would be the file
// of the output otherKeyWord (blank when it would be an input), just before
// it ends the run: an output whose own file is in the clash has nowhere to
// go (the run summary says so and is not written).
using ClashHook = void (*)(std::string_view keyWord, std::string_view otherKeyWord);
void setClashHook(ClashHook hook);

// Ends the run with return code 2, before the file is opened for writing,
// when the output file filNam of the keyword keyWord names a file of
// readFileNames() or the file of another output of outputFiles; otherwise
// holds it in the output register (holdOutput), which ends the run when its
// lock cannot be taken. msgHead is the caller's message head,
// " *** SR OPNSYS: " or " *** PG PTSCAN: ". An output written in place and
// shared by runs (hold false: the station history, which its database
// keeps apart) is only entered in outputFiles, for the clash checks.
void CKOUTFIL(std::string_view msgHead, std::string_view keyWord, std::string_view filNam,
              bool hold = true);

}  // namespace files
