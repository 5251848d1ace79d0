// The station report (CSV), the station chart (SVG) and the run summary
// (JSON) of a run, read back with a CSV reader, an XML reader and a strict
// JSON parser and held against the program output of the same run; the
// chart is also drawn by a real SVG renderer.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_root.h"

namespace fs = std::filesystem;

namespace {

// ---- a CSV reader (RFC 4180) -------------------------------------------
using Row = std::vector<std::string>;

// Records end with CR LF; a quoted field may hold commas, quotes (doubled)
// and line ends. Throws on a text that breaks the rules.
std::vector<Row> readCsv(const std::string& text) {
  std::vector<Row> rows;
  Row row;
  std::string field;
  std::size_t i = 0;
  bool fieldStarted = false;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' && !fieldStarted) {
      ++i;
      for (;;) {
        if (i >= text.size()) throw std::runtime_error("quote not closed");
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      fieldStarted = true;
      if (i < text.size() && text[i] != ',' && text[i] != '\r') {
        throw std::runtime_error("text after a closing quote");
      }
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      fieldStarted = false;
      ++i;
    } else if (c == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') throw std::runtime_error("CR without LF");
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      fieldStarted = false;
      i += 2;
    } else if (c == '\n') {
      throw std::runtime_error("LF without CR");
    } else if (c == '"') {
      throw std::runtime_error("quote inside an unquoted field");
    } else {
      field += c;
      fieldStarted = true;
      ++i;
    }
  }
  if (fieldStarted || !row.empty()) throw std::runtime_error("last record without CR LF");
  return rows;
}

// ---- an XML reader ------------------------------------------------------
struct Element {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::string text;  // the character data directly inside, entities resolved
  std::vector<std::unique_ptr<Element>> children;
};

class XmlReader {
 public:
  explicit XmlReader(const std::string& s) : s_(s) {}
  std::unique_ptr<Element> document() {
    skipMisc();
    auto root = element();
    skipMisc();
    if (p_ != s_.size()) fail("content after the root element");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error(why + " at offset " + std::to_string(p_));
  }
  bool at(const char* t) const { return s_.compare(p_, std::char_traits<char>::length(t), t) == 0; }
  void skipBlanks() {
    while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
  }
  void skipTo(const char* end) {
    const std::size_t e = s_.find(end, p_);
    if (e == std::string::npos) fail(std::string("no ") + end);
    p_ = e + std::char_traits<char>::length(end);
  }
  void skipMisc() {
    for (;;) {
      skipBlanks();
      if (at("<?"))
        skipTo("?>");
      else if (at("<!--"))
        skipTo("-->");
      else
        return;
    }
  }
  std::string name() {
    const std::size_t b = p_;
    while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '-' ||
                              s_[p_] == '_' || s_[p_] == ':' || s_[p_] == '.')) {
      ++p_;
    }
    if (p_ == b) fail("name expected");
    return s_.substr(b, p_ - b);
  }
  std::string chars(char stop) {
    std::string out;
    while (p_ < s_.size() && s_[p_] != stop) {
      const char c = s_[p_];
      if (c == '<' && stop != '<') fail("< in an attribute");
      if (c == '&') {
        const std::size_t e = s_.find(';', p_);
        if (e == std::string::npos) fail("entity without ;");
        const std::string ent = s_.substr(p_ + 1, e - p_ - 1);
        if (ent == "amp")
          out += '&';
        else if (ent == "lt")
          out += '<';
        else if (ent == "gt")
          out += '>';
        else if (ent == "quot")
          out += '"';
        else if (ent == "apos")
          out += '\'';
        else
          fail("unknown entity " + ent);
        p_ = e + 1;
        continue;
      }
      if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r') {
        fail("control character");
      }
      out += c;
      ++p_;
    }
    return out;
  }
  std::unique_ptr<Element> element() {
    if (!at("<")) fail("element expected");
    ++p_;
    auto el = std::make_unique<Element>();
    el->name = name();
    for (;;) {
      skipBlanks();
      if (at("/>")) {
        p_ += 2;
        return el;
      }
      if (at(">")) {
        ++p_;
        break;
      }
      const std::string a = name();
      skipBlanks();
      if (!at("=")) fail("= expected");
      ++p_;
      skipBlanks();
      const char q = s_[p_];
      if (q != '"' && q != '\'') fail("quoted value expected");
      ++p_;
      const std::string v = chars(q);
      ++p_;
      if (!el->attrs.emplace(a, v).second) fail("attribute twice: " + a);
    }
    for (;;) {
      el->text += chars('<');
      if (p_ >= s_.size()) fail("element " + el->name + " not closed");
      if (at("<!--")) {
        skipTo("-->");
      } else if (at("</")) {
        p_ += 2;
        if (name() != el->name) fail("wrong end tag for " + el->name);
        skipBlanks();
        if (!at(">")) fail("> expected");
        ++p_;
        return el;
      } else {
        el->children.push_back(element());
      }
    }
  }
  const std::string& s_;
  std::size_t p_ = 0;
};

void collect(const Element& e, const std::string& name, std::vector<const Element*>& out) {
  if (e.name == name) out.push_back(&e);
  for (const auto& c : e.children) collect(*c, name, out);
}

bool hasClass(const Element& e, const std::string& cls) {
  const auto it = e.attrs.find("class");
  if (it == e.attrs.end()) return false;
  const std::string padded = " " + it->second + " ";
  return padded.find(" " + cls + " ") != std::string::npos;
}

// ---- campaigns ----------------------------------------------------------
std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string pad(const std::string& s, std::size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

std::string right(const std::string& s, std::size_t n) {
  return s.size() >= n ? s : std::string(n - s.size(), ' ') + s;
}

struct GenStation {
  std::string name;
  double rms = 0;  // < 0: no results
  double bad = 0;
  int outLines = 0;
};

// A static PTSOLV output file with these stations, each with its own
// outlier lines (counts above 50) of one satellite per station.
std::string ptsolvFile(const std::vector<GenStation>& stations, int fileNo) {
  std::string s = " PTSOLV static solutions\n\n";
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const GenStation& g = stations[k];
    char file[40];
    std::snprintf(file, sizeof file, "S%03d%03zu.CZH", fileNo, k);
    s += " STATION:  " + pad(g.name, 16) + std::string(8, ' ') + pad(file, 32) + "\n";
    if (g.rms < 0) {
      s += " *** NO RESULTS AVAILABLE ***\n";
      continue;
    }
    s += " BAD OBSERVATIONS    :" + right(fixed(g.bad, 2), 13) + "\n";
    s += " RMS OF UNIT WEIGHT  :" + right(fixed(g.rms, 2), 13) + "\n";
  }
  s += "\n NUMB FIL STATION NAME      TYP  SAT  FROM               TO                 #OBS\n";
  s += " " + std::string(80, '-') + "\n";
  int line = 1;
  for (std::size_t k = 0; k < stations.size(); ++k) {
    for (int o = 0; o < stations[k].outLines; ++o) {
      // Satellites change with the station, so that no satellite reaches 5
      // stations and the clock file stays out of the picture.
      const int sat = static_cast<int>((k * 7 + static_cast<std::size_t>(fileNo) * 3) % 32) + 1;
      s += right(std::to_string(line++), 5) + "   1  " + pad(stations[k].name, 16) + "  OUT" +
           right(std::to_string(sat), 4) + "  13 12 09 10 00 00  13 12 09 10 30 00" +
           right(std::to_string(51 + o), 6) + "\n";
    }
  }
  return s;
}

// ---- what the program output says -------------------------------------
struct OutputSummary {
  // In the order of the program output, which is table order; a name may
  // stand for several stations.
  std::vector<std::pair<std::string, std::string>> rejected;   // station, reason word of the CSV
  std::vector<std::pair<std::string, std::string>> badOver50;  // station, value as printed
  std::optional<int> nStations;                                // none when printed as asterisks
  std::string maxRms, maxRmsStation, maxBad, maxBadStation;
  // name, then mean, min, max, epochs
  std::vector<std::pair<std::string, std::vector<std::string>>> kinematic;
};

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

