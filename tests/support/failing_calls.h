// Failures of the system calls on one file, for tests: the table of system
// calls is replaced by one that knows which descriptor each file was opened
// on and fails the chosen call of the chosen file, or runs an action between
// two reads of it. The program's own code sees only the failing call.
#pragma once

#include <functional>
#include <string>

namespace testsupport {

enum class Call { open, read, write, fsync, close };

struct CallFault {
  // The file as the run names it, relative names from the current folder
  // when armed; it must be opened after. The temporary file of a whole
  // output counts as it.
  std::string file{};
  int fd = -1;  // instead of a file: a descriptor that the run never opens (1 is the console)
  Call call = Call::write;
  int nth = 1;    // of the calls of that kind on the file from now on
  int times = 1;  // calls in a row that fail
  int err = 0;
  // For reads only: instead of failing, runs right before read call nth+1
  // of the file, so that a test can change the file while it is read.
  std::function<void()> action{};
};

// Arms a fault; the first one installs the replaced table. While a file has
// a read fault armed, each read of it hands out at most one line, so that
// the nth read call is the nth record read, and the file is read by the
// thread that armed the fault only: a read of it in the background fails
// (a file read whole before its open is then read by the run itself; one
// read ahead would meet the failure, so read faults suit small files).
void failCall(CallFault fault);

// Disarms every fault and puts the system's calls back.
void clearCallFaults();

}  // namespace testsupport
