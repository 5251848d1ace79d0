#include "scanner/stationchart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "files/filnam.h"
#include "history/record.h"
#include "inpkey/inpkey.h"
#include "scanner/reportfile.h"
#include "scanner/runsummary.h"
#include "scanner/screening.h"
#include "scanner/state.h"
#include "scanner/stationreport.h"
#include "textrec/fixtext.h"

namespace scanner {

namespace {

// Every text is set in a monospaced font, so that its width is known here
// and a name or title can be fitted to its room instead of running into the
// bars: the advance of one character in ems, that of the widest of the
// usual monospaced fonts.
constexpr double charEm = 0.61;
constexpr double fontSize = 10;
constexpr const char* fontFamily = "DejaVu Sans Mono, Menlo, Consolas, Liberation Mono, monospace";

// Geometry of a page of rows, in pixels.
constexpr double margin = 16;
constexpr double nameW = 104;    // a station name of 16 characters
constexpr double rmsW = 190;     // RMS bars
constexpr double rmsValW = 62;   // RMS value
constexpr double badW = 140;     // bad observation bars
constexpr double badValW = 52;   // share value
constexpr double outW = 100;     // "OUT" line bars
constexpr double outValW = 46;   // "OUT" line count
constexpr double reasonW = 128;  // why a station was rejected
constexpr double pageW = nameW + rmsW + rmsValW + badW + badValW + outW + outValW + reasonW;
constexpr double pageGap = 28;
constexpr double rowH = 14;
constexpr double pageHeadH = 46;
constexpr double titleLineH = 16;
constexpr std::size_t satellitesPerLine = 20;

// Geometry of the overview plot.
constexpr double ovHeadH = 40;   // heading and the label of the RMS limit
constexpr double ovAxisW = 44;   // tick labels of the share axis
constexpr double ovPlotW = 640;  // the plot area
constexpr double ovPlotH = 380;
constexpr double ovLabelGap = 24;
constexpr double ovLabelW = 300;  // names of the worst stations
constexpr double ovFootH = 64;    // tick labels, axis title, legend, note
constexpr double ovW = ovAxisW + ovPlotW + ovLabelGap + ovLabelW;
constexpr double ovH = ovHeadH + ovPlotH + ovFootH;

constexpr const char* colWithin = "#3f6fa6";
constexpr const char* colBroke = "#c62828";
constexpr const char* colUnscreened = "#9a9a9a";
constexpr const char* colLimit = "#e07000";
constexpr const char* colAxis = "#707070";
constexpr const char* colStripe = "#f2f4f7";

// A number with a fixed count of decimals and a dot, whatever the locale.
std::string fixed(double v, int decimals) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

// The same without trailing zeros, for coordinates and axis labels.
std::string num(double v, int decimals = 1) {
  if (!std::isfinite(v)) v = 0.0;
  std::string s = fixed(v, decimals);
  if (decimals > 0 && s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

// Shortest text of a limit as a user wrote it (2 for 2.0, 1.25 for 1.25).
std::string limitText(double v) {
  return fullPrecision(v);
}

double niceCeil(double x) {
  if (!(x > 0.0) || !std::isfinite(x)) return 1.0;
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  // Steps fine enough that the end of an axis stays near what it shows.
  for (double f : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}) {
    if (f * p >= x * (1.0 - 1e-12)) return f * p;
  }
  return 10.0 * p;
}

// Share of the axis that a value covers, 0 to 1.
double along(double v, double top) {
  if (!std::isfinite(v) || !(top > 0.0)) return v > 0.0 ? 1.0 : 0.0;
  return std::clamp(v / top, 0.0, 1.0);
}

double textWidth(std::size_t chars, double size) {
  return static_cast<double>(chars) * charEm * size;
}

std::string firstValueQuiet(std::string_view keyWord) {
  if (!files::KEYEXIST(keyWord)) return {};
  std::vector<std::string> val;
  int irc = 0;
  inpkey::READKEYS(keyWord, val, irc);
  return val.empty() ? std::string() : std::string(textrec::stripped(val.front()));
}

std::string chartTitle() {
  const std::string campaign = firstValueQuiet("CAMPAIGN");
  const std::string ses = firstValueQuiet("SES_INFO");
  const std::string yr4 = firstValueQuiet("YR4_INFO");
  std::string t = "Station screening, campaign ";
  t += campaign.empty() ? "(none)" : campaign;
  t += ", session ";
  t += !ses.empty() && !yr4.empty() ? ses + " year " + yr4 : "unknown";
  return t;
}

std::string limitsLine() {
  if (!rmsOpt) {
    return "Bad station detection off (RMS_OPT 0): only stations without results are judged; "
           "the lines mark 50 % bad observations";
  }
  std::string t = "Limits: RMS ";
  t += rmsLim > 0.0 ? limitText(rmsLim) + " m (RMSMAX)" : "off (RMSMAX 0)";
  t += "; bad observations 50 % or more together with ";
  t += linOut != 0 ? std::to_string(linOut) + " or more \"OUT\" lines (LINOUT)"
                   : "\"OUT\" lines off (LINOUT 0)";
  return t;
}

// The satellites removed from the clock file, in lines of at most
// satellitesPerLine numbers, so that a long list stays within the picture.
std::vector<std::string> satellitesLines() {
  std::vector<int> sats(satRem.begin() + 1, satRem.begin() + 1 + nRem);
  std::sort(sats.begin(), sats.end());
  if (sats.empty()) return {"Satellites removed from the clock file: none"};
  std::vector<std::string> lines{noClk == 0 ? "Satellites removed from the clock file: "
                                            : "Satellites with events at 5 stations: "};
  for (std::size_t k = 0; k < sats.size(); ++k) {
    if (k > 0 && k % satellitesPerLine == 0) lines.emplace_back("    ");
    lines.back() += std::to_string(sats[k]);
    if (k + 1 < sats.size()) lines.back() += ",";
    lines.back() += " ";
  }
  lines.back().pop_back();
  if (noClk != 0) lines.back() += " (the clock file was not adapted)";
  return lines;
}

std::string_view shortReason(Verdict v) {
  switch (v) {
    case Verdict::noResults:
      return "no results";
    case Verdict::rmsAboveLimit:
      return "RMS above limit";
    case Verdict::badObsOutLines:
      return "bad obs. + OUT lines";
    case Verdict::accepted:
      break;
  }
  return "";
}

// What the chart shows of one station.
struct ChartRow {
  int i = 0;
  Verdict verdict = Verdict::accepted;
  bool results = true;
  bool rejected = false;
  bool screened = true;
  bool rmsBroke = false;    // its RMS is over RMSMAX
  bool shareBroke = false;  // its share and its "OUT" lines together broke the third rule
};

ChartRow chartRow(int i) {
  const Station& s = sta(i);
  const auto& verdicts = stationVerdicts();
  ChartRow r;
  r.i = i;
  if (i >= 1 && static_cast<std::size_t>(i) <= verdicts.size()) {
    r.verdict = verdicts[static_cast<std::size_t>(i) - 1];
  }
  const StationJudgement j = judgement(i);
  r.results = s.rms != unsetVal;
  r.rejected = j.rejected;
  r.screened = j.screened;
  // Each rule as the screening judged it, whichever rule decided first.
  const RuleBreaks broke = ruleBreaks(i);
  r.rmsBroke = rmsOpt && broke.rms;
  r.shareBroke = rmsOpt && broke.share;
  return r;
}

// Rejected stations first, by the rule that rejected them and within a
// rule the worst first (the RMS rule by RMS, the third rule by the share of
// bad observations, then by "OUT" lines; stations without results in table
// order); then the others in table order.
std::vector<ChartRow> rowsInChartOrder() {
  std::vector<ChartRow> rows;
  rows.reserve(static_cast<std::size_t>(nSta));
  for (int i = 1; i <= nSta; ++i) rows.push_back(chartRow(i));
  auto rank = [](const ChartRow& r) {
    if (!r.rejected) return 3;
    switch (r.verdict) {
      case Verdict::noResults:
        return 0;
      case Verdict::rmsAboveLimit:
        return 1;
      default:
        return 2;
    }
  };
  auto worse = [](const ChartRow& a, const ChartRow& b) {
    const Station& x = sta(a.i);
    const Station& y = sta(b.i);
    if (a.verdict == Verdict::rmsAboveLimit) return x.rms > y.rms;
    if (a.verdict == Verdict::badObsOutLines) {
      return x.badObs != y.badObs ? x.badObs > y.badObs : x.nOut > y.nOut;
    }
    return false;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const ChartRow& a, const ChartRow& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a.rejected && worse(a, b);
  });
  return rows;
}

std::string rmsValueText(double rms) {
  // The asterisks of PTSOLV stand for no number.
  return rms == overflowVal ? std::string("********") : fixed(rms, 2);
}

// The station as a tooltip: everything the row shows, untruncated.
std::string rowTooltip(const ChartRow& r) {
  const Station& s = sta(r.i);
  std::string t(textrec::trimmed(s.staNam));
  const std::string file = sourceFile(r.i);
  t += " (" + std::string(textrec::trimmed(textrec::stripped(s.staFil)));
  if (!file.empty()) t += ", from " + file;
  t += "): ";
  if (!r.results) {
    t += "no results";
  } else {
    t += "RMS " + rmsValueText(s.rms) + " m, bad observations " + fixed(s.badObs, 1) + " %";
  }
  t += ", \"OUT\" lines " + std::to_string(s.nOut) + "; ";
  const StationJudgement j = judgement(r.i);
  t += j.verdict;
  if (!j.reason.empty()) t += ": " + std::string(j.reason);
  return t;
}

class Svg {
 public:
  explicit Svg(ReportFile& f) : f_(f) {}
  void line(const std::string& s) { f_.write(s); }
  // A text fitted into width pixels; cut, it carries its whole self as a
  // tooltip.
  void text(double x, double y, std::string_view s, double width, const std::string& attrs = "",
            double size = fontSize) {
    bool cut = false;
    const std::string shown = fitText(s, width, size, &cut);
    std::string rec = "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\"";
    if (size != fontSize) rec += " font-size=\"" + num(size) + "\"";
    if (!attrs.empty()) rec += " " + attrs;
    rec += ">";
    if (cut) rec += "<title>" + xmlText(s) + "</title>";
    rec += shown + "</text>";
    f_.write(rec);
  }
  void rect(double x, double y, double w, double h, const std::string& attrs) {
    f_.write("<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" +
             num(h) + "\" " + attrs + "/>");
  }
  void seg(double x1, double y1, double x2, double y2, const std::string& attrs) {
    f_.write("<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
             num(y2) + "\" " + attrs + "/>");
  }
  void vline(double x, double y1, double y2, const std::string& attrs) { seg(x, y1, x, y2, attrs); }
  // A bar cut at the end of its axis: an arrow head says there is more.
  void arrow(double x, double y, double h, const char* colour) {
    f_.write("<path d=\"M" + num(x) + " " + num(y + 1) + " L" + num(x + 6) + " " + num(y + h / 2) +
             " L" + num(x) + " " + num(y + h - 1) + " Z\" fill=\"" + colour + "\"/>");
  }

