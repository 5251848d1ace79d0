// Whether the next large file is to be read ahead in the second thread or
// read plainly by the scan, judged by the scan's pace on the files of the
// run read either way: its time from the open of a file to the close, per
// byte. Reading ahead saves the scan its reads but costs the hand-overs,
// and the scan then takes its lines from memory that the other processor
// wrote, which a plain read would have left in this processor's cache.
// Which of these weighs more depends on the machine, its load, the size of
// the files and how fast the scan gets through their lines (files of 1 to
// 1.4 MiB of plain residuals were scanned 10 % faster read plainly on one
// day and a few per cent faster read ahead on another; files of 1.6 MiB of
// counted table lines 5 to 10 % faster read ahead): only the pace itself
// tells.
#pragma once

#include <algorithm>
#include <cstdint>

namespace textrec::detail {

class PaceVerdict {
 public:
  // Files measured each way before the first verdict; they are taken in
  // the order plain, ahead, ahead, plain, so that a campaign whose files
  // grow or shrink along its list weighs both ways alike.
  static constexpr int firstFiles = 2;
  // After the first verdict, a file now and then is read the other way, so
  // that a machine whose load changes turns the verdict: after probeEvery
  // files at first, and after twice as many each time a probe comes out
  // slower than the way taken, up to maxProbeGap. A probe costs the run
  // what the slower way costs on a file (on sixty files of 1 to 1.4 MiB,
  // where reading plainly was faster, the probes of one file in eight cost
  // more than reading every file ahead would have), and a verdict that
  // holds needs fewer of them. A probe that comes out faster sets the gap
  // back, so that the probes that turn the verdict follow each other.
  static constexpr int probeEvery = 8;
  static constexpr int maxProbeGap = 32;

  // Whether the next file is to be read ahead. Asked once per file.
  bool readNextAhead() {
    if (!started_) {
      // The first file read ahead pays for the start of the thread and the
      // first touch of its buffers, which reading plainly would not give
      // back: it goes first and is not counted.
      started_ = true;
      return true;
    }
    if (tried_ < 2 * firstFiles) {
      const int k = tried_++ % 4;
      return k == 1 || k == 2;
    }
    const bool ahead = faster(ahead_, plain_);
    probing_ = false;
    if (++sinceProbe_ < probeGap_) return ahead;
    sinceProbe_ = 0;
    probing_ = true;
    return !ahead;
  }

  // A file read from its start to its end the way readNextAhead said, and
  // the scan's time on it. Files cut short or rewound are not noted.
  void note(bool ahead, std::int64_t ns, std::int64_t bytes) {
    if (ahead && !warm_) {
      warm_ = true;
      return;
    }
    const bool probe = probing_;
    probing_ = false;
    if (bytes <= 0 || ns <= 0) return;
    Way& w = ahead ? ahead_ : plain_;
    const double pace = static_cast<double>(ns) / static_cast<double>(bytes);
    if (probe) {
      const Way& taken = ahead ? plain_ : ahead_;
      probeGap_ = pace < taken.pace ? probeEvery : std::min(2 * probeGap_, maxProbeGap);
    }
    // The mean of the first files; from then on each file counts a third
    // and the older ones fade, so that the way read only by the probes
    // turns the verdict within a few of them once the machine has changed.
    if (w.files < keep) ++w.files;
    w.pace += (pace - w.pace) / w.files;
  }

 private:
  static constexpr int keep = 3;

  struct Way {
    double pace = 0;  // ns per byte
    int files = 0;    // noted, up to keep
  };

  static bool faster(const Way& a, const Way& b) {
    if (a.files == 0) return false;
    return b.files == 0 || a.pace < b.pace;
  }

  Way ahead_;
  Way plain_;
  int tried_ = 0;       // files of the first measure handed out
  int sinceProbe_ = 0;  // files since the last one read the other way
  int probeGap_ = probeEvery;
  bool probing_ = false;  // the file handed out last is a probe
  bool started_ = false;
  bool warm_ = false;  // the first file read ahead has been noted
};

}  // namespace textrec::detail
