/*
 * Formats the report blocks of the option checks and the warnings about their misuse. A report
 * starts with writeHead, which writes the prefixed message, the input file, the caller, the
 * option's description and, when given, the column, entry and line number. The check then writes
 * its own detail lines, and writeEnd closes the block with an empty line and STRICTCK.
 * checkDescrLength only warns, while checkSeverity ends the run with code 2.
 */
#include "inpkey/ckreport.h"

#include <string>
#include <vector>

#include "inpkey/ckopt.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/strict.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace inpkey::ckreport {

namespace {
constexpr int descrMax = 45;
}

std::string prefix(std::string_view routine, int severity) {
  // Severity 1 gives " *** SR ", and any other value gives " ### SR ".
  return std::string(severity == 1 ? " *** SR " : " ### SR ") + std::string(routine) + ": ";
}

std::string numText(long n) {
  std::string text(1, ' ');
  text += std::to_string(n);
  return text;
}

std::string padLeft(std::string_view text, std::size_t width) {
  // A text longer than width comes back whole, not cut.
  std::string out(text.size() < width ? width - text.size() : 0, ' ');
  out += text;
  return out;
}

void writeHead(const ReportHead& head) {
  const int lfn = runprot::errLfn;
  textrec::putRec(lfn, "(/,A)", prefix(head.routine, head.severity) + std::string(head.message));

  std::vector<std::string> inpFil;
  int irc = 0;
  READKEYS("", inpFil, irc);
  // The first value of the empty keyword is printed as the input file; with no values, at() throws
  // std::out_of_range.
  textrec::putRec(lfn, "(16X,A,A)", "Input file:  ", textrec::trimmed(inpFil.at(0)));
  textrec::putRec(lfn, "(16X,A,A)", "Called by:   ", textrec::trimmed(head.srName));

  std::string descr(descrMax, ' ');
  DESCRP(head.keyWord, descrMax, descr);
  // A keyword that DESCRP leaves blank falls back to the caller's description.
  if (textrec::isBlank(descr)) textrec::assignField(descr, head.descr);
  textrec::putRec(lfn, "(16X,A)", "Option:      " + std::string(textrec::trimmed(descr)));

  if (head.colTit) {
    textrec::putRec(lfn, "(16X,A,A)", "Column:      ", textrec::trimmed(*head.colTit));
  }
  if (head.entTit) {
    textrec::putRec(lfn, "(16X,A,A)", "Entry for:   ", textrec::trimmed(*head.entTit));
  }
  if (head.linNum) textrec::putRec(lfn, "(16X,A,I5)", "Line number: ", *head.linNum);
}

void writeEnd() {
  textrec::putRec(runprot::errLfn, "(A)", "");
  // Whether the caller goes on or not, a strict run does not.
  runprot::STRICTCK();
}

void checkDescrLength(std::string_view routine, std::string_view descr, std::string_view keyLine) {
  const std::size_t len = textrec::trimLen(descr);
  // Reported with the ### prefix of severity 0 and without ending the run.
  if (len <= descrMax) return;
  textrec::putRec(runprot::errLfn, "(/,A,2(/,16X,A),/,16X,A,I4,A,/,16X,A,/)",
                  prefix(routine, 0) + "Dear programmer, please give a shorter description",
                  "for this option - not more than 45 chr. are possible",
                  "to get a \"nice\" error message.", "You have a description with",
                  static_cast<long>(len), " characters.", keyLine);
}

void checkSeverity(std::string_view routine, int severity) {
  if (severity == 0 || severity == 1) return;
  textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,/)",
                  prefix(routine, 1) + "Dear programmer, you did a FATAL ERROR!!!",
                  "The first parameter has to be \"0\" or \"1\".");
  runprot::EXITRC(2);
}

}  // namespace inpkey::ckreport