 private:
  ReportFile& f_;
};

std::string fill(const char* colour) {
  return std::string("fill=\"") + colour + "\"";
}

const std::string& limitStyle() {
  static const std::string style = std::string("class=\"limit\" stroke=\"") + colLimit +
                                   "\" stroke-width=\"1.5\" stroke-dasharray=\"4,2\"";
  return style;
}

struct Axes {
  double rmsTop = 1.0;
  double outTop = 1.0;
};

// Tick labels 0, half and the end of an axis of width w starting at x. A
// count axis has an even whole number at its end, so that its ticks are
// whole numbers too.
void axisLabels(Svg& svg, double x, double w, double y, double top, int decimals,
                std::string_view measure) {
  for (int t = 0; t <= 2; ++t) {
    const std::string anchor = t == 0   ? ""
                               : t == 1 ? "text-anchor=\"middle\""
                                        : "text-anchor=\"end\"";
    const std::string label = num(top * t / 2.0, decimals);
    svg.text(x + w * t / 2.0, y, label, textWidth(label.size(), fontSize) + 1,
             "class=\"tick " + std::string(measure) + "\"" + (anchor.empty() ? "" : " ") + anchor);
  }
}

// One page of rows: the rows [first, last) of the chart order.
void writePage(Svg& svg, const std::vector<ChartRow>& rows, std::size_t first, std::size_t last,
               double px, double py, const Axes& ax) {
  const double rmsX = px + nameW;
  const double badX = rmsX + rmsW + rmsValW;
  const double outX = badX + badW + badValW;
  const double reasonX = outX + outW + outValW;
  const double rowsTop = py + pageHeadH;
  const double rowsBottom = rowsTop + static_cast<double>(last - first) * rowH;
  const char* colUnjudged = rmsOpt ? colWithin : colUnscreened;

  svg.line("<g>");
  std::string which = "no stations";
  if (!rows.empty()) {
    which = "rows " + std::to_string(first + 1) + "-" + std::to_string(last) + " of " +
            std::to_string(rows.size());
    if (first == 0 && rows.front().rejected) which += ", rejected stations first";
  }
  svg.text(px, py + 12, which, pageW, "font-weight=\"bold\"");
  svg.text(rmsX, py + 25, "RMS (m)", rmsW, "font-weight=\"bold\"");
  svg.text(badX, py + 25, "bad obs. (%)", badW, "font-weight=\"bold\"");
  svg.text(outX, py + 25, "\"OUT\" lines", outW + outValW, "font-weight=\"bold\"");
  svg.text(reasonX, py + 25, "rejected for", reasonW, "font-weight=\"bold\"");
  axisLabels(svg, rmsX, rmsW, py + 38, ax.rmsTop, 3, "rms");
  axisLabels(svg, badX, badW, py + 38, 100.0, 0, "bad");
  axisLabels(svg, outX, outW, py + 38, ax.outTop, 0, "out");
  const std::string axisStyle = std::string("stroke=\"") + colAxis + "\"";
  for (double x : {rmsX, badX, outX}) svg.vline(x, rowsTop - 4, rowsBottom, axisStyle);

  for (std::size_t k = first; k < last; ++k) {
    const ChartRow& r = rows[k];
    const Station& s = sta(r.i);
    const double ry = rowsTop + static_cast<double>(k - first) * rowH;
    const double base = ry + 10.5;
    const double barY = ry + 3;
    const double barH = rowH - 6;
    svg.line("<g><title>" + xmlText(rowTooltip(r)) + "</title>");
    if ((k - first) % 2 == 1) svg.rect(px, ry, pageW, rowH, fill(colStripe));
    if (k > first && rows[k - 1].rejected && !r.rejected) {
      // Where the rejected stations end.
      svg.seg(px, ry, px + pageW, ry, std::string("stroke=\"") + colBroke + "\"");
    }
    svg.text(px + 2, base, textrec::trimmed(s.staNam), nameW - 6,
             r.rejected ? std::string("class=\"station rejected\" ") + fill(colBroke) +
                              " font-weight=\"bold\""
                        : std::string("class=\"station\""));
    if (!r.results) {
      // No measure to draw: the share of 100 % that stands in for it is none.
      svg.text(rmsX + 4, base, "no results", rmsW - 8,
               "class=\"noresults\" font-style=\"italic\" " + std::string(fill(colBroke)));
    } else {
      const char* rmsColour = r.rmsBroke ? colBroke : colUnjudged;
      svg.rect(rmsX, barY, along(s.rms, ax.rmsTop) * rmsW, barH,
               "class=\"bar rms\" " + fill(rmsColour));
      if (s.rms > ax.rmsTop) svg.arrow(rmsX + rmsW, ry, rowH, rmsColour);
      svg.text(rmsX + rmsW + rmsValW - 6, base, rmsValueText(s.rms), rmsValW - 8,
               "text-anchor=\"end\"");

      const char* shareColour = r.shareBroke ? colBroke : colUnjudged;
      svg.rect(badX, barY, along(s.badObs, 100.0) * badW, barH,
               "class=\"bar bad\" " + fill(shareColour));
      svg.text(badX + badW + badValW - 6, base, fixed(s.badObs, 1) + " %", badValW - 8,
               "text-anchor=\"end\"");

      svg.rect(outX, barY, along(s.nOut, ax.outTop) * outW, barH,
               "class=\"bar out\" " + fill(shareColour));
      if (s.nOut > ax.outTop) svg.arrow(outX + outW, ry, rowH, shareColour);
      svg.text(outX + outW + outValW - 6, base, std::to_string(s.nOut), outValW - 10,
               "text-anchor=\"end\"");
    }
    if (r.rejected) {
      // The station history's mark, when there is one, stands at the end of
      // the column.
      const std::string mark = history::chartMark(r.i);
      const double markW = mark.empty() ? 0.0 : textWidth(mark.size(), fontSize) + 6;
      svg.text(reasonX + 2, base, shortReason(r.verdict), reasonW - 4 - markW,
               "class=\"reason\" " + std::string(fill(colBroke)));
      if (!mark.empty()) {
        svg.text(reasonX + reasonW - 2, base, mark, markW,
                 "class=\"history\" text-anchor=\"end\" font-weight=\"bold\" " +
                     std::string(fill(colBroke)));
      }
    }
    svg.line("</g>");
  }

  // The limits over the rows of the page: RMSMAX, and the two halves of the
  // third rule side by side. The stations without results come first and
  // have no bars, so the lines begin below them and cross no text.
  std::size_t firstMeasured = first;
  while (firstMeasured < last && !rows[firstMeasured].results) ++firstMeasured;
  const double linesTop = firstMeasured == first
                              ? rowsTop - 6
                              : rowsTop + static_cast<double>(firstMeasured - first) * rowH;
  if (firstMeasured < last) {
    if (rmsOpt && rmsLim > 0.0) {
      svg.vline(rmsX + along(rmsLim, ax.rmsTop) * rmsW, linesTop, rowsBottom + 4, limitStyle());
    }
    svg.vline(badX + badW / 2, linesTop, rowsBottom + 4, limitStyle());
    if (rmsOpt && linOut != 0) {
      svg.vline(outX + along(linOut, ax.outTop) * outW, linesTop, rowsBottom + 4, limitStyle());
    }
  }
  svg.line("</g>");
}

// The overview: every station with results as a point of its RMS against
// its share of bad observations, the limits as lines, the rejected ones
// marked, the worst named beside the plot.
void writeOverview(Svg& svg, const std::vector<ChartRow>& rows, double ox, double oy,
                   const Axes& ax) {
  const double plotX = ox + ovAxisW;
  const double plotY = oy + ovHeadH;
  const double plotR = plotX + ovPlotW;
  const double plotB = plotY + ovPlotH;
  auto xOf = [&](double rms) { return plotX + along(rms, ax.rmsTop) * ovPlotW; };
  auto yOf = [&](double bad) { return plotB - along(bad, 100.0) * ovPlotH; };

  int without = 0;
  for (const ChartRow& r : rows) without += r.results ? 0 : 1;
  svg.line("<g class=\"overview\">");
  svg.text(ox, oy + 12,
           "Overview: RMS against bad observations of the " +
               std::to_string(rows.size() - static_cast<std::size_t>(without)) +
               " stations with results",
           ovW, "font-weight=\"bold\"");
  svg.rect(plotX, plotY, ovPlotW, ovPlotH,
           std::string("fill=\"#fbfbfd\" stroke=\"") + colAxis + "\"");

  // Ticks: five steps on both axes.
  for (int t = 0; t <= 4; ++t) {
    const double x = plotX + ovPlotW * t / 4.0;
    const double y = plotB - ovPlotH * t / 4.0;
    const std::string grid = "stroke=\"#e4e6ea\"";
    if (t > 0 && t < 4) {
      svg.vline(x, plotY, plotB, grid);
      svg.seg(plotX, y, plotR, y, grid);
    }
    const std::string xl = num(ax.rmsTop * t / 4.0, 3);
    svg.text(x, plotB + 13, xl, textWidth(xl.size(), fontSize) + 1, "text-anchor=\"middle\"");
    const std::string yl = num(25.0 * t, 0) + " %";
    svg.text(plotX - 4, y + 3.5, yl, ovAxisW - 4, "text-anchor=\"end\"");
  }
  svg.text(plotX + ovPlotW / 2, plotB + 27, "RMS of unit weight (m)", ovPlotW,
           "text-anchor=\"middle\" font-weight=\"bold\"");

  // The limits.
  if (rmsOpt && rmsLim > 0.0) {
    const double lx = xOf(rmsLim);
    svg.vline(lx, plotY - 4, plotB, limitStyle());
    const std::string label = "RMSMAX " + limitText(rmsLim) + " m";
    svg.text(lx, plotY - 7, label, textWidth(label.size(), fontSize) + 1,
             "text-anchor=\"middle\" " + std::string(fill(colLimit)));
  }
  svg.seg(plotX, yOf(badObsLimit), plotR + 4, yOf(badObsLimit), limitStyle());

  // Points: the others first, so that the rejected lie on top.
  const double half = 2.6;
  for (int pass = 0; pass < 2; ++pass) {
    for (const ChartRow& r : rows) {
      if (!r.results || r.rejected != (pass == 1)) continue;
      const Station& s = sta(r.i);
      const double x = xOf(s.rms);
      const double y = yOf(s.badObs);
      if (!r.rejected) {
        svg.line("<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"2.2\" " +
                 fill(r.screened ? colWithin : colUnscreened) + " fill-opacity=\"0.55\"/>");
      } else if (r.verdict == Verdict::rmsAboveLimit) {
        // A cross for the RMS rule.
        svg.line("<path class=\"rejected\" d=\"M" + num(x - half) + " " + num(y - half) + " L" +
                 num(x + half) + " " + num(y + half) + " M" + num(x - half) + " " + num(y + half) +
                 " L" + num(x + half) + " " + num(y - half) + "\" stroke=\"" + colBroke +
                 "\" stroke-width=\"1.6\"/>");
      } else {
        // A diamond for the third rule.
        svg.line("<path class=\"rejected\" d=\"M" + num(x) + " " + num(y - half - 0.6) + " L" +
                 num(x + half + 0.6) + " " + num(y) + " L" + num(x) + " " + num(y + half + 0.6) +
                 " L" + num(x - half - 0.6) + " " + num(y) + " Z\" " + fill(colBroke) + "/>");
      }
    }
  }

  // The worst stations, named in a column beside the plot with a leader to
  // their point, so that no name covers a point or another name.
  std::vector<const ChartRow*> withResults;
  for (const ChartRow& r : rows) {
    if (r.results) withResults.push_back(&r);
  }
  // Two groups, each ranked by its own measure: the largest RMS, then the
  // largest shares of bad observations (a station may stand in both).
  auto topBy = [&](auto key) {
    std::vector<const ChartRow*> byKey = withResults;
    std::stable_sort(byKey.begin(), byKey.end(), [&](const ChartRow* a, const ChartRow* b) {
      return key(sta(a->i)) > key(sta(b->i));
    });
    if (byKey.size() > static_cast<std::size_t>(chartWorstLabels)) {
      byKey.resize(static_cast<std::size_t>(chartWorstLabels));
    }
    return byKey;
  };
  const std::vector<const ChartRow*> byRms = topBy([](const Station& s) { return s.rms; });
  const std::vector<const ChartRow*> byShare = topBy([](const Station& s) { return s.badObs; });
  const double labelX = plotR + ovLabelGap;
  const double lines = static_cast<double>(byRms.size() + byShare.size() + 2);
  const double step = std::min(18.0, (ovPlotH + 10) / std::max(1.0, lines));
  svg.text(labelX, plotY - 7, "worst stations", ovLabelW, "font-weight=\"bold\"");
  double labelY = plotY + 10;
  auto group = [&](const char* title, const std::vector<const ChartRow*>& members) {
    svg.text(labelX, labelY, title, ovLabelW, "class=\"group\" font-style=\"italic\"");
    labelY += step;
    for (const ChartRow* m : members) {
      const ChartRow& r = *m;
      const Station& s = sta(r.i);
      svg.seg(xOf(s.rms), yOf(s.badObs), labelX - 3, labelY - 3.5,
              "stroke=\"#8a8a8a\" stroke-width=\"0.6\"");
      const std::string label = std::string(textrec::trimmed(s.staNam)) + "  " +
                                rmsValueText(s.rms) + " m  " + fixed(s.badObs, 1) + " %";
      svg.text(
          labelX, labelY, label, ovLabelW,
          "class=\"label\"" + (r.rejected ? " " + std::string(fill(colBroke)) : std::string()));
      labelY += step;
    }
  };
  group("largest RMS", byRms);
  group("largest share of bad observations", byShare);

  // Legend and what the plot leaves out.
  double lx = plotX;
  const double ly = plotB + 45;
  svg.line("<circle cx=\"" + num(lx + 4) + "\" cy=\"" + num(ly - 3.5) + "\" r=\"2.6\" " +
           fill(rmsOpt ? colWithin : colUnscreened) + "/>");
  svg.text(lx + 12, ly, rmsOpt ? "accepted" : "not screened", 90);
  lx += 110;
  svg.line("<path d=\"M" + num(lx + 1) + " " + num(ly - 6) + " L" + num(lx + 7) + " " + num(ly) +
           " M" + num(lx + 1) + " " + num(ly) + " L" + num(lx + 7) + " " + num(ly - 6) +
           "\" stroke=\"" + colBroke + "\" stroke-width=\"1.6\"/>");
  svg.text(lx + 12, ly, "rejected: RMS", 110);
  lx += 130;
  svg.line("<path d=\"M" + num(lx + 4) + " " + num(ly - 7) + " L" + num(lx + 7.5) + " " +
           num(ly - 3.5) + " L" + num(lx + 4) + " " + num(ly) + " L" + num(lx + 0.5) + " " +
           num(ly - 3.5) + " Z\" " + fill(colBroke) + "/>");
  svg.text(lx + 12, ly, "rejected: bad obs. + OUT lines", 200);
  lx += 220;
  svg.seg(lx, ly - 3.5, lx + 18, ly - 3.5, limitStyle());
  svg.text(lx + 24, ly, "limits (RMSMAX, 50 %)", 140);
  std::string note = "Stations beyond the RMS axis stand at its end.";
  if (without > 0) {
    note = std::to_string(without) +
           (without == 1 ? " station without results is" : " stations without results are") +
           " not in the plot (rejected; first in the rows below). " + note;
  }
  svg.text(plotX, ly + 15, note, ovW - ovAxisW);
  svg.line("</g>");
}

}  // namespace

std::string xmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else if (u < 0x20 || u >= 0x7f)
      out += '?';
    else
      out += c;
  }
  return out;
}

