#include "scanner/optcheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "files/filnam.h"
#include "files/samefile.h"
#include "history/record.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/process.h"
#include "scanner/keywords.h"
#include "scanner/optmessages.h"
#include "scanner/screening.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/syscalls.h"
#include "textrec/unit.h"

namespace scanner {

namespace {

namespace fs = std::filesystem;

// The form of every line of the check: "problem: " or "note: ", then "line
// N: " when the options file has a line for it, the keyword and what is
// wrong; then what a run does, and the message the run writes for it after
// "writes: ", as it stands in the error channel (leading blanks aside) up to
// the end of the line. Values and names stand in double quotes.

// A file that a run of the options file would read or write.
struct FileUse {
  std::string keyWord;  // the keyword that names it, "FILLST(3)" for a list entry
  std::string name;     // as given, leading and trailing blanks removed
  int line = 0;         // its line in the options file
};

// A keyword line of the options file as the reading takes it: its name and
// count, its line number and those of its value lines.
struct KeyLine {
  std::string name;
  int count = 0;
  int line = 0;
  std::vector<int> valueLines;
};

// The options file read line by line as the reading of a run reads it
// (blank lines and comments skipped, lines of 255 characters), to number its
// keyword lines and to find a line that ends the reading, which the check
// then names instead of ending with the run's message.
struct OptionsLayout {
  std::vector<KeyLine> keys;
  int badLine = 0;      // the line that ends the reading; 0 for none
  std::string message;  // what the reading writes for it
  std::string hint;     // why it may be so, when it can be told
};

constexpr int maxBlankLines = 1000;

bool isCommentStart(char c) {
  return c == '#' || c == '!' || c == '*';
}

int quoteCount(std::string_view line) {
  int n = 0;
  for (char c : line) n += c == '"';
  return n;
}

OptionsLayout readLayout(const std::string& path) {
  OptionsLayout lay;
  std::ifstream in(path, std::ios::binary);
  struct Logical {
    std::string text;
    int line;
  };
  std::vector<Logical> lines;
  std::string raw;
  int lineNo = 0;
  int nBlank = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (nBlank > maxBlankLines) break;
    std::string line = textrec::fit(raw, 255);
    textrec::leftAdjust(line);
    if (textrec::isBlank(line)) {
      ++nBlank;
      continue;
    }
    if (isCommentStart(line[0])) continue;
    lines.push_back({line, lineNo});
  }
  auto fail = [&](int line, const std::string& message) {
    if (lay.badLine == 0) {
      lay.badLine = line;
      lay.message = message;
    }
  };
  // First pass: names and counts, and value lists that the file cuts short.
  for (std::size_t i = 0; i < lines.size() && lay.badLine == 0; ++i) {
    std::string name(255, ' ');
    int count = 0;
    if (textrec::listRead(lines[i].text, name, count) != textrec::RecStatus::ok) {
      fail(lines[i].line, "*** SR READKEYS: Error decoding keyword line");
      // A keyword line with a count of 1 and no value of its own, its
      // value written on the line after it.
      if (!lay.keys.empty() && lay.keys.back().count == 1) {
        const KeyLine& prev = lay.keys.back();
        const std::string& prevText = lines[i - 1].text;
        std::string n32(32, ' ');
        int k = 0;
        std::string v(255, ' ');
        if (quoteCount(prevText) <= 2 &&
            textrec::listRead(prevText, n32, k, v) != textrec::RecStatus::ok) {
          lay.hint = "line " + std::to_string(prev.line) + ": " + prev.name +
                     " 1 has no value of its own: with a count of 1 the value stands on the "
                     "keyword line, with a count above 1 on the lines after it";
        }
      }
      break;
    }
    if (count < 0) {
      fail(lines[i].line, "*** SR READKEYS: Negative number of values in keyword line");
      break;
    }
    KeyLine key{std::string(textrec::trimmed(name)), count, lines[i].line, {}};
    if (count > 1) {
      if (i + static_cast<std::size_t>(count) >= lines.size()) {
        fail(lines[i].line, "*** SR READKEYS: Value list cut short by the end of the file");
        break;
      }
      for (int j = 1; j <= count; ++j) {
        key.valueLines.push_back(lines[i + static_cast<std::size_t>(j)].line);
      }
      i += static_cast<std::size_t>(count);
    }
    lay.keys.push_back(key);
  }
  if (lay.badLine != 0) return lay;
  // Second pass: the values.
  std::size_t i = 0;
  for (const KeyLine& key : lay.keys) {
    const std::string& text = lines[i].text;
    if (key.count == 1 && quoteCount(text) <= 2) {
      std::string n32(32, ' ');
      int k = 0;
      std::string v(255, ' ');
      if (textrec::listRead(text, n32, k, v) != textrec::RecStatus::ok) {
        fail(key.line, "*** SR READKEYS: Error decoding keyword value");
        return lay;
      }
    }
    ++i;
    for (int j = 0; j < (key.count > 1 ? key.count : 0); ++j, ++i) {
      std::string v(255, ' ');
      if (quoteCount(lines[i].text) <= 2 &&
          textrec::listRead(lines[i].text, v) != textrec::RecStatus::ok) {
        fail(lines[i].line, "*** SR READKEYS: Error decoding keyword value");
        return lay;
      }
    }
  }
  return lay;
}

std::string inQuotes(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// A message head as the error channel shows it, without its leading blanks.
std::string said(std::string_view head) {
  return std::string(textrec::stripped(head));
}

std::string notFound(std::string_view keyWord) {
  return "*** SR READKEYS: Keyword \"" + std::string(keyWord) + "\" not found.";
}

// The name as a run opens it: variables resolved from ENVIRONMENT, without
// a message.
std::string resolved(std::string_view name) {
  std::string text = textrec::fit(name, 255);
  files::RPLENVAR(0, text);
  return std::string(textrec::stripped(text));
}

std::string currentFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::string fixed2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

class Checker {
 public:
  Checker(std::string_view inpFil, OptionsLayout layout)
      : inpFil_(textrec::stripped(inpFil)), layout_(std::move(layout)) {}

  std::string run(int& problems);

 private:
  void problem(const std::string& text) {
    out_ += "problem: " + text + "\n";
    ++problems_;
  }
  void note(const std::string& text) { out_ += "note: " + text + "\n"; }
  void line(std::string_view tag, const std::string& text) {
    out_ += std::string(tag) + ": " + text + "\n";
  }

  // The index of the first keyword of that name, as a run takes it; -1
  // when missing.
  static int indexOf(std::string_view keyWord) {
    const auto& keys = inpkey::inpKey.keys;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (textrec::eqPadded(keys[k].name, keyWord)) return static_cast<int>(k);
    }
    return -1;
  }
  static const inpkey::t_key* find(std::string_view keyWord) {
    const int k = indexOf(keyWord);
    return k < 0 ? nullptr : &inpkey::inpKey.keys[static_cast<std::size_t>(k)];
  }
  static bool has(std::string_view keyWord) { return find(keyWord) != nullptr; }
  // The first value without its edge blanks; empty when missing or blank.
  static std::string first(std::string_view keyWord) {
    const inpkey::t_key* k = find(keyWord);
    if (k == nullptr || k->value.empty()) return {};
    return std::string(textrec::stripped(k->value[0]));
  }
  // The line of the keyword line of keyword k (0 when unknown).
  int lineOfKey(std::size_t k) const { return k < layout_.keys.size() ? layout_.keys[k].line : 0; }
  // The line of value j (from 0) of keyword k: the keyword line itself for
  // a single value.
  int lineOfValue(std::size_t k, std::size_t j) const {
    if (k >= layout_.keys.size()) return 0;
    const KeyLine& key = layout_.keys[k];
    return j < key.valueLines.size() ? key.valueLines[j] : key.line;
  }
  // "line N: KEYWORD" for a keyword of the file, "KEYWORD" for a missing one.
  std::string at(std::string_view keyWord) const {
    const int k = indexOf(keyWord);
    const int n = k < 0 ? 0 : lineOfKey(static_cast<std::size_t>(k));
    return (n > 0 ? "line " + std::to_string(n) + ": " : std::string()) + std::string(keyWord);
  }
  static std::string atLine(int n, std::string_view what) {
    return (n > 0 ? "line " + std::to_string(n) + ": " : std::string()) + std::string(what);
  }

  void keywords();
  void listValues();
  bool checkBox(std::string_view keyWord, std::string_view what, bool needed, bool endsRun);
  void channels();
  void titleBlock();
  void descriptions();
  void detection();
  void limit(std::string_view keyWord, bool isReal);
  void clockFiles();
  bool inForce(const KnownKeyword& k) const;
  void ownOutputs();
  void historyOptions();
  void fileList();
  void deletions();
  void files();
  void variables(const FileUse& f, std::string_view res);
  void limitsAndRules();

  std::string inpFil_;
  OptionsLayout layout_;
  std::string out_;
  int problems_ = 0;
  std::vector<FileUse> inputs_;
  std::vector<FileUse> outputs_;
  bool rmsOpt_ = false;
  bool clockAdapted_ = false;
  double rmsLim_ = 0.0;
  int linOut_ = 0;
};

std::string Checker::run(int& problems) {
  line("options file", inQuotes(inpFil_) +
                           "; names in it are taken relative to the current folder " +
                           currentFolder());
  keywords();
  listValues();
  if (has("STRICT")) {
    if (checkBox("STRICT", "strict run", false, false)) {
      note(at("STRICT") +
           " 1: every message that a run would let pass ends it with an error (\"a STRICT run\" "
           "below)");
    }
  }
  channels();
  titleBlock();
  descriptions();
  detection();
  clockFiles();
  ownOutputs();
  historyOptions();
  fileList();
  deletions();
  files();
  limitsAndRules();
  problems = problems_;
  line("result", problems_ == 0
                     ? std::string("no problem found; a run would start without a message")
                     : std::to_string(problems_) + (problems_ == 1 ? " problem" : " problems") +
                           " found; a run would not start without a message");
  return out_;
}

// Keywords that no run reads: misspelt ones above all, which leave their
// option at its default without a word. And keywords given twice, of which
// a run reads the first alone.
void Checker::keywords() {
  std::set<std::string> seen;
  const auto& keys = inpkey::inpKey.keys;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::string name(textrec::trimmed(keys[k].name));
    const std::string here = atLine(lineOfKey(k), name);
    if (!seen.insert(name).second) {
      const int firstAt = indexOf(name);
      const std::string firstValue = first(name);
      problem(here + ": given again (first on line " +
              std::to_string(lineOfKey(static_cast<std::size_t>(firstAt))) +
              "); a run reads only the first" +
              (firstValue.empty() ? std::string() : ", " + inQuotes(firstValue)) +
              "; a STRICT run ends and writes: " + said(repeatedKeywordMessage(name)));
      continue;
    }
    const KnownKeyword* known = knownKeyword(name);
    if (known == nullptr) {
      const std::string nearest = nearestKeyword(name);
      problem(here + ": unknown keyword" +
              (nearest.empty() ? std::string(", ptscan does not read it")
                               : ", did you mean " + nearest + "?") +
              "; a run goes on without it; a STRICT run ends and writes: " +
              said(unknownKeywordMessage(name)));
    } else if (!known->read()) {
      note(here + ": " + std::string(known->what) + ", not read by ptscan");
    }
  }
}

