/*
 * Checks the small text helpers: reading a leading integer, trimming, and comparing or lowering
 * ASCII letters.
 */
#include "support/text.h"

#include <gtest/gtest.h>

namespace {

TEST(LeadingInteger, ReadsTheNumberTheTextStartsWith) {
  struct Case {
    const char* text;
    std::int64_t value;
    std::size_t length;
  };
  // A length of 0 means no number was read, which the value 0 alone could not tell. Leading space,
  // a doubled sign and a number too large for 64 bits all end that way.
  for (auto c : {Case{"62", 62, 2}, Case{"62abc", 62, 2}, Case{"-5", -5, 2}, Case{"+7", 7, 2}, Case{"abc", 0, 0},
                 Case{"", 0, 0}, Case{" 62", 0, 0}, Case{"+-3", 0, 0}, Case{"99999999999999999999", 0, 0}}) {
    auto number = readLeadingInteger(c.text);
    EXPECT_EQ(number.value, c.value) << c.text;
    EXPECT_EQ(number.length, c.length) << c.text;
  }
}

TEST(Trimmed, RemovesAsciiWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trimmed(" \t4821\r\n"), "4821");
  EXPECT_EQ(trimmed("a b"), "a b");
  EXPECT_EQ(trimmed(" \n "), "");
}

TEST(IgnoringCase, ComparesAsciiLettersAlike) {
  EXPECT_TRUE(equalsIgnoringCase("X-Pin", "x-pIN"));
  EXPECT_FALSE(equalsIgnoringCase("X-Pin", "X-Pins"));
  EXPECT_TRUE(lessIgnoringCase("accept", "Content-Type"));
  // Names differing only in case must not order before each other, or a sorted container would
  // hold both.
  EXPECT_FALSE(lessIgnoringCase("Content-Type", "content-type"));
  EXPECT_EQ(asciiLower("LeagueClientUx.EXE"), "leagueclientux.exe");
}

}  // namespace
