/*
 * Tests the time-string routines: STRTIM reading one or two epochs from text, its separate field
 * check, TIMST2 writing epochs in three forms, and the quick readers behind STRTIM measured
 * against the general layout read. A call that misuses a routine goes through runToEnd, which
 * reports whether the run ended, its exit status and the exact error text; every such case here
 * expects status 1 and a message matched character for character. The randomized tests mutate a
 * known-good date text under fixed seeds, so a failure repeats. They also count how often the
 * positive path was taken, so the agreement checks cannot pass with nothing checked.
 */
#include "timeutil/timestr.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "runprot/defcon.h"
#include "textrec/layout.h"
#include "timeutil/dates.h"
#include "timeutil/err_capture.h"

namespace {

using timeutil::STRTIM;
using timeutil::TIMST2;

// 2013-12-09 at 0h.
constexpr double dec9 = 56635.0;

// Some cases end the run.
class Strtim : public EndingRunTest {};

// Each epoch is the day number plus the time as a fraction of a day; for example 16:05:07 is
// 57907/86400 = 0.670220, which gives 56635.67022.
TEST_F(Strtim, ReadsEpochs) {
  struct Case {
    int n;
    std::string text;
    double want[2];
  };
  // Year 59 reads to a later epoch than year 60, so two-digit years wrap between them. A blank
  // seconds field reads as zero. The fifth case shows that the characters between fields, and any
  // text after the 17 characters of one epoch, are not checked.
  const Case cases[] = {
      {2, "13 12 09 16 05 07  13 12 09 16 20 00", {56635.67022, 56635.68056}},
      {1, "59 01 01 00 00 00", {73094.0, 0}},
      {1, "60 01 01 00 00 00", {36934.0, 0}},
      {1, "13 12 09 16 05   ", {dec9 + (16 * 60 + 5) / 1440.0, 0}},
      {1, "13/12/09 16:05:07 and more", {56635.67022, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double epochs[2] = {-1.0, -1.0};
    STRTIM(c.n, c.text, epochs);
    // The expected values are rounded to five decimals, so the tolerance of 5e-6 day, about 0.43
    // s, absorbs that rounding.
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(epochs[i], c.want[i], 5e-6) << i;
    if (c.n == 1) {
      // With one epoch requested, the second slot must keep its sentinel, so STRTIM writes only n
      // values.
      EXPECT_EQ(epochs[1], -1.0);
    }
  }

  // A count of zero writes nothing and does not end the run, even when the text is empty.
  double untouched = -1.0;
  STRTIM(0, "", &untouched);
  EXPECT_EQ(untouched, -1.0);
}

// The check of the fields reports and ends the run exactly as the reading
// of the epochs does.
TEST_F(Strtim, ShortTextEndsTheRun) {
  // Both entry points must end the run with the same text, so each case runs once through the
  // check alone and once through the full read.
  for (const bool checkOnly : {false, true}) {
    double epochs[2] = {};
    const Ended e = runToEnd([&] {
      // The two branches of the conditional are both void calls, which is valid as an expression
      // statement.
      checkOnly ? timeutil::checkEpochFields(2, std::string(30, '1'))
                : STRTIM(2, std::string(30, '1'), epochs);
    });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.exitStatus, 1);
    // One epoch takes 17 characters, and two take 17 + 2 + 17 = 36, so a text of 30 is too short
    // for two.
    EXPECT_EQ(e.err,
              "\n"
              " *** SR STRTIM: STRING TOO SHORT TO READ DATE(S)\n"
              "                LENGTH OF STRING        : 30 BYTES\n"
              "                LENGTH TO READ ONE DATE : 17 BYTES\n"
              "                LENGTH TO READ TWO DATES: 36 BYTES\n"
              "\n");
  }
}

TEST_F(Strtim, FieldThatIsNoNumberEndsTheRun) {
  // The day field of the second epoch holds "X9". The report prints the string without its three
  // trailing blanks.
  const std::string text = "13 12 09 16 05 07  13 12 X9 16 20 00   ";
  for (const bool checkOnly : {false, true}) {
    double epochs[2] = {};
    const Ended e = runToEnd(
        [&] { checkOnly ? timeutil::checkEpochFields(2, text) : STRTIM(2, text, epochs); });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.exitStatus, 1);
    EXPECT_EQ(e.err,
              "\n"
              " *** SR STRTIM: WRONG DATE/TIME FIELD(S) IN STRING\n"
              "                STRING: 13 12 09 16 05 07  13 12 X9 16 20 00\n"
              "\n");
  }
}

TEST_F(Strtim, CheckOfReadableFieldsGoesOn) {
  const Ended e = runToEnd([] {
    // A leading blank (" 9") and a sign ("+6") still read as numbers, so the check passes and
    // writes nothing to the error channel.
    timeutil::checkEpochFields(2, "13 12 09 16 05 07  13 12  9 +6 20 00");
    timeutil::checkEpochFields(0, "");
  });
  EXPECT_FALSE(e.ended);
  EXPECT_EQ(e.err, "");
}

class Timst2Test : public EndingRunTest {
 protected:
  void SetUp() override {
    EndingRunTest::SetUp();
    runprot::DEFCON(0);
  }