// A value of a list that is the name of a keyword: a count larger than the
// value lines after it has taken the next keyword line as a value.
void Checker::listValues() {
  const auto& keys = inpkey::inpKey.keys;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::string name(textrec::trimmed(keys[k].name));
    if (keys[k].value.size() < 2) continue;
    for (std::size_t j = 0; j < keys[k].value.size(); ++j) {
      const std::string value(textrec::stripped(keys[k].value[j]));
      if (!valueIsKeyword(value)) continue;
      problem(atLine(lineOfValue(k, j), name) + ": value " + std::to_string(j + 1) + " of " +
              std::to_string(keys[k].value.size()) + " is the keyword line of " + value +
              ", which the count " + std::to_string(keys[k].value.size()) + " on line " +
              std::to_string(lineOfKey(k)) + " takes for a value; a run takes " + inQuotes(value) +
              " for a value and goes on without " + value + "; a STRICT run ends and writes: " +
              said(keywordAsValueMessage(name, static_cast<int>(j + 1), value)));
    }
  }
}

// A check box as a run checks it: one value, 0 or 1. True when it is 1. A
// missing or faulty one is reported; endsRun: the run then ends, else it
// takes 0.
bool Checker::checkBox(std::string_view keyWord, std::string_view what, bool needed, bool endsRun) {
  const std::string key(keyWord);
  const std::string then = endsRun ? std::string("a run ends with an error and writes: ")
                                   : "a run takes 0 (" + std::string(what) + " off) and writes: ";
  const inpkey::t_key* k = find(keyWord);
  if (k == nullptr) {
    if (needed) problem(key + ": missing; " + then + notFound(key));
    return false;
  }
  if (k->value.size() > 1) {
    problem(at(key) + ": " + std::to_string(k->value.size()) + " values where one is read; " +
            then + "*** SR CKOPTN: Too many items found for keyword \"" + key + "\".");
    return false;
  }
  const std::string value = first(keyWord);
  int a = 0;
  int b = 1;
  const bool read = !value.empty() && textrec::listRead(value, a) == textrec::RecStatus::ok &&
                    textrec::listRead(value, b) == textrec::RecStatus::ok && a == b;
  if (!read) {
    problem(at(key) + ": " + inQuotes(value) + " is no integer, neither 0 nor 1; " + then +
            "*** SR CKOPTI: An integer string is expected for keyword \"" + key + "\"");
    return false;
  }
  if (a != 0 && a != 1) {
    problem(at(key) + ": " + inQuotes(value) + " is neither 0 nor 1; " + then +
            "*** SR CKOPTI: The value for keyword \"" + key + "\" exceeds the range.");
    return false;
  }
  return a == 1;
}

