// The run fixture for routines that end the run on misuse: each call is a run
// of its own, and what it wrote to the error channel comes back with it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "inpkey/inpkey.h"
#include "support/run_fixture.h"

struct Ended {
  bool ended = false;
  int exitStatus = -1;
  std::string err;
};

class EndingRunTest : public testsupport::RunFixture {
 protected:
  Ended runToEnd(const std::function<void()>& call) {
    recapture();
    // Stopped before any input file was read, so that EXITRC adds no stop
    // message of its own.
    inpkey::inpKey.status = 0;
    inpkey::inpKey.inOpen = false;
    const std::optional<int> status = endStatus(call);
    return {.ended = status.has_value(), .exitStatus = status.value_or(-1), .err = errText()};
  }
};
