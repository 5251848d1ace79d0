// The station report (CSV) and the station chart (SVG) of a run, read back
// with a CSV reader and an XML reader and held against the program output of
// the same run; the chart is also drawn by a real SVG renderer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_program.h"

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
  std::map<std::string, std::string> rejected;   // station -> reason word of the CSV
  std::map<std::string, std::string> badOver50;  // station -> value as printed
  std::optional<int> nStations;                  // none when printed as asterisks
  std::string maxRms, maxRmsStation, maxBad, maxBadStation;
  std::map<std::string, std::vector<std::string>> kinematic;  // name -> mean, min, max, epochs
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
      sum.kinematic[trimRight(m[1])] = {m[2], m[3], m[4], m[5]};
    }
    if (l.find("### PG PTSCAN: NO RESULTS ARE AVAILABLE") != std::string::npos) {
      sum.rejected[stationAfter(l)] = "no results";
    } else if (l.find("### PG PTSCAN: RMS LARGER THAN") != std::string::npos) {
      sum.rejected[stationAfter(l)] = "RMS above the limit";
    } else if (l.find("### PG PTSCAN: IN CASE OF BAD OBSERVATIONS") != std::string::npos) {
      sum.rejected[stationAfter(lines.at(i + 1))] = "bad observations with too many OUT lines";
    } else if (l.find("### PG PTSCAN: NUMBER OF BAD OBS LARGER THAN") != std::string::npos) {
      const std::string& v = lines.at(i + 2);
      sum.badOver50[stationAfter(l)] = v.substr(v.find("BAD OBS:") + 8, 9);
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
    "station",         "file",      "kind",   "rms_m",          "rms_min_m",       "rms_max_m",
    "bad_obs_percent", "out_lines", "epochs", "few_obs_epochs", "singular_epochs", "verdict",
    "reason"};

std::size_t col(const std::string& name) {
  return static_cast<std::size_t>(std::find(csvHeader.begin(), csvHeader.end(), name) -
                                  csvHeader.begin());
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

  std::map<std::string, std::string> rejected;
  std::map<std::string, std::string> badOver50;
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
      rejected[name] = row[col("reason")];
    } else if (verdict == "accepted") {
      EXPECT_TRUE(detection) << name;
      EXPECT_EQ(row[col("reason")], "") << name;
    } else {
      EXPECT_EQ(verdict, "not screened") << name;
      EXPECT_FALSE(detection) << name;
      EXPECT_NE(row[col("reason")], "") << name;
    }
    if (row[col("rms_m")].empty()) continue;  // no results
    const double rms = std::stod(row[col("rms_m")]);
    const double bad = std::stod(row[col("bad_obs_percent")]);
    if (rms > maxRms) {
      maxRms = rms;
      maxRmsStation = name;
    }
    if (bad > maxBad) {
      maxBad = bad;
      maxBadStation = name;
    }
    if (bad > 50.0) badOver50[name] = right(fixed(bad, 2), 9);
    if (row[col("kind")] == "kinematic") {
      const auto it = sum.kinematic.find(name);
      ASSERT_NE(it, sum.kinematic.end()) << name << " not in the kinematic summary";
      EXPECT_EQ(it->second[0], fixed(rms, 2)) << name;
      EXPECT_EQ(it->second[1], fixed(std::stod(row[col("rms_min_m")]), 2)) << name;
      EXPECT_EQ(it->second[2], fixed(std::stod(row[col("rms_max_m")]), 2)) << name;
      EXPECT_EQ(it->second[3], row[col("epochs")]) << name;
    }
  }
  EXPECT_EQ(rejected, sum.rejected);
  EXPECT_EQ(badOver50, sum.badOver50);
  EXPECT_EQ(right(fixed(maxRms, 2), 8), sum.maxRms);
  EXPECT_EQ(maxRmsStation, sum.maxRmsStation);
  EXPECT_EQ(right(fixed(maxBad, 2), 8), sum.maxBad);
  EXPECT_EQ(maxBadStation, sum.maxBadStation);
}

// The chart: well-formed, one name per station in table order, the rejected
// ones marked, and drawn by the renderer at the size it declares.
void checkChart(const fs::path& svgFile, const std::vector<Row>& rows,
                const std::vector<std::string>& titleMust, const fs::path& work) {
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
  std::vector<std::string> names;
  std::set<std::string> marked;
  std::string title;
  for (const Element* t : texts) {
    if (hasClass(*t, "station")) names.push_back(t->text);
    if (hasClass(*t, "rejected")) marked.insert(t->text);
    if (hasClass(*t, "title")) title += t->text + "\n";
  }
  std::vector<std::string> expectedNames;
  std::set<std::string> expectedRejected;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    expectedNames.push_back(rows[r][col("station")]);
    if (rows[r][col("verdict")] == "rejected") expectedRejected.insert(rows[r][col("station")]);
  }
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(marked, expectedRejected);
  for (const std::string& t : titleMust) {
    EXPECT_NE(title.find(t), std::string::npos) << "title lacks [" << t << "]:\n" << title;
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

class Reports : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ptscan_reports_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    work_ = root_ / "work";
    fs::create_directories(work_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(root_, ec);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(work_ / name, std::ios::binary) << text;
  }
  e2e::Ran run() { return e2e::runIn(work_, {PTSCAN_EXE, "PTSCAN.INP"}); }
  // The example campaign with the reports asked for, and these lines added.
  void exampleCampaign(const std::string& extra) {
    fs::copy(PTSCAN_EXAMPLES, work_, fs::copy_options::recursive);
    std::ofstream(work_ / "PTSCAN.INP", std::ios::app)
        << "STAREP 1  \"STATIONS.CSV\"\nSTAPLT 1  \"STATIONS.SVG\"\n"
        << extra;
  }
  fs::path root_;
  fs::path work_;
};

