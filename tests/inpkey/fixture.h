// The run fixture with both channels caught from the start, and input files
// read as the program driver reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "runprot/pritit.h"
#include "runprot/process.h"
#include "support/run_fixture.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"

namespace inpkey_test {

using testsupport::KeyList;

class InpkeyTest : public testsupport::RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    recapture();
  }

  // Writes the text as input file TEST.INP and reads it into inpKey, which
  // starts from its initial values as the program driver sets them.
  std::string readInput(const std::string& text) {
    inpkey::inpKey = inpkey::t_inpkey{};
    const std::string name = writeFile("TEST.INP", text);
    inpkey::READINPF(name, inpkey::inpKey);
    return name;
  }

  // Reads the input file; returns the exit status when the run ended, -1 otherwise.
  int readInputEnds(const std::string& text) {
    return endStatus([&] { readInput(text); }).value_or(-1);
  }
};

// The records as one text, each ended by a line feed.
inline std::string lines(const std::vector<std::string>& recs) {
  std::string s;
  for (const auto& r : recs) s += r + "\n";
  return s;
}

inline std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

// The values of a keyword as stored, trimmed.
inline std::vector<std::string> trimmedAll(const std::vector<std::string>& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.emplace_back(textrec::trimmed(s));
  return out;
}

}  // namespace inpkey_test
