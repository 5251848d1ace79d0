#include "runprot/stopsig.h"

#include <csignal>
#include <cstring>

#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/layout.h"

namespace runprot {

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onStopSignal(int sig) {
  if (textrec::stopSignal != 0) {
    // Asked twice: the user will not wait for the orderly end.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  textrec::stopSignal = sig;
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "UNKNOWN";
  }
}

}  // namespace

void installStopHandlers() {
  textrec::stopSignal = 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a write that waits for a FIFO's reader comes back, so
  // that the run can end.
  sa.sa_flags = 0;
  for (const int sig : stopSignals) {
    struct sigaction old;
    // A signal ignored by whoever started the run (nohup) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

void STOPCHK() {
  const int sig = textrec::stopSignal;
  if (sig == 0) return;
  textrec::putRec(errLfn, "(/,A,/,16X,A,A,/)", " *** SR STOPCHK: RUN STOPPED BY A SIGNAL",
                  "SIGNAL    : ", signalName(sig));
  EXITRC(2);
}

}  // namespace runprot
