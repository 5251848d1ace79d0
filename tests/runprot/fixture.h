// The run fixture for the run protocol; its tests catch the channels only
// where they look at them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/pritit.h"
#include "runprot/timing.h"
#include "support/run_fixture.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"

namespace runprot_test {

namespace fs = std::filesystem;

using RunprotTest = testsupport::RunFixture;

}  // namespace runprot_test