  // The string is prefilled with '#' so that any position TIMST2 leaves unwritten shows in the
  // result. Every expected text is fully blank or digits, so TIMST2 must fill the whole string.
  static std::string single(int form, double epoch, std::size_t len,
                            const timeutil::Timst2Opts& opts = {}) {
    std::string text(len, '#');
    TIMST2(form, 1, epoch, text, opts);
    return text;
  }
  static std::string pair(int form, double first, double second, std::size_t len,
                          const timeutil::Timst2Opts& opts = {}) {
    std::string text(len, '#');
    const double epochs[2] = {first, second};
    TIMST2(form, 2, epochs, text, opts);
    return text;
  }
};

TEST_F(Timst2Test, SingleEpoch) {
  struct Case {
    int form;
    double epoch;
    std::size_t len;
    std::optional<int> decimals;
    std::string want;
  };
  const double noon = dec9 + 0.5;
  // Form 1 is "YYYY-MM-DD hh:mm:ss" in 19 characters, and any extra length is padded with blanks.
  // Seconds round to the nearest whole second without carrying into the minute, so 59.6 s writes
  // "60". Form 3's seconds field is 3 + decimals wide: with 3 decimals, " 7.250" makes 17 + 6 =
  // 23. An epoch of 0.0 or 1.0E20 gives all blanks before any check of form, length or decimals.
  const Case cases[] = {
      {1, noon, 19, {}, "2013-12-09 12:00:00"},
      {1, noon, 23, {}, "2013-12-09 12:00:00    "},
      {2, noon, 19, {}, "2013 12 09 12 00 00"},
      {1, dec9 + (16 * 3600 + 5 * 60 + 7) / 86400.0, 19, {}, "2013-12-09 16:05:07"},
      {1, noon + 7.4 / 86400, 19, {}, "2013-12-09 12:00:07"},
      {1, noon + 7.6 / 86400, 19, {}, "2013-12-09 12:00:08"},
      {1, dec9 + (12 * 3600 + 34 * 60 + 59.6) / 86400, 19, {}, "2013-12-09 12:34:60"},
      {1, dec9 - 0.2 / 86400, 19, {}, "2013-12-08 23:59:60"},
      {3, noon + 7.25 / 86400, 23, 3, "2013 12 09 12 00  7.250"},
      {3, noon + 17.25 / 86400, 25, 3, "2013 12 09 12 00 17.250  "},
      {3, noon + 7.25 / 86400, 20, 0, "2013 12 09 12 00  7."},
      {1, 0.0, 19, {}, std::string(19, ' ')},
      {2, 1.0E20, 25, {}, std::string(25, ' ')},
      {3, 0.0, 5, {}, std::string(5, ' ')},
      {4, 0.0, 19, {}, std::string(19, ' ')},
      // Forms 1 and 2 take any number of decimals for their guard.
      {1, noon, 19, std::numeric_limits<int>::max(), "2013-12-09 12:00:00"},
      {2, noon, 19, std::numeric_limits<int>::max() - 6, "2013 12 09 12 00 00"},
      {1, noon, 19, std::numeric_limits<int>::min(), "0001-**-** 00:00:**"},
      // Epochs far outside the calendar, or no number at all: meaningless
      // but defined texts, with asterisks for what does not fit its field.
      {1, 1.0E12, 19, {}, "****-**-** 00:00:00"},
      {1, -1.0E12, 19, {}, "****-**-** 00:00:00"},
      {3, 1.0E19, 23, 3, "**** ** ** 00 00  0.000"},
      {2, std::numeric_limits<double>::quiet_NaN(), 19, {}, "0001 ** ** 00 00 **"},
      {1, std::numeric_limits<double>::infinity(), 19, {}, "0001-**-** 00:00:**"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "form " << c.form << " epoch " << c.epoch);
    // An empty optional leaves decimals unset, which matters only for form 3.
    EXPECT_EQ(single(c.form, c.epoch, c.len, {.decimals = c.decimals}), c.want);
  }
}

TEST_F(Timst2Test, WidestSecondsField) {
  // 95 decimals, every one of them the double's own.
  const std::string text = single(3, dec9 + 0.5 + 7.25 / 86400, 115, {.decimals = 95});
  // With 95 decimals the seconds field is 98 wide, so the total is 17 + 98 = 115.
  EXPECT_EQ(text.substr(0, 24), "2013 12 09 12 00  7.2500");
  // From position 20, just after "7.", the characters are digits to the end: no blank padding and
  // no asterisks.
  EXPECT_EQ(text.find_first_not_of("0123456789", 20), std::string::npos) << text;
}

TEST_F(Timst2Test, PairOfEpochs) {
  const double noon = dec9 + 0.5;
  const double later = dec9 + 0.75 + 7.25 / 86400;
  // Two epochs are written side by side with two blanks between them: 19 + 2 + 19 = 40.
  EXPECT_EQ(pair(1, noon, later, 40), "2013-12-09 12:00:00  2013-12-09 18:00:07");
  EXPECT_EQ(pair(2, noon, later, 42), "2013 12 09 12 00 00  2013 12 09 18 00 07  ");
  // With two decimals each form-3 epoch is 17 + 5 = 22 characters, and the pair is 22 + 2 + 22 =
  // 46.
  EXPECT_EQ(pair(3, noon, later, 46, {.decimals = 2}),
            "2013 12 09 12 00  0.00  2013 12 09 18 00  7.25");
  // A blank epoch still takes its 19 characters and the two separating blanks, so the set epoch
  // keeps its position.
  EXPECT_EQ(pair(1, 0.0, noon, 40), std::string(21, ' ') + "2013-12-09 12:00:00");
  EXPECT_EQ(pair(1, noon, 1.0E20, 40), "2013-12-09 12:00:00" + std::string(21, ' '));
  // Both epochs are blank, so neither the unknown form 7 nor the 3-character length ends the run.
  EXPECT_EQ(pair(7, 0.0, 1.0E20, 3), "   ") << "an unbounded interval is not checked";
}

TEST_F(Timst2Test, MisuseEndsTheRun) {
  const double noon = dec9 + 0.5;
  // The value goes through the same I4 edit the routine uses, so values too wide for four columns
  // are expected exactly as that edit writes them.
  const auto decimalsOut = [](int d) {
    return "\n"
           " *** SR TIMST2: Number of fractionals out of range: " +
           textrec::putStr(4, "(I4)", d) +
           "\n"
           "                (only values between 0 and 95 are supported)\n"
           "\n";
  };
  const std::string tooShort =
      "\n"
      " *** SR TIMST2: The result string is too short.\n"
      "                Current  length of the string:   10\n"
      "                Required length of the string:   19\n"
      "\n";
  const std::string noDecimals =
      "\n"
      " *** SR TIMST2: The number of fractionals for the seconds\n"
      "                in the resulting string is not specified.\n"
      "                (required optional argument for format type 3)\n"
      "\n";
  const std::string unknownForm =
      "\n"
      " *** SR TIMST2: Unknown format identified:    4\n"
      "                (only values between 1 and 3 are supported)\n"
      "\n";
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string err;
  };
  // The required lengths follow the widths above. Form 3 with 3 decimals needs 23 for one epoch
  // and 23 + 2 + 23 = 48 for two. The single and pair paths word and indent their messages
  // differently, and each is matched as written. The decimals are checked before the length, so
  // the highest-decimals cases report the decimals even with a length of 20 or 40. "pair, form 4"
  // ends the run because its second epoch is set.
  const Case cases[] = {
      {"single, form 1 short", [&] { single(1, noon, 10); }, tooShort},
      {"single, form 3 short", [&] { single(3, noon, 22, {.decimals = 3}); },
       "\n"
       " *** SR TIMST2: The result string is too short.\n"
       "                Current  length of the string:   22\n"
       "                Required length of the string:   23\n"
       "\n"},
      {"single, form 3 without decimals", [&] { single(3, noon, 40); }, noDecimals},
      {"single, form 4", [&] { single(4, noon, 40); }, unknownForm},
      {"pair, form 2 short", [&] { pair(2, noon, noon, 39); },
       "\n"
       " *** SR TIMST2: The result string is too short.\n"
       "                Current  length of the string:   39\n"
       "                Required length of the string:   40\n"
       "\n"},
      {"pair, form 3 short", [&] { pair(3, noon, noon, 47, {.decimals = 3}); },
       "\n"
       " *** SR TIMST2: The result string is too short:\n"
       "                Current  length of the string:   47\n"
       "                Required length of the string:   48\n"
       "\n"},
      {"pair, form 3 without decimals", [&] { pair(3, noon, noon, 80); },
       "\n"
       " *** SR TIMST2: The number of fractionals for the seconds\n"
       "        in the resulting string is not specified.\n"
       "        (required optional argument for format type 3)\n"
       "\n"},
      {"pair, form 4", [&] { pair(4, 0.0, noon, 80); }, unknownForm},
      // The decimals name the width of the seconds' field in two digits.
      {"single, form 3 with 96 decimals", [&] { single(3, noon, 200, {.decimals = 96}); },
       decimalsOut(96)},
      {"single, form 3 with -1 decimals", [&] { single(3, noon, 200, {.decimals = -1}); },
       decimalsOut(-1)},
      {"single, form 3 with the lowest decimals",
       [&] { single(3, noon, 200, {.decimals = std::numeric_limits<int>::min()}); },
       decimalsOut(std::numeric_limits<int>::min())},
      {"single, form 3 with the highest decimals",
       [&] { single(3, noon, 20, {.decimals = std::numeric_limits<int>::max()}); },
       decimalsOut(std::numeric_limits<int>::max())},
      {"pair, form 3 with 96 decimals", [&] { pair(3, noon, noon, 300, {.decimals = 96}); },
       decimalsOut(96)},
      {"pair, form 3 with the highest decimals",
       [&] { pair(3, noon, noon, 40, {.decimals = std::numeric_limits<int>::max()}); },
       decimalsOut(std::numeric_limits<int>::max())},
  };
  // Each case is its own run, so one case ending does not stop the ones after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended e = runToEnd(c.call);
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.exitStatus, 1);
    EXPECT_EQ(e.err, c.err);
  }
}

}  // namespace