void Checker::channels() {
  const std::string inp = first("SYSINP");
  if (!inp.empty()) inputs_.push_back({"SYSINP", inp, lineOfKey(indexOf("SYSINP"))});

  const std::string out = first("SYSOUT");
  if (out.empty()) {
    note("SYSOUT: not given; the program output goes to the console");
  } else {
    outputs_.push_back({"SYSOUT", out, lineOfKey(indexOf("SYSOUT"))});
  }

  const std::string err = first("SYSERR");
  if (has("ERRMRG") && checkBox("ERRMRG", "merge of the errors", false, true)) {
    note(at("ERRMRG") + " 1: error messages go into the program output");
  } else if (has("ERRMRG") && err.empty()) {
    problem(at("SYSERR") + ": " + (has("SYSERR") ? "blank" : "missing") +
            " while ERRMRG is not 1; a run ends with an error and writes: *** SR GTFLNA: File "
            "name not found or blank");
  } else if (err.empty() || textrec::eqPadded(err, "SYSOUT")) {
    note("SYSERR: " + std::string(err.empty() ? "not given" : "\"SYSOUT\"") +
         "; error messages go where the program output goes");
  } else {
    outputs_.push_back({"SYSERR", err, lineOfKey(indexOf("SYSERR"))});
  }

  // A name ending in two digits looks like the menu's default name.
  if (out.size() >= 2 && has("SYSODEF")) {
    int number = 0;
    const bool numbered = textrec::getRec(std::string_view(out).substr(out.size() - 2), "(I2)",
                                          number) == textrec::RecStatus::ok;
    const inpkey::t_key* k = find("SYSODEF");
    const bool faulty = k->value.size() > 1;
    if (!checkBox("SYSODEF", "default name of the program output", false, true) && numbered &&
        !faulty && first("SYSODEF") == "0") {
      problem(at("SYSODEF") + ": 0 while SYSOUT " + inQuotes(out) +
              " ends in two digits; a run goes on and writes: ### SR OPNSYS: Special program "
              "output requested, but default file name found.");
    }
  }
}