OutputSummary readProgramOutput(const std::string& text) {
  OutputSummary sum;
  std::vector<std::string> lines;
  std::size_t b = 0;
  while (b <= text.size()) {
    const std::size_t e = text.find('\n', b);
    lines.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  const std::regex kinLine(R"(^ (.{16})   +([0-9.]+) +([0-9.]+) +([0-9.]+) +(\d+) +(\d+) +(\d+)$)");
  bool inKin = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    auto stationAfter = [&](const std::string& line) {
      return trimRight(line.substr(line.find("FOR STATION: ") + 13, 16));
    };
    if (l.rfind(" STATION NAME         MEAN", 0) == 0) inKin = true;
    std::smatch m;
    if (inKin && std::regex_match(l, m, kinLine)) {
      sum.kinematic.push_back({trimRight(m[1]), {m[2], m[3], m[4], m[5]}});
    }
    if (l.find("### PG PTSCAN: NO RESULTS ARE AVAILABLE") != std::string::npos) {
      sum.rejected.emplace_back(stationAfter(l), "no results");
    } else if (l.find("### PG PTSCAN: RMS LARGER THAN") != std::string::npos) {
      sum.rejected.emplace_back(stationAfter(l), "RMS above the limit");
    } else if (l.find("### PG PTSCAN: IN CASE OF BAD OBSERVATIONS") != std::string::npos) {
      sum.rejected.emplace_back(stationAfter(lines.at(i + 1)),
                                "bad observations with too many OUT lines");
    } else if (l.find("### PG PTSCAN: NUMBER OF BAD OBS LARGER THAN") != std::string::npos) {
      const std::string& v = lines.at(i + 2);
      sum.badOver50.emplace_back(stationAfter(l), v.substr(v.find("BAD OBS:") + 8, 9));
    } else if (l.find(" FILES, MAX. RMS:") != std::string::npos) {
      inKin = false;
      const std::string count = l.substr(1, 3);
      if (count != "***") sum.nStations = std::stoi(count);
      sum.maxRms = l.substr(l.find("MAX. RMS:") + 9, 8);
      sum.maxRmsStation = stationAfter(l);
    } else if (l.find(" MAX. BAD:") != std::string::npos) {
      sum.maxBad = l.substr(l.find("MAX. BAD:") + 9, 8);
      sum.maxBadStation = stationAfter(l);
    }
  }
  return sum;
}

const std::vector<std::string> csvHeader = {
    "station",         "file",        "kind",      "rms_m",          "rms_min_m",       "rms_max_m",
    "bad_obs_percent", "out_lines",   "epochs",    "few_obs_epochs", "singular_epochs", "verdict",
    "reason",          "ptsolv_file", "overflowed"};

std::size_t col(const std::string& name) {
  return static_cast<std::size_t>(std::find(csvHeader.begin(), csvHeader.end(), name) -
                                  csvHeader.begin());
}

// A value column of a row: the number, or the value PTSOLV's asterisks
// stand for when the row flags the column as overflowed (the cell is then
// empty). None for an empty cell that is not flagged.
std::optional<double> value(const Row& row, const std::string& column) {
  const std::string& flags = row[col("overflowed")];
  const std::string padded = ";" + flags + ";";
  if (padded.find(";" + column + ";") != std::string::npos) {
    EXPECT_EQ(row[col(column)], "") << column << " is flagged as overflowed yet has a value";
    return static_cast<double>(99999.99f);
  }
  if (row[col(column)].empty()) return std::nullopt;
  return std::stod(row[col(column)]);
}

// The report against the program output of the same run.
void checkReportAgainstOutput(const std::vector<Row>& rows, const OutputSummary& sum,
                              bool detection) {
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], csvHeader);
  const std::size_t n = rows.size() - 1;
  if (sum.nStations) {
    EXPECT_EQ(static_cast<int>(n), *sum.nStations);
  }

  std::vector<std::pair<std::string, std::string>> rejected;
  std::vector<std::pair<std::string, std::string>> badOver50;
  std::size_t kin = 0;
  double maxRms = 0;
  std::string maxRmsStation;
  double maxBad = 0;
  std::string maxBadStation;
  for (std::size_t r = 1; r <= n; ++r) {
    const Row& row = rows[r];
    ASSERT_EQ(row.size(), csvHeader.size()) << "row " << r;
    const std::string& name = row[col("station")];
    const std::string& verdict = row[col("verdict")];
    if (verdict == "rejected") {
      rejected.emplace_back(name, row[col("reason")]);
    } else if (verdict == "accepted") {
      EXPECT_TRUE(detection) << name;
      EXPECT_EQ(row[col("reason")], "") << name;
    } else {
      EXPECT_EQ(verdict, "not screened") << name;
      EXPECT_FALSE(detection) << name;
      EXPECT_NE(row[col("reason")], "") << name;
    }
    const std::optional<double> rmsCell = value(row, "rms_m");
    if (!rmsCell) {
      EXPECT_EQ(row[col("reason")], "no results") << name;
      continue;
    }
    const double rms = *rmsCell;
    const double bad = std::stod(row[col("bad_obs_percent")]);
    if (rms > maxRms) {
      maxRms = rms;
      maxRmsStation = name;
    }
    if (bad > maxBad) {
      maxBad = bad;
      maxBadStation = name;
    }
    if (bad > 50.0) badOver50.emplace_back(name, right(fixed(bad, 2), 9));
    if (row[col("kind")] == "kinematic") {
      ASSERT_LT(kin, sum.kinematic.size()) << name << " not in the kinematic summary";
      const auto it = sum.kinematic.begin() + static_cast<std::ptrdiff_t>(kin++);
      EXPECT_EQ(it->first, name);
      EXPECT_EQ(it->second[0], fixed(rms, 2)) << name;
      EXPECT_EQ(it->second[1], fixed(value(row, "rms_min_m").value(), 2)) << name;
      EXPECT_EQ(it->second[2], fixed(value(row, "rms_max_m").value(), 2)) << name;
      EXPECT_EQ(it->second[3], row[col("epochs")]) << name;
    }
  }
  EXPECT_EQ(kin, sum.kinematic.size());
  EXPECT_EQ(rejected, sum.rejected);
  EXPECT_EQ(badOver50, sum.badOver50);
  EXPECT_EQ(right(fixed(maxRms, 2), 8), sum.maxRms);
  EXPECT_EQ(maxRmsStation, sum.maxRmsStation);
  EXPECT_EQ(right(fixed(maxBad, 2), 8), sum.maxBad);
  EXPECT_EQ(maxBadStation, sum.maxBadStation);
}

// The limits of a run, as its options file gives them.
struct Limits {
  bool detection = true;
  double rmsMax = 2.0;
  int linOut = 3;
};

const std::string red = "#c62828";

std::vector<const Element*> childrenNamed(const Element& e, const std::string& name) {
  std::vector<const Element*> out;
  for (const auto& c : e.children) {
    if (c->name == name) out.push_back(c.get());
  }
  return out;
}

// The rows of the report in the order the chart shows them: the rejected
// stations first, by the rule that rejected them and within a rule the worst
// first (by RMS; by share of bad observations, then "OUT" lines; stations
// without results in table order), then the others in table order.
std::vector<const Row*> chartOrder(const std::vector<Row>& rows) {
  std::vector<const Row*> order;
  for (const char* reason :
       {"no results", "RMS above the limit", "bad observations with too many OUT lines"}) {
    std::vector<const Row*> rule;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      if (rows[r][col("verdict")] == "rejected" && rows[r][col("reason")] == reason) {
        rule.push_back(&rows[r]);
      }
    }
    const std::string why = reason;
    std::stable_sort(rule.begin(), rule.end(), [&](const Row* a, const Row* b) {
      if (why == "RMS above the limit") return *value(*a, "rms_m") > *value(*b, "rms_m");
      if (why == "no results") return false;
      const double x = std::stod((*a)[col("bad_obs_percent")]);
      const double y = std::stod((*b)[col("bad_obs_percent")]);
      if (x != y) return x > y;
      return std::stoi((*a)[col("out_lines")]) > std::stoi((*b)[col("out_lines")]);
    });
    order.insert(order.end(), rule.begin(), rule.end());
  }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r][col("verdict")] != "rejected") order.push_back(&rows[r]);
  }
  return order;
}

