/*
 * Tests DEFCON in two modes. With option 0 it only sets pi and the factors for degrees and arc
 * seconds per radian. With option 1 it also reads the constants file named by the CONST keyword.
 * It sets each constant found there, resets the others to zero, closes the file's unit and fills
 * the wavelength and per-satellite tables from FREQ1 and FREQ2. A bad name or an undecodable value
 * ends the run with status 1.
 */
#include "runprot/defcon.h"

#include <cmath>
#include <string>

#include "fixture.h"
#include "support/run_ended.h"

namespace runprot_test {
namespace {

// The constants file is named in a field of 32 characters: the tests work in
// the temporary folder and name the file relative to it.
class DefconTest : public RunprotTest {
 protected:
  void SetUp() override {
    RunprotTest::SetUp();
    enterFolder();
  }
};

TEST_F(DefconTest, OptionZeroSetsOnlyTheAngleFactors) {
  // C holds 7 beforehand, so the test can see that option 0 leaves the other constants alone.
  runprot::C = 7.0;
  runprot::DEFCON(0);
  EXPECT_DOUBLE_EQ(runprot::pi, 4.0 * std::atan(1.0));
  EXPECT_DOUBLE_EQ(runprot::degPerRad, 180.0 / runprot::pi);
  EXPECT_DOUBLE_EQ(runprot::arcSecPerRad, 648000.0 / runprot::pi);
  EXPECT_EQ(runprot::C, 7.0);  // no file read, nothing reset
}

TEST_F(DefconTest, ReadsTheConstantsFile) {
  // The expectations below show the reading rules. A D exponent and text after the value are
  // accepted. FREQ1X and FRQE5A set neither FREQ1 nor FRQE5a. The ET-UTC line with a slash leaves
  // 69.184 in place.
  writeFile("CONST.",
            "GENERAL CONSTANTS\n"
            "-----------------\n"
            "C        0.299792458D+09  speed of light\n"
            "FREQ1    1575420000.0\n"
            "FREQ2    1.22760E9\n"
            "FREQ1X   1.0\n"
            "FRQE5a   1.17645E9\n"
            "FRQE5A   9.9\n"
            "GM       3.986004415D14\n"
            "GM       3.9860044150D+14\n"
            "ET-UTC   69.184\n"
            "ET-UTC   /\n"
            "HUMREF   50.0\n"
            "\n");
  setKeys({{"CONST", {"CONST."}}});
  runprot::FREQ5 = 3.0;  // not in the file: reset to 0

  runprot::DEFCON(1);

  EXPECT_DOUBLE_EQ(runprot::C, 299792458.0);
  EXPECT_DOUBLE_EQ(runprot::FREQ1, 1.57542e9);
  EXPECT_DOUBLE_EQ(runprot::FREQ2, 1.2276e9);
  EXPECT_DOUBLE_EQ(runprot::FRQE5a, 1.17645e9);
  EXPECT_DOUBLE_EQ(runprot::GM, 3.986004415e14);
  EXPECT_DOUBLE_EQ(runprot::ETUTC, 69.184);
  EXPECT_DOUBLE_EQ(runprot::HUMREF, 50.0);
  EXPECT_EQ(runprot::FREQ5, 0.0);
  EXPECT_FALSE(textrec::unitOpen(runprot::auxLfn));

  const double l1 = 299792458.0 / 1.57542e9;
  const double l2 = 299792458.0 / 1.2276e9;
  // With l1 = 0.19029 m and l2 = 0.24421 m, the third value is about 0.10695 m and the fifth about
  // 0.86192 m.
  const double expected[] = {l1, l2, l1 * l2 / (l1 + l2), l1 - l2, l1 * l2 / (l2 - l1)};
  for (int i = 0; i < runprot::nWlgt; ++i) {
    EXPECT_DOUBLE_EQ(runprot::wlgt[static_cast<std::size_t>(i)], expected[i]) << i;
  }
  // Slots 0 and 99 both get the file's two frequencies and the fifth wavelength.
  for (std::size_t slot : {std::size_t{0}, std::size_t{99}}) {
    EXPECT_DOUBLE_EQ(runprot::satFreq[slot][0], 1.57542e9);
    EXPECT_DOUBLE_EQ(runprot::satFreq[slot][1], 1.2276e9);
    EXPECT_DOUBLE_EQ(runprot::satWlgt[slot][4], expected[4]);
  }
}

// The first 32 characters end at "abcdefghijkl". Opening that path fails, and the message names
// only that part.
TEST_F(DefconTest, OnlyThe32FirstCharactersOfTheNameAreUsed) {
  const std::string name = "/nonexistent/ptscan/abcdefghijkl_beyond_32.dat";
  setKeys({{"CONST", {name}}});
  recapture();
  EXPECT_EQ(endStatus([] { runprot::DEFCON(1); }), 1);
  const std::string err = errText();
  EXPECT_NE(err.find("FILE NAME : " + name.substr(0, 32) + "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("PGM./SUBR.:     DEFCON"), std::string::npos) << err;
}

TEST_F(DefconTest, UndecodableValueEndsTheRun) {
  // A blank value field cannot give a number either.
  const char* const lines[] = {"FREQ2    abc", "C        1.2.3", "GMS      ", "FRQE5b"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    resetState();
    writeFile("CONST.", std::string("FREQ1    1.0\n") + line + "\nFREQ5    2.0\n");
    setKeys({{"CONST", {"CONST."}}});
    recapture();
    EXPECT_EQ(endStatus([] { runprot::DEFCON(1); }), 1);
    EXPECT_EQ(errText(),
              std::string("\n *** SR DEFCON: ERROR DECODING DATA ON THE FOLLOWING LINE:\n") + " " +
                  textrec::fit(line, 25) + "\n\n");
    // The FREQ5 line after the bad one is never read, so FREQ5 keeps the zero from the reset.
    EXPECT_EQ(runprot::FREQ5, 0.0);  // reading stopped at the bad line
  }
}

}  // namespace
}  // namespace runprot_test
