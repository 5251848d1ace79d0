/*
 * Keeps one station history per run in the file-wide `run`, which openHistory fills before any
 * output is written: the resolved path, the window, the session key and the past of every station,
 * keyed by name and kind, with the store left open. After the screening, the report, chart and
 * summary hooks each combine that past with the station's current judgement, and each returns
 * nothing when no history is active. commitTogether stages the session on a background call and
 * holds the placing of the outputs until the staging is done. It commits the session only if both
 * succeeded, then closes the store on a second background call. closeHistory tears this down at
 * the end of the run.
 */
#include "history/record.h"

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/filnam.h"
#include "files/outputregister.h"
#include "history/background.h"
#include "history/store.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "scanner/reportfile.h"
#include "scanner/runsummary.h"
#include "scanner/screening.h"
#include "scanner/state.h"
#include "scanner/stationreport.h"
#include "scanner/usage.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "timeutil/dates.h"

namespace history {

namespace {

constexpr std::string_view msgHead = " *** PG PTSCAN: ";
// The same text that sessionMissingMessage returns after the head.
constexpr std::string_view sessionMissing = "STATION HISTORY NEEDS THE SESSION OF THE RUN";

struct RunHistory {
  std::string path;  // as the run names it, variables resolved
  int window = defaultWindow;
  SessionRecord session;
  bool active = false;
  // Filled once by openHistory; stationHistory only looks entries up and never adds any.
  std::unordered_map<std::string, StationPast> past;  // by pastKey(name, kind)
  // Set only by commitTogether; until then summaryMember reports false.
  bool recorded = false;
  // Open from the look at the past to the end of the run: what the look
  // read serves the recording when no other run recorded anything in
  // between.
  std::unique_ptr<Store> store;
  // The recording of the session once the stations are judged, and the
  // close of the history after its commit, each on a thread of its own;
  // declared after the store, which they use.
  std::vector<StationRecord> stations;
  std::unique_ptr<BackgroundCall> staging;
  std::unique_ptr<BackgroundCall> closing;
};
// Replaced as a whole by each openHistory, so nothing carries over from an earlier open.
RunHistory run;

// A station of the past by name and kind; neither holds a NUL.
std::string pastKey(std::string_view name, std::string_view kind) {
  std::string k(name);
  k += '\0';
  k += kind;
  return k;
}

std::string firstValue(std::string_view keyWord) {
  std::vector<std::string> keyValue;
  int irc = 0;
  inpkey::READKEYS(keyWord, keyValue, irc);
  // Empty when READKEYS returns no value for the keyword; only the first value counts.
  return keyValue.empty() ? std::string() : std::string(textrec::trimmed(keyValue.front()));
}

// Three lines on the error channel: the head with what failed, the history's path and the reason.
// It reads run.path, so that must already be set.
void refuse(std::string_view what, std::string_view reason) {
  textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,/,16X,A,A,/)",
                  std::string(msgHead) + std::string(what), "FILE   : ", run.path,
                  "REASON : ", reason);
}

// An absent or blank "STAHISN" gives the default of 7. Text that is not a number, or a value
// outside 1 to 1000, ends the run with return code 2: "0" and "1001" end it, while "30" gives 30.
int readWindow() {
  if (!files::KEYEXIST("STAHISN")) return defaultWindow;
  const std::string text = firstValue("STAHISN");
  int value = 0;
  if (text.empty()) return defaultWindow;
  if (textrec::listRead(text, value) != textrec::RecStatus::ok || value < 1 || value > maxWindow) {
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,I0,/)", windowMessage(),
                    "SESSIONS OF THE WINDOW: 1 TO ", maxWindow);
    runprot::EXITRC(2);
  }
  return value;
}

// ISO 8601 local time with milliseconds and the offset from UTC.
std::string isoNow() {
  int v[8] = {};
  timeutil::CLOCKNOW(v);
  char buf[48];
  const int off = v[3] < 0 ? -v[3] : v[3];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", v[0], v[1], v[2],
                v[4], v[5], v[6], v[7], v[3] < 0 ? '-' : '+', off / 60, off % 60);
  return buf;
}

std::string kindOf(int i) {
  // A nonzero rmsMin makes the station kinematic; the kind is half of every past key, so it must
  // match what the store recorded.
  return scanner::sta(i).rmsMin != 0.0 ? "kinematic" : "static";
}

// Stations are 1-based, from 1 to nSta. An rms equal to unsetVal or overflowVal is left empty, so
// the record carries no rms.
std::vector<StationRecord> stationRecords() {
  std::vector<StationRecord> out;
  out.reserve(static_cast<std::size_t>(scanner::nSta));
  for (int i = 1; i <= scanner::nSta; ++i) {
    const scanner::Station& s = scanner::sta(i);
    const scanner::StationJudgement j = scanner::judgement(i);
    StationRecord r;
    r.name = std::string(textrec::trimmed(s.staNam));
    r.kind = kindOf(i);
    r.ptsolvFile = scanner::sourceFile(i);
    if (s.rms != scanner::unsetVal && s.rms != scanner::overflowVal) r.rms = s.rms;
    r.badObs = s.badObs;
    r.outLines = s.nOut;
    r.verdict = std::string(j.verdict);
    r.rule = std::string(j.reason);
    out.push_back(std::move(r));
  }
  return out;
}

