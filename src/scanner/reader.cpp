#include "scanner/reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "files/limits.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "scanner/epochblocks.h"
#include "scanner/quicklines.h"
#include "scanner/runsummary.h"
#include "scanner/satevents.h"
#include "scanner/state.h"
#include "textrec/blockmasks.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/record_copier.h"
#include "textrec/unit.h"
#include "timeutil/timestr.h"

namespace scanner {

namespace {

using textrec::colsEq;
using textrec::RecStatus;

double badShare(long long bad, long long obs) {
  // An epoch without any observation has none usable.
  if (obs == 0) return 100.0;
  return static_cast<double>(bad) / static_cast<double>(obs) * 100.0;
}

class FileScan {
 public:
  explicit FileScan(std::string_view filNam) : filNam_(filNam) {
    // The file is read from its start to its end, line after line.
    if (detail::quickLines) textrec::readAhead(locLfn);
    staName_.reserve(16);
    type_.reserve(3);
    window_.reserve(36);
  }

  FileScanned run() {
    scan();
    settleShare();
    // The scan stops early only at a limit of lines: one line more tells a
    // file cut there from one that ends there.
    const int lines = lineNo_;
    textrec::Line after;
    const bool cut = next(after);
    return {lines, cut};
  }

 private:
  void scan() {
    bool epochSec = false;
    for (int iLin = 0; iLin < MAXLIN; ++iLin) {
      if (!next()) return;

      // Nearly every line of a kinematic solution continues the entry
      // before it and matches no other rule below: a run of such lines is
      // merged at once, and the line after it goes on to the rules.
      EpochCounts counts;
      if (detail::quickLines && epochSec && nSta >= 1 &&
          quickEpochLine(line_, sta(nSta).staNam, counts)) {
        if (!mergeEpochRun(counts, iLin)) return;
      }

      // Most lines of a static solution (its residuals) match no rule: a
      // run of them is passed over at once.
      if (detail::quickLines && inert(line_, epochSec) && !skipInert(epochSec, iLin)) return;

      // A first cheap test: every text that marks a line starts in column 2
      // (" SR " in column 1 has its S there too), so that column alone rules
      // out all but one or two of them; epoch and statistics lines are told
      // by columns 39 and 38 below.
      bool message = false;
      bool epochHead = false;
      bool stationLine = false;
      bool noResults = false;
      bool badObsLine = false;
      bool rmsLine = false;
      bool fewLine = false;
      bool singLine = false;
      bool tableHead = false;
      switch (line_.col(2)) {
        case '#':
          message = line_.colsEq(2, "### SR") || line_.colsEq(2, "### PG");
          break;
        case '*':
          message = line_.colsEq(2, "*** SR") || line_.colsEq(2, "*** PG");
          noResults = line_.colsEq(2, "*** NO RESULTS AVAILABLE ***");
          break;
        case 'S':
          message = line_.colsEq(1, " SR ");
          stationLine = line_.colsEq(2, "STATION:  ");
          break;
        case 'E':
          epochHead = line_.colsEq(2, "EPOCH     ");
          break;
        case 'B':
          badObsLine = line_.colsEq(2, "BAD OBSERVATIONS    :");
          break;
        case 'R':
          rmsLine = line_.colsEq(2, "RMS OF UNI");
          break;
        case 'N':
          fewLine = line_.colsEq(2, "NUMBER OF EPOCHS WITH TOO LES");
          singLine = line_.colsEq(2, "NUMBER OF SINGULAR KINEMATIC ");
          tableHead = line_.colsEq(2, "NUMB FIL");
          break;
        default:
          break;
      }

      if (message && !line_.colsEq(1, " *** PG PTSOLV: FREQUENCY NOT")) copyLine();
      if (epochHead) epochSec = true;

      if (!epochSec && stationLine) staticStation();

      if (noResults && nSta >= 1) {
        settleShare();
        sta(nSta).badObs = 100.0;
        sta(nSta).rms = unsetVal;
      }

      if (!epochSec) {
        if (badObsLine) staticValue(&Station::badObs);
        if (rmsLine) staticValue(&Station::rms);
      } else {
        if (line_.col(39) == '/') epochLine();
        if (line_.colsEq(38, "MIN:") && !statistics()) return;
        if (fewLine) epochCount(&Station::nFew);
        if (singLine) epochCount(&Station::nSing);
        if (stationLine && nSta >= 1) kinematicStation();
      }

      if (tableHead && !outlierTable()) return;
    }
  }