// The chart: well-formed; one row per station, the rejected ones first and
// marked; each bar red exactly where its own measure broke its limit, no bar
// for a station without results; above 100 stations an overview plot of
// every station with results that names the worst; and drawn by the
// renderer at the size it declares.
void checkChart(const fs::path& svgFile, const std::vector<Row>& rows,
                const std::vector<std::string>& titleMust, const fs::path& work,
                const Limits& lim = {}) {
  const std::string svg = e2e::slurp(svgFile);
  std::unique_ptr<Element> root;
  try {
    root = XmlReader(svg).document();
  } catch (const std::exception& ex) {
    FAIL() << "the chart is no well-formed XML: " << ex.what();
  }
  ASSERT_EQ(root->name, "svg");
  EXPECT_EQ(root->attrs["xmlns"], "http://www.w3.org/2000/svg");
  std::vector<const Element*> texts;
  collect(*root, "text", texts);
  std::string title;
  for (const Element* t : texts) {
    if (hasClass(*t, "title")) title += t->text + "\n";
  }
  for (const std::string& t : titleMust) {
    EXPECT_NE(title.find(t), std::string::npos) << "title lacks [" << t << "]:\n" << title;
  }

  // The rows: each a group with its tooltip, its name and its bars.
  std::vector<const Element*> groups;
  collect(*root, "g", groups);
  std::vector<const Element*> rowGroups;
  for (const Element* g : groups) {
    for (const Element* t : childrenNamed(*g, "text")) {
      if (hasClass(*t, "station")) {
        rowGroups.push_back(g);
        break;
      }
    }
  }
  const std::vector<const Row*> order = chartOrder(rows);
  ASSERT_EQ(rowGroups.size(), order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Row& row = *order[k];
    const Element& g = *rowGroups[k];
    const std::string& name = row[col("station")];
    const bool rejected = row[col("verdict")] == "rejected";
    std::string shown;
    bool marked = false;
    std::map<std::string, std::string> bars;  // measure -> fill
    bool noResultsText = false;
    for (const Element* t : childrenNamed(g, "text")) {
      if (hasClass(*t, "station")) {
        shown = t->text;
        marked = hasClass(*t, "rejected");
      }
      if (hasClass(*t, "noresults")) noResultsText = true;
    }
    for (const Element* r : childrenNamed(g, "rect")) {
      for (const char* m : {"rms", "bad", "out"}) {
        if (hasClass(*r, "bar") && hasClass(*r, m)) bars[m] = r->attrs.at("fill");
      }
    }
    const auto tips = childrenNamed(g, "title");
    ASSERT_EQ(tips.size(), 1u) << name;
    EXPECT_EQ(tips[0]->text.rfind(name + " (", 0), 0u) << tips[0]->text;
    EXPECT_EQ(shown, name) << "row " << k;
    EXPECT_EQ(marked, rejected) << name;
    if (row[col("reason")] == "no results") {
      EXPECT_TRUE(bars.empty()) << name << ": a station without results has no bar";
      EXPECT_TRUE(noResultsText) << name;
      continue;
    }
    ASSERT_EQ(bars.size(), 3u) << name;
    EXPECT_FALSE(noResultsText) << name;
    const double rms = value(row, "rms_m").value();
    const double bad = std::stod(row[col("bad_obs_percent")]);
    const int out = std::stoi(row[col("out_lines")]);
    const bool rmsBroke = lim.detection && lim.rmsMax > 0 && rms > lim.rmsMax;
    const bool shareBroke = lim.detection && lim.linOut > 0 && bad >= 50.0 && out >= lim.linOut;
    EXPECT_EQ(bars["rms"] == red, rmsBroke) << name << " RMS " << rms;
    EXPECT_EQ(bars["bad"] == red, shareBroke) << name << " bad " << bad << ", OUT " << out;
    EXPECT_EQ(bars["out"] == red, shareBroke) << name << " bad " << bad << ", OUT " << out;
  }

  // The axes of every page: the RMS axis shows the limit with room above it
  // and what nine stations in ten show (up to 4 times the limit), without
  // being stretched further; the "OUT" axis has whole-number ticks.
  std::vector<double> rmsShown;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (const auto v = value(rows[r], "rms_m")) rmsShown.push_back(*v);
  }
  std::sort(rmsShown.begin(), rmsShown.end());
  std::vector<double> rmsTops;
  for (const Element* t : texts) {
    if (!hasClass(*t, "tick")) continue;
    if (hasClass(*t, "out")) {
      EXPECT_TRUE(std::regex_match(t->text, std::regex("[0-9]+"))) << "OUT tick " << t->text;
    }
    if (hasClass(*t, "rms")) rmsTops.push_back(std::stod(t->text));
  }
  ASSERT_FALSE(rmsTops.empty());
  const double rmsTop = *std::max_element(rmsTops.begin(), rmsTops.end());
  if (lim.detection && lim.rmsMax > 0 && !rmsShown.empty()) {
    const double q90 = rmsShown[(9 * rmsShown.size() + 9) / 10 - 1];
    const double needed = std::max(1.25 * lim.rmsMax, std::min(q90, 4 * lim.rmsMax));
    EXPECT_GE(rmsTop, needed - 1e-9);
    EXPECT_LE(rmsTop, 1.34 * needed) << "the RMS axis is stretched beyond what it shows";
  }

  // The overview of a large network.
  const Element* overview = nullptr;
  for (const Element* g : groups) {
    if (hasClass(*g, "overview")) overview = g;
  }
  EXPECT_EQ(overview != nullptr, order.size() > 100);
  if (overview) {
    std::size_t withResults = 0;
    std::size_t rejectedWithResults = 0;
    std::string maxRmsName;
    std::string maxBadName;
    double maxRms = -1;
    double maxBad = -1;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const std::optional<double> rms = value(rows[r], "rms_m");
      if (!rms) continue;
      ++withResults;
      rejectedWithResults += rows[r][col("verdict")] == "rejected";
      const double bad = std::stod(rows[r][col("bad_obs_percent")]);
      if (*rms > maxRms) {
        maxRms = *rms;
        maxRmsName = rows[r][col("station")];
      }
      if (bad > maxBad) {
        maxBad = bad;
        maxBadName = rows[r][col("station")];
      }
    }
    std::size_t points = childrenNamed(*overview, "circle").size() - 1;  // one is the legend's
    std::size_t marks = 0;
    for (const Element* p : childrenNamed(*overview, "path")) marks += hasClass(*p, "rejected");
    EXPECT_EQ(points + marks, withResults);
    EXPECT_EQ(marks, rejectedWithResults);
    std::set<std::string> labelled;
    // The worst stations in two groups, each ranked by its own measure.
    std::vector<std::vector<double>> groupValues;
    const std::regex labelValues(R"(.*  ([0-9.]+|\*+) m  ([0-9.]+) %)");
    for (const Element* t : childrenNamed(*overview, "text")) {
      if (hasClass(*t, "group")) groupValues.emplace_back();
      if (!hasClass(*t, "label")) continue;
      labelled.insert(t->text.substr(0, t->text.find("  ")));
      std::smatch m;
      ASSERT_TRUE(std::regex_match(t->text, m, labelValues)) << t->text;
      ASSERT_FALSE(groupValues.empty());
      const bool byRms = groupValues.size() == 1;
      groupValues.back().push_back(byRms ? (m[1].str()[0] == '*' ? 99999.99 : std::stod(m[1]))
                                         : std::stod(m[2]));
    }
    ASSERT_EQ(groupValues.size(), 2u);
    for (const auto& g : groupValues) {
      EXPECT_TRUE(std::is_sorted(g.rbegin(), g.rend())) << "a group is not ranked by its measure";
      EXPECT_EQ(g.size(), 8u);
    }
    EXPECT_LE(labelled.size(), 16u);
    EXPECT_TRUE(labelled.count(maxRmsName)) << maxRmsName;
    EXPECT_TRUE(labelled.count(maxBadName)) << maxBadName;
  }

  // Drawn by a real renderer, at a quarter of its size so that the picture
  // of 3000 stations stays small in memory.
  const fs::path png = work / "chart.png";
  const e2e::Ran r =
      e2e::runIn(work, {"rsvg-convert", "--zoom=0.25", "-o", png.string(), svgFile.string()});
  ASSERT_NE(r.exitStatus, 127) << "rsvg-convert is missing: scripts/deps.sh installs it";
  ASSERT_EQ(r.exitStatus, 0) << r.out;
  const std::string img = e2e::slurp(png);
  ASSERT_GT(img.size(), 24u);
  ASSERT_EQ(img.substr(1, 3), "PNG");
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned>(static_cast<unsigned char>(img[at])) << 24) |
           (static_cast<unsigned>(static_cast<unsigned char>(img[at + 1])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(img[at + 2])) << 8) |
           static_cast<unsigned>(static_cast<unsigned char>(img[at + 3]));
  };
  const double w = std::stod(root->attrs["width"]);
  const double h = std::stod(root->attrs["height"]);
  EXPECT_NEAR(be32(16), w / 4, 1.0);
  EXPECT_NEAR(be32(20), h / 4, 1.0);
}

