// The messages about the options file that a run writes and that the check
// of an options file names as what a run would write: made in one place,
// so that the two cannot drift. Each function gives the first line of its
// message as the error channel shows it.
#pragma once

#include <string>
#include <string_view>

namespace scanner {

// An RMS limit above this many metres is taken for a slip (millimetres
// meant): an RMS of unit weight of single point positioning is metres.
constexpr double maxPlausibleRms = 100.0;

// A keyword that the program does not read (a strict run ends on it).
std::string unknownKeywordMessage(std::string_view name);

// A keyword given a second time; a run reads the first (a strict run ends).
std::string repeatedKeywordMessage(std::string_view name);

// Whether a value of a list is the name of a known keyword: the keyword
// line after the list, taken for a value by a count one too large.
bool valueIsKeyword(std::string_view value);
// Value number j of the list of listKey is that keyword (a strict run ends).
std::string keywordAsValueMessage(std::string_view listKey, int j, std::string_view value);

// A number option whose value free format reads only in part ("3,5" reads
// as 3): the value as given and as taken (a strict run ends).
std::string partlyReadMessage(std::string_view keyWord, std::string_view value,
                              std::string_view taken);

// An output whose folder does not exist (every run ends on it, before the
// scan).
std::string missingFolderMessage();

}  // namespace scanner
