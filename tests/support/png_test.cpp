#include "support/png.h"

#include <gtest/gtest.h>

#include "common/png_read.h"

namespace {

TEST(Png, RoundTripsEveryChannelOfEveryPixel) {
  RgbaImage image(37, 5);  // an odd width, so rows do not line up with anything
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4);
  std::string png = encodePng(image);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  auto back = decodePng(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 37);
  EXPECT_EQ(back->height, 5);
  EXPECT_EQ(back->pixels, image.pixels);
}

}  // namespace