// ---- the run summary -----------------------------------------------------
using nlohmann::json;

// Parsed by a strict parser: anything that is not JSON throws.
json readSummary(const fs::path& p) {
  return json::parse(e2e::slurp(p));
}

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return lines;
}

// The error messages of a channel: each line that begins with "***" after
// its leading blanks, with the lines that follow it up to an empty one or
// the head of a warning ("###"), without trailing blanks. Lines copied from
// PTSOLV's output (skip) are no messages of the run.
std::vector<std::string> errorsIn(const std::string& channel,
                                  const std::set<std::string>& skip = {}) {
  std::vector<std::string> msgs;
  bool in = false;
  for (const std::string& raw : textLines(channel)) {
    const std::string l = trimRight(raw);
    const std::size_t lead = l.find_first_not_of(' ');
    const std::string body = lead == std::string::npos ? "" : l.substr(lead);
    if (body.rfind("***", 0) == 0 && !skip.count(raw)) {
      msgs.push_back(l);
      in = true;
    } else if (body.rfind("###", 0) == 0 && !skip.count(raw)) {
      in = false;
    } else if (l.empty()) {
      in = false;
    } else if (in) {
      msgs.back() += "\n" + l;
    }
  }
  return msgs;
}

std::string firstErrorIn(const std::string& channel, const std::set<std::string>& skip = {}) {
  const std::vector<std::string> msgs = errorsIn(channel, skip);
  return msgs.empty() ? std::string() : msgs.front();
}

// The head lines of the messages of a channel, errors ("***") or warnings
// ("###") after their leading blanks, each with the times it was written,
// in the order of their first appearance.
using HeadCounts = std::vector<std::pair<std::string, int>>;
HeadCounts messageHeads(const std::string& channel, const char* mark,
                        const std::set<std::string>& skip = {}) {
  HeadCounts heads;
  for (const std::string& raw : textLines(channel)) {
    const std::string l = trimRight(raw);
    const std::size_t lead = l.find_first_not_of(' ');
    if (lead == std::string::npos || l.compare(lead, 3, mark) != 0 || skip.count(raw)) continue;
    auto it = std::find_if(heads.begin(), heads.end(), [&](const auto& h) { return h.first == l; });
    if (it == heads.end())
      heads.emplace_back(l, 1);
    else
      ++it->second;
  }
  return heads;
}

HeadCounts headsOf(const json& list) {
  HeadCounts heads;
  for (const json& h : list) heads.emplace_back(h.at("message"), h.at("count"));
  return heads;
}

// The satellites of the program output's "SATELLITE NUMBER(S):" line.
std::vector<int> satellitesRemoved(const std::string& out) {
  std::vector<int> sats;
  const std::size_t at = out.find("SATELLITE NUMBER(S):");
  if (at == std::string::npos) return sats;
  std::istringstream in(out.substr(at + 20, out.find('\n', at) - at - 20));
  for (int n; in >> n;) sats.push_back(n);
  std::sort(sats.begin(), sats.end());
  return sats;
}

// What the summary must say about each output named: "written", "deleted
// as empty" or "not written".
using Fates = std::map<std::string, std::pair<std::string, std::string>>;  // keyword -> path, state

// The summary against the run: its exit status, its error channel, its
// report (the verdicts) and program output (the rejected stations, the
// removed satellites), and the files on disk.
void checkSummary(const fs::path& work, const e2e::Ran& r, const std::vector<Row>& rows,
                  const std::string& errChannel, const Fates& fates, bool screened = true,
                  const std::set<std::string>& notMessages = {},
                  const std::map<std::string, std::string>& before = {}) {
  json s;
  try {
    s = readSummary(work / "RUN.JSON");
  } catch (const std::exception& ex) {
    FAIL() << "the summary is no valid JSON: " << ex.what();
  }
  EXPECT_EQ(s.at("program"), "ptscan");
  EXPECT_EQ(s.at("version"), PTSCAN_VERSION);
  EXPECT_EQ(s.at("options_file"), "PTSCAN.INP");
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  const std::string start = s.at("start");
  const std::string end = s.at("end");
  EXPECT_TRUE(std::regex_match(start, iso)) << start;
  EXPECT_TRUE(std::regex_match(end, iso)) << end;
  EXPECT_LE(start, end);
  EXPECT_EQ(s.at("exit_status"), r.exitStatus);
  EXPECT_EQ(s.at("return_code"), r.exitStatus == 0 ? 0 : 2);
  EXPECT_EQ(s.at("result"), r.exitStatus == 0 ? "success" : "error");
  // Every message of the error channel, whichever routine wrote it, and how
  // the run ended with them.
  const HeadCounts errorHeads = messageHeads(errChannel, "***", notMessages);
  HeadCounts warningHeads = messageHeads(errChannel, "###", notMessages);
  for (const json& in : s.at("inputs")) {
    if (in.at("cut_at_line_limit")) {
      warningHeads.emplace_back(
          "PTSOLV output file cut at the limit of lines read: " + in.at("path").get<std::string>(),
          1);
    }
  }
  EXPECT_EQ(headsOf(s.at("errors")), errorHeads);
  EXPECT_EQ(headsOf(s.at("warnings")), warningHeads);
  EXPECT_EQ(s.at("outcome"), r.exitStatus != 0 ? "error"
                             : errorHeads.empty() && warningHeads.empty()
                                 ? "success"
                                 : "finished with messages");
  EXPECT_EQ(s.at("folder"), fs::canonical(work).string());
  // A run that ends well but wrote messages says so on standard error, in
  // one line; a clean one says nothing there.
  if (r.exitStatus == 0 && fs::exists(work / "PTSCAN.ERR") &&
      e2e::slurp(work / "PTSCAN.ERR") == errChannel) {
    int n = 0;
    for (const auto& h : errorHeads) n += h.second;
    for (const auto& h : messageHeads(errChannel, "###", notMessages)) n += h.second;
    if (n == 0) {
      EXPECT_EQ(r.out.find("ptscan: finished"), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find("ptscan: finished; " + std::to_string(n) +
                           (n == 1 ? " message" : " messages") + " in PTSCAN.ERR\n"),
                std::string::npos)
          << r.out;
    }
  }
  EXPECT_GE(s.at("duration_s").get<double>(), 0.0);
  const std::vector<std::string> errors = errorsIn(errChannel, notMessages);
  if (errors.empty()) {
    EXPECT_TRUE(s.at("first_error").is_null()) << s.at("first_error");
    EXPECT_TRUE(s.at("last_error").is_null()) << s.at("last_error");
  } else {
    EXPECT_EQ(s.at("first_error"), errors.front());
    EXPECT_EQ(s.at("last_error"), errors.back());
  }

  const json& st = s.at("stations");
  EXPECT_EQ(st.at("screened"), screened);
  if (!rows.empty()) {
    std::map<std::string, int> verdicts;
    for (std::size_t k = 1; k < rows.size(); ++k) ++verdicts[rows[k][col("verdict")]];
    EXPECT_EQ(st.at("found"), rows.size() - 1);
    EXPECT_EQ(st.at("accepted"), verdicts["accepted"]);
    EXPECT_EQ(st.at("rejected"), verdicts["rejected"]);
    EXPECT_EQ(st.at("not_screened"), verdicts["not screened"]);
  }
  if (!screened) {
    EXPECT_TRUE(st.at("accepted").is_null());
    EXPECT_TRUE(st.at("rejected").is_null());
    EXPECT_TRUE(st.at("not_screened").is_null());
  }

  Fates said;
  for (const json& o : s.at("outputs")) {
    const std::string kw = o.at("keyword");
    const std::string path = o.at("path");
    const std::string state = o.at("state");
    said[kw] = {path, state};
    // Only an output that is not there says why.
    EXPECT_EQ(o.at("reason").is_null(), state != "not written") << path;
    const fs::path file = work / path;
    if (state == "written") {
      ASSERT_TRUE(fs::exists(file)) << path;
      const std::string text = e2e::slurp(file);
      EXPECT_EQ(o.at("bytes"), text.size()) << path;
      EXPECT_EQ(o.at("lines"), std::count(text.begin(), text.end(), '\n')) << path;
    } else if (before.count(path)) {
      EXPECT_EQ(e2e::slurp(file), before.at(path)) << path << " is " << state;
    } else {
      EXPECT_FALSE(fs::exists(file)) << path << " is " << state;
      EXPECT_TRUE(o.at("bytes").is_null()) << path;
      EXPECT_TRUE(o.at("lines").is_null()) << path;
    }
  }
  EXPECT_EQ(said, fates);

  // The PTSOLV output files read, each with what the scan took from it.
  long long stationsInFiles = 0;
  for (const json& in : s.at("inputs")) {
    const std::string text = e2e::slurp(work / in.at("path").get<std::string>());
    long long lines = std::count(text.begin(), text.end(), '\n');
    if (!text.empty() && text.back() != '\n') ++lines;
    if (in.at("cut_at_line_limit")) {
      EXPECT_LT(in.at("lines").get<long long>(), lines);
    } else {
      EXPECT_EQ(in.at("lines"), lines) << in.at("path");
    }
    stationsInFiles += in.at("stations").get<long long>();
  }
  if (r.exitStatus == 0) {
    EXPECT_EQ(stationsInFiles, st.at("found"));
  }
  const std::string out = e2e::slurp(work / s.at("program_output").get<std::string>());
  EXPECT_EQ(s.at("satellites_removed").get<std::vector<int>>(), satellitesRemoved(out));
}

