/*
 * Tests PRITIT. It writes the title block to the program output with a chosen rule width (79 by
 * default) and stores the program name cut to 8 characters. It warns on the error channel when the
 * title or purpose is missing. linesMasked splits the output into lines with the date value
 * blanked, and expectedBlock builds the lines a block should have. The two are compared per case.
 */
#include <regex>
#include <string>
#include <vector>

#include "fixture.h"
#include "runprot/defcon.h"

namespace runprot_test {
namespace {

using PrititTest = RunprotTest;

// Default rule lines are 79 characters after a leading blank.
const std::string eq79 = " " + std::string(79, '=');
const std::string dash79 = " " + std::string(79, '-');

// The date line is compared up to its label; its value is checked apart.
std::vector<std::string> linesMasked(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t b = 0;
  for (std::size_t e; (e = text.find('\n', b)) != std::string::npos; b = e + 1) {
    std::string l = text.substr(b, e - b);
    // The date changes with each run, so only its label is compared here.
    if (l.rfind(" Date           : ", 0) == 0) l = " Date           : ";
    lines.push_back(l);
  }
  // The marker turns a missing final line end into a visible mismatch.
  if (b < text.size()) lines.push_back(text.substr(b) + "<no line end>");
  return lines;
}

struct Block {
  std::string purposeLine;  // empty: no purpose line
  std::string campaign, session, user;
  std::string title;  // empty: no title lines
};

std::vector<std::string> expectedBlock(const Block& b) {
  std::vector<std::string> l = {"", eq79, " Velmora GNSS Software, Version 5.2", dash79,
                                " Program        : PTSCAN"};
  if (!b.purposeLine.empty()) l.push_back(b.purposeLine);
  l.insert(l.end(), {dash79, b.campaign, b.session, " Date           : ", b.user, eq79});
  // The title is the one block line written as a whole field of the width.
  if (!b.title.empty()) l.insert(l.end(), {"", "", textrec::fit(b.title, 80), dash79});
  l.insert(l.end(), {"", ""});
  return l;
}

TEST_F(PrititTest, TitleBlockFromTheInputFile) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::vector<std::string>>> keys;
    const char* purpose;
    Block block;
    std::string warnings;
  };
  const std::string purposeLine = " Purpose        : Extract PTSOLV program output";
  const std::string noTitle =
      "\n ### SR PRITIT: Please enter a title to characterize the program run.\n\n";
  const std::string noPurpose =
      "\n ### SR PRITIT: There should be a short description of the program.\n\n";
  const std::string longTitle = std::string(70, 'T') + "0123456789ABCDEF";
  const std::string longCampaign = std::string(70, 'C');
  // USER absent gives "${USER}" and USER defined empty gives "none". A session without a year
  // gives "unknown". A blank purpose drops its line and warns. The campaign line is cut to 80
  // characters and the title line to a blank plus 79.
  const std::vector<Case> cases = {
      {"all values given",
       {{"TITLE", {"Daily run"}},
        {"CAMPAIGN", {"${P}/EXAMPLE"}},
        {"SES_INFO", {"1230"}},
        {"YR4_INFO", {"2013"}},
        {"ENVIRONMENT", {"\"USER\" \"jdoe\""}}},
       "Extract PTSOLV program output",
       {purposeLine, " Campaign       : ${P}/EXAMPLE", " Default session: 1230 year 2013",
        " User name      : jdoe", " Daily run"},
       ""},
      {"empty input file",
       {},
       "Extract PTSOLV program output",
       {purposeLine, " Campaign       :", " Default session: unknown", " User name      : ${USER}",
        ""},
       noTitle},
      {"session without year, user defined empty, blank purpose",
       {{"TITLE", {"T"}},
        {"SES_INFO", {"1230"}},
        {"YR4_INFO", {""}},
        {"ENVIRONMENT", {"\"USER\" \"\""}}},
       "",
       {"", " Campaign       :", " Default session: unknown", " User name      : none", " T"},
       noPurpose},
      {"long title and campaign are cut to the width",
       {{"TITLE", {longTitle}}, {"CAMPAIGN", {longCampaign}}},
       "Extract PTSOLV program output",
       {purposeLine, (" Campaign       : " + longCampaign).substr(0, 80),
        " Default session: unknown", " User name      : ${USER}", " " + longTitle.substr(0, 79)},
       ""},
  };
  runprot::DEFCON(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    resetState();
    setKeys(c.keys);
    recapture();

    runprot::PRITIT("PTSCAN", c.purpose);

    // "PTSCAN" padded with blanks to 8 characters.
    EXPECT_EQ(runprot::progName, "PTSCAN  ");
    EXPECT_EQ(linesMasked(outText()), expectedBlock(c.block));
    EXPECT_EQ(errText(), c.warnings);
  }
}

TEST_F(PrititTest, DateLineAndGivenWidth) {
  setKeys({{"TITLE", {"Run"}}});
  recapture();
  runprot::PRITIT("GUIHOOK_LONGNAME", "Purpose", 40);
  // The stored name is cut to 8 characters, while the Program line shows it whole.
  EXPECT_EQ(runprot::progName, "GUIHOOK_");

  const std::string out = outText();
  const std::size_t d = out.find(" Date           : ");
  ASSERT_NE(d, std::string::npos);
  // 18 is the length of the label " Date           : ".
  const std::string date = out.substr(d + 18, out.find('\n', d) - d - 18);
  // The value reads like 09-Dec-2013 16:05:00, with years allowed from 1960 to 2059.
  EXPECT_TRUE(std::regex_match(
      date,
      std::regex(
          R"(\d\d-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-(19[6-9]\d|20[0-5]\d) \d\d:\d\d:\d\d)")))
      << date;
  EXPECT_NE(out.find("\n " + std::string(40, '=') + "\n"), std::string::npos);
  // A run of 41 would mean a rule longer than the given width of 40.
  EXPECT_EQ(out.find(std::string(41, '=')), std::string::npos);
  EXPECT_NE(out.find("\n Program        : GUIHOOK_LONGNAME\n"), std::string::npos);
}

}  // namespace
}  // namespace runprot_test
