/*
 * Builds the first lines of the messages about an options file, so a run and the check of an
 * options file write the same text. Each message starts with the one shared head, then states the
 * finding in capitals and names the keyword or value concerned. valueIsKeyword looks a list value
 * up among the known keywords.
 */
#include "scanner/optmessages.h"

#include "scanner/keywords.h"

namespace scanner {

namespace {
constexpr std::string_view head = " *** PG PTSCAN: ";
}  // namespace

std::string unknownKeywordMessage(std::string_view name) {
  return std::string(head) + "UNKNOWN KEYWORD IN THE INPUT FILE: " + std::string(name);
}

std::string repeatedKeywordMessage(std::string_view name) {
  return std::string(head) + "KEYWORD GIVEN AGAIN IN THE INPUT FILE: " + std::string(name);
}

bool valueIsKeyword(std::string_view value) {
  // A family's bare beginning ("DESCR_") is no keyword line of its own.
  return !value.empty() && value.back() != '_' && knownKeyword(value) != nullptr;
}

std::string keywordAsValueMessage(std::string_view listKey, int j, std::string_view value) {
  return std::string(head) + "VALUE " + std::to_string(j) + " OF KEYWORD " + std::string(listKey) +
         " IS THE KEYWORD " + std::string(value);
}

// The value is quoted as given, beside how it was taken, e.g. "3,5" read as 3.
std::string partlyReadMessage(std::string_view keyWord, std::string_view value,
                              std::string_view taken) {
  return std::string(head) + "VALUE \"" + std::string(value) + "\" OF KEYWORD " +
         std::string(keyWord) + " IS READ AS " + std::string(taken);
}

// Names no file; the caller adds the keyword, file and folder on lines of its own.
std::string missingFolderMessage() {
  return std::string(head) + "THE FOLDER OF AN OUTPUT FILE DOES NOT EXIST";
}

}  // namespace scanner