// The quick read of STRTIM's date fields against the general read of the
// same 17 characters with the layout: where the quick read answers, the
// general one gives the same six values; typical fields are the quick read's.
TEST(StrtimQuickFields, AgreeWithTheLayoutRead) {
  // Each text here probes an edge: leading blanks, other separators, signs, a carriage return,
  // asterisks, a letter, a text shorter than 17 and a trailing blank.
  const std::string adversarial[] = {
      "13 12 09 16 05 07", " 3  2  9  6  5  7", "                 ",  "13 12 09 16 05   ",
      "13-12-09T16:05:07", "1312 09 16 05 07",  "13 12 09 16 05 7 ",  "13 12 09 16 05 -7",
      "13 12 09 16 05 +7", "-1 12 09 16 05 07", "13 12 09 16 05 0\r", "13 12 09 16 05 **",
      "1A 12 09 16 05 07", "13 12 09 16 05",    "13 12 09 16 05 07 ",
  };
  // A fixed seed makes the random texts the same on every run.
  std::mt19937_64 g(14);
  auto check = [](const std::string& text) {
    SCOPED_TRACE("[" + text + "]");
    // Each array starts with its own sentinel, so a reader that leaves a field unwritten cannot
    // accidentally match another reader's result.
    std::array<int, 6> quick{-1, -1, -1, -1, -1, -1};
    std::array<int, 6> digits{-3, -3, -3, -3, -3, -3};
    const bool byDigits = timeutil::detail::digitEpochFields(text, digits);
    // The check of the fields alone takes exactly what the digit read takes.
    EXPECT_EQ(timeutil::detail::digitEpochText(text), byDigits);
    // Whenever the quick read refuses a text, the digit read must refuse it too; this is the only
    // relation checked for texts the quick read refuses.
    if (!timeutil::detail::quickEpochFields(text, quick)) {
      EXPECT_FALSE(byDigits);
      return false;
    }
    std::array<int, 6> general{-2, -2, -2, -2, -2, -2};
    auto& [y, mo, d, h, mi, s] = general;
    // The general read uses six I2 fields with one skipped character between each pair, which
    // covers the same 17 characters the quick read covers.
    EXPECT_EQ(textrec::getRec(text, "(I2,1X,I2,1X,I2,1X,I2,1X,I2,1X,I2)", y, mo, d, h, mi, s),
              textrec::RecStatus::ok);
    EXPECT_EQ(quick, general);
    if (byDigits) {
      EXPECT_EQ(digits, general);
    }
    // The table form, every field two digits and blanks between, is read
    // eight characters at a time.
    bool tableForm = true;
    // The table form means two digits in every field and a blank after every field but the last.
    // Every such text must be accepted by the digit read.
    for (std::size_t k = 0; k < 6; ++k) {
      tableForm = tableForm && std::isdigit(static_cast<unsigned char>(text[3 * k])) &&
                  std::isdigit(static_cast<unsigned char>(text[3 * k + 1])) &&
                  (k == 5 || text[3 * k + 2] == ' ');
    }
    if (tableForm) {
      EXPECT_TRUE(byDigits);
    }
    return true;
  };
  for (const std::string& t : adversarial) check(t);
  // The noise includes signs, separators, a carriage return and bytes above 127, so the character
  // tests meet signed-char values.
  static constexpr std::string_view noise = " 0123456789+-*:x\r/\xca\xcf\xff";
  int answered = 0;
  for (int k = 0; k < 20000; ++k) {
    std::string t = "13 12 09 16 05 07";
    for (char& c : t) {
      // Each character is replaced with a chance of one in three.
      if (g() % 3 == 0) c = noise[g() % noise.size()];
    }
    if (check(t)) ++answered;
  }
  // At least one noisy text must be answered, so the comparisons inside check ran on some random
  // input.
  EXPECT_GT(answered, 0);
  // Both plain forms, leading zeros and leading blanks, must be answered by the quick read.
  EXPECT_TRUE(check("13 12 09 16 05 07"));
  EXPECT_TRUE(check(" 3  2  9  6  5  7"));
}

