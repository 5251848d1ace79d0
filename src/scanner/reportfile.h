// The station report and the station chart: two opt-in outputs that show the
// screening of a run at a glance ("STAREP", a CSV table; "STAPLT", an SVG
// chart). A run that names neither writes nothing more than without them.
#pragma once

#include <string>
#include <string_view>

namespace scanner {

// Logical file numbers of the two reports.
constexpr int repLfn = 502;  // the station report
constexpr int pltLfn = 503;  // the station chart

// Their names (255 characters each), blank when not asked for.
extern std::string staRep;
extern std::string staPlt;

// The name of the station history (255 characters), blank without one;
// read here with the reports, used by the history.
extern std::string staHis;

// Reads "STAREP", "STAPLT" and "STAHIS" (all optional, no message when
// missing).
void readReportOptions();

// One report being written: opened through OPNFIL on its unit, written record
// by record through the unit table, closed with every failure checked. A
// failed write sticks to the unit; the close reports it and ends the run.
class ReportFile {
 public:
  ReportFile(int lfn, const std::string& name);
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  void write(std::string_view rec);
  // Flushes and closes; a failure of a write or of the close ends the run
  // with a message on the error channel and return code 2.
  void close();

 private:
  int lfn_;
};

}  // namespace scanner