std::string fitText(std::string_view text, double width, double fontSizePx, bool* shortened) {
  const double cell = charEm * fontSizePx;
  const auto room = static_cast<std::size_t>(std::max(0.0, std::floor(width / cell + 1e-9)));
  const bool cut = text.size() > room;
  if (shortened) *shortened = cut;
  if (!cut) return xmlText(text);
  if (room == 0) return {};
  // The ellipsis takes the last cell.
  return xmlText(text.substr(0, room - 1)) + "\xE2\x80\xA6";
}

double chartRmsAxis(double rmsLimit, std::vector<double> rmsValues) {
  if (rmsValues.empty()) return niceCeil(rmsLimit > 0.0 ? 1.25 * rmsLimit : 1.0);
  // What the campaign shows: the measure that nine stations in ten do not
  // pass (all of them in a small campaign), so that a few stations far out
  // do not squeeze the others into the start of the axis.
  std::sort(rmsValues.begin(), rmsValues.end());
  const std::size_t n = rmsValues.size();
  const std::size_t rank = (9 * n + 9) / 10;  // ceil(0.9 n), 1 to n
  const double shown = rmsValues[rank - 1];
  double top = 0.0;
  if (rmsLimit > 0.0) {
    top = std::max(1.25 * rmsLimit, std::min(shown, 4.0 * rmsLimit));
  } else {
    const double median = rmsValues[n / 2];
    top = median > 0.0 ? std::min(shown, 4.0 * median) : shown;
  }
  return niceCeil(top);
}

