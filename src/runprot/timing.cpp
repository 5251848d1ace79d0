/*
 * Measures the CPU and wall-clock time of a run and writes the figures as H:MM:SS.sss. CPUSTART
 * resets the single file-local Timer and can note both clocks as the start and last mark. CPUPOINT
 * reports the time since the start and since the previous point, then moves the last mark.
 * CPUFINAL reports the total, checks the outputs through CKWRITE and ends the program output with
 * a success or error line.
 */
#include "runprot/timing.h"

#include <array>
#include <ctime>
#include <string>

#include "runprot/lfns.h"
#include "runprot/pritit.h"
#include "runprot/wrterr.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "timeutil/dates.h"

namespace runprot {

namespace {

// Marks a timer that was never started; CPUSTART(false) leaves every field at this value.
constexpr double notRunning = 1.0e20;
constexpr double secPerDay = 86400.0;

struct Timer {
  double startCpu = notRunning;
  double startReal = notRunning;
  double lastCpu = notRunning;
  double lastReal = notRunning;
};
Timer timer;

// Processor seconds; the reports divide them by secPerDay because CPUFMT takes days.
double cpuNow() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Local calendar time as a Modified Julian Date; the zone offset is ignored,
// so a change of the clock shows in the figures.
double realNow() {
  std::array<int, 8> v{};
  timeutil::CLOCKNOW(v.data());
  // The fraction of a day comes from hours, minutes, seconds and milliseconds, so 12:00:00.000
  // adds 0.5 to the day of the month.
  const double day = v[2] + ((((v[7] * 0.001 + v[6]) / 60.0 + v[5]) / 60.0 + v[4]) / 24.0);
  return timeutil::CAL2MJD(v[0], v[1], day);
}

std::string fmtTrim(double days) {
  return std::string(textrec::trimmed(CPUFMT(days)));
}

}  // namespace

void CPUSTART(bool start) {
  timer = Timer{};
  if (!start) return;
  timer.startCpu = cpuNow();
  timer.startReal = realNow();
  timer.lastCpu = timer.startCpu;
  timer.lastReal = timer.startReal;
}

std::string CPUFMT(double days) {
  char sign = ' ';
  int hours = 0;
  int minutes = 0;
  double seconds = 0.0;
  timeutil::RADGMS(3, days, sign, hours, minutes, seconds);
  std::string text =
      hours <= 9 ? textrec::putStr(13, "(I1,\":\",I2.2,\":\",F6.3)", hours, minutes, seconds)
                 : textrec::putStr(13, "(I2,\":\",I2.2,\":\",F6.3)", hours, minutes, seconds);
  // The seconds start after "H:MM:" at index 5, or after "HH:MM:" at index 6. F6.3 pads a value
  // under 10 with a blank, so " 7.250" becomes "07.250".
  const std::size_t secCol = hours <= 9 ? 5 : 6;
  if (text[secCol] == ' ') text[secCol] = '0';
  return text;
}

void CPUFINAL(int irc) {
  if (timer.startCpu == notRunning) return;
  const double cpu = cpuNow();
  const double real = realNow();
  if (textrec::isBlank(progName)) return;

  const std::string line =
      textrec::fit(">>> CPU/Real time for pgm \"" + std::string(textrec::trimmed(progName)) +
                       "\": " + fmtTrim((cpu - timer.startCpu) / secPerDay) + " / " +
                       fmtTrim(real - timer.startReal),
                   80);
  // Unit 6 is the console, whatever outLfn is; the same line then goes to the program output as
  // well.
  textrec::putRec(6, "(/,A,/)", textrec::trimmed(line));
  // Success is claimed only over outputs that are whole, the console line
  // just written included.
  if (CKWRITE(" *** SR CPUFINAL: ")) irc = 2;
  textrec::putRec(outLfn, "(//,A)", std::string(65, '-'));
  textrec::putRec(outLfn, "(A)", textrec::trimmed(line));
  // Return codes 0 and 1 count as success; any other code counts as an error, including the 2 set
  // after a failed output.
  textrec::putRec(outLfn, "(A,/)",
                  irc == 0 || irc == 1 ? ">>> Program finished successfully"
                                       : ">>> Program ended with an error");
}

void CPUPOINT(std::string_view label) {
  if (timer.startCpu == notRunning) return;
  const double cpu = cpuNow();
  const double real = realNow();
  if (!textrec::isBlank(progName)) {
    const std::string line = textrec::fit(
        ">>> CPU/Real time at \"" + std::string(textrec::trimmed(label)) +
            "\": " + fmtTrim((cpu - timer.startCpu) / secPerDay) + " / " +
            fmtTrim(real - timer.startReal) + "  ( " + fmtTrim((cpu - timer.lastCpu) / secPerDay) +
            " / " + fmtTrim(real - timer.lastReal) + " )",
        255);
    textrec::putRec(6, "(/,A,/)", textrec::trimmed(line));
  }
  timer.lastCpu = cpu;
  timer.lastReal = real;
}

}  // namespace runprot
