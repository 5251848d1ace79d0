// The keywords of the options file that the program knows, in one table: each
// with its kind, when it is read, its range where it has few values, and for
// a data output where its name goes. The check of an options file and the
// strict run tell unknown keywords by it, the clash check of the outputs and
// the run summary's list of outputs walk its data outputs, and the manual
// page test holds it to the code and to the manual. A new data output is one
// row here plus the code that writes it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scanner {

// What a keyword gives the run.
enum class KeyKind {
  value,     // one value (a text, a number, a name)
  list,      // several values
  radio,     // radio buttons: one of a few values picks one of several keywords
  checkBox,  // 0 or 1
  output,    // the name of a file that the run writes
  input,     // the name (or names) of files that the run reads
};

// When the run reads it.
enum class KeyWhen {
  always,
  withRmsOpt,  // only with RMS_OPT 1 (the bad station detection)
  withClkInp,  // only when CLKINP names a clock file to adapt
  withRadio,   // only when RADIO_1 picks it
  withStaHis,  // only when STAHIS names a station history
  never,       // a keyword of the package that this program leaves alone
};

struct KnownKeyword {
  // A keyword, or the beginning of a family of keywords when it ends in "_"
  // ("DESCR_" stands for DESCR_SYSOUT, DESCR_FILBAD, ...).
  std::string_view name;
  // What it gives, in a few words.
  std::string_view what;
  KeyKind kind = KeyKind::value;
  KeyWhen when = KeyWhen::always;
  // The values it takes, where they are few ("0 or 1"); empty otherwise.
  std::string_view range{};
  // An output of the run's own: where the run keeps its name (255
  // characters), so that the clash and folder checks of a run and of
  // --check follow from the row. Null for any other keyword (the program
  // output and error file are logs, checked where they are opened).
  std::string* fileName = nullptr;
  // A data output written whole: its place in the order in which the run
  // writes (and commits) its data outputs, from 1; the run summary comes
  // last. 0 for an output written in place (the station history), which is
  // neither locked nor committed with the others.
  int writeRank = 0;

  bool read() const { return when != KeyWhen::never; }
  bool writtenWhole() const { return fileName != nullptr && writeRank > 0; }
};

std::span<const KnownKeyword> keywordTable();

// The run's own outputs (rows with a fileName) in the order of the table,
// which is the order the options file is read and their names are checked
// in: the data outputs and the station history.
std::vector<const KnownKeyword*> outputKeywords();

// Of those the data outputs, written whole; writeRank gives the order in
// which the run writes them.
std::vector<const KnownKeyword*> dataOutputKeywords();

// Whether the run reads the keyword with the options it has read so far
// (RMS_OPT, CLKINP, STAHIS): a data output not in force is not written.
bool keywordInForce(const KnownKeyword& k);

// The entry of the table for a keyword of the options file (a family's for
// a member of it); null for a keyword the program does not know.
const KnownKeyword* knownKeyword(std::string_view name);

// The known keyword nearest to an unknown name when one is close: equal but
// for case, or one or two letters off (a letter missing, added, changed or
// two letters swapped); empty otherwise.
std::string nearestKeyword(std::string_view name);

}  // namespace scanner
