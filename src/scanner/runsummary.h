// The run summary: an opt-in JSON file ("RUNSUM") that tells a scheduler how
// a run ended and what it left behind, written at the end of every run that
// named it, successful or not. A run that does not name it writes nothing
// more than without it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scanner {

// Logical file number of the summary.
constexpr int sumLfn = 504;

// Its name (255 characters), blank when not asked for.
extern std::string runSum;

// The moment the run began; taken first thing by the driver.
void markRunStart();

// From here on every record written to the error channel, wherever it
// goes (the console before the channels are open, then their file), is
// seen, whether the summary is asked for or not: the summary lists the
// messages and the end of the run tells on the console how many there were.
// Right after markRunStart().
void watchRunMessages();

// Reads "RUNSUM" (optional, no message when missing), checks that it names
// no file the run reads and no other output, and from then on has the end
// of the run write the summary. Right after the output channels are open:
// the earliest point at which a failure can be reported, so that a run that
// ends later writes its summary.
void readRunSummaryOption();

// The messages the error channel got since watchRunMessages(): each head
// line that begins with "***" or "###" (after its leading blanks),
// whichever routine wrote it.
int runMessageCount();

// What became of a data output of the run.
enum class OutputFate { written, deletedEmpty };
// Called where the output is closed for good.
void noteOutput(std::string_view keyWord, OutputFate fate);

// Called once every station has its verdict.
void noteScreeningDone();

// Called after the scan of each PTSOLV output file (its name as opened).
void noteInputFile(std::string_view name, int stations, int lines, bool cut);

// Called when the run ends on an epoch line that could not be read: the
// station table had its entry for it before the line was read, and the
// summary counts it among the stations found.
void noteEntryOfUnreadLine();

// The summary as it is written for the return code irc: the JSON text.
std::string runSummaryText(int irc);

// Text as a JSON string with its quotes: specials and controls escaped,
// valid UTF-8 kept, any other byte as U+FFFD.
std::string jsonString(std::string_view text);

}  // namespace scanner
