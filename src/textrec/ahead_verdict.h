// Whether reading in the second thread pays on this machine, as measured by
// the run itself: a block of a file read ahead there, or a whole file read
// before the scan opens it, saves the scan the time of its read and costs
// it the hand-over (the submit and the wait). Where the other processor is
// busy with other work, or the reads come from the page cache faster than
// the threads hand over, the waits eat up the reads, and a plain read by
// the scan itself is cheaper. It judges the whole files read before they
// are opened, a block here being one such file; the large files read ahead
// block by block are judged by the scan's pace instead (pace_verdict.h), as
// their blocks cost the scan more than their hand-overs show.
#pragma once

#include <cstdint>

namespace textrec::detail {

class AheadVerdict {
 public:
  // Blocks measured before the sums are trusted.
  static constexpr int minBlocks = 16;
  // Files read plainly after a verdict against reading ahead before it is
  // measured again: the load of the machine changes during a campaign.
  static constexpr int plainFiles = 8;

  // One block read ahead: how long its read took in the background, and how
  // long the scan spent handing it over and waiting for it. The blocks of
  // the first file read ahead in the run are not counted: their hand-overs
  // pay for the start of the thread and the first touch of its buffers,
  // which a verdict against it would not give back.
  void note(std::int64_t readNs, std::int64_t costNs) {
    if (warming_) return;
    readNs_ += readNs;
    costNs_ += costNs;
    // The older half of a long measure counts half as much as the newer.
    if (++blocks_ == 4 * minBlocks) {
      readNs_ /= 2;
      costNs_ /= 2;
      blocks_ /= 2;
    }
  }

  // Whether the next file is to be read ahead. Asked once per file; a file
  // read plainly adds nothing to the sums, so after a verdict against it,
  // every plainFiles-th file is read ahead again under a fresh measure.
  bool readNextAhead() {
    warming_ = !started_;
    started_ = true;
    if (blocks_ < minBlocks || costNs_ < readNs_) return true;
    if (++plain_ < plainFiles) return false;
    readNs_ = costNs_ = 0;
    blocks_ = plain_ = 0;
    return true;
  }

 private:
  std::int64_t readNs_ = 0;
  std::int64_t costNs_ = 0;
  int blocks_ = 0;
  int plain_ = 0;
  bool started_ = false;  // a file has been read ahead
  bool warming_ = false;  // it is the first one
};

}  // namespace textrec::detail