bool judged() {
  // True only once every station has a verdict; summaryMember prints null counts before that.
  return scanner::stationVerdicts().size() == static_cast<std::size_t>(scanner::nSta);
}

}  // namespace

void openHistory() {
  run = RunHistory{};
  std::string name = scanner::staHis;
  // A blank "STAHIS" leaves run.active false, so every hook gives nothing and the run writes what
  // it would without a history.
  if (textrec::isBlank(name)) return;
  files::RPLENVAR(2, name);
  run.path = std::string(textrec::trimmed(textrec::stripped(name)));
  run.window = readWindow();

  SessionKey& key = run.session.key;
  key.campaign = firstValue("CAMPAIGN");
  key.session = firstValue("SES_INFO");
  key.year = firstValue("YR4_INFO");
  // The campaign may be blank, but the session and the year are both needed to identify the
  // session.
  if (key.session.empty() || key.year.empty()) {
    refuse(sessionMissing, "SES_INFO AND YR4_INFO NAME IT; ONE OF THEM IS BLANK");
    runprot::EXITRC(2);
  }
  run.session.runTime = isoNow();
  run.session.optionsFile = std::string(textrec::trimmed(inpkey::inpKey.filNam));
  run.session.version = scanner::programVersion();

  std::string err;
  std::vector<StationPast> past;
  run.store = openSqliteStore(run.path, Access::record, err);
  // A failed open leaves err from openSqliteStore; a failed read of the past takes the store's
  // last error.
  if (run.store && !run.store->pastOf(key, run.window, past)) err = run.store->lastError();
  if (!err.empty()) {
    // The store is dropped before the refusal, so nothing stays open when the run ends.
    run.store.reset();
    refuse("STATION HISTORY CANNOT BE USED", err);
    runprot::EXITRC(2);
  }
  run.active = true;
  run.past.reserve(past.size());
  // Should two pasts share a key, emplace keeps the first one.
  for (StationPast& p : past) {
    std::string k = pastKey(p.name, p.kind);
    run.past.emplace(std::move(k), std::move(p));
  }
}

std::string sessionMissingMessage() {
  return std::string(msgHead) + std::string(sessionMissing);
}

std::string windowMessage() {
  return std::string(msgHead) + "wrong entry for keyword \"STAHISN\" in the input file";
}

bool historyActive() {
  return run.active;
}

// The current session counts as one seen. Example: a past of 4 sessions before, 2 rejections and
// "rejected" last time, with a rejection now, gives 5 seen, 3 rejected and stillRejected. A
// previous "not screened" counts as not rejected.
StationHistory stationHistory(int i) {
  StationHistory h;
  const scanner::StationJudgement j = scanner::judgement(i);
  const auto it = run.past.find(pastKey(textrec::trimmed(scanner::sta(i).staNam), kindOf(i)));
  h.sessionsSeen = 1;
  h.rejectedInWindow = j.rejected ? 1 : 0;
  // With no past entry, previousVerdict stays empty and the station is new, whatever its verdict.
  if (it == run.past.end()) {
    h.change = Change::newStation;
    return h;
  }
  const StationPast& p = it->second;
  h.sessionsSeen += p.sessionsBefore;
  h.rejectedInWindow += p.rejectedInWindow;
  h.previousVerdict = p.previousVerdict;
  const bool before = p.previousVerdict == "rejected";
  if (j.rejected) {
    h.change = before ? Change::stillRejected : Change::newRejection;
  } else if (before) {
    // Accepted now and not rejected before leaves Change::none.
    h.change = Change::cleared;
  }
  return h;
}

std::string_view changeText(Change c) {
  switch (c) {
    case Change::newStation:
      return "new station";
    case Change::newRejection:
      return "new rejection";
    case Change::stillRejected:
      return "still rejected";
    case Change::cleared:
      return "cleared";
    case Change::none:
      break;
  }
  // Change::none has no text, so its report field is empty.
  return "";
}

std::string reportHeaderColumns() {
  if (!historyActive()) return {};
  return ",sessions_seen,rejected_last_n,previous_verdict,change";
}

std::string reportColumns(int i) {
  if (!historyActive()) return {};
  const StationHistory h = stationHistory(i);
  // In the same order as reportHeaderColumns; the verdict and the change text go through csvField.
  return "," + std::to_string(h.sessionsSeen) + "," + std::to_string(h.rejectedInWindow) + "," +
         scanner::csvField(h.previousVerdict) + "," + scanner::csvField(changeText(h.change));
}

