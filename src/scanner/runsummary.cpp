#include "scanner/runsummary.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/filnam.h"
#include "files/opnfil.h"
#include "files/outputregister.h"
#include "files/samefile.h"
#include "history/record.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/wrterr.h"
#include "scanner/keywords.h"
#include "scanner/ptscan.h"
#include "scanner/reportfile.h"
#include "scanner/screening.h"
#include "scanner/state.h"
#include "scanner/stationreport.h"
#include "scanner/usage.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"
#include "timeutil/dates.h"

namespace scanner {

std::string runSum(255, ' ');

namespace {

constexpr std::string_view msgHead = " *** PG PTSCAN: ";

int startClock[8] = {};
std::chrono::steady_clock::time_point startTime;

struct Noted {
  std::string keyWord;
  OutputFate fate;
};
std::vector<Noted> noted;
bool screeningDone = false;
bool entryOfUnreadLine = false;
bool summaryAsked = false;

struct InputRead {
  std::string name;
  int stations;
  int lines;
  bool cut;
};
std::vector<InputRead> inputsRead;

// The messages of the run as the error channel got them: a head line whose
// text begins with "***" (an error) or "###" (a warning) after its leading
// blanks, and its continuation lines up to the empty line that ends it.
// Not every error ends the run (a keyword not found is written so and the
// run goes on); the one that ends a failed run is mostly the last. Every
// routine writes its messages through the layouts or free format, whose
// records the tap hands over here, so none is missed for its writer.
std::vector<std::string> firstError;
std::vector<std::string> lastError;
bool inMessage = false;  // lines go on to the message begun last
bool inError = false;    // and that message is an error
bool inFirst = false;    // and the first error
constexpr std::size_t maxErrorLines = 12;

// Head lines of one kind with the times each was written, in the order of
// their first appearance.
struct Heads {
  std::vector<std::pair<std::string, int>> counts;
  void add(std::string_view head) {
    for (auto& [text, n] : counts) {
      if (text == head) {
        ++n;
        return;
      }
    }
    counts.emplace_back(std::string(head), 1);
  }
};
Heads errorHeads;
Heads warningHeads;
int messageCount = 0;

void watchErrorChannel(std::string_view rec) {
  const std::string_view text = textrec::trimmed(rec);
  const std::size_t lead = text.find_first_not_of(' ');
  const std::string_view body =
      lead == std::string_view::npos ? std::string_view() : text.substr(lead);
  const bool error = body.starts_with("***");
  if (error || body.starts_with("###")) {
    ++messageCount;
    (error ? errorHeads : warningHeads).add(text);
    inMessage = true;
    inError = error;
    if (!error) return;
    const bool first = firstError.empty();
    lastError.assign(1, std::string(text));
    if (first) firstError = lastError;
    inFirst = first;
    return;
  }
  if (!inMessage) return;
  if (textrec::isBlank(text) || (inError && lastError.size() >= maxErrorLines)) {
    inMessage = false;
    inFirst = false;
    return;
  }
  if (!inError) return;
  if (inFirst) firstError.emplace_back(text);
  lastError.emplace_back(text);
}

std::string headList(const Heads& heads) {
  if (heads.counts.empty()) return "[]";
  std::string j = "[";
  for (std::size_t k = 0; k < heads.counts.size(); ++k) {
    j += k ? ",\n" : "\n";
    j += "    {\"message\": " + jsonString(heads.counts[k].first) +
         ", \"count\": " + std::to_string(heads.counts[k].second) + "}";
  }
  return j + "\n  ]";
}

std::string messageText(const std::vector<std::string>& lines) {
  if (lines.empty()) return "null";
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  return jsonString(text);
}

// ISO 8601 local time with milliseconds and the offset from UTC.
std::string isoTime(const int v[8]) {
  char buf[48];
  const int off = v[3] < 0 ? -v[3] : v[3];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", v[0], v[1], v[2],
                v[4], v[5], v[6], v[7], v[3] < 0 ? '-' : '+', off / 60, off % 60);
  return buf;
}

// A name as the run opens it: left-adjusted, its variables resolved (the
// messages for unresolved ones have been written when it was opened).
std::string resolvedName(std::string_view name) {
  std::string text = textrec::fit(textrec::stripped(name), 255);
  files::RPLENVAR(0, text);
  return std::string(textrec::stripped(text));
}

// Whether the delete list of the options file names the file, which the end
// of a run that did not fail has then deleted.
bool onDeleteList(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::path(name), ec);
  for (const std::string& entry : inpkey::inpKey.delFil) {
    const std::string del = resolvedName(entry);
    if (del.empty()) continue;
    std::error_code ec2;
    if (del == name || (!ec && fs::weakly_canonical(fs::path(del), ec2) == target && !ec2)) {
      return true;
    }
  }
  return false;
}

