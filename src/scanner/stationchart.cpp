#include "scanner/stationchart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "files/filnam.h"
#include "inpkey/inpkey.h"
#include "scanner/reportfile.h"
#include "scanner/screening.h"
#include "scanner/state.h"
#include "scanner/stationreport.h"
#include "textrec/fixtext.h"

namespace scanner {

namespace {

// Geometry in pixels.
constexpr double margin = 16;
constexpr double nameW = 118;    // station name
constexpr double rmsW = 220;     // RMS bars
constexpr double rmsValW = 64;   // RMS value
constexpr double badW = 150;     // bad observation bars
constexpr double badValW = 56;   // share value
constexpr double reasonW = 132;  // why a station was rejected
constexpr double pageW = nameW + rmsW + rmsValW + badW + badValW + reasonW;
constexpr double pageGap = 28;
constexpr double rowH = 14;
constexpr double pageHeadH = 46;
constexpr double titleH = 104;  // with one line of satellites
constexpr double titleLineH = 16;
constexpr std::size_t satellitesPerLine = 20;

constexpr const char* colAccepted = "#3f6fa6";
constexpr const char* colRejected = "#c62828";
constexpr const char* colUnscreened = "#9a9a9a";
constexpr const char* colLimit = "#e07000";
constexpr const char* colAxis = "#707070";

// A number with a fixed count of decimals and a dot, whatever the locale.
std::string fixed(double v, int decimals) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

// The same without trailing zeros, for coordinates and axis labels.
std::string num(double v, int decimals = 1) {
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
  for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (f * p >= x * (1.0 - 1e-12)) return f * p;
  }
  return 10.0 * p;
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
           "the line marks 50 % bad observations";
  }
  std::string t = "Limits: RMS ";
  t += rmsLim > 0.0 ? limitText(rmsLim) + " m (RMSMAX)" : "off (RMSMAX 0)";
  t += ", \"OUT\" lines ";
  t += linOut != 0 ? std::to_string(linOut) + " (LINOUT)" : "off (LINOUT 0)";
  t += " with bad observations of 50 % or more";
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

std::string countsLine(int nRejected, int nUnscreened) {
  std::string t = std::to_string(nSta) + (nSta == 1 ? " station: " : " stations: ");
  t += std::to_string(nSta - nRejected - nUnscreened) + " accepted, ";
  t += std::to_string(nRejected) + " rejected";
  if (nUnscreened > 0) t += ", " + std::to_string(nUnscreened) + " not screened";
  return t;
}

std::string_view shortReason(int i) {
  const auto& v = stationVerdicts();
  if (i < 1 || static_cast<std::size_t>(i) > v.size()) return "";
  switch (v[static_cast<std::size_t>(i) - 1]) {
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

class Svg {
 public:
  explicit Svg(ReportFile& f) : f_(f) {}
  void line(const std::string& s) { f_.write(s); }
  void text(double x, double y, std::string_view s, const std::string& attrs = "") {
    f_.write("<text x=\"" + num(x) + "\" y=\"" + num(y) + "\"" + (attrs.empty() ? "" : " ") +
             attrs + ">" + xmlText(s) + "</text>");
  }
  void rect(double x, double y, double w, double h, const std::string& attrs) {
    f_.write("<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" +
             num(h) + "\" " + attrs + "/>");
  }
  void vline(double x, double y1, double y2, const std::string& attrs) {
    f_.write("<line x1=\"" + num(x) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x) + "\" y2=\"" +
             num(y2) + "\" " + attrs + "/>");
  }

 private:
  ReportFile& f_;
};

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

double chartRmsAxis(double rmsLimit, std::vector<double> rmsValues) {
  if (rmsValues.empty()) return niceCeil(rmsLimit > 0.0 ? 1.25 * rmsLimit : 1.0);
  const double maxV = *std::max_element(rmsValues.begin(), rmsValues.end());
  double top = 0.0;
  if (rmsLimit > 0.0) {
    top = std::max(1.25 * rmsLimit, std::min(maxV, 4.0 * rmsLimit));
  } else {
    const auto mid = rmsValues.begin() + static_cast<std::ptrdiff_t>(rmsValues.size() / 2);
    std::nth_element(rmsValues.begin(), mid, rmsValues.end());
    const double median = *mid;
    top = median > 0.0 ? std::min(maxV, 4.0 * median) : maxV;
  }
  return niceCeil(top);
}

void writeStationChart() {
  if (textrec::isBlank(staPlt)) return;

  std::vector<double> rmsValues;
  int nRejected = 0;
  int nUnscreened = 0;
  for (int i = 1; i <= nSta; ++i) {
    if (sta(i).rms != unsetVal) rmsValues.push_back(sta(i).rms);
    const StationJudgement j = judgement(i);
    if (j.rejected) ++nRejected;
    if (!j.screened) ++nUnscreened;
  }
  const double top = chartRmsAxis(rmsOpt ? rmsLim : 0.0, rmsValues);

  const int pages = std::max(1, (nSta + chartPageRows - 1) / chartPageRows);
  const int pageCols = std::min(chartPageColumns, pages);
  const int pageRowsOfPages = (pages + pageCols - 1) / pageCols;
  const int rowsPerPage = std::max(1, std::min(nSta, chartPageRows));
  const double pageH = pageHeadH + rowsPerPage * rowH + 10;
  const double width = 2 * margin + pageCols * pageW + (pageCols - 1) * pageGap;
  const std::vector<std::string> satLines = satellitesLines();
  const double headH = titleH + (static_cast<double>(satLines.size()) - 1) * titleLineH;
  const double height = margin + headH + pageRowsOfPages * (pageH + pageGap) - pageGap + margin;

  ReportFile plt(pltLfn, staPlt);
  Svg svg(plt);
  const std::string title = chartTitle();
  svg.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  svg.line("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" +
           num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
           "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"10\">");
  svg.line("<title>" + xmlText(title) + "</title>");
  svg.rect(0, 0, width, height, "fill=\"#ffffff\"");

  // Title block: what run this is, its limits, what it removed, a legend.
  double y = margin + 14;
  svg.text(margin, y, title, "class=\"title\" font-size=\"15\" font-weight=\"bold\"");
  y += 20;
  svg.text(margin, y, limitsLine(), "class=\"title\" font-size=\"11\"");
  y += 16;
  for (const std::string& line : satLines) {
    svg.text(margin, y, line, "class=\"title\" font-size=\"11\"");
    y += titleLineH;
  }
  svg.text(margin, y, countsLine(nRejected, nUnscreened), "class=\"title\" font-size=\"11\"");
  y += 18;
  double lx = margin;
  const std::pair<const char*, const char*> legend[] = {
      {colAccepted, "accepted"}, {colRejected, "rejected"}, {colUnscreened, "not screened"}};
  for (const auto& [colour, label] : legend) {
    svg.rect(lx, y - 8, 10, 8, std::string("fill=\"") + colour + "\"");
    svg.text(lx + 14, y, label);
    lx += 100;
  }
  svg.line("<line x1=\"" + num(lx) + "\" y1=\"" + num(y - 4) + "\" x2=\"" + num(lx + 18) +
           "\" y2=\"" + num(y - 4) + "\" stroke=\"" + colLimit +
           "\" stroke-width=\"1.5\" stroke-dasharray=\"4,2\"/>");
  svg.text(lx + 24, y, "limit");

  const double pagesTop = margin + headH;
  for (int p = 0; p < pages; ++p) {
    const int first = p * chartPageRows + 1;
    const int last = std::min(nSta, first + chartPageRows - 1);
    const double px = margin + (p % pageCols) * (pageW + pageGap);
    const double py = pagesTop + (p / pageCols) * (pageH + pageGap);
    const double rmsX = px + nameW;
    const double badX = rmsX + rmsW + rmsValW;
    const double rowsTop = py + pageHeadH;
    const double rowsBottom = rowsTop + std::max(0, last - first + 1) * rowH;

    svg.line("<g>");
    // Page head: the stations it shows and the two axes.
    const std::string which = nSta == 0 ? "no stations"
                                        : "stations " + std::to_string(first) + "-" +
                                              std::to_string(last) + " of " + std::to_string(nSta);
    svg.text(px, py + 12, which, "font-weight=\"bold\"");
    svg.text(rmsX, py + 25, "RMS of unit weight (m)", "font-weight=\"bold\"");
    svg.text(badX, py + 25, "bad observations (%)", "font-weight=\"bold\"");
    for (int t = 0; t <= 2; ++t) {
      const std::string anchor = t == 0   ? ""
                                 : t == 1 ? "text-anchor=\"middle\""
                                          : "text-anchor=\"end\"";
      svg.text(rmsX + rmsW * t / 2.0, py + 38, num(top * t / 2.0, 3), anchor);
      svg.text(badX + badW * t / 2.0, py + 38, num(50.0 * t, 0), anchor);
    }
    svg.vline(rmsX, rowsTop - 4, rowsBottom, std::string("stroke=\"") + colAxis + "\"");
    svg.vline(badX, rowsTop - 4, rowsBottom, std::string("stroke=\"") + colAxis + "\"");

    for (int i = first; i <= last; ++i) {
      const Station& s = sta(i);
      const StationJudgement j = judgement(i);
      const char* colour = j.rejected ? colRejected : j.screened ? colAccepted : colUnscreened;
      const double ry = rowsTop + (i - first) * rowH;
      const double base = ry + 10.5;
      if ((i - first) % 2 == 1) svg.rect(px, ry, pageW, rowH, "fill=\"#f2f4f7\"");
      svg.text(px + 2, base, textrec::trimmed(s.staNam),
               j.rejected ? std::string("class=\"station rejected\" fill=\"") + colRejected +
                                "\" font-weight=\"bold\""
                          : std::string("class=\"station\""));
      if (s.rms == unsetVal) {
        svg.text(rmsX + 4, base, "no results",
                 "font-style=\"italic\" fill=\"" + std::string(colRejected) + "\"");
      } else {
        const double w = std::clamp(s.rms / top, 0.0, 1.0) * rmsW;
        svg.rect(rmsX, ry + 3, w, rowH - 6, std::string("fill=\"") + colour + "\"");
        if (s.rms > top) {
          // Cut at the end of the axis: an arrow head says there is more.
          svg.line("<path d=\"M" + num(rmsX + rmsW) + " " + num(ry + 1) + " L" +
                   num(rmsX + rmsW + 6) + " " + num(ry + rowH / 2) + " L" + num(rmsX + rmsW) + " " +
                   num(ry + rowH - 1) + " Z\" fill=\"" + colour + "\"/>");
        }
        svg.text(rmsX + rmsW + rmsValW - 6, base, fixed(s.rms, 2), "text-anchor=\"end\"");
      }
      const double share = std::clamp(s.badObs, 0.0, 100.0);
      svg.rect(badX, ry + 3, share / 100.0 * badW, rowH - 6,
               std::string("fill=\"") + colour + "\"");
      svg.text(badX + badW + badValW - 6, base, fixed(s.badObs, 1) + " %", "text-anchor=\"end\"");
      if (j.rejected) {
        svg.text(badX + badW + badValW + 2, base, shortReason(i),
                 std::string("fill=\"") + colRejected + "\"");
      }
    }

    // The limits over the rows of the page.
    const std::string limitStyle = std::string("class=\"limit\" stroke=\"") + colLimit +
                                   "\" stroke-width=\"1.5\" stroke-dasharray=\"4,2\"";
    if (rmsOpt && rmsLim > 0.0) {
      const double lx2 = rmsX + std::min(rmsLim / top, 1.0) * rmsW;
      svg.vline(lx2, rowsTop - 6, rowsBottom + 4, limitStyle);
    }
    svg.vline(badX + badW / 2, rowsTop - 6, rowsBottom + 4, limitStyle);
    svg.line("</g>");
  }
  svg.line("</svg>");
  plt.close();
}

}  // namespace scanner