double chartCountAxis(double top) {
  const double whole = std::ceil(top - 1e-9);
  const double even = std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
  return std::max(2.0, even);
}

void writeStationChart() {
  if (textrec::isBlank(staPlt)) return;

  const std::vector<ChartRow> rows = rowsInChartOrder();
  std::vector<double> rmsValues;
  std::vector<double> outValues;
  for (const ChartRow& r : rows) {
    if (r.results) {
      rmsValues.push_back(sta(r.i).rms);
      outValues.push_back(sta(r.i).nOut);
    }
  }
  const VerdictCounts& judged = verdictCounts();
  const int nRejected = judged.rejected();
  const int nUnscreened = judged.notScreened;
  const int byRule[3] = {judged.noResults, judged.rmsAboveLimit, judged.badObsOutLines};
  Axes ax;
  ax.rmsTop = chartRmsAxis(rmsOpt ? rmsLim : 0.0, std::move(rmsValues));
  // The "OUT" lines share the rule of the RMS axis: LINOUT stands with room
  // above it, and a few stations with very many lines do not squeeze it.
  ax.outTop = chartCountAxis(chartRmsAxis(rmsOpt ? linOut : 0, std::move(outValues)));

  const bool overview = nSta >= chartOverviewFrom;
  const int pages = std::max(1, (nSta + chartPageRows - 1) / chartPageRows);
  const int pageCols = std::min(chartPageColumns, pages);
  const int pageRowsOfPages = (pages + pageCols - 1) / pageCols;
  const int rowsPerPage = std::max(1, std::min(nSta, chartPageRows));
  const double pageH = pageHeadH + rowsPerPage * rowH + 10;
  const double pagesW = pageCols * pageW + (pageCols - 1) * pageGap;
  const double width = 2 * margin + std::max(pagesW, overview ? ovW : 0.0);
  const double textW = width - 2 * margin;
  std::vector<std::string> satLines = satellitesLines();
  if (std::string line = history::chartTitleLine(); !line.empty()) satLines.push_back(line);
  const double headH = 20 + 20 + titleLineH * static_cast<double>(satLines.size() + 1) + 24;
  const double ovBlockH = overview ? ovH + pageGap : 0.0;
  const double height =
      margin + headH + ovBlockH + pageRowsOfPages * (pageH + pageGap) - pageGap + margin;

  ReportFile plt(pltLfn, staPlt);
  Svg svg(plt);
  const std::string title = chartTitle();
  svg.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  svg.line("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" +
           num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
           "\" font-family=\"" + fontFamily + "\" font-size=\"" + num(fontSize) + "\">");
  svg.line("<title>" + xmlText(title) + "</title>");
  svg.rect(0, 0, width, height, "fill=\"#ffffff\"");

  // Title block: what run this is, its limits, what it removed, the counts,
  // a legend.
  double y = margin + 14;
  svg.text(margin, y, title, textW, "class=\"title\" font-weight=\"bold\"", 15);
  y += 20;
  svg.text(margin, y, limitsLine(), textW, "class=\"title\"", 11);
  y += titleLineH;
  for (const std::string& line : satLines) {
    svg.text(margin, y, line, textW, "class=\"title\"", 11);
    y += titleLineH;
  }
  std::string counts = std::to_string(nSta) + (nSta == 1 ? " station: " : " stations: ");
  counts += std::to_string(judged.accepted) + " accepted, ";
  counts += std::to_string(nRejected) + " rejected";
  if (nRejected > 0) {
    std::string why;
    const char* names[] = {" no results", " RMS above limit", " bad obs. + OUT lines"};
    for (int k = 0; k < 3; ++k) {
      if (byRule[k] == 0) continue;
      why += (why.empty() ? "" : ",") + std::string(" ") + std::to_string(byRule[k]) + names[k];
    }
    counts += " (" + why.substr(1) + ")";
  }
  if (nUnscreened > 0) counts += ", " + std::to_string(nUnscreened) + " not screened";
  svg.text(margin, y, counts, textW, "class=\"title\"", 11);
  y += 20;
  double lx = margin;
  const std::pair<const char*, const char*> legend[] = {{colWithin, "within its limit"},
                                                        {colBroke, "broke its limit"},
                                                        {colUnscreened, "not screened"}};
  for (const auto& [colour, label] : legend) {
    if (colour == colWithin && !rmsOpt) continue;
    if (colour == colUnscreened && nUnscreened == 0) continue;
    svg.rect(lx, y - 8, 10, 8, fill(colour));
    svg.text(lx + 14, y, label, 120);
    lx += 140;
  }
  svg.seg(lx, y - 4, lx + 18, y - 4, limitStyle());
  svg.text(lx + 24, y, "limit", 60);

  double top = margin + headH;
  if (overview) {
    writeOverview(svg, rows, margin, top, ax);
    top += ovBlockH;
  }
  for (int p = 0; p < pages; ++p) {
    const auto first = static_cast<std::size_t>(p) * chartPageRows;
    const std::size_t last = std::min(rows.size(), first + chartPageRows);
    const double px = margin + (p % pageCols) * (pageW + pageGap);
    const double py = top + (p / pageCols) * (pageH + pageGap);
    writePage(svg, rows, first, last, px, py, ax);
  }
  svg.line("</svg>");
  plt.close();
  noteOutput("STAPLT", OutputFate::written);
}

}  // namespace scanner