void Checker::titleBlock() {
  if (first("TITLE").empty()) {
    problem(at("TITLE") + ": " + (has("TITLE") ? "blank" : "missing") +
            "; a run goes on and writes: ### SR PRITIT: Please enter a title to characterize "
            "the program run.");
  }
  if (first("CAMPAIGN").empty()) note("CAMPAIGN: not given; the title block shows no campaign");
  if (first("SES_INFO").empty() || first("YR4_INFO").empty()) {
    note("SES_INFO, YR4_INFO: not both given; the title block shows the session as unknown");
  }
  if (!files::RPLENVARSAYS("${USER}").empty()) {
    note("ENVIRONMENT: USER not defined; the title block shows \"User name      : ${USER}\"");
  }
}

// Each described keyword is looked up when the run lists its files.
void Checker::descriptions() {
  const auto& keys = inpkey::inpKey.keys;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::string name(textrec::trimmed(keys[k].name));
    if (name.rfind("DESCR_", 0) != 0 || name.size() == 6) continue;
    const std::string described = name.substr(6);
    if (!has(described)) {
      problem(atLine(lineOfKey(k), name) + ": describes " + described +
              ", which the options file lacks; a run goes on and writes when it lists the "
              "files: " +
              notFound(described));
    }
  }
}

// RMSMAX or LINOUT as a run reads it: the first value, free format; blank
// is 0.
void Checker::limit(std::string_view keyWord, bool isReal) {
  const std::string key(keyWord);
  if (!has(keyWord)) {
    problem(key +
            ": missing; a run with RMS_OPT 1 ends with an error and writes: " + notFound(key));
    return;
  }
  const std::string value = first(keyWord);
  if (value.empty()) return;
  double real = 0.0;
  int integer = 0;
  const bool read = (isReal ? textrec::listRead(value, real) : textrec::listRead(value, integer)) ==
                    textrec::RecStatus::ok;
  if (!read) {
    problem(at(key) + ": " + inQuotes(value) + (isReal ? " is no number" : " is no integer") +
            "; a run ends with an error and writes: *** PG PTSCAN: wrong entry for keyword \"" +
            key + "\" in the input file");
    return;
  }
  if (isReal) rmsLim_ = real;
  if (!isReal) linOut_ = integer;
  if (!textrec::listReadsWhole(value)) {
    const std::string taken = isReal ? fixed2(real) : std::to_string(integer);
    problem(at(key) + ": " + inQuotes(value) + " is read as " + taken +
            ": free format ends a value at a blank, comma or slash; a run takes " + taken +
            "; a STRICT run ends and writes: " + said(partlyReadMessage(key, value, taken)));
  }
}

