/*
 * Writes the title block at the head of the program output and records the program name that the
 * timing reports depend on. PRITIT reads the list of keyword names of the input file once and
 * takes the first values of TITLE, CAMPAIGN, SES_INFO and YR4_INFO through firstValue. It builds
 * the session, user and date lines, and warns through STRICTCK about a blank title or purpose. It
 * then writes the framed block to outLfn.
 */
#include "runprot/pritit.h"

#include <array>
#include <string>
#include <vector>

#include "files/filnam.h"
#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "runprot/strict.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "timeutil/dates.h"

namespace runprot {

// Blank until PRITIT runs; CPUFINAL and CPUPOINT write no line while it stays blank.
std::string progName(8, ' ');

namespace {

constexpr int defaultWidth = 79;
constexpr std::array<const char*, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The first value of a keyword, cut to len; blank when the input file lacks
// it, so that a missing keyword is never reported.
std::string firstValue(const std::vector<std::string>& names, std::string_view keyWord,
                       std::size_t len) {
  for (const auto& n : names) {
    if (!textrec::eqPadded(n, keyWord)) continue;
    std::vector<std::string> val;
    int irc = 0;
    inpkey::READKEYS(keyWord, val, irc);
    // A keyword present without any value also gives a blank field of len characters.
    return textrec::fit(val.empty() ? std::string_view() : std::string_view(val[0]), len);
  }
  return std::string(len, ' ');
}

std::string dateText() {
  std::array<int, 8> now{};
  timeutil::CLOCKNOW(now.data());
  // Only the last two digits of the clock's year go to YEAR4; a month outside 1 to 12 falls back
  // to 1, keeping the index inside the twelve names.
  const int year = timeutil::YEAR4(now[0] % 100);
  const int month = now[1] >= 1 && now[1] <= 12 ? now[1] : 1;
  return textrec::putStr(20, "(I2.2,\"-\",A3,\"-\",I4,1X,I2.2,\":\",I2.2,\":\",I2.2)", now[2],
                         monthNames[static_cast<std::size_t>(month - 1)], year, now[4], now[5],
                         now[6]);
}

}  // namespace

void PRITIT(std::string_view pgmNam, std::string_view purpose, std::optional<int> width) {
  progName = textrec::fit(pgmNam, 8);

  const int w = width.value_or(defaultWidth);
  // A zero or negative width makes every rule line and labelled line empty, so writeLine drops
  // them all.
  const std::size_t wLen = w > 0 ? static_cast<std::size_t>(w) : 0;
  const std::string eqLine(wLen, '=');
  const std::string dashLine(wLen, '-');

  std::vector<std::string> names;
  int irc = 0;
  inpkey::READKEYS("*", names, irc);
  const std::string title = firstValue(names, "TITLE", 255);
  const std::string campaign = firstValue(names, "CAMPAIGN", 80);
  const std::string sesInfo = firstValue(names, "SES_INFO", 80);
  const std::string yr4Info = firstValue(names, "YR4_INFO", 80);

  std::string session = textrec::fit("unknown", 80);
  // Both parts are needed: with either one blank the session stays "unknown", while values "X" and
  // "Y" give "X year Y".
  if (!textrec::isBlank(sesInfo) && !textrec::isBlank(yr4Info)) {
    session = textrec::fit(
        std::string(textrec::trimmed(sesInfo)) + " year " + std::string(textrec::trimmed(yr4Info)),
        80);
  }

  std::string user = textrec::fit("${USER}", 80);
  files::RPLENVAR(0, user);
  // If the replaced text leaves the field blank, "none" is shown instead.
  if (textrec::isBlank(user)) user = textrec::fit("none", 80);

  const std::string date = dateText();

  if (textrec::isBlank(title)) {
    textrec::putRec(errLfn, "(/,A,/)",
                    " ### SR PRITIT: Please enter a title to characterize the program run.");
    STRICTCK();
  }
  if (textrec::isBlank(purpose)) {
    textrec::putRec(errLfn, "(/,A,/)",
                    " ### SR PRITIT: There should be a short description of the program.");
    STRICTCK();
  }

  auto labelled = [&](std::string_view label, std::string_view value) {
    // The value is trimmed, placed after its label, and the whole is cut to the block width; with
    // width 79, a long purpose stops at column 79.
    return textrec::fit(std::string(label) + std::string(textrec::trimmed(value)), wLen);
  };
  auto writeLine = [&](std::string_view text) {
    if (textrec::isBlank(text)) return;
    // Trailing blanks are dropped, and the 1X puts one blank in front.
    textrec::putRec(outLfn, "(1X,A)", textrec::trimmed(text));
  };

  textrec::putRec(outLfn, "(A)", "");
  writeLine(eqLine);
  writeLine(labelled("", "Velmora GNSS Software, Version 5.2"));
  writeLine(dashLine);
  writeLine(labelled("Program        : ", pgmNam));
  if (!textrec::isBlank(purpose)) writeLine(labelled("Purpose        : ", purpose));
  writeLine(dashLine);
  writeLine(labelled("Campaign       : ", campaign));
  writeLine(labelled("Default session: ", session));
  writeLine(labelled("Date           : ", date));
  writeLine(labelled("User name      : ", user));
  writeLine(eqLine);
  if (!textrec::isBlank(title)) {
    textrec::putRec(outLfn, "(/)");
    // The title is a field cut to the block width, not a labelled line: it is
    // written whole, trailing blanks included.
    textrec::putRec(outLfn, "(1X,A)", textrec::fit(title, wLen));
    writeLine(dashLine);
  }
  textrec::putRec(outLfn, "(/)");
}

}  // namespace runprot
