/*
 * Checks percentEncoded against a table: letters, digits and "-._~" stay, and other bytes each
 * become % with two uppercase hex digits.
 */
#include "support/percent.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentEncoded, KeepsUnreservedBytesAndEncodesTheRest) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  // The last text gives its length, 6, because a plain literal would end at the NUL.
  const Case cases[] = {
      {"", ""},
      {"pickwire-0123456789abcdef", "pickwire-0123456789abcdef"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a/b?c#d e", "a%2Fb%3Fc%23d%20e"},
      {"50%", "50%25"},
      {"%2F", "%252F"},  // already encoded text is encoded again
      {"+&=;:@!$'()*,", "%2B%26%3D%3B%3A%40%21%24%27%28%29%2A%2C"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {std::string("a\0b\n\x7f\xff", 6), "a%00b%0A%7F%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(percentEncoded(c.text), c.encoded) << c.text;
}

}  // namespace