std::string currentFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// The outputs of the run that it names, in the order the run writes them.
struct NamedOutput {
  std::string_view keyWord;
  std::string name;
};
std::vector<NamedOutput> namedOutputs() {
  std::vector<const KnownKeyword*> rows = dataOutputKeywords();
  std::stable_sort(rows.begin(), rows.end(), [](const KnownKeyword* a, const KnownKeyword* b) {
    return a->writeRank < b->writeRank;
  });
  std::vector<NamedOutput> out;
  for (const KnownKeyword* k : rows) {
    if (k->fileName == &runSum || textrec::isBlank(*k->fileName)) continue;
    out.push_back({k->name, resolvedName(*k->fileName)});
  }
  return out;
}

// Size in bytes and lines of a file that the run has written and closed.
bool measure(const std::string& name, long long& bytes, long long& lines) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes = 0;
  lines = 0;
  char buf[65536];
  bool open = false;  // a last line without its end counts too
  while (in) {
    in.read(buf, sizeof buf);
    const std::streamsize got = in.gcount();
    for (std::streamsize k = 0; k < got; ++k) {
      if (buf[k] == '\n') {
        ++lines;
        open = false;
      } else {
        open = true;
      }
    }
    bytes += got;
  }
  if (open) ++lines;
  return !in.bad();
}

// Why a named output is not there, as far as the run knows it.
std::string notWrittenReason(std::string_view keyWord, bool closed, int irc) {
  if (closed) return "its file could not be put in place (see the error channel)";
  if (irc != 0 && irc != 1)
    return "the run ended with an error before its outputs were put in place";
  if (keyWord == "CLKOUT") {
    if (!textrec::isBlank(clkInp) && files::sameFile(clkInp, clkOut)) {
      return "CLKOUT names the file of CLKINP, which is left as it is";
    }
    if (nRem == 0) return "no satellite was removed, so no clock file was adapted";
  }
  return "the run did not write it";
}

std::string plural(const std::vector<int>& v) {
  std::string s = "[";
  for (std::size_t k = 0; k < v.size(); ++k) s += (k ? ", " : "") + std::to_string(v[k]);
  return s + "]";
}

// The summary file, written whole like the data outputs: to a temporary
// file beside its target, put in place by a commit of its own. It comes
// after the commit or abandonment of the others, so that it can say what
// became of them, and even a run that failed gets it.
int writeSummaryFile(int irc) {
  const std::string text = runSummaryText(irc);
  int ios = 0;
  files::OPNFIL(sumLfn, runSum, "UNKNOWN", "FORMATTED", " ", " ", ios,
                {.output = textrec::OutputKind::whole});
  // A failed open is reported as every failed open is; the run then ends
  // with return code 2 without a summary.
  files::OPNERR(runprot::errLfn, sumLfn, ios, runSum, "PTSCAN");
  for (std::size_t b = 0; b < text.size();) {
    std::size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    textrec::writeRecord(sumLfn, std::string_view(text).substr(b, e - b));
    b = e + 1;
  }
  const std::string name = textrec::unitName(sumLfn);
  const int rc = textrec::closeUnit(sumLfn);
  bool failed = false;
  for (const auto& f : textrec::takeFailures(sumLfn)) {
    runprot::WRTERR(std::string(msgHead) + "WRITE FAILED", f.lfn, f.name, f.err);
    failed = true;
  }
  if (rc != 0 && !failed) {
    runprot::WRTERR(std::string(msgHead) + "WRITE FAILED", sumLfn, name, rc);
    failed = true;
  }
  if (failed) {
    files::abandonOutputs();
    return 2;
  }
  return files::commitOutputs(msgHead) ? irc : 2;
}

// A clash of outputs that involves the summary's own file: whatever the
// summary would say, it would be written over a file that another output of
// the run, or an input, has the right to. It is not written, and standard
// error, which no option of the run can point at that file, says why.
void summaryInClash(std::string_view keyWord, std::string_view otherKeyWord) {
  std::string_view other;
  if (textrec::eqPadded(keyWord, "RUNSUM")) {
    other = otherKeyWord;
  } else if (textrec::eqPadded(otherKeyWord, "RUNSUM")) {
    other = keyWord;
  } else {
    return;
  }
  summaryAsked = false;
  files::setFinishMark({});
  const std::string with =
      other.empty() ? std::string("AN INPUT FILE") : "THE OUTPUT OF " + std::string(other);
  runprot::toStandardError({"", std::string(msgHead) + "NO RUN SUMMARY WRITTEN",
                            "                ITS FILE WOULD BE " + with,
                            "                FILE   : " + std::string(textrec::trimmed(runSum)),
                            ""});
}