void Checker::detection() {
  rmsOpt_ = checkBox("RMS_OPT", "bad station detection", true, false);
  if (!rmsOpt_) {
    note(
        "RMS_OPT 0: no bad station detection; RMSMAX, LINOUT, FILBAD, FIL_OK, DELPHS and the "
        "directories and extensions are not read, no list is written");
    return;
  }
  limit("RMSMAX", true);
  limit("LINOUT", false);
  if (rmsLim_ > maxPlausibleRms) {
    note(at("RMSMAX") + ": a limit of " + fixed2(rmsLim_) +
         " m is implausible for an RMS of unit weight in metres (above " + fixed2(maxPlausibleRms) +
         " m); were millimetres meant?");
  }
  for (const char* key : {"EXTCZH", "EXTCZO", "EXTPZH", "EXTPZO"}) {
    if (!has(key)) {
      problem(std::string(key) +
              ": missing; a run takes no extension and writes: " + notFound(key));
    }
  }
  for (const char* key : {"DIRCZH", "DIRCZO", "DIRPZH", "DIRPZO"}) {
    if (!has(key)) {
      problem(std::string(key) +
              ": missing; a run takes no directory and writes: " + notFound(key));
      continue;
    }
    const std::string dir = first(key);
    const std::string res = resolved(dir);
    line("directory", std::string(key) + ": " + inQuotes(dir) +
                          (res != dir ? " = " + inQuotes(res) : std::string()));
    for (const std::string& body : files::RPLENVARSAYS(dir)) {
      problem(at(key) + ": a run takes " + inQuotes(res) + " and writes: ### SR RPLENVAR: " + body);
    }
  }
  if (!first("FILBAD").empty()) {
    if (checkBox("DELPHS", "phase files in FILBAD", true, false)) {
      note(at("DELPHS") + " 1: FILBAD names the phase files of a rejected station too");
    }
  }
}

void Checker::clockFiles() {
  const std::string inp = first("CLKINP");
  if (inp.empty()) {
    note("CLKINP: not given; no clock file is adapted");
    return;
  }
  const std::string out = first("CLKOUT");
  if (out.empty()) {
    problem(at("CLKOUT") +
            ": not given while CLKINP is; a run adapts no clock file and writes: ### PG PTSCAN: "
            "NO BROADCAST CLOCK OUTPUT FILE SPECIFIED");
    return;
  }
  if (files::sameFile(inp, out)) {
    problem(at("CLKOUT") +
            ": names the file of CLKINP; a run leaves it alone and writes: ### PG PTSCAN: THE "
            "NAMES FOR THE INPUT AND RESULT SATELLITE CLOCK FILE");
    return;
  }
  inputs_.push_back({"CLKINP", inp, lineOfKey(static_cast<std::size_t>(indexOf("CLKINP")))});
  clockAdapted_ = true;
}