class Reports : public e2e::ScratchRoot {
 protected:
  Reports() : ScratchRoot("reports") {}
  void SetUp() override {
    ScratchRoot::SetUp();
    if (HasFatalFailure()) return;
    work_ = root_ / "work";
    fs::create_directories(work_);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(work_ / name, std::ios::binary) << text;
  }
  e2e::Ran run() { return e2e::runIn(work_, {PTSCAN_EXE, "PTSCAN.INP"}); }
  // The example campaign with the reports and the summary asked for, and
  // these lines added.
  void exampleCampaign(const std::string& extra) {
    fs::copy(PTSCAN_EXAMPLES, work_, fs::copy_options::recursive);
    std::ofstream(work_ / "PTSCAN.INP", std::ios::app)
        << "STAREP 1  \"STATIONS.CSV\"\nSTAPLT 1  \"STATIONS.SVG\"\nRUNSUM 1  \"RUN.JSON\"\n"
        << extra;
  }
  // A campaign of generated static files; lists, reports and summary named.
  void generatedCampaign(const std::vector<std::vector<GenStation>>& files,
                         const std::string& extraFiles = "", int extraCount = 0) {
    std::string list;
    for (std::size_t f = 0; f < files.size(); ++f) {
      const std::string file = "F" + std::to_string(f) + ".OUT";
      write(file, ptsolvFile(files[f], static_cast<int>(f)));
      list += "  \"" + file + "\"\n";
    }
    write("PTSCAN.INP",
          "TITLE 1  \"Generated network\"\nCAMPAIGN 1  \"GEN\"\nSES_INFO 1  \"0010\"\n"
          "YR4_INFO 1  \"2014\"\nSYSOUT 1  \"PTSCAN.OUT\"\nSYSERR 1  \"PTSCAN.ERR\"\n"
          "RADIO_1 1  \"1\"\nFILLST " +
              std::to_string(files.size() + static_cast<std::size_t>(extraCount)) + "\n" + list +
              extraFiles +
              "RMS_OPT 1  \"1\"\nRMSMAX 1  \"2.0\"\nLINOUT 1  \"3\"\nFILBAD 1  \"BAD.LST\"\n"
              "FIL_OK 1  \"OK.LST\"\nEXTCZH 1  \"CZH\"\nEXTCZO 1  \"CZO\"\nEXTPZH 1  \"PZH\"\n"
              "EXTPZO 1  \"PZO\"\nDIRCZH 0\nDIRCZO 0\nDIRPZH 0\nDIRPZO 0\n"
              "STAREP 1  \"STATIONS.CSV\"\nSTAPLT 1  \"STATIONS.SVG\"\nRUNSUM 1  \"RUN.JSON\"\n");
  }
  // n static stations in files of 100 with varied values; a few names need
  // quoting in CSV and escaping in XML, one is as long as a name can be.
  void networkCampaign(int n) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> rmsDist(0.2, 3.0);
    std::uniform_real_distribution<double> badDist(0.0, 90.0);
    std::vector<std::vector<GenStation>> files;
    for (int st = 0; st < n; ++st) {
      if (st % 100 == 0) files.emplace_back();
      GenStation g;
      char name[17];
      std::snprintf(name, sizeof name, "S%04d", st);
      g.name = name;
      if (st == 5) g.name = "A,B \"Q\" <&>";
      if (st == 9) g.name = "WWWWWWWWWWWWWWWW";
      g.rms = st % 97 == 3 ? -1 : rmsDist(rng);
      if (st % 500 == 7) g.rms = 250.0;  // far beyond the axis
      g.bad = badDist(rng);
      g.outLines = static_cast<int>(rng() % 5);
      files.back().push_back(g);
    }
    generatedCampaign(files);
  }
  std::vector<Row> csv() { return readCsv(e2e::slurp(work_ / "STATIONS.CSV")); }
  std::string err() { return e2e::slurp(work_ / "PTSCAN.ERR"); }
  // The run of networkCampaign(n) that succeeded, with its report's rows and
  // its program output read: every output agrees with the program output.
  void checkNetworkOutputs(int n, const e2e::Ran& r, const std::vector<Row>& rows,
                           const OutputSummary& sum);
  fs::path work_;
};

// Each row's ptsolv_file is a file of the campaign that holds the station,
// and the rows of one file stand together, in the order of the list.
void checkSourceFiles(const std::vector<Row>& rows, const fs::path& work,
                      const std::vector<std::string>& listOrder) {
  std::map<std::string, std::string> texts;
  std::size_t at = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::string& file = rows[r][col("ptsolv_file")];
    const auto pos = std::find(listOrder.begin(), listOrder.end(), file);
    ASSERT_NE(pos, listOrder.end()) << "row " << r << ": [" << file << "] is not in the list";
    const auto k = static_cast<std::size_t>(pos - listOrder.begin());
    EXPECT_GE(k, at) << "row " << r;
    at = k;
    if (!texts.count(file)) texts[file] = e2e::slurp(work / file);
    EXPECT_NE(texts[file].find(pad(rows[r][col("station")], 16)), std::string::npos)
        << rows[r][col("station")] << " is not in " << file;
  }
}

void Reports::checkNetworkOutputs(int n, const e2e::Ran& r, const std::vector<Row>& rows,
                                  const OutputSummary& sum) {
  checkReportAgainstOutput(rows, sum, true);
  std::vector<std::string> list;
  for (int f = 0; f * 100 < n; ++f) list.push_back("F" + std::to_string(f) + ".OUT");
  checkSourceFiles(rows, work_, list);
  checkChart(work_ / "STATIONS.SVG", rows, {"campaign GEN", std::to_string(n) + " stations"},
             root_);
  checkSummary(work_, r, rows, err(),
               {{"FILBAD", {"BAD.LST", "written"}},
                {"FIL_OK", {"OK.LST", "written"}},
                {"STAREP", {"STATIONS.CSV", "written"}},
                {"STAPLT", {"STATIONS.SVG", "written"}}});
}

const std::vector<std::string> exampleFiles = {"ABCD0010.OUT", "EFGH0010.OUT", "IJKL0010.OUT",
                                               "MNOP0010.OUT", "QRST0010.OUT", "KINE0010.OUT"};

Fates exampleFates(const std::string& state) {
  return {{"CLKOUT", {"BRDC343A.CLK", state}},
          {"FILBAD", {"BADSTA.LST", state}},
          {"FIL_OK", {"OKSTA.LST", state}},
          {"STAREP", {"STATIONS.CSV", state}},
          {"STAPLT", {"STATIONS.SVG", state}}};
}