  // True for a line that no rule of the main loop acts on, by the tests
  // that come first there: no text that marks a line starts in column 2,
  // and among epoch lines, no slash in column 39 and no statistics line.
  // Also true of the line as it stands before its line end (takeWhile's
  // raw lines): it compares no column past 41 and none with a CR.
  static bool inert(const textrec::Line& line, bool epochSec) {
    if (markColumn[static_cast<unsigned char>(line.col(2))]) return false;
    return !epochSec || (line.col(39) != '/' && !line.colsEq(38, "MIN:"));
  }

  // The characters that start the texts that mark lines, in column 2: a
  // table, as nearly every line of a file is asked.
  static constexpr std::array<bool, 256> markColumn = [] {
    std::array<bool, 256> marks{};
    for (const char c : std::string_view("#*SEBRN")) marks[static_cast<unsigned char>(c)] = true;
    return marks;
  }();
  // A line with a blank or a digit in column 2 is inert outside an epoch
  // section, which passPlain relies on.
  static_assert([] {
    for (const char c : std::string_view(" 0123456789")) {
      if (markColumn[static_cast<unsigned char>(c)]) return false;
    }
    return true;
  }());

  // The lines taken one by one where the block passes (passPlain,
  // passEpochLines) stopped, before the blocks are tried again: a block of
  // 64 bytes holds a few residual lines, and a try costs less than a line.
  static constexpr int linesBetweenBlocks = 16;

  // Passes over the inert current line and the inert lines after it; false
  // when the file or the lines to read end among them, else the first line
  // that is not inert is the current line (iLin counts it).
  bool skipInert(bool epochSec, int& iLin) {
    for (;;) {
      // Outside an epoch section column 2 alone tells: the test of the
      // section is left out of the run rather than made at every line, and
      // the lines with a blank or a digit there (the residuals) are passed
      // by blocks first.
      int max = MAXLIN - 1 - iLin;
      if (!epochSec && blocks_) {
        const int passed = src_.passPlain<2>(max);
        iLin += passed;
        lineNo_ += passed;
        max -= passed;
        // The blocks stop a block short of a line they cannot pass: the
        // lines up to it and a few after are taken one by one, and the
        // blocks go on after them.
        max = std::min(max, linesBetweenBlocks);
      }
      const auto taken =
          epochSec ? src_.takeWhile<true>(80, line_, max,
                                          [](const textrec::Line& l) { return inert(l, true); })
                   : src_.takeWhile<true>(80, line_, max,
                                          [](const textrec::Line& l) { return inert(l, false); });
      iLin += taken.lines;
      lineNo_ += taken.lines;
      if (taken.declined) return true;
      const bool more = iLin + 1 < MAXLIN && next();
      if (!more) return false;
      ++iLin;
      if (!inert(line_, epochSec)) return true;
    }
  }

  // The next line of the file; false at its end or on a read error. The
  // line is a view into the unit's read buffer, valid until the next read.
  bool next() { return next(line_); }
  bool next(textrec::Line& into) {
    if (src_.next(80, into) != RecStatus::ok) return false;
    ++lineNo_;
    return true;
  }

  // The current line to the program output, all its 80 columns. PTSOLV's
  // messages are not this run's: the run summary does not take them for
  // its first error when the error channel is the program output.
  void copyLine() { copier_.copy(line_.view()); }

  [[noreturn]] void lineError() {
    settleShare();
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,/,16X,A,I6,/)",
                    " *** PG PTSCAN: ERROR READING PTSOLV OUTPUT FILE",
                    "FILE: ", textrec::trimmed(filNam_), "LINE: ", lineNo_);
    runprot::EXITRC(2);
  }