TEST_F(Reports, ExampleCampaignAgreesWithTheProgramOutput) {
  exampleCampaign("");
  const e2e::Ran r = run();
  ASSERT_EQ(r.exitStatus, 0) << r.out << e2e::slurp(work_ / "PTSCAN.ERR");
  std::vector<Row> rows;
  ASSERT_NO_THROW(rows = readCsv(e2e::slurp(work_ / "STATIONS.CSV")));
  const OutputSummary sum = readProgramOutput(e2e::slurp(work_ / "PTSCAN.OUT"));
  ASSERT_EQ(sum.rejected.size(), 3u);  // the campaign rejects by each rule once
  ASSERT_EQ(sum.kinematic.size(), 2u);
  checkReportAgainstOutput(rows, sum, true);
  checkChart(
      work_ / "STATIONS.SVG", rows,
      {"campaign EXAMPLE", "session 3430 year 2013", "RMS 2 m (RMSMAX)", "\"OUT\" lines 3 (LINOUT)",
       "Satellites removed from the clock file: 12", "7 stations: 4 accepted, 3 rejected"},
      root_);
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
  ASSERT_NO_THROW(rows = readCsv(e2e::slurp(work_ / "STATIONS.CSV")));
  checkReportAgainstOutput(rows, readProgramOutput(e2e::slurp(work_ / "PTSCAN.OUT")), false);
  int notScreened = 0;
  for (std::size_t k = 1; k < rows.size(); ++k)
    notScreened += rows[k][col("verdict")] == "not screened";
  EXPECT_EQ(notScreened, 6);  // all but IJKL, which has no results
  checkChart(work_ / "STATIONS.SVG", rows, {"Bad station detection off", "6 not screened"}, root_);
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
  // 30 files of 100 static stations with varied values; a few names need
  // quoting in CSV and escaping in XML.
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> rmsDist(0.2, 3.0);
  std::uniform_real_distribution<double> badDist(0.0, 90.0);
  std::string list;
  int st = 0;
  for (int f = 0; f < 30; ++f) {
    std::vector<GenStation> stations;
    for (int k = 0; k < 100; ++k, ++st) {
      GenStation g;
      char name[17];
      std::snprintf(name, sizeof name, "S%04d", st);
      g.name = name;
      if (st == 5) g.name = "A,B \"Q\" <&>";
      g.rms = st % 97 == 3 ? -1 : rmsDist(rng);
      if (st % 500 == 7) g.rms = 250.0;  // far beyond the axis
      g.bad = badDist(rng);
      g.outLines = static_cast<int>(rng() % 5);
      stations.push_back(g);
    }
    const std::string file = "F" + std::to_string(f) + ".OUT";
    write(file, ptsolvFile(stations, f));
    list += "  \"" + file + "\"\n";
  }
  write("PTSCAN.INP",
        "TITLE 1  \"Big network\"\nCAMPAIGN 1  \"BIG\"\nSES_INFO 1  \"0010\"\nYR4_INFO 1  "
        "\"2014\"\nSYSOUT 1  \"PTSCAN.OUT\"\nSYSERR 1  \"PTSCAN.ERR\"\nRADIO_1 1  \"1\"\nFILLST "
        "30\n" +
            list +
            "RMS_OPT 1  \"1\"\nRMSMAX 1  \"2.0\"\nLINOUT 1  \"3\"\nFILBAD 1  \"\"\nFIL_OK 1  \"\"\n"
            "EXTCZH 1  \"CZH\"\nEXTCZO 1  \"CZO\"\nEXTPZH 1  \"PZH\"\nEXTPZO 1  \"PZO\"\n"
            "DIRCZH 0\nDIRCZO 0\nDIRPZH 0\nDIRPZO 0\n"
            "STAREP 1  \"STATIONS.CSV\"\nSTAPLT 1  \"STATIONS.SVG\"\n");
  const e2e::Ran r = run();
  ASSERT_EQ(r.exitStatus, 0) << r.out << e2e::slurp(work_ / "PTSCAN.ERR");
  std::vector<Row> rows;
  ASSERT_NO_THROW(rows = readCsv(e2e::slurp(work_ / "STATIONS.CSV")));
  ASSERT_EQ(rows.size(), 3001u);
  EXPECT_EQ(rows[6][col("station")], "A,B \"Q\" <&>");
  const OutputSummary sum = readProgramOutput(e2e::slurp(work_ / "PTSCAN.OUT"));
  EXPECT_FALSE(sum.nStations) << "3000 does not fit the count's 3 columns";
  EXPECT_GT(sum.rejected.size(), 100u);
  checkReportAgainstOutput(rows, sum, true);
  checkChart(work_ / "STATIONS.SVG", rows, {"campaign BIG", "3000 stations"}, root_);
}

}  // namespace