// The window of two epochs, checked and read sixteen characters at a time:
// taken exactly when each field of both epochs is two digits, whatever
// stands between the fields and after the epochs, and then read as the
// field by field read gives them; a window shorter than two epochs is never
// taken.
TEST(StrtimQuickFields, WindowTakesTwoEpochsOfDigits) {
  std::mt19937_64 g(18);
  static constexpr std::string_view noise = " 0123456789+-*:x\r/\xca\xcf\xff";
  // Only the two digit positions of each field are tested; the separators may hold anything.
  auto digits = [](std::string_view epoch) {
    for (std::size_t k = 0; k < 6; ++k) {
      if (!std::isdigit(static_cast<unsigned char>(epoch[3 * k])) ||
          !std::isdigit(static_cast<unsigned char>(epoch[3 * k + 1]))) {
        return false;
      }
    }
    return true;
  };
  int taken = 0;
  for (int k = 0; k < 20000; ++k) {
    // The seconds of the second epoch are not the first's, so a mix-up between the two halves
    // would show.
    std::string w = "13 12 09 16 05 07  13 12 09 21 53 00";
    for (char& c : w) {
      // Even rounds replace about one character in 40, so many windows stay plain. Odd rounds
      // replace one in four, so most windows are refused.
      if (g() % (k % 2 == 0 ? 40 : 4) == 0) c = noise[g() % noise.size()];
    }
    // One round in eight appends a character, checking that text after the two epochs does not
    // affect the result.
    if (g() % 8 == 0) w += noise[g() % noise.size()];
    SCOPED_TRACE("[" + w + "]");
    // The first epoch is characters 0 to 16 and the second is 19 to 35, with two characters
    // between them.
    const std::string_view first = std::string_view(w).substr(0, 17);
    const std::string_view second = std::string_view(w).substr(19, 17);
    const bool plain = digits(first) && digits(second);
    std::array<std::array<int, 6>, 2> both{};
    // Assertions stop the test at the first disagreement, since later rounds would repeat it.
    ASSERT_EQ(timeutil::detail::digitWindow(w), plain);
    ASSERT_EQ(timeutil::detail::windowFields(w, both), plain);
    // Thirty-five characters is one short of two epochs, and such a window must never be taken.
    EXPECT_FALSE(timeutil::detail::digitWindow(std::string_view(w).substr(0, 35)));
    if (!plain) continue;
    ++taken;
    std::array<int, 6> f{};
    ASSERT_TRUE(timeutil::detail::quickEpochFields(first, f));
    EXPECT_EQ(both[0], f);
    ASSERT_TRUE(timeutil::detail::quickEpochFields(second, f));
    EXPECT_EQ(both[1], f);
  }
  // More than 1000 taken windows out of 20000 shows the even, lightly noised rounds reached the
  // positive path.
  EXPECT_GT(taken, 1000);
}

