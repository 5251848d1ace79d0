/*
 * Answers a command line that begins with "--history". The words after it name a history database
 * and, optionally, a station, and the options choose CSV or JSON instead of a text table and limit
 * how many recent sessions per campaign are shown. parse turns the arguments into a Request, and
 * historyAnswer opens the store for reading and asks either for the ranking of all stations or for
 * the sessions of one station. rankingText or stationText then lays the rows out in the chosen
 * format. answerHistoryRequest writes the answer to the standard streams and returns the exit
 * status, or nothing when the command is not a history request.
 */
#include "history/reader.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "history/record.h"
#include "history/store.h"
#include "runprot/process.h"
#include "scanner/runsummary.h"
#include "scanner/stationreport.h"
#include "textrec/syscalls.h"

namespace history {

namespace {

// Appended to every message about bad arguments, after the reason.
constexpr const char* usage =
    "usage: ptscan --history DB [STATION] [--csv | --json] [--last N] (see ptscan --help)\n";

enum class Format { table, csv, json };

struct Request {
  std::string db;
  std::string station;
  Format format = Format::table;
  int last = -1;  // not given
};

// The request, or the reason it is none.
std::optional<Request> parse(const std::vector<std::string>& args, std::string& why) {
  Request r;
  std::vector<std::string> words;
  // Starts at 1 because args[0] is the "--history" that historyAnswer has already matched.
  for (std::size_t k = 1; k < args.size(); ++k) {
    const std::string& a = args[k];
    if (a == "--csv" || a == "--json") {
      const Format f = a == "--csv" ? Format::csv : Format::json;
      // Giving the same format twice is accepted; only a mix of the two is refused.
      if (r.format != Format::table && r.format != f) {
        why = "--csv and --json exclude each other";
        return std::nullopt;
      }
      r.format = f;
    } else if (a == "--last") {
      int n = 0;
      // The next argument is always taken as the count, even when it is an option: "--last --csv"
      // fails as a bad number, and a trailing "--last" fails as an empty one.
      const std::string v = k + 1 < args.size() ? args[++k] : std::string();
      const auto res = std::from_chars(v.data(), v.data() + v.size(), n);
      // The whole value must be a number in range: "5x" stops from_chars early and "+5" is not
      // parsed by it, so both are refused.
      if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size() || n < 1 ||
          n > maxWindow) {
        why = "--last takes a number of sessions from 1 to " + std::to_string(maxWindow);
        return std::nullopt;
      }
      r.last = n;
    } else if (a.size() > 1 && a[0] == '-') {
      why = "unknown option " + a;
      return std::nullopt;
    } else {
      words.push_back(a);
    }
  }
  // The first word is the database and the second, if any, the station.
  if (words.empty() || words.size() > 2) {
    why = words.empty() ? "the history database is missing" : "too many arguments";
    return std::nullopt;
  }
  r.db = words[0];
  if (words.size() == 2) r.station = words[1];
  return r;
}

// Fixed-point text with the given decimals, rounded by snprintf: fixed(0.12345, 3) gives "0.123".
std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// A table of text cells, numbers right-aligned, two blanks between columns.
std::string table(const std::vector<std::string>& head, const std::vector<bool>& right,
                  const std::vector<std::vector<std::string>>& rows) {
  // Each column is as wide as its widest cell, the header included.
  std::vector<std::size_t> width(head.size());
  for (std::size_t c = 0; c < head.size(); ++c) width[c] = head[c].size();
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  std::string out;
  auto line = [&](const std::vector<std::string>& cells) {
    std::string l;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const std::string pad(width[c] - cells[c].size(), ' ');
      if (c > 0) l += "  ";
      // A left-aligned last cell gets no padding, and trailing blanks are cut below. With widths 4
      // and 3 and the second column right-aligned, the row {"ab", "7"} becomes "ab", six blanks
      // and "7".
      l += right[c] ? pad + cells[c] : cells[c] + (c + 1 < cells.size() ? pad : "");
    }
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out += l + "\n";
  };
  line(head);
  for (const auto& row : rows) line(row);
  return out;
}

