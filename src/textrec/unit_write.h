// Writing records to the units of the table (textrec/unit.h): the records
// are buffered per unit; the error channel's are flushed as they come, and a
// watcher may look at the records of one LFN.
#pragma once

#include <cstddef>
#include <string_view>

namespace textrec {

// Writes one record. Returns 0 or errno.
int writeRecord(int lfn, std::string_view rec);

namespace detail {
extern int messageLfn;
}  // namespace detail

// The unit whose messages must reach their file as they are written (the
// error channel): the writing of a layout or list to it ends with a flush,
// so that no message is lost to a run that is killed. 0 for none.
inline void setMessageUnit(int lfn) {
  detail::messageLfn = lfn;
}
void flushMessage(int lfn);

// A watcher of the records written through the layouts and free format to
// one LFN, whichever unit they end up on: the run summary looks at the
// error channel for the first error of the run. One watcher at most; a
// null tap or an lfn below 0 removes it. While a TapPause lives the watcher
// sees nothing (the copies of another program's messages are no messages
// of this run).
using RecordTap = void (*)(std::string_view rec);
void setRecordTap(int lfn, RecordTap tap);
// The same for the LFN that *lfn holds when each record is written: the
// error channel of a run moves to its file while the run opens it.
void setRecordTapAt(const int* lfn, RecordTap tap);
namespace detail {
extern int tapLfn;
extern const int* tapLfnAt;
extern int tapPaused;
void callTap(std::string_view rec);
}  // namespace detail
inline void tapRecord(int lfn, std::string_view rec) {
  const int tapped = detail::tapLfnAt != nullptr ? *detail::tapLfnAt : detail::tapLfn;
  if (lfn == tapped && detail::tapPaused == 0) detail::callTap(rec);
}
struct TapPause {
  TapPause() { ++detail::tapPaused; }
  ~TapPause() { --detail::tapPaused; }
  TapPause(const TapPause&) = delete;
  TapPause& operator=(const TapPause&) = delete;
};

// The unit that a record meant for lfn goes to: lfn itself when it is open,
// else the console, so that no message is lost to a channel that is not open
// yet or any more.
int recordUnit(int lfn);

// Writes one record to recordUnit(lfn), looking the unit up once; returns
// that unit (a failure sticks to it, as with writeRecord).
int writeRecordOrConsole(int lfn, std::string_view rec);

// Writes text, blank-padded to width characters, as one record, exactly as
// putRec(lfn, "(A)", padded) writes it: to recordUnit(lfn), seen by the
// watcher, flushed when it is the message unit. For the lines that a scan
// copies by the hundred thousand: a record that goes into the room left in
// the unit's buffer is appended there, at the cost of copying its bytes.
void copyRecord(int lfn, std::string_view text, std::size_t width);

}  // namespace textrec