// The epochs of STRTIM from fields it reads quickly, against the epochs
// worked out from the general read of the fields with each part of the day
// divided as it stands: equal to the last bit, for every hour, minute and
// second two digits can hold.
TEST(StrtimQuickFields, EpochsAgreeWithTheDividedFields) {
  std::mt19937_64 g(17);
  // Year 0 to 99, month 1 to 12 and day 0 to 31 come from the generator, while hour, minute and
  // second are any two-digit value up to 99.
  auto text = [&](int h, int mi, int s) {
    // Seventeen characters plus the terminator fit in 20.
    char buf[20];
    // With leading zeros, as tables write them, and with leading blanks.
    std::snprintf(buf, sizeof buf,
                  g() % 2 == 0 ? "%02d %02d %02d %02d %02d %02d" : "%2d %2d %2d %2d %2d %2d",
                  static_cast<int>(g() % 100), static_cast<int>(1 + g() % 12),
                  static_cast<int>(g() % 32), h, mi, s);
    return std::string(buf);
  };
  // v sweeps 0 to 99 through the hour, then the minute, then the second, with the other two parts
  // random.
  for (int v = 0; v < 100; ++v) {
    for (const std::string& t :
         {text(v, static_cast<int>(g() % 100), static_cast<int>(g() % 100)),
          text(static_cast<int>(g() % 100), v, static_cast<int>(g() % 100)),
          text(static_cast<int>(g() % 100), static_cast<int>(g() % 100), v)}) {
      SCOPED_TRACE("[" + t + "]");
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
      ASSERT_EQ(textrec::getRec(t, "(I2,1X,I2,1X,I2,1X,I2,1X,I2,1X,I2)", y, mo, d, h, mi, s),
                textrec::RecStatus::ok);
      // The reference divides each part separately and adds them; for example 16:05:07 gives 16/24
      // + 5/1440 + 7/86400. CAL2MJD gets the four-digit year from YEAR4.
      const double want =
          timeutil::CAL2MJD(timeutil::YEAR4(y), mo, d + h / 24.0 + mi / 1440.0 + s / 86400.0);
      double got[2] = {0.0, 0.0};
      // The text repeated with two blanks between is 36 characters, enough for two epochs. Both
      // results must equal the reference exactly, not just within a tolerance.
      STRTIM(2, t + "  " + t, got);
      EXPECT_EQ(got[0], want);
      EXPECT_EQ(got[1], want);
    }
  }
}