// Whether a run reads the keyword, as far as the check has found: the rows
// of the keyword table say when.
bool Checker::inForce(const KnownKeyword& k) const {
  switch (k.when) {
    case KeyWhen::withRmsOpt:
      return rmsOpt_;
    case KeyWhen::withClkInp:
      return clockAdapted_;
    case KeyWhen::withStaHis:
      return !first("STAHIS").empty();
    case KeyWhen::never:
      return false;
    default:
      return true;
  }
}

// The run's own outputs, as the keyword table has them: each one in force
// and named is checked with the files below, in the order of the table.
// Why one in force is missing (CLKOUT) is said where its option is.
void Checker::ownOutputs() {
  for (const KnownKeyword* k : outputKeywords()) {
    if (!inForce(*k)) continue;
    const std::string name = first(k->name);
    if (!name.empty()) {
      outputs_.push_back(
          {std::string(k->name), name, lineOfKey(static_cast<std::size_t>(indexOf(k->name)))});
    } else if (k->when != KeyWhen::withClkInp) {
      note(std::string(k->name) + ": not given; no " + std::string(k->what));
    }
  }
}

// What a run with a station history reads besides its name: the window,
// where a value out of its range ends the run, and the session that it
// records, without which it does not start.
void Checker::historyOptions() {
  const KnownKeyword* k = knownKeyword("STAHISN");
  if (k == nullptr || !inForce(*k)) return;
  if (first("SES_INFO").empty() || first("YR4_INFO").empty()) {
    problem(at("STAHIS") +
            ": a station history records the session of the run, and SES_INFO or YR4_INFO is "
            "blank; a run ends with an error and writes: " +
            said(history::sessionMissingMessage()));
  }
  const std::string value = first("STAHISN");
  if (value.empty()) return;
  int window = 0;
  const bool read = textrec::listRead(value, window) == textrec::RecStatus::ok;
  if (read && window >= 1 && window <= history::maxWindow) return;
  problem(at("STAHISN") + ": " + inQuotes(value) +
          (read ? " is out of its range, " : " is no integer, ") + std::string(k->range) +
          "; a run ends with an error and writes: " + said(history::windowMessage()));
}

void Checker::fileList() {
  if (!has("RADIO_1")) {
    problem("RADIO_1: missing; a run scans no file and writes: " + notFound("RADIO_1"));
    return;
  }
  const std::string radio = first("RADIO_1");
  std::string listKey;
  if (radio == "1") {
    listKey = "FILLST";
  } else if (radio == "0") {
    listKey = "OUTPUT";
  } else {
    problem(at("RADIO_1") + ": " + inQuotes(radio) +
            " is neither 1 (FILLST) nor 0 (OUTPUT); a run scans no file without a message; a "
            "STRICT run ends and writes: *** PG PTSCAN: RADIO_1 IS " +
            inQuotes(radio) + ", NEITHER 1 (FILLST) NOR 0 (OUTPUT)");
    return;
  }
  const int k = indexOf(listKey);
  if (k < 0) {
    problem(listKey + ": missing while RADIO_1 is " + radio +
            "; a run scans no file and writes: " + notFound(listKey));
    return;
  }
  const inpkey::t_key& list = inpkey::inpKey.keys[static_cast<std::size_t>(k)];
  const std::string titleKey = listKey + "_TXT_COL_1";
  if (!has(titleKey)) {
    problem(titleKey + ": missing; a run titles the list \"Title not specified\" and writes: " +
            notFound(titleKey));
  }
  if (list.value.empty() || textrec::isBlank(list.value[0])) {
    note(at(listKey) + ": empty; no file is scanned");
    return;
  }
  if (list.value.size() > static_cast<std::size_t>(MAXFIL)) {
    // Written in free format, as the run writes it.
    const std::vector<std::string> recs = textrec::listRecords(
        std::vector<textrec::Val>{textrec::Val(std::string_view(" *** gtfile: too many files: ")),
                                  textrec::Val(std::string_view(listKey)),
                                  textrec::Val(static_cast<int>(list.value.size()))});
    problem(at(listKey) + ": " + std::to_string(list.value.size()) + " files, more than " +
            std::to_string(MAXFIL) + "; a run ends with an error and writes: " +
            said(recs.empty() ? std::string() : recs.front()));
  }
  for (std::size_t i = 0; i < list.value.size(); ++i) {
    inputs_.push_back({listKey + "(" + std::to_string(i + 1) + ")",
                       std::string(textrec::stripped(list.value[i])),
                       lineOfValue(static_cast<std::size_t>(k), i)});
  }
}