int endOfRun(int irc) {
  textrec::setRecordTap(-1, nullptr);
  return summaryAsked ? writeSummaryFile(irc) : irc;
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\n') {
      out += "\\n";
      ++i;
    } else if (c == '\t') {
      out += "\\t";
      ++i;
    } else if (c == '\r') {
      out += "\\r";
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      // A UTF-8 sequence passes when it is well formed (no overlong form, no
      // surrogate, nothing above U+10FFFF); anything else is one U+FFFD.
      std::size_t n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
      if (c > 0xf4) n = 0;
      bool ok = n > 0 && i + n <= text.size();
      for (std::size_t k = 1; ok && k < n; ++k) {
        ok = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
      }
      if (ok && n >= 3) {
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        if (c == 0xe0 && c1 < 0xa0) ok = false;
        if (c == 0xed && c1 >= 0xa0) ok = false;
        if (c == 0xf0 && c1 < 0x90) ok = false;
        if (c == 0xf4 && c1 >= 0x90) ok = false;
      }
      if (ok) {
        out.append(text.substr(i, n));
        i += n;
      } else {
        out += "\\ufffd";
        ++i;
      }
    }
  }
  return out + "\"";
}

void markRunStart() {
  timeutil::CLOCKNOW(startClock);
  startTime = std::chrono::steady_clock::now();
  noted.clear();
  screeningDone = false;
  entryOfUnreadLine = false;
  summaryAsked = false;
  inputsRead.clear();
  firstError.clear();
  lastError.clear();
  inMessage = false;
  inError = false;
  inFirst = false;
  errorHeads = {};
  warningHeads = {};
  messageCount = 0;
  runSum.assign(255, ' ');
  files::forgetCommit();
  runprot::setEndStep(nullptr);
  textrec::setRecordTap(-1, nullptr);
  files::setClashHook(nullptr);
}

void watchRunMessages() {
  textrec::setRecordTapAt(&runprot::errLfn, watchErrorChannel);
}

void readRunSummaryOption() {
  runprot::setEndStep(endOfRun);
  int irc = 0;
  runSum.assign(255, ' ');
  files::GTFLNA(0, "RUNSUM", runSum, irc);
  if (textrec::isBlank(runSum)) return;
  files::setClashHook(summaryInClash);
  files::CKOUTFIL(msgHead, "RUNSUM", runSum);
  CKOUTDIR("RUNSUM", runSum);
  files::setFinishMark(runSum);
  // Only a name that names no other file of the run gets the summary.
  summaryAsked = true;
}

int runMessageCount() {
  return messageCount;
}

void noteScreeningDone() {
  screeningDone = true;
}

void noteInputFile(std::string_view name, int stations, int lines, bool cut) {
  if (textrec::isBlank(runSum)) return;
  inputsRead.push_back({resolvedName(name), stations, lines, cut});
}

void noteEntryOfUnreadLine() {
  entryOfUnreadLine = nSta < MAXSTA;
}

void noteOutput(std::string_view keyWord, OutputFate fate) {
  if (textrec::isBlank(runSum)) return;
  noted.push_back({std::string(keyWord), fate});
}

