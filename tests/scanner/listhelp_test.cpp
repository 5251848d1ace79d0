/*
 * Tests FINDSTR, which looks a text up in a fixed-capacity list of 16-character names and may
 * append it, and SORTIDX, which fills an order vector with 1-based indices that put values in
 * ascending order. In FINDSTR the first argument picks the mode (1 appends when the text is
 * absent, 0 and 2 only search), the second is the number of characters compared, and the third is
 * the capacity. The used count is passed by reference and grows on an append. Results are 1-based
 * positions, with 0 for not found or no room.
 */
#include "scanner/listhelp.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using scanner::FINDSTR;
using scanner::SORTIDX;

// A station-name list as the scanner holds it: fixed capacity, 16-character
// entries.
std::vector<std::string> names(std::size_t capacity) {
  // Every slot starts blank, and only the count n says how many entries are in use.
  return std::vector<std::string>(capacity, std::string(16, ' '));
}

TEST(FindStr, AppendsOnceAndFindsAgain) {
  auto list = names(3000);
  int n = 0;
  // The first call appends "ZIMM" blank-padded to 16 and returns its position 1, and the repeat
  // finds it without adding.
  EXPECT_EQ(FINDSTR(1, 16, 3000, list, "ZIMM", n), 1);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(list[0], "ZIMM            ");
  EXPECT_EQ(FINDSTR(1, 16, 3000, list, "ZIMM", n), 1);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(FINDSTR(1, 16, 3000, list, "WTZR 14201M010 EXTRA", n), 2);
  EXPECT_EQ(n, 2);
  // The text is 20 characters, and only its first 16 are stored.
  EXPECT_EQ(list[1], "WTZR 14201M010 E") << "cut to the entry length";
}

TEST(FindStr, SearchOnlyAndFullList) {
  auto list = names(2);
  int n = 0;
  ASSERT_EQ(FINDSTR(1, 16, 2, list, "AAAA", n), 1);
  ASSERT_EQ(FINDSTR(1, 16, 2, list, "BBBB", n), 2);

  EXPECT_EQ(FINDSTR(0, 16, 2, list, "CCCC", n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(FINDSTR(2, 16, 2, list, "CCCC", n), 0) << "only 1 appends";
  EXPECT_EQ(n, 2);

  // With capacity 2 and n already 2, an append has no room: the result is 0, and the list and
  // count stay as they were.
  EXPECT_EQ(FINDSTR(1, 16, 2, list, "CCCC", n), 0) << "full";
  EXPECT_EQ(n, 2);
  EXPECT_EQ(list, (std::vector<std::string>{"AAAA            ", "BBBB            "}));
  EXPECT_EQ(FINDSTR(0, 16, 2, list, "BBBB", n), 2);
}

TEST(FindStr, CompareLength) {
  struct Case {
    int cmpLen;
    const char* text;
    int want;
  };
  // Entries: ABCDY, then ABCDX.
  const Case cases[] = {
      {4, "ABCDX", 1},   // only the first 4 characters count; the first match wins
      {5, "ABCDX", 2},   //
      {16, "ABCDX", 2},  // the text compares as if padded to 16
      {16, "ABCD", 0},   //
      {0, "QQQ", 1},     // nothing compared: every entry matches
      {-3, "QQQ", 1},    // a negative length counts as 0
  };
  auto list = names(10);
  list[0] = "ABCDY           ";
  list[1] = "ABCDX           ";
  for (const Case& c : cases) {
    int n = 2;
    // n = 2 makes both entries searchable, so with cmpLen 4 "ABCDX" matches entry 1 on "ABCD"
    // before entry 2 is reached.
    EXPECT_EQ(FINDSTR(0, c.cmpLen, 10, list, c.text, n), c.want) << c.cmpLen << " " << c.text;
    EXPECT_EQ(n, 2);
  }
  int n = 0;
  // With n = 0 no entry is in use, so even comparing nothing finds no match.
  EXPECT_EQ(FINDSTR(0, 0, 10, list, "QQQ", n), 0) << "an empty list has no entry to match";
}

TEST(SortIdx, AscendingAndStable) {
  struct Case {
    std::vector<int> values;
    std::vector<int> order;
  };
  // For {27, 3, 12} the smallest value 3 sits at index 2, then 12 at 3, then 27 at 1, giving {2,
  // 3, 1}. Equal values keep their input order, so {5, 3, 5, 3} gives {2, 4, 1, 3}. The last two
  // cases put the extremes of int side by side.
  const Case cases[] = {
      {{27, 3, 12}, {2, 3, 1}},
      {{5, 3, 5, 3}, {2, 4, 1, 3}},
      {{3, 1, 3, 1, 2}, {2, 4, 5, 1, 3}},
      {{7}, {1}},
      {{4, 4, 4}, {1, 2, 3}},
      {{-5, 0, -2147483647, 9}, {3, 1, 2, 4}},
      {{INT_MAX, INT_MIN, 0, INT_MIN}, {2, 4, 3, 1}},
  };
  for (const Case& c : cases) {
    // Prefilled with -99, so any position SORTIDX fails to write shows up.
    std::vector<int> order(c.values.size(), -99);
    SORTIDX(c.values, order);
    EXPECT_EQ(order, c.order) << ::testing::PrintToString(c.values);
  }
}

TEST(SortIdx, EmptyListWritesNothing) {
  std::vector<int> order(3, -99);
  SORTIDX(std::vector<int>{}, order);
  EXPECT_EQ(order, (std::vector<int>{-99, -99, -99}));
}

}  // namespace