TEST_F(Reports, ExampleCampaignAgreesWithTheProgramOutput) {
  exampleCampaign("");
  const e2e::Ran r = run();
  ASSERT_EQ(r.exitStatus, 0) << r.out << err();
  std::vector<Row> rows;
  ASSERT_NO_THROW(rows = csv());
  const OutputSummary sum = readProgramOutput(e2e::slurp(work_ / "PTSCAN.OUT"));
  ASSERT_EQ(sum.rejected.size(), 3u);  // the campaign rejects by each rule once
  ASSERT_EQ(sum.kinematic.size(), 2u);
  checkReportAgainstOutput(rows, sum, true);
  checkSourceFiles(rows, work_, exampleFiles);
  // KIN2's largest epoch RMS is asterisks in KINE0010.OUT.
  EXPECT_EQ(rows[7][col("station")], "KIN2");
  EXPECT_EQ(rows[7][col("overflowed")], "rms_max_m");
  checkChart(work_ / "STATIONS.SVG", rows,
             {"campaign EXAMPLE", "session 3430 year 2013", "RMS 2 m (RMSMAX)",
              "3 or more \"OUT\" lines (LINOUT)", "Satellites removed from the clock file: 12",
              "7 stations: 4 accepted, 3 rejected (1 no results, 1 RMS above limit, 1 bad obs. + "
              "OUT lines)"},
             root_);
  checkSummary(work_, r, rows, err(), exampleFates("written"));
  EXPECT_EQ(readSummary(work_ / "RUN.JSON").at("satellites_removed"), json::array({12}));
}

TEST_F(Reports, WithoutDetectionOnlyMissingResultsAreJudged) {
  exampleCampaign("");
  // The first RMS_OPT of the file is the one read.
  std::string inp = e2e::slurp(work_ / "PTSCAN.INP");
  inp.replace(inp.find("RMS_OPT 1  \"1\""), 14, "RMS_OPT 1  \"0\"");
  write("PTSCAN.INP", inp);
  const e2e::Ran r = run();
  ASSERT_EQ(r.exitStatus, 0) << r.out;
  std::vector<Row> rows;
  ASSERT_NO_THROW(rows = csv());
  checkReportAgainstOutput(rows, readProgramOutput(e2e::slurp(work_ / "PTSCAN.OUT")), false);
  int notScreened = 0;
  for (std::size_t k = 1; k < rows.size(); ++k)
    notScreened += rows[k][col("verdict")] == "not screened";
  EXPECT_EQ(notScreened, 6);  // all but IJKL, which has no results
  checkChart(work_ / "STATIONS.SVG", rows, {"Bad station detection off", "6 not screened"}, root_,
             {.detection = false});
  // Without the detection the lists are not read, so they are no outputs.
  Fates fates = exampleFates("written");
  fates.erase("FILBAD");
  fates.erase("FIL_OK");
  checkSummary(work_, r, rows, err(), fates);
}

TEST_F(Reports, EveryStationRejectedOrEveryStationAccepted) {
  struct Case {
    const char* what;
    double rms;
    const char* badList;
    const char* okList;
  };
  const Case cases[] = {{"all rejected", 3.5, "written", "deleted as empty"},
                        {"all accepted", 0.9, "deleted as empty", "written"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work_);
    fs::create_directories(work_);
    std::vector<std::vector<GenStation>> files(2);
    for (int k = 0; k < 6; ++k) files[k % 2].push_back({"ST" + std::to_string(k), c.rms, 10.0, 1});
    generatedCampaign(files);
    const e2e::Ran r = run();
    ASSERT_EQ(r.exitStatus, 0) << r.out << err();
    std::vector<Row> rows;
    ASSERT_NO_THROW(rows = csv());
    checkReportAgainstOutput(rows, readProgramOutput(e2e::slurp(work_ / "PTSCAN.OUT")), true);
    checkSourceFiles(rows, work_, {"F0.OUT", "F1.OUT"});
    checkChart(work_ / "STATIONS.SVG", rows, {"campaign GEN"}, root_);
    checkSummary(work_, r, rows, err(),
                 {{"FILBAD", {"BAD.LST", c.badList}},
                  {"FIL_OK", {"OK.LST", c.okList}},
                  {"STAREP", {"STATIONS.CSV", "written"}},
                  {"STAPLT", {"STATIONS.SVG", "written"}}});
  }
}

TEST_F(Reports, OverflowedValuesAndStationsOfOneName) {
  // The kinematic file of the example three times, the second copy with its
  // mean RMS of KIN1 in asterisks too; and a static file with DUPL twice.
  exampleCampaign("");
  std::string kine = e2e::slurp(work_ / "KINE0010.OUT");
  write("KINE0020.OUT", kine);
  const std::size_t mean = kine.find("MEAN:     0.97");
  ASSERT_NE(mean, std::string::npos);
  kine.replace(mean, 14, "MEAN:*********");
  write("KINE0030.OUT", kine);
  write("DUPL0010.OUT", ptsolvFile({{"DUPL", 1.0, 5.0, 0}, {"DUPL", 2.5, 60.0, 4}}, 7));
  std::string inp = e2e::slurp(work_ / "PTSCAN.INP");
  const std::size_t list = inp.find("FILLST 6");
  ASSERT_NE(list, std::string::npos);
  inp.replace(list, 8, "FILLST 9\n  \"KINE0020.OUT\"\n  \"KINE0030.OUT\"\n  \"DUPL0010.OUT\"");
  write("PTSCAN.INP", inp);
  const e2e::Ran r = run();
  ASSERT_EQ(r.exitStatus, 0) << r.out << err();
  std::vector<Row> rows;
  ASSERT_NO_THROW(rows = csv());
  const std::vector<std::string> order = {"KINE0020.OUT", "KINE0030.OUT", "DUPL0010.OUT",
                                          "ABCD0010.OUT", "EFGH0010.OUT", "IJKL0010.OUT",
                                          "MNOP0010.OUT", "QRST0010.OUT", "KINE0010.OUT"};
  checkReportAgainstOutput(rows, readProgramOutput(e2e::slurp(work_ / "PTSCAN.OUT")), true);
  checkSourceFiles(rows, work_, order);
  // Every station of one name is told apart by the file it came from.
  std::map<std::string, std::set<std::string>> filesOf;
  std::map<std::string, int> count;
  std::map<std::string, std::string> flags;  // station@file -> overflowed
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::string& name = rows[k][col("station")];
    ++count[name];
    filesOf[name].insert(rows[k][col("ptsolv_file")]);
    flags[name + "@" + rows[k][col("ptsolv_file")]] = rows[k][col("overflowed")];
  }
  EXPECT_EQ(count["KIN1"], 3);
  EXPECT_EQ(filesOf["KIN1"].size(), 3u);
  EXPECT_EQ(count["KIN2"], 3);
  EXPECT_EQ(filesOf["KIN2"].size(), 3u);
  EXPECT_EQ(count["DUPL"], 2);  // one file: the row order tells them apart
  EXPECT_EQ(flags["KIN1@KINE0030.OUT"], "rms_m");
  EXPECT_EQ(flags["KIN1@KINE0020.OUT"], "");
  EXPECT_EQ(flags["KIN2@KINE0030.OUT"], "rms_max_m");
  for (std::size_t k = 1; k < rows.size(); ++k) {
    for (const char* c : {"rms_m", "rms_min_m", "rms_max_m"}) {
      EXPECT_EQ(rows[k][col(c)].find("99999"), std::string::npos) << rows[k][col("station")];
    }
  }
  checkChart(work_ / "STATIONS.SVG", rows, {"campaign EXAMPLE"}, root_);
  checkSummary(work_, r, rows, err(), exampleFates("written"));
}

// A kinematic file whose statistics give a minimum of 0.00 and a mean in
// asterisks: the station counts as static, as the program output takes it,
// and its empty RMS cell is still named as overflowed.
TEST_F(Reports, OverflowedMeanOfAStationTakenForStatic) {
  exampleCampaign("");
  std::string kine = e2e::slurp(work_ / "KINE0010.OUT");
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"MIN:     0.41", "MIN:     0.00"},
        {"MEAN:     0.97", "MEAN:*********"}}) {
    const std::size_t at = kine.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    kine.replace(at, from.size(), to);
  }
  write("KINE0010.OUT", kine);
  const e2e::Ran r = run();
  ASSERT_EQ(r.exitStatus, 0) << r.out << err();
  std::vector<Row> rows;
  ASSERT_NO_THROW(rows = csv());
  ASSERT_EQ(rows[6][col("station")], "KIN1");
  EXPECT_EQ(rows[6][col("kind")], "static");
  EXPECT_EQ(rows[6][col("rms_m")], "");
  EXPECT_EQ(rows[6][col("overflowed")], "rms_m");
  EXPECT_NE(e2e::slurp(work_ / "PTSCAN.OUT").find("MAX. RMS:99999.99"), std::string::npos);
}