std::string csvLine(const std::vector<std::string>& cells) {
  std::string l;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (c > 0) l += ',';
    // Fields are quoted as scanner::csvField decides, and each record ends in CR LF.
    l += scanner::csvField(cells[c]);
  }
  return l + "\r\n";
}

std::string rankingText(const Request& r, int window, const std::vector<RankRow>& rows) {
  if (r.format == Format::csv) {
    std::string out = csvLine({"campaign", "station", "kind", "sessions", "rejected", "last_year",
                               "last_session", "last_verdict", "last_rule"});
    for (const RankRow& x : rows) {
      out += csvLine({x.campaign, x.name, x.kind, std::to_string(x.sessions),
                      std::to_string(x.rejected), x.lastYear, x.lastSession, x.lastVerdict,
                      x.lastRule});
    }
    return out;
  }
  if (r.format == Format::json) {
    using scanner::jsonString;
    // The JSON names the window actually used, which is the default when no --last was given.
    std::string out = "{\n  \"history\": " + jsonString(r.db) +
                      ",\n  \"last\": " + std::to_string(window) + ",\n  \"stations\": [";
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const RankRow& x = rows[k];
      out += (k ? ",\n" : "\n");
      out += "    {\"campaign\": " + jsonString(x.campaign) +
             ", \"station\": " + jsonString(x.name) + ", \"kind\": " + jsonString(x.kind) +
             ", \"sessions\": " + std::to_string(x.sessions) +
             ", \"rejected\": " + std::to_string(x.rejected) +
             ", \"last_year\": " + jsonString(x.lastYear) +
             ", \"last_session\": " + jsonString(x.lastSession) +
             ", \"last_verdict\": " + jsonString(x.lastVerdict) +
             ", \"last_rule\": " + jsonString(x.lastRule) + "}";
    }
    // An empty list closes as "[]" on one line; otherwise the closing bracket gets a line of its
    // own.
    out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
  }
  std::string out = "Station history " + r.db + ": the last " + std::to_string(window) +
                    " sessions of each campaign, the most often rejected first\n\n";
  if (rows.empty()) return out + "No station recorded.\n";
  std::vector<std::vector<std::string>> cells;
  for (const RankRow& x : rows) {
    cells.push_back({x.campaign, x.name, x.kind, std::to_string(x.sessions),
                     std::to_string(x.rejected), x.lastYear + " " + x.lastSession, x.lastVerdict,
                     x.lastRule});
  }
  return out + table({"CAMPAIGN", "STATION", "KIND", "SESSIONS", "REJECTED", "LAST SESSION",
                      "LAST VERDICT", "RULE"},
                     {false, false, false, true, true, false, false, false}, cells);
}