std::string chartMark(int i) {
  if (!historyActive()) return {};
  const StationHistory h = stationHistory(i);
  switch (h.change) {
    case Change::newRejection:
      return "NEW";
    case Change::stillRejected:
      // Rejected in k sessions of a window of n; with 3 of 7 the mark is "3/7".
      return std::to_string(h.rejectedInWindow) + "/" + std::to_string(run.window);
    case Change::newStation:
      // A new station is marked only when it is rejected now; cleared and unchanged stations get
      // no mark.
      return scanner::judgement(i).rejected ? "1ST" : "";
    default:
      return {};
  }
}

namespace {

struct Counts {
  int newStations = 0;
  int newRejections = 0;
  int stillRejected = 0;
  int cleared = 0;
};

// Recomputes stationHistory for each station, one lookup in the past apiece.
Counts counts() {
  Counts c;
  for (int i = 1; i <= scanner::nSta; ++i) {
    switch (stationHistory(i).change) {
      case Change::newStation:
        ++c.newStations;
        break;
      case Change::newRejection:
        ++c.newRejections;
        break;
      case Change::stillRejected:
        ++c.stillRejected;
        break;
      case Change::cleared:
        ++c.cleared;
        break;
      case Change::none:
        break;
    }
  }
  return c;
}

}  // namespace

std::string chartTitleLine() {
  if (!historyActive()) return {};
  const Counts c = counts();
  const std::string n = std::to_string(run.window);
  // With a window of 7, for example: "History of 7 sessions: 2 new rejections (NEW), 1 still
  // rejected (k/7), 0 cleared, 3 new stations (1ST)".
  return "History of " + n + " sessions: " + std::to_string(c.newRejections) +
         " new rejections (NEW), " + std::to_string(c.stillRejected) + " still rejected (k/" + n +
         "), " + std::to_string(c.cleared) + " cleared, " + std::to_string(c.newStations) +
         " new stations (1ST)";
}

std::string summaryMember() {
  if (!historyActive()) return {};
  const bool known = judged();
  const Counts c = known ? counts() : Counts{};
  auto count = [&](int n) { return known ? std::to_string(n) : std::string("null"); };
  std::string j = "  \"history\": {\n";
  j += "    \"path\": " + scanner::jsonString(run.path) + ",\n";
  j += "    \"window\": " + std::to_string(run.window) + ",\n";
  j += "    \"recorded\": " + std::string(run.recorded ? "true" : "false") + ",\n";
  j += "    \"new_stations\": " + count(c.newStations) + ",\n";
  j += "    \"new_rejections\": " + count(c.newRejections) + ",\n";
  j += "    \"still_rejected\": " + count(c.stillRejected) + ",\n";
  j += "    \"cleared\": " + count(c.cleared) + "\n";
  j += "  },\n";
  return j;
}

void startRecording() {
  // Does nothing without a history or a store, and does not start a second staging once one
  // exists. The staged copy lives in run.stations because the background call reads run.session
  // and run.stations by reference.
  if (!historyActive() || !run.store || run.staging) return;
  run.stations = stationRecords();
  Store* store = run.store.get();
  run.staging = std::make_unique<BackgroundCall>(
      [store] { return store->stageSession(run.session, run.stations); });
}

bool commitTogether(const std::function<bool(const files::CommitOptions&)>& commitOutputs) {
  if (!historyActive()) return commitOutputs({});
  std::string err;
  // The store is missing here when an earlier commitTogether handed it to the closing call; it is
  // reopened.
  if (!run.store) run.store = openSqliteStore(run.path, Access::record, err);
  if (!run.store) {
    refuse("STATION HISTORY: SESSION NOT RECORDED", err);
    // Neither the session nor the outputs: the run failed.
    files::abandonOutputs();
    return false;
  }
  // Written while the outputs are synced at the latest; none of them is put
  // in place unless it was.
  startRecording();
  Store& store = *run.store;
  bool told = false;
  // Both the beforePlacing hook and the check after the commit call this; `told` keeps the refusal
  // to a single message.
  auto staged = [&] {
    if (run.staging->result()) return true;
    if (!told) refuse("STATION HISTORY: SESSION NOT RECORDED", store.lastError());
    told = true;
    return false;
  };
  files::CommitOptions options;
  options.beforePlacing = staged;
  const bool committed = commitOutputs(options);
  // staged() goes first so that a staging failure is reported even when the outputs failed too.
  bool recorded = staged() && committed;
  if (!recorded) {
    store.rollbackStaged();
  } else if (!store.commitStaged()) {
    refuse("STATION HISTORY: SESSION NOT RECORDED", store.lastError());
    recorded = false;
  }
  // After this, run.store is null and a later commitTogether reopens the history.
  run.staging.reset();
  run.recorded = recorded;
  // The close folds SQLite's log into the file: on the side while the run
  // ends.
  std::shared_ptr<Store> closed(std::move(run.store));
  run.closing = std::make_unique<BackgroundCall>([closed = std::move(closed)]() mutable {
    closed.reset();
    return true;
  });
  return recorded;
}

void closeHistory() {
  // The staging call holds a raw pointer to the store, so it is released first and the store last.
  run.staging.reset();
  run.closing.reset();
  run.store.reset();
}

}  // namespace history