std::string runSummaryText(int irc) {
  int endClock[8] = {};
  timeutil::CLOCKNOW(endClock);
  const int exitStatus = irc == 0 || irc == 1 ? 0 : 1;
  std::string j = "{\n";
  auto field = [&](std::string_view name, const std::string& value, bool last = false) {
    j += "  " + jsonString(name) + ": " + value + (last ? "\n" : ",\n");
  };
  field("program", jsonString("ptscan"));
  field("version", jsonString(programVersion()));
  field("options_file", jsonString(textrec::trimmed(inpkey::inpKey.filNam)));
  // The folder that relative names are taken in.
  field("folder", jsonString(currentFolder()));
  field("start", jsonString(isoTime(startClock)));
  field("end", jsonString(isoTime(endClock)));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.3f", seconds);
  field("duration_s", duration);
  field("exit_status", std::to_string(exitStatus));
  field("return_code", std::to_string(irc));
  field("result", jsonString(exitStatus == 0 ? "success" : "error"));
  // A file cut at the limit of lines is a warning of the summary only: the
  // run itself writes no message for it.
  Heads warnings = warningHeads;
  for (const InputRead& in : inputsRead) {
    if (in.cut) warnings.add("PTSOLV output file cut at the limit of lines read: " + in.name);
  }
  const bool messages = !errorHeads.counts.empty() || !warnings.counts.empty();
  field("outcome", jsonString(exitStatus != 0 ? "error"
                              : messages      ? "finished with messages"
                                              : "success"));
  field("first_error", messageText(firstError));
  field("last_error", messageText(lastError));
  field("errors", headList(errorHeads));
  field("warnings", headList(warnings));
  auto channel = [](int lfn) {
    const std::string name(textrec::trimmed(textrec::unitName(lfn)));
    return name.empty() ? jsonString("(console)") : jsonString(name);
  };
  field("program_output", channel(runprot::outLfn));
  field("error_channel", channel(runprot::errLfn));

  // Stations: the verdicts exist once the screening has run.
  const bool judged = screeningDone && stationVerdicts().size() == static_cast<std::size_t>(nSta);
  const VerdictCounts& counts = verdictCounts();
  const int accepted = counts.accepted;
  const int rejected = counts.rejected();
  const int unscreened = counts.notScreened;
  auto count = [&](int n) { return judged ? std::to_string(n) : std::string("null"); };
  j += "  \"stations\": {\n";
  // The entries of the station table, the one made for an epoch line that
  // could not be read included.
  const int found = nSta + (entryOfUnreadLine ? 1 : 0);
  j += "    \"found\": " + std::to_string(found) + ",\n";
  j += "    \"screened\": " + std::string(judged ? "true" : "false") + ",\n";
  j += "    \"accepted\": " + count(accepted) + ",\n";
  j += "    \"rejected\": " + count(rejected) + ",\n";
  j += "    \"not_screened\": " + count(unscreened) + "\n";
  j += "  },\n";

  bool clockWritten = false;
  const std::vector<NamedOutput> outputs = namedOutputs();
  j += "  \"outputs\": [";
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const NamedOutput& o = outputs[k];
    const auto it = std::find_if(noted.rbegin(), noted.rend(),
                                 [&](const Noted& n) { return n.keyWord == o.keyWord; });
    std::string state = "not written";
    std::string reason;
    long long bytes = 0;
    long long lines = 0;
    bool measured = false;
    // Closed complete, an output is only in place once the commit of the
    // run has put it there.
    const bool placed = it != noted.rend() && files::outputCommitted(o.name);
    if (placed && it->fate == OutputFate::deletedEmpty) state = "deleted as empty";
    if (placed && it->fate == OutputFate::written) {
      state = "written";
      measured = measure(o.name, bytes, lines);
      if (!measured && onDeleteList(o.name)) state = "deleted by DELETE_FILES";
      if (o.keyWord == "CLKOUT") clockWritten = true;
    }
    if (state == "not written") reason = notWrittenReason(o.keyWord, it != noted.rend(), irc);
    j += k ? ",\n" : "\n";
    j += "    {\"keyword\": " + jsonString(o.keyWord) + ", \"path\": " + jsonString(o.name) +
         ", \"state\": " + jsonString(state) +
         ", \"bytes\": " + (measured ? std::to_string(bytes) : "null") +
         ", \"lines\": " + (measured ? std::to_string(lines) : "null") +
         ", \"reason\": " + (reason.empty() ? "null" : jsonString(reason)) + "}";
  }
  j += outputs.empty() ? "],\n" : "\n  ],\n";

  j += "  \"limits\": {\n";
  j += "    \"bad_station_detection\": " + std::string(rmsOpt ? "true" : "false") + ",\n";
  j += "    \"rms_max_m\": " +
       (rmsOpt && rmsLim > 0.0 ? fullPrecision(rmsLim) : std::string("null")) + ",\n";
  j += "    \"lin_out\": " + (rmsOpt && linOut != 0 ? std::to_string(linOut) : "null") + ",\n";
  j += "    \"rules\": [";
  const std::vector<std::string> rules = builtInRules();
  for (std::size_t k = 0; k < rules.size(); ++k) j += (k ? ", " : "") + jsonString(rules[k]);
  j += "]\n  },\n";

  j += "  \"inputs\": [";
  for (std::size_t k = 0; k < inputsRead.size(); ++k) {
    const InputRead& in = inputsRead[k];
    j += k ? ",\n" : "\n";
    j += "    {\"path\": " + jsonString(in.name) +
         ", \"stations\": " + std::to_string(in.stations) +
         ", \"lines\": " + std::to_string(in.lines) +
         ", \"cut_at_line_limit\": " + (in.cut ? "true" : "false") + "}";
  }
  j += inputsRead.empty() ? "],\n" : "\n  ],\n";

  std::vector<int> events(satRem.begin() + 1, satRem.begin() + 1 + std::max(0, nRem));
  std::sort(events.begin(), events.end());
  j += history::summaryMember();
  field("satellite_events", plural(events));
  field("satellites_removed", plural(clockWritten ? events : std::vector<int>{}), true);
  j += "}";
  return j;
}

}  // namespace scanner