std::string stationText(const Request& r, int window, const std::vector<StationSessionRow>& rows) {
  // The RMS is optional. When absent it is an empty CSV field, a JSON null or "-" in the table;
  // when present, CSV and JSON give it at full precision and the table gives it with 3 decimals.
  auto rms = [](const StationRecord& s, bool exact) {
    if (!s.rms) return std::string();
    return exact ? scanner::fullPrecision(*s.rms) : fixed(*s.rms, 3);
  };
  if (r.format == Format::csv) {
    std::string out =
        csvLine({"campaign", "year", "session", "run_time", "station", "kind", "rms_m",
                 "bad_obs_percent", "out_lines", "verdict", "rule", "ptsolv_file"});
    for (const StationSessionRow& x : rows) {
      const StationRecord& s = x.station;
      out += csvLine({x.campaign, x.year, x.session, x.runTime, s.name, s.kind, rms(s, true),
                      scanner::fullPrecision(s.badObs), std::to_string(s.outLines), s.verdict,
                      s.rule, s.ptsolvFile});
    }
    return out;
  }
  if (r.format == Format::json) {
    using scanner::jsonString;
    // A window of 0 stands for every session and is written as null.
    std::string out =
        "{\n  \"history\": " + jsonString(r.db) + ",\n  \"station\": " + jsonString(r.station) +
        ",\n  \"last\": " + (window > 0 ? std::to_string(window) : "null") + ",\n  \"sessions\": [";
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const StationSessionRow& x = rows[k];
      const StationRecord& s = x.station;
      out += (k ? ",\n" : "\n");
      out += "    {\"campaign\": " + jsonString(x.campaign) + ", \"year\": " + jsonString(x.year) +
             ", \"session\": " + jsonString(x.session) +
             ", \"run_time\": " + jsonString(x.runTime) + ", \"kind\": " + jsonString(s.kind) +
             ", \"rms_m\": " + (s.rms ? scanner::fullPrecision(*s.rms) : "null") +
             ", \"bad_obs_percent\": " + scanner::fullPrecision(s.badObs) +
             ", \"out_lines\": " + std::to_string(s.outLines) +
             ", \"verdict\": " + jsonString(s.verdict) + ", \"rule\": " + jsonString(s.rule) +
             ", \"ptsolv_file\": " + jsonString(s.ptsolvFile) + "}";
    }
    out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
  }
  std::string out =
      "Station " + r.station + " in the history " + r.db + ": " +
      (window > 0 ? "the last " + std::to_string(window) + " sessions of each campaign"
                  : std::string("every session")) +
      "\n\n";
  if (rows.empty()) return out + "No session of this station recorded.\n";
  std::vector<std::vector<std::string>> cells;
  for (const StationSessionRow& x : rows) {
    const StationRecord& s = x.station;
    cells.push_back({x.campaign, x.year, x.session, s.kind, s.rms ? rms(s, false) : "-",
                     fixed(s.badObs, 1), std::to_string(s.outLines), s.verdict, s.rule,
                     s.ptsolvFile});
  }
  return out + table({"CAMPAIGN", "YEAR", "SESSION", "KIND", "RMS (M)", "BAD OBS (%)", "OUT LINES",
                      "VERDICT", "RULE", "PTSOLV FILE"},
                     {false, false, false, false, true, true, true, false, false, false}, cells);
}

}  // namespace

std::optional<HistoryAnswer> historyAnswer(const std::vector<std::string>& args) {
  // The empty result tells the caller that the command is not a history request.
  if (args.empty() || args[0] != "--history") return std::nullopt;
  HistoryAnswer a;
  std::string why;
  const std::optional<Request> r = parse(args, why);
  if (!r) {
    // Argument errors give status 1 and no output, with the usage after the reason.
    a.exitStatus = 1;
    a.err = "ptscan: --history: " + why + "\n" + usage;
    return a;
  }
  std::string err;
  const std::unique_ptr<Store> store = openSqliteStore(r->db, Access::read, err);
  if (!store) {
    a.exitStatus = 1;
    a.err = "ptscan: --history: " + r->db + ": " + err + "\n";
    return a;
  }
  bool ok = false;
  if (r->station.empty()) {
    // The ranking always covers a window, the default one when --last was not given; the station
    // listing covers every session unless --last limits it.
    const int window = r->last > 0 ? r->last : defaultWindow;
    std::vector<RankRow> rows;
    ok = store->ranking(window, rows);
    if (ok) a.out = rankingText(*r, window, rows);
  } else {
    const int window = r->last > 0 ? r->last : 0;
    std::vector<StationSessionRow> rows;
    ok = store->stationSessions(r->station, window, rows);
    if (ok) a.out = stationText(*r, window, rows);
  }
  // When the query fails, the answer carries no output, only the store's last error and status 1.
  if (!ok) {
    a.exitStatus = 1;
    a.err = "ptscan: --history: " + r->db + ": " + store->lastError() + "\n";
  }
  return a;
}

std::optional<int> answerHistoryRequest() {
  const std::optional<HistoryAnswer> a = historyAnswer(runprot::commandArgs());
  if (!a) return std::nullopt;
  // The error text goes to descriptor 2 first, and a failure to write it is ignored; a failure to
  // write the output to descriptor 1 turns the status into 1.
  if (!a->err.empty()) (void)textrec::writeAll(2, a->err);
  if (textrec::writeAll(1, a->out) != 0) return 1;
  return a->exitStatus;
}

}  // namespace history