void Checker::deletions() {
  const int k = indexOf("DELETE_FILES");
  for (std::size_t j = 0; j < inpkey::inpKey.delFil.size(); ++j) {
    const std::string name(textrec::stripped(inpkey::inpKey.delFil[j]));
    if (name.empty()) continue;
    const int n = k < 0 ? 0 : lineOfValue(static_cast<std::size_t>(k), j);
    if (name.find('$') != std::string::npos) {
      note(atLine(n, "DELETE_FILES") + ": " + inQuotes(name) +
           " holds a variable; a run leaves it alone");
    } else {
      line("file", "DELETE_FILES: " + inQuotes(name) + ": deleted at the end of the run");
    }
  }
}

// The messages of a run about the variables of a file name: an error that
// ends the run where the name is looked up before it is opened (the program
// output, and the error file when ERRMRG is given), a warning elsewhere.
void Checker::variables(const FileUse& f, std::string_view res) {
  const bool fatal = f.keyWord == "SYSOUT" || (f.keyWord == "SYSERR" && has("ERRMRG"));
  for (const std::string& body : files::RPLENVARSAYS(f.name)) {
    problem(atLine(f.line, f.keyWord) +
            (fatal ? std::string(": a run ends with an error and writes: *** SR RPLENVAR: ")
                   : ": a run takes " + inQuotes(res) + " and writes: ### SR RPLENVAR: ") +
            body);
  }
}

// Each file as a run would open it: inputs that exist and can be read,
// outputs whose folder exists and can be written, and no output on a file
// that the run reads or that another output names.
void Checker::files() {
  for (const FileUse& f : inputs_) {
    const std::string res = resolved(f.name);
    line("file", f.keyWord + ": " + inQuotes(f.name) +
                     (res != f.name ? " = " + inQuotes(res) : std::string()) + ", read");
    variables(f, res);
    struct stat st {};
    const std::string where = atLine(f.line, f.keyWord) + ": " + inQuotes(res);
    if (::stat(res.c_str(), &st) != 0) {
      problem(where + ": " + std::strerror(errno) +
              (f.keyWord == "CLKINP"
                   ? std::string("; a run that removes a satellite ends there with an error")
                   : std::string("; a run ends with an error and writes: *** SR OPNERR: OPEN "
                                 "FAILED")));
    } else if (S_ISDIR(st.st_mode)) {
      problem(where + " is a folder; a run ends with an error when it reads it");
    } else if (::access(res.c_str(), R_OK) != 0) {
      problem(where + " cannot be read: " + std::strerror(errno) +
              "; a run ends with an error and writes: *** SR OPNERR: OPEN FAILED");
    }
  }

  // What the run reads, which no output may name.
  std::vector<FileUse> read{{"the options file", inpFil_, 0}};
  read.insert(read.end(), inputs_.begin(), inputs_.end());
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    const FileUse& f = outputs_[i];
    const std::string res = resolved(f.name);
    line("file", f.keyWord + ": " + inQuotes(f.name) +
                     (res != f.name ? " = " + inQuotes(res) : std::string()) + ", written");
    variables(f, res);
    // The run's own outputs are refused with the program's head, the
    // channels with that of the routine that opens them.
    const bool channel = f.keyWord == "SYSOUT" || f.keyWord == "SYSERR";
    const std::string head = channel ? "*** SR OPNSYS: " : "*** PG PTSCAN: ";
    const std::string here = atLine(f.line, f.keyWord);
    fs::path folder = fs::path(res).parent_path();
    if (folder.empty()) folder = ".";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      problem(here + ": the folder " + inQuotes(folder.string()) +
              " does not exist; a run ends with an error and writes: " +
              (channel ? std::string("*** SR OPNERR: OPEN FAILED") : said(missingFolderMessage())));
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      problem(here + ": the folder " + inQuotes(folder.string()) +
              " cannot be written: " + std::strerror(errno) + "; a run ends with an error");
    } else if (::stat(res.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      problem(here + ": " + inQuotes(res) + " is a folder; a run ends with an error");
    }

    for (const FileUse& in : read) {
      if (files::sameFile(f.name, in.name)) {
        problem(here + ": names the file that " + in.keyWord +
                " reads; a run ends with an error and writes: " + head +
                "OUTPUT FILE WOULD OVERWRITE AN INPUT FILE");
        break;
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (files::sameFile(f.name, outputs_[j].name)) {
        problem(here + ": names the file of " + outputs_[j].keyWord +
                "; a run ends with an error and writes: " + head +
                "TWO OUTPUT FILES WOULD BE THE SAME FILE");
      }
    }
  }
}

