/*
 * Tests the layout parser both directly and through its cache. Malformed texts must throw
 * std::logic_error, differing spellings must give equal descriptor lists, and equal texts must
 * share one parsed layout.
 */
#include "textrec/layout_parse.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "textrec/layout.h"

namespace textrec {
namespace {

// Each text breaks a different rule, from stray commas and unbalanced parentheses to missing
// widths or decimals, zero counts and groups nested too deep.
TEST(LayoutParse, MalformedLayoutsFailLoudly) {
  const char* bad[] = {
      "(A,,I3)", "(,A)",   "(A,)",   "(A",    "(A))",   "(A I3)",
      "(Q5)",    "(F8)",   "(I)",    "(F8.)", "('abc)", "(E8.0)",
      "(0(A))",  "(A3.2)", "(2'x')", "(A0)",  "(2(A)",  "((((((((((((((((((A))))))))))))))))))",
  };
  for (const char* layout : bad) {
    SCOPED_TRACE(layout);
    EXPECT_THROW(detail::parseLayout(layout), std::logic_error);
  }
}

TEST(LayoutParse, AcceptedSpellings) {
  // Each pair parses to the same descriptors.
  struct Pair {
    const char* a;
    const char* b;
  };
  const Pair pairs[] = {
      {"(/16X,A)", "(/,16X,A)"},  {"(//,A)", "(/,/,A)"},     {"(A,/)", "(A/)"},
      {"(a,i3)", "(A,I3)"},       {"A, I3", "(A,I3)"},       {"( A , I3 )", "(A,I3)"},
      {"(F07.03,A)", "(F7.3,A)"}, {"(3A,I3)", "(A,A,A,I3)"}, {"(2/,A)", "(/,/,A)"},
      {"(\"x\",A)", "('x',A)"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.a) + " vs " + p.b);
    const auto& la = detail::parseLayout(p.a);
    const auto& lb = detail::parseLayout(p.b);
    // ASSERT rather than EXPECT: with differing counts, the loop below would index past the end of
    // the shorter list.
    ASSERT_EQ(la.items.size(), lb.items.size());
    for (std::size_t k = 0; k < la.items.size(); ++k) {
      EXPECT_EQ(la.items[k].op, lb.items[k].op);
      EXPECT_EQ(la.items[k].w, lb.items[k].w);
      EXPECT_EQ(la.items[k].d, lb.items[k].d);
      EXPECT_EQ(la.items[k].count, lb.items[k].count);
      EXPECT_EQ(la.literal(la.items[k]), lb.literal(lb.items[k]));
    }
  }
}

TEST(LayoutParse, ParsedOncePerLayoutText) {
  std::string a = "(1X,I7,A)";
  std::string b = a;  // same text, another buffer
  // The two addresses are equal, so the cache is keyed by the text's content, not by the buffer
  // that holds it.
  EXPECT_EQ(&detail::cachedLayout(a), &detail::cachedLayout(b));
  EXPECT_NE(&detail::cachedLayout(a), &detail::cachedLayout("(1X,I7)"));
}

// The first '(' closes before the end, so the text is read as two groups instead of being
// unwrapped to "A),(I3".
TEST(LayoutParse, OuterParenthesesOnlyWhenTheyEncloseEverything) {
  // Two top-level groups: the second is where the layout resumes.
  EXPECT_EQ(formatRecords("(A),(I3)", std::vector<Val>{"T", 1, 2}),
            (std::vector<std::string>{"T  1", "  2"}));
}

}  // namespace
}  // namespace textrec