  void staticStation() {
    ++nSta;
    if (nSta > MAXSTA) {
      textrec::putRec(
          runprot::errLfn,
          R"L((/," *** PG PTSCAN: TO MANY STATIONS ",/,16X,"#STATIONS:",I6,/,16X,"MAXIMUM  :",I6))L",
          nSta, MAXSTA);
      runprot::EXITRC(2);
    }
    Station& s = sta(nSta);
    s.staNam.assign(16, ' ');
    s.staFil.assign(32, ' ');
    textrec::getRec(line_.view(), "(11X,A16,8X,A32)", s.staNam, s.staFil);
    s.rmsMin = 0.0;
    s.rmsMax = 0.0;
    indexStation();
  }

  void staticValue(double Station::*field) {
    double v = 0.0;
    if (textrec::getRec(line_.view(), "(22X,F13.2)", v) != RecStatus::ok) lineError();
    if (nSta >= 1) sta(nSta).*field = v;
  }

  void epochLine() {
    static const textrec::ReadPlan layout(epochLayout);
    Station& s = pendingStation();
    if (s.staNam.size() != 16) s.staNam.assign(16, ' ');
    EpochCounts counts;
    if (layout.read(line_, counts.nEpo, s.staNam, counts.nBad, counts.nObs) != RecStatus::ok) {
      // The table has its entry for the line before the line is read.
      noteEntryOfUnreadLine();
      lineError();
    }
    counts.solved = line_.colsEq(67, "+-");

    // A line of the same station merges into its entry and never counts
    // against the limit of the table: only an entry that is kept does.
    if (nSta >= 1 && textrec::eqPadded(s.staNam, sta(nSta).staNam)) {
      mergeEpoch(counts);
      return;
    }
    const int nBad = badCount(counts);
    s.nEpo = counts.nEpo;
    settleShare();
    ++nSta;
    // DIMTST reports a count beyond the maximum and nothing else, so only
    // such a count goes to it.
    if (nSta > MAXSTA) {
      int irc = 0;
      files::DIMTST(1, 2, 1, "PTSCAN", "MAXSTA", "NUMBER OF STATIONS", " ", nSta, MAXSTA, irc);
    }
    sumBad = nBad;
    sumObs = counts.nObs;
    s.badObs = badShare(sumBad, sumObs);
    indexStation();
  }

  // An epoch line of the last entry's station. The slot after the entry is
  // left as reading the whole line into it leaves it.
  void mergeEpoch(const EpochCounts& counts) {
    sumBad += badCount(counts);
    sumObs += counts.nObs;
    noteEpoch(counts.nEpo);
  }

  // An epoch without a solution: all its observations count as bad.
  static int badCount(const EpochCounts& counts) {
    return counts.solved ? counts.nBad : counts.nObs;
  }

  // The last merged epoch line's number, in the entry and in the slot after
  // it, which holds the line's station as read.
  void noteEpoch(int nEpo) {
    Station& s = pendingStation();
    Station& last = sta(nSta);
    if (s.staNam.size() != 16) s.staNam.assign(16, ' ');
    std::memcpy(s.staNam.data(), last.staNam.data(), 16);
    s.nEpo = nEpo;
    shareDue_ = true;
    last.nEpo = nEpo;
  }

