#include "support/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, EncodesWithTheStandardAlphabetAndPadding) {
  struct Case {
    std::string bytes;
    std::string encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      // Bytes above 0x7f and the two alphabet characters that differ from the URL-safe one.
      {std::string("\xff\xfe\x00", 3), "//4A"},
      {"\xfb\xff", "+/8="},
      {"riot:Y_L2o7ZRXvBekSDA6c8PEg", "cmlvdDpZX0wybzdaUlh2QmVrU0RBNmM4UEVn"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64::encode(c.bytes), c.encoded) << "bytes: " << c.bytes;
}

}  // namespace
