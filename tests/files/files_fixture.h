// The run fixture for the file routines: input files named test.inp, and the
// console caught from standard output.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "runprot/pritit.h"
#include "support/run_fixture.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"

using testsupport::Key;

class FilesTest : public testsupport::RunFixture {
 protected:
  // The keyword record as after reading the input file with these keywords.
  static void setKeys(const std::vector<Key>& keys) { setKeysOf("test.inp", keys); }

  // What the call wrote to the console (LFN 6), and its exit status.
  static std::pair<std::string, std::optional<int>> console(const std::function<void()>& call) {
    textrec::flushAllUnits();
    ::testing::internal::CaptureStdout();
    const std::optional<int> ended = endStatus(call);
    textrec::flushAllUnits();
    return {::testing::internal::GetCapturedStdout(), ended};
  }
};