  // Merges the epoch line just read and the plain epoch lines of the same
  // station after it; false when the file or the lines to read end among
  // them, else the line after the run is the current line (iLin counts it).
  // The run is summed on its own and stored once, as line by line merging
  // would leave it.
  bool mergeEpochRun(EpochCounts counts, int& iLin) {
    const std::string_view name = sta(nSta).staNam;
    long long bad = 0;
    long long obs = 0;
    int nEpo = 0;
    auto merge = [&](const EpochCounts& c) {
      bad += badCount(c);
      obs += c.nObs;
      nEpo = c.nEpo;
    };
    merge(counts);
    for (;;) {
      // The lines that lie whole in the read buffer are taken in one go,
      // without the checks of the unit's marks that every read makes, and
      // the line ends of those of an epoch line's two lengths without a
      // search; of their epoch numbers only the last one is read, while it
      // is still in the buffer.
      textrec::Line last;
      int beforeLimit = MAXLIN - 1 - iLin;
      if (blocks_) {
        // Where the processor has the block instructions, the plain lines
        // of the two usual lengths first (scanner/epochblocks.h); the lines
        // where those stop are taken as below, a few, and then the blocks
        // go on.
        EpochSums sums;
        const int inBlocks =
            src_.passLines(beforeLimit, [&](const char* cur, const char* end, int most) {
              return passEpochLines(cur, end, name, most, sums);
            });
        if (inBlocks > 0) {
          bad += sums.bad;
          obs += sums.obs;
          nEpo = epochNumber(textrec::Line(sums.last, unsolvedEpochLen));
          iLin += inBlocks;
          lineNo_ += inBlocks;
          beforeLimit -= inBlocks;
        }
        beforeLimit = std::min(beforeLimit, linesBetweenBlocks);
      }
      const auto taken = src_.takeWhile<false, unsolvedEpochLen, solvedEpochLen>(
          80, line_, beforeLimit, [&](const textrec::Line& l) {
            EpochCounts c;
            if (!quickEpochCounts(l, name, c)) return false;
            bad += badCount(c);
            obs += c.nObs;
            last = l;
            return true;
          });
      // A declined line ends the run and is counted with it.
      if (taken.lines > (taken.declined ? 1 : 0)) nEpo = epochNumber(last);
      iLin += taken.lines;
      lineNo_ += taken.lines;
      bool more = taken.declined;
      if (!more) {
        more = iLin + 1 < MAXLIN && next();
        if (more) {
          ++iLin;
          if (quickEpochLine(line_, name, counts)) {
            merge(counts);
            continue;
          }
        }
      }
      sumBad += bad;
      sumObs += obs;
      noteEpoch(nEpo);
      return more;
    }
  }

  // The value is read into the station's own field: a field that ends the
  // free-format read at once (a slash) leaves it as it was.
  double statValue(const textrec::Line& line, double current) {
    if (line.col(50) == '*') return overflowVal;
    double v = current;
    if (textrec::listRead(textrec::fit(textrec::cols(line.view(), 42, 50), 9), v) !=
        RecStatus::ok) {
      lineError();
    }
    return v;
  }

  // The statistics line and the two lines after it; false when the file
  // ends among them. The two followers give their values and nothing else,
  // so they are read beside the current line, which goes on to the
  // remaining tests of the main loop: it is kept aside first, since reading
  // on moves the buffer that it is a view of.
  bool statistics() {
    held_.assign(line_.p, line_.n);
    line_ = textrec::Line(held_.data(), held_.size());
    static constexpr std::array<double Station::*, 3> fields = {&Station::rmsMin, &Station::rmsMax,
                                                                &Station::rms};
    for (std::size_t j = 0; j < fields.size(); ++j) {
      if (j > 0 && !next(follower_)) return false;
      const double current = nSta >= 1 ? sta(nSta).*fields[j] : 0.0;
      const double v = statValue(j == 0 ? line_ : follower_, current);
      if (nSta >= 1) sta(nSta).*fields[j] = v;
    }
    return true;
  }

  void epochCount(int Station::*field) {
    int v = nSta >= 1 ? sta(nSta).*field : 0;
    if (textrec::listRead(textrec::fit(textrec::cols(line_.view(), 44, 50), 7), v) !=
        RecStatus::ok) {
      lineError();
    }
    if (nSta >= 1) sta(nSta).*field = v;
  }

  void kinematicStation() {
    const int i = findKinematicStation(textrec::cols(line_.view(), 12, 27));
    if (i == 0) return;
    sta(i).staFil.assign(32, ' ');
    textrec::getRec(line_.view(), "(35X,A32)", sta(i).staFil);
  }

  // The outlier table takes the rest of the file; false when the file ends
  // right under its header.
  bool outlierTable() {
    // The line under the header: its end ends the scan, any other failure is an error.
    const RecStatus st = src_.next(80, line_);
    if (st == RecStatus::eof) return false;
    ++lineNo_;
    if (st != RecStatus::ok) lineError();
    // The lines that lie whole in the read buffer go in runs, those of the
    // table's full width without the search for their line ends.
    const auto takeLine = [&](const textrec::Line& l) {
      line_ = l;
      ++lineNo_;
      tableLine();
      return true;
    };
    for (int iLin = 0; iLin < MAXLIN; ++iLin) {
      if (detail::quickLines) {
        // The table's width, and one more for the CR of a file written
        // with CR LF.
        const int left = MAXLIN - iLin;
        iLin +=
            src_.takeWhile<false, tableLineLen, tableLineLen + 1>(80, line_, left, takeLine).lines;
        if (iLin >= MAXLIN) break;
      }
      if (!next()) return true;
      tableLine();
    }
    return true;
  }

