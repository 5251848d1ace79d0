#include "textrec/fixtext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FixText, TrimmedLengthAndBlankness) {
  const struct {
    std::string text;
    std::size_t trimLen;
  } cases[] = {
      {"", 0},
      {" ", 0},
      {std::string(255, ' '), 0},
      {"P0001343.OUT" + std::string(243, ' '), 12},
      {"  A B  ", 5},
      {std::string(8, ' ') + "x" + std::string(8, ' '), 9},
      {"x" + std::string(16, ' '), 1},
      // Only the blank pads: a tab, a NUL or a character with the blank's
      // bits in another byte is text.
      {"\t" + std::string(8, ' '), 1},
      {std::string(8, ' ') + '\0', 9},
      {std::string(7, ' ') + '\xA0' + std::string(8, ' '), 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE('"' + c.text + '"');
    EXPECT_EQ(textrec::trimLen(c.text), c.trimLen);
    EXPECT_EQ(textrec::trimmed(c.text), c.text.substr(0, c.trimLen));
    EXPECT_EQ(textrec::isBlank(c.text), c.trimLen == 0);
  }
}

// One character in a field of blanks, at every place of fields up to five
// words long: the field ends right after it, and is not blank.
TEST(FixText, OneCharacterAnywhereInTheField) {
  for (std::size_t len = 1; len <= 40; ++len) {
    for (std::size_t at = 0; at < len; ++at) {
      std::string field(len, ' ');
      field[at] = '#';
      EXPECT_EQ(textrec::trimLen(field), at + 1) << len << " " << at;
      EXPECT_FALSE(textrec::isBlank(field)) << len << " " << at;
      EXPECT_EQ(textrec::stripped(field), "#") << len << " " << at;
    }
  }
}

// A field filled again holds the new text only, cut or padded to its length,
// also when the text is a piece of the field itself.
TEST(FixText, SetFieldReplacesWhatTheFieldHeld) {
  const struct {
    std::string before;
    std::string text;
    std::size_t len;
    std::string after;
  } cases[] = {
      {"", "AB", 4, "AB  "},
      {std::string(255, 'x'), "short", 6, "short "},
      {"abc", "longer than the field", 6, "longer"},
      {"old value", "", 3, "   "},
  };
  for (const auto& c : cases) {
    std::string field = c.before;
    textrec::setField(field, c.text, c.len);
    EXPECT_EQ(field, c.after) << c.before;
  }
  std::string field = "  NAME.OUT";
  textrec::setField(field, textrec::stripped(field), 12);
  EXPECT_EQ(field, "NAME.OUT    ");
}

}  // namespace