TEST_F(Reports, TwoHundredTenStations) {
  networkCampaign(210);
  const e2e::Ran r = run();
  ASSERT_EQ(r.exitStatus, 0) << r.out << err();
  std::vector<Row> rows;
  ASSERT_NO_THROW(rows = csv());
  ASSERT_EQ(rows.size(), 211u);
  checkNetworkOutputs(210, r, rows, readProgramOutput(e2e::slurp(work_ / "PTSCAN.OUT")));
}

// The last station of the table is judged like every other: one without
// results there is reported rejected, as the program output rejects it.
TEST_F(Reports, RejectedStationLastInTheTable) {
  exampleCampaign("");
  std::string inp = e2e::slurp(work_ / "PTSCAN.INP");
  const std::string lastListed = "  \"KINE0010.OUT\"\n";
  ASSERT_NE(inp.find("FILLST 6\n"), std::string::npos);
  ASSERT_NE(inp.find(lastListed), std::string::npos);
  inp.replace(inp.find("FILLST 6\n"), 9, "FILLST 7\n");
  inp.insert(inp.find(lastListed) + lastListed.size(), "  \"LAST0010.OUT\"\n");
  write("PTSCAN.INP", inp);
  write("LAST0010.OUT",
        " STATION:  LAST                    LAST0010.CZH\n *** NO RESULTS AVAILABLE ***\n");
  const e2e::Ran r = run();
  ASSERT_EQ(r.exitStatus, 0) << r.out << e2e::slurp(work_ / "PTSCAN.ERR");
  std::vector<Row> rows;
  ASSERT_NO_THROW(rows = readCsv(e2e::slurp(work_ / "STATIONS.CSV")));
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows.back()[col("station")], "LAST");
  EXPECT_EQ(rows.back()[col("verdict")], "rejected");
  EXPECT_EQ(rows.back()[col("reason")], "no results");
  checkReportAgainstOutput(rows, readProgramOutput(e2e::slurp(work_ / "PTSCAN.OUT")), true);
}

TEST_F(Reports, ThreeThousandStations) {
  networkCampaign(3000);
  const e2e::Ran r = run();
  ASSERT_EQ(r.exitStatus, 0) << r.out << err();
  std::vector<Row> rows;
  ASSERT_NO_THROW(rows = csv());
  ASSERT_EQ(rows.size(), 3001u);
  EXPECT_EQ(rows[6][col("station")], "A,B \"Q\" <&>");
  const OutputSummary sum = readProgramOutput(e2e::slurp(work_ / "PTSCAN.OUT"));
  EXPECT_FALSE(sum.nStations) << "3000 does not fit the count's 3 columns";
  EXPECT_GT(sum.rejected.size(), 100u);
  checkNetworkOutputs(3000, r, rows, sum);
}

