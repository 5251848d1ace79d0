// The pieces that the option checks share: the common report block, the
// number texts and the reports about misuse by the calling code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace inpkey::ckreport {

// The 16-character message prefix of a check routine for a severity:
// " ### SR CKOPTI: " (0) or " *** SR CKOPTI: " (1).
std::string prefix(std::string_view routine, int severity);

// One blank followed by the digits of the number.
std::string numText(long n);

// The text padded with blanks on the left to width characters.
std::string padLeft(std::string_view text, std::size_t width);

struct ReportHead {
  std::string_view routine;  // six letters, e.g. "CKOPTI"
  int severity = 1;
  std::string_view message;
  std::string_view keyWord;  // its description from the input file is shown
  std::string_view srName;
  std::string_view descr;  // shown when the input file describes nothing
  std::optional<std::string_view> colTit{};
  std::optional<std::string_view> entTit{};
  std::optional<int> linNum{};
};

// The header and the fixed lines of a report, up to its detail lines.
void writeHead(const ReportHead& head);

// The empty line that closes a report.
void writeEnd();

// A description above 45 characters: a warning to the programmer; the check
// goes on. keyLine is the last line of the warning.
void checkDescrLength(std::string_view routine, std::string_view descr, std::string_view keyLine);

// A severity other than 0 or 1 ends the run (CKOPTB and CKOPTN).
void checkSeverity(std::string_view routine, int severity);

}  // namespace inpkey::ckreport
