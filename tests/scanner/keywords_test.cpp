// The table of known keywords: what counts as known, and the keyword that an
// unknown name is taken for.

#include "scanner/keywords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeywordTable, KnownNamesAndFamilies) {
  struct Case {
    const char* name;
    bool known;
    bool read;
  };
  const Case cases[] = {
      {"RMS_OPT", true, true},
      {"RMS_OPT   ", true, true},  // as the record pads it
      {"DESCR_FILBAD", true, true},
      {"MSG_ANYTHING", true, true},
      {"DESCR_", false, false},  // the family's beginning alone names nothing
      {"FILLST_TXT_COL_1", true, true},
      {"FILLST_TXT_COL_2", false, false},
      {"FILLST_EXT_COL_2", true, false},  // a list of one column reads no column keyword
      {"CONST", true, false},
      {"rms_opt", false, false},  // case counts
      {"STRICT", true, true},
  };
  for (const Case& c : cases) {
    const scanner::KnownKeyword* k = scanner::knownKeyword(c.name);
    EXPECT_EQ(k != nullptr, c.known) << c.name;
    if (k) {
      EXPECT_EQ(k->read(), c.read) << c.name;
    }
  }
}

TEST(KeywordTable, NearestKnownKeyword) {
  struct Case {
    const char* name;
    const char* nearest;
  };
  const Case cases[] = {
      {"RMS_OTP", "RMS_OPT"},           // two letters swapped
      {"FILIST", "FILLST"},             // one changed
      {"FILEBAD", "FILBAD"},            // one added
      {"FILBA", "FILBAD"},              // one missing
      {"rms_opt", "RMS_OPT"},           // case alone
      {"DESC_SYSOUT", "DESCR_SYSOUT"},  // a family's beginning misspelt
      {"CLKINPUT", "CLKINP"},           // two added
      {"RADIO_2", "RADIO_1"},
      {"XYZZY", ""},      // nothing close
      {"LINOUTPUT", ""},  // three letters off
      {"ABC", ""},        // short names may be one letter off only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanner::nearestKeyword(c.name), c.nearest) << c.name;
  }
}

}  // namespace