// A run that fails after the summary's name is known: the summary is
// written whole and says how the run ended, why, and that no output was
// written: the outputs of the run before it stay as they were.
TEST_F(Reports, SummaryOfAFailingRun) {
  struct Case {
    const char* what;
    const char* extra;  // added to the options file
    bool merged;        // errors in the program output
  };
  const Case cases[] = {
      {"own error file", "", false},
      // The errors go into the program output, among the error lines of
      // PTSOLV that the example's files hold and the run copies, which are
      // not this run's.
      {"errors in the program output", "ERRMRG 1  \"1\"\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work_);
    fs::create_directories(work_);
    exampleCampaign("");
    ASSERT_EQ(run().exitStatus, 0);
    std::map<std::string, std::string> before;
    for (const auto& [kw, fate] : exampleFates("written")) {
      before[fate.first] = e2e::slurp(work_ / fate.first);
    }
    std::string inp = e2e::slurp(work_ / "PTSCAN.INP");
    const std::size_t list = inp.find("FILLST 6");
    ASSERT_NE(list, std::string::npos);
    // The last file of the list does not exist: the run has scanned the
    // others when it stops.
    inp.replace(list, 8, "FILLST 7");
    const std::size_t last = inp.find("  \"KINE0010.OUT\"\n", list);
    ASSERT_NE(last, std::string::npos);
    inp.insert(last + 17, "  \"NONE0010.OUT\"\n");
    inp = std::string(c.extra) + inp;
    write("PTSCAN.INP", inp);
    const e2e::Ran r = run();
    ASSERT_EQ(r.exitStatus, 1) << r.out;
    const std::string channel = c.merged ? e2e::slurp(work_ / "PTSCAN.OUT") : err();
    std::set<std::string> notOurs;
    for (const std::string& f : exampleFiles) {
      for (const std::string& l : textLines(e2e::slurp(work_ / f))) notOurs.insert(pad(l, 80));
    }
    ASSERT_EQ(firstErrorIn(channel).find("PTSOLV") != std::string::npos ||
                  firstErrorIn(channel).find("SR PTSLV") != std::string::npos,
              c.merged)
        << "the merged case needs PTSOLV's error lines before the run's own";
    checkSummary(work_, r, {}, channel, exampleFates("not written"), false, notOurs, before);
    for (const auto& e : fs::directory_iterator(work_)) {
      EXPECT_EQ(e.path().filename().string().find("ptscan-tmp"), std::string::npos) << e.path();
    }
    const json s = readSummary(work_ / "RUN.JSON");
    const std::string first = s.at("first_error");
    EXPECT_EQ(first.rfind(" *** SR OPNERR: OPEN FAILED\n", 0), 0u) << first;
    EXPECT_NE(first.find("NONE0010.OUT"), std::string::npos) << first;
    EXPECT_EQ(s.at("stations").at("found"), 7);
    EXPECT_EQ(s.at("satellites_removed"), json::array());
  }
}

// Each thing the summary says is what the run did: the names it used, what
// became of each output, every message, the stations of the table, the
// limits and the files read. One case per mistake or situation that once
// made the summary say something else.
TEST_F(Reports, SummaryTellsWhatTheRunDid) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    int exitStatus;
    std::function<void(const json&, const fs::path&)> check;
  };
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string inp = e2e::slurp(work_ / "PTSCAN.INP");
    const std::size_t at = inp.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    inp.replace(at, from.size(), to);
    write("PTSCAN.INP", inp);
  };
  auto output = [](const json& s, const std::string& kw) {
    for (const json& o : s.at("outputs")) {
      if (o.at("keyword") == kw) return o;
    }
    return json();
  };
  const Case cases[] = {
      {"names with variables are given as the run used them",
       [&] {
         replace("\"OBS\" \"obs/\"", "\"OBS\" \"obs/\"\n  \"D\" \"sub_\"");
         replace("ENVIRONMENT 2", "ENVIRONMENT 3");
         replace("FIL_OK 1  \"OKSTA.LST\"", "FIL_OK 1  \"${D}ok.lst\"");
         replace("STAREP 1  \"STATIONS.CSV\"", "STAREP 1  \"${D}STATIONS.CSV\"");
       },
       0,
       [&](const json& s, const fs::path& work) {
         for (const auto& [kw, path] : {std::pair<std::string, std::string>{"FIL_OK", "sub_ok.lst"},
                                        {"STAREP", "sub_STATIONS.CSV"}}) {
           const json o = output(s, kw);
           EXPECT_EQ(o.at("path"), path);
           EXPECT_EQ(o.at("state"), "written");
           EXPECT_EQ(o.at("bytes"), e2e::slurp(work / path).size());
         }
       }},
      {"an output that the delete list names",
       [&] { replace("TITLE 1", "DELETE_FILES 1  \"OKSTA.LST\"\nTITLE 1"); }, 0,
       [&](const json& s, const fs::path& work) {
         EXPECT_EQ(output(s, "FIL_OK").at("state"), "deleted by DELETE_FILES");
         EXPECT_FALSE(fs::exists(work / "OKSTA.LST"));
         EXPECT_EQ(output(s, "FILBAD").at("state"), "written");
       }},
      {"an error written in free format by a file-list routine",
       [&] {
         std::string list = "FILLST 1001\n";
         for (int k = 0; k < 1001; ++k) list += "  \"ABCD0010.OUT\"\n";
         replace("FILLST 6\n", list + "OLDLIST 6\n");
       },
       1,
       [&](const json& s, const fs::path&) {
         // Free format writes the count right-adjusted in a field of its own.
         const std::regex listed(R"(  \*\*\* gtfile: too many files: FILLST +1001)");
         EXPECT_TRUE(std::regex_match(s.at("first_error").get<std::string>(), listed))
             << s.at("first_error");
         EXPECT_EQ(s.at("last_error"), s.at("first_error"));
       }},
      {"a run that ends on an epoch line that cannot be read",
       [&] {
         std::string kine = e2e::slurp(work_ / "KINE0010.OUT");
         const std::size_t at = kine.find("KIN2             0/ 7");
         ASSERT_NE(at, std::string::npos);
         kine.replace(at, 21, "KIN2             x/ 7");
         write("KINE0010.OUT", kine);
       },
       1,
       [&](const json& s, const fs::path&) {
         // ABCD, EFGH, IJKL, MNOP, QRST, KIN1, and the entry made for KIN2.
         EXPECT_EQ(s.at("stations").at("found"), 7);
         EXPECT_NE(s.at("last_error").get<std::string>().find("ERROR READING PTSOLV OUTPUT FILE"),
                   std::string::npos);
       }},
      {"a clock output that names the clock input",
       [&] { replace("CLKOUT 1  \"BRDC343A.CLK\"", "CLKOUT 1  \"BRDC3430.CLK\""); }, 0,
       [&](const json& s, const fs::path&) {
         EXPECT_EQ(s.at("result"), "success");
         EXPECT_EQ(s.at("outcome"), "finished with messages");
         ASSERT_EQ(s.at("warnings").size(), 1u);
         EXPECT_EQ(s.at("warnings")[0].at("message"),
                   " ### PG PTSCAN: THE NAMES FOR THE INPUT AND "
                   "RESULT SATELLITE CLOCK FILE");
         EXPECT_EQ(s.at("warnings")[0].at("count"), 1);
         const json o = output(s, "CLKOUT");
         EXPECT_EQ(o.at("state"), "not written");
         EXPECT_NE(o.at("reason").get<std::string>().find("CLKINP"), std::string::npos);
       }},
      {"a misspelt check box of the detection",
       [&] { replace("RMS_OPT 1  \"1\"", "RMS_OTP 1  \"1\""); }, 0,
       [&](const json& s, const fs::path&) {
         EXPECT_EQ(s.at("outcome"), "finished with messages");
         EXPECT_EQ(s.at("stations").at("not_screened"), 6);
         EXPECT_EQ(s.at("errors")[0].at("message"),
                   " *** SR READKEYS: Keyword \"RMS_OPT\" not found.");
         EXPECT_EQ(s.at("limits").at("bad_station_detection"), false);
         EXPECT_TRUE(s.at("limits").at("rms_max_m").is_null());
       }},
      {"a warning written while the error file is opened",
       [&] {
         replace("SYSOUT 1  \"PTSCAN.OUT\"", "SYSOUT 1  \"PTSCAN.O01\"");
         replace("SYSODEF 1  \"1\"", "SYSODEF 1  \"0\"");
       },
       0,
       [&](const json& s, const fs::path&) {
         EXPECT_EQ(s.at("program_output"), "PTSCAN.O01");
         EXPECT_EQ(s.at("outcome"), "finished with messages");
         ASSERT_EQ(s.at("warnings").size(), 1u);
         EXPECT_EQ(s.at("warnings")[0].at("message"),
                   " ### SR OPNSYS: Special program output requested, but default file name "
                   "found.");
       }},
      {"the limits in force and the files read",
       [&] {
         // A file cut at the limit of lines: a station, then more lines than
         // the scan reads.
         write("LONG0010.OUT",
               " STATION:  LONG                    LONG0010.CZH\n"
               " BAD OBSERVATIONS    :         1.00\n"
               " RMS OF UNIT WEIGHT  :         0.50\n" +
                   std::string(100005, '\n'));
         replace("FILLST 6\n", "FILLST 7\n  \"LONG0010.OUT\"\n");
         replace("RMSMAX 1  \"2.0\"", "RMSMAX 1  \"2.5\"");
       },
       0,
       [&](const json& s, const fs::path&) {
         EXPECT_EQ(s.at("limits").at("rms_max_m"), 2.5);
         EXPECT_EQ(s.at("limits").at("lin_out"), 3);
         EXPECT_FALSE(s.at("limits").at("rules").empty());
         const json& in = s.at("inputs");
         ASSERT_EQ(in.size(), 7u);
         EXPECT_EQ(in[0].at("path"), "LONG0010.OUT");
         EXPECT_EQ(in[0].at("stations"), 1);
         EXPECT_EQ(in[0].at("lines"), 100000);
         EXPECT_EQ(in[0].at("cut_at_line_limit"), true);
         EXPECT_EQ(in[6].at("path"), "KINE0010.OUT");
         EXPECT_EQ(in[6].at("stations"), 2);
         EXPECT_EQ(in[6].at("cut_at_line_limit"), false);
         EXPECT_EQ(s.at("outcome"), "finished with messages");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work_);
    fs::create_directories(work_);
    exampleCampaign("");
    c.setUp();
    if (HasFatalFailure()) return;
    // A file that the run does not write stays as it was.
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(work_)) {
      before[e.path().filename().string()] = e2e::slurp(e.path());
    }
    const e2e::Ran r = run();
    ASSERT_EQ(r.exitStatus, c.exitStatus) << r.out << err();
    json s;
    ASSERT_NO_THROW(s = readSummary(work_ / "RUN.JSON"));
    c.check(s, work_);
    // And what holds for every summary.
    Fates fates;
    for (const json& o : s.at("outputs")) fates[o.at("keyword")] = {o.at("path"), o.at("state")};
    std::vector<Row> rows;
    if (c.exitStatus == 0) {
      ASSERT_NO_THROW(rows = readCsv(e2e::slurp(work_ / fates["STAREP"].first)));
    }
    checkSummary(work_, r, rows, err(), fates, c.exitStatus == 0, {}, before);
  }
}

// Where the summary cannot be, or cannot be written whole, the run says so
// and ends with an error; it never leaves a part of one.
TEST_F(Reports, SummaryThatCannotBeWritten) {
  exampleCampaign("");
  std::string inp = e2e::slurp(work_ / "PTSCAN.INP");
  inp.replace(inp.find("RUNSUM 1  \"RUN.JSON\""), 20, "RUNSUM 1  \"PTSCAN.INP\"");
  write("PTSCAN.INP", inp);
  e2e::Ran r = run();
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(err().find("OUTPUT FILE WOULD OVERWRITE AN INPUT FILE"), std::string::npos) << err();
  EXPECT_EQ(e2e::slurp(work_ / "PTSCAN.INP"), inp);

  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  inp.replace(inp.find("RUNSUM 1  \"PTSCAN.INP\""), 22, "RUNSUM 1  \"/dev/full\"");
  write("PTSCAN.INP", inp);
  r = run();
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(err().find("WRITE FAILED"), std::string::npos) << err();
  EXPECT_NE(err().find("/dev/full"), std::string::npos) << err();
  EXPECT_NE(e2e::slurp(work_ / "PTSCAN.OUT").find(">>> Program ended with an error"),
            std::string::npos);
  EXPECT_TRUE(fs::exists("/dev/full")) << "the device must stay";
  for (const auto& e : fs::directory_iterator(work_)) {
    EXPECT_EQ(e.path().filename().string().find("ptscan-tmp"), std::string::npos) << e.path();
  }
}

// A run that fails before the summary's name is known writes none.
TEST_F(Reports, NoSummaryBeforeItsNameIsKnown) {
  exampleCampaign("");
  std::string inp = e2e::slurp(work_ / "PTSCAN.INP");
  inp.replace(inp.find("SYSOUT 1  \"PTSCAN.OUT\""), 22, "SYSOUT 1  \"no/PTSCAN.OUT\"");
  write("PTSCAN.INP", inp);
  const e2e::Ran r = run();
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_FALSE(fs::exists(work_ / "RUN.JSON"));
}

}  // namespace