  // A table line of its full length with plain numbers is taken where it
  // stands; any other goes through the layout.
  bool tableFields(TableFields& f) {
    if (detail::quickLines && quickTableLine(line_, f)) return true;
    static const textrec::ReadPlan layout(tableLayout);
    staName_.assign(16, ' ');
    type_.assign(3, ' ');
    window_.assign(36, ' ');
    f.satNr = 0;
    f.count = 0;
    if (layout.read(line_, staName_, type_, f.satNr, window_, f.count) != RecStatus::ok) {
      return false;
    }
    f.name = staName_;
    f.type = type_;
    f.window = window_;
    return true;
  }

  void tableLine() {
    TableFields f;
    if (!tableFields(f)) return;
    if (f.satNr == 0 || f.count == 0) return;

    const int s = SATBASE(f.satNr);
    const bool counted = f.count > 50 && f.type == "OUT";
    const bool newEvent = counted && (!havePrevEvent || !textrec::eqPadded(prevEventSta, f.name) ||
                                      prevEventSat != s);
    // Every window must read as two dates; only a new event whose window
    // the register keeps needs them as epochs.
    std::array<double, 2> epo{};
    if (newEvent && satEventKeepsWindow(s)) {
      timeutil::STRTIM(2, f.window, epo.data());
    } else {
      timeutil::checkEpochFields(2, f.window);
    }

    if (counted) {
      const int i = tableStation(f.name);
      if (i > 0) ++sta(i).nOut;
    }
    if (f.count > 50) copyLine();
    if (counted) {
      if (newEvent) enterSatEvent(s, f.name, epo[0], epo[1]);
      havePrevEvent = true;
      // A line of the same event leaves the name as it stands.
      if (newEvent || prevEventSta.size() != f.name.size()) prevEventSta.assign(f.name);
      prevEventSat = s;
    }
  }

  // The entry of the station of the table line. The table lists a station's
  // lines together, so the last answer is kept, but only as long as the
  // table it came from: a table ended by its line limit hands back to the
  // main loop, whose lines may add the very station that was not found.
  int tableStation(std::string_view name) {
    if (tableNSta_ != nSta || tableName_.empty() || !textrec::eqPadded(tableName_, name)) {
      tableName_.assign(name);
      tableEntry_ = findStation(name);
      tableNSta_ = nSta;
    }
    return tableEntry_;
  }

  // The share of bad observations of the entry that epoch lines are merged
  // into is worked out once its last line is in, not at every line: before
  // the entry changes, before anything else sets the share, and at the end
  // of the file (the sums carry over to the next file, and so does the entry).
  void settleShare() {
    if (!shareDue_) return;
    shareDue_ = false;
    sta(nSta).badObs = badShare(sumBad, sumObs);
  }

  std::string_view filNam_;
  textrec::LineSource src_{locLfn};
  // Whether this processor passes residual and epoch lines in blocks.
  const bool blocks_ = textrec::detail::blockMasksAvailable();
  bool shareDue_ = false;
  textrec::Line line_;
  textrec::RecordCopier<80> copier_{runprot::outLfn};
  textrec::Line follower_;  // a line after a statistics line
  std::string held_;        // a statistics line, kept while its followers are read
  int lineNo_ = 0;
  std::string staName_;
  std::string type_;
  std::string window_;
  std::string tableName_;  // the station last looked up for the table; empty before
  int tableEntry_ = 0;
  int tableNSta_ = 0;  // the count of entries when tableEntry_ was found
};

}  // namespace

namespace detail {
bool quickLines = true;
}  // namespace detail

FileScanned scanPtsolvFile(std::string_view filNam) {
  return FileScan(filNam).run();
}

}  // namespace scanner
