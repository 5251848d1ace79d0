/*
 * Reports a count that exceeds its table size (DIMTST) and a failed allocation (ALCERR) on the
 * error channel. The texts are cut to their significant length by sig and LENSIG1. DIMTST ends the
 * run with code 2 when stopOpt is 1, otherwise it sets irc 1 and returns. ALCERR ends the run for
 * any non-zero status.
 */
#include "files/limits.h"

#include <algorithm>
#include <string>

#include "files/filelist.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"

namespace files {

namespace {

// The text cut to its significant length; a blank text becomes one blank.
std::string sig(std::string_view text) {
  return textrec::fit(text, LENSIG1(text));
}

}  // namespace

int LENSIG1(std::string_view text) {
  return std::max(LENSIG(text), 1);
}

void DIMTST(int stopOpt, int prtOpt, int callKind, std::string_view callName,
            std::string_view dimName, std::string_view descr, std::string_view addText, int actual,
            int maximum, int& irc) {
  // A count equal to the maximum still fits, and nothing is written.
  if (actual <= maximum) {
    irc = 0;
    return;
  }
  using runprot::errLfn;

  std::string msg = " *** SR DIMTST: MAXIMUM DIMENSION \"" + sig(dimName) + "\" EXCEEDED IN " +
                    (callKind == 1 ? "PG" : "SR") + " " + sig(callName);
  msg = textrec::fit(msg, 80);
  // With stopOpt 0 the leading "***" becomes "###", since the run goes on after this report.
  if (stopOpt == 0) msg.replace(1, 3, "###");

  textrec::putRec(errLfn, "(/,A,/,16X,\"TOO MANY \",A)", sig(msg), sig(descr));
  if (prtOpt == 1) {
    textrec::putRec(errLfn, "(16X,\"ACTUAL NUMBER OF \",A,\" :\",I7)", sig(descr), actual);
  }

  // With the count line above, both colons stand in one column.
  std::string maxLine = textrec::fit("MAXIMUM NUMBER ALLOWED", 80);
  // Example: descr "NODES" puts the colon at 19+5=24, just after "ACTUAL NUMBER OF NODES :".
  // Without the count line it is at 23, right after "MAXIMUM NUMBER ALLOWED". The min keeps the
  // index inside the 80-character field.
  const int colon = prtOpt == 1 ? 19 + LENSIG1(descr) : 23;
  maxLine[static_cast<std::size_t>(std::min(colon, 80) - 1)] = ':';
  textrec::putRec(errLfn, "(16X,A,I7)", sig(maxLine), maximum);

  textrec::putRec(errLfn,
                  "(16X,\"INCREASE MAXIMUM DIMENSION \",'\"',A,'\"',\" OR\",/,"
                  "16X,\"REDUCE NUMBER OF \",A)",
                  sig(dimName), sig(descr));
  if (!textrec::isBlank(addText)) textrec::putRec(errLfn, "(16X,A)", sig(addText));
  textrec::listWrite(errLfn);

  if (stopOpt == 1) runprot::EXITRC(2);
  irc = 1;
}

void ALCERR(int status, std::string_view varName, std::initializer_list<long> sizes,
            std::string_view srName) {
  if (status == 0) return;
  // Channel 0 means none is set, so the report goes to unit 6.
  if (runprot::errLfn == 0) runprot::errLfn = 6;

  // One 10-character cell per dimension after the opening parenthesis; the
  // comma of the last cell closes the list.
  std::string sizeText = textrec::fit("(", 255);
  std::size_t pos = 1;
  for (const long size : sizes) {
    // Each cell is (i8,a2): an 8-wide number and ", ". A cell that would run past the 255
    // characters ends the list.
    if (pos + 10 > sizeText.size()) break;
    sizeText.replace(pos, 10, textrec::putStr(10, "(i8,a2)", size, ", "));
    pos += 10;
  }
  // Example: sizes {3, 40} fill positions 1-10 and 11-20, so pos is 21 and the comma at 19 becomes
  // ')'. Trimmed, that gives "(       3,       40)". With no sizes the lone "(" stays.
  if (pos > 1) sizeText[pos - 2] = ')';

  textrec::putRec(runprot::errLfn, "(/,A,3(/,16X,A),/,16X,A,I6,/)",
                  " *** SR ALCERR: ALLOCATION OF AN ARRAY FAILED",
                  "VARIABLE NAME : " + std::string(textrec::trimmed(varName)),
                  "SIZE OF ARRAY : " + std::string(textrec::trimmed(sizeText)),
                  "PGM./SUBR.    : " + std::string(textrec::trimmed(srName)),
                  "ERROR STATUS  : ", status);
  runprot::EXITRC(2);
}

}  // namespace files