void Checker::limitsAndRules() {
  if (rmsOpt_) {
    if (rmsLim_ > 0.0) {
      line("limit", "RMSMAX " + fixed2(rmsLim_) + ": a station whose RMS of unit weight is above " +
                        fixed2(rmsLim_) + " m is rejected");
    } else {
      line("limit", "RMSMAX blank or not above 0: no RMS limit");
    }
    if (linOut_ != 0) {
      line("limit", "LINOUT " + std::to_string(linOut_) +
                        ": a station with 50 % or more bad observations and at least " +
                        std::to_string(linOut_) + " counted \"OUT\" lines is rejected");
    } else {
      line("limit", "LINOUT blank or 0: no limit on \"OUT\" lines");
    }
  }
  for (const std::string& rule : builtInRules()) line("rule", rule);
}

// A reading of the options file that ends the process all the same (a
// failure the layout above does not foresee): its message stands above,
// and the check still ends with its own two lines.
void checkEnded(int exitStatus) {
  textrec::flushAllUnits();
  (void)textrec::writeAll(
      1,
      "problem: a run ends while it reads the options file, with the message above\n"
      "result: 1 problem found; a run would not start\n");
  std::_Exit(exitStatus == 0 ? 1 : exitStatus);
}

}  // namespace

std::string CHKOPT(std::string_view inpFil, int& problems) {
  return Checker(inpFil, readLayout(std::string(textrec::stripped(inpFil)))).run(problems);
}

std::optional<int> answerCheckRequest() {
  const auto& args = runprot::commandArgs();
  if (args.empty() || args[0] != "--check") return std::nullopt;
  std::string name;
  for (std::size_t k = 1; k < args.size(); ++k) {
    const std::string_view a = textrec::stripped(args[k]);
    if (a.empty()) continue;
    if (!name.empty()) name += ' ';
    name += a;
  }
  if (name.empty()) {
    (void)textrec::writeAll(
        1, "problem: no options file named\nresult: 1 problem found; nothing checked\n");
    (void)textrec::writeAll(2, "usage: ptscan --check OPTIONS_FILE (see ptscan --help)\n");
    return 1;
  }
  // Said here in one line, before the reading would end the process with
  // the report of a failed open.
  const int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) {
    const std::string text = "problem: options file " + inQuotes(name) + ": " +
                             std::strerror(errno) + " (looked for in " + currentFolder() +
                             ")\nresult: 1 problem found; a run would not start\n";
    (void)textrec::writeAll(1, text);
    return 1;
  }
  ::close(fd);
  // A line that ends the reading of a run is named with its number, and
  // the file is not read further.
  OptionsLayout layout = readLayout(name);
  if (layout.badLine != 0) {
    std::string text = "options file: " + inQuotes(name) +
                       "; names in it are taken relative to the current folder " + currentFolder() +
                       "\n";
    text += "problem: line " + std::to_string(layout.badLine) +
            ": a run ends at once with an error and writes: " + layout.message + "\n";
    if (!layout.hint.empty()) text += "note: " + layout.hint + "\n";
    text += "result: 1 problem found; a run would not start\n";
    (void)textrec::writeAll(1, text);
    return 1;
  }
  runprot::setTerminator(checkEnded);
  inpkey::inpKey = inpkey::t_inpkey{};
  inpkey::READINPF(name, inpkey::inpKey);
  runprot::setTerminator(nullptr);
  int problems = 0;
  const std::string text = Checker(name, std::move(layout)).run(problems);
  if (textrec::writeAll(1, text) != 0) return 1;
  return problems == 0 ? 0 : 1;
}

}  // namespace scanner
