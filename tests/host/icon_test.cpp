#include "host/icon.h"

#include <gtest/gtest.h>

#include <array>

#include "common/png_read.h"

namespace {

using Rgb = std::array<int, 3>;
constexpr Rgb gold = {200, 170, 110};

Rgb rgbAt(const RgbaImage& image, int x, int y) {
  const std::uint8_t* p = image.at(x, y);
  return {p[0], p[1], p[2]};
}

// The icon as served: decoded from its PNG bytes.
class AppIcon : public testing::Test {
 protected:
  void SetUp() override {
    auto decoded = decodePng(makeIcon(180));
    ASSERT_TRUE(decoded);
    icon = std::make_unique<RgbaImage>(std::move(*decoded));
  }
  std::unique_ptr<RgbaImage> icon;
};

TEST_F(AppIcon, IsAnOpaque180PixelSquare) {
  ASSERT_EQ(icon->width, 180);
  ASSERT_EQ(icon->height, 180);
  for (std::size_t i = 3; i < icon->pixels.size(); i += 4) ASSERT_EQ(icon->pixels[i], 255) << "pixel " << i / 4;
  EXPECT_EQ(icon->pixels, drawIcon(180).pixels);
}

TEST_F(AppIcon, RingAndDotEdgesFallOnTheNamedPixels) {
  struct Case {
    int x, y;
    Rgb colour;
  };
  const Case cases[] = {
      {90, 90, gold},            // the centre
      {90, 46, gold},            // distance 44, inside the ring
      {90, 47, {12, 25, 47}},    // distance 43, inside the ring's hole
      {90, 29, gold},            // distance 61
      {90, 28, {11, 23, 44}},    // distance 62, outside the ring
      {102, 90, gold},           // distance 12, the dot
      {103, 90, {15, 30, 55}},   // distance 13, just off the dot
      {0, 0, {10, 20, 40}},      // the top row of the gradient
      {0, 179, {19, 39, 69}},    // the bottom row
      {179, 179, {19, 39, 69}},
  };
  for (const auto& c : cases) EXPECT_EQ(rgbAt(*icon, c.x, c.y), c.colour) << c.x << ", " << c.y;
}

TEST(AppIconSizes, EverySizeIsDrawnFromItsOwnCentre) {
  for (int size : {16, 32, 48, 256}) {
    RgbaImage image = drawIcon(size);
    EXPECT_EQ(rgbAt(image, size / 2, size / 2), gold) << size;
    EXPECT_EQ(rgbAt(image, 0, 0), (Rgb{10, 20, 40})) << size;
    // Halfway out along the ring's width.
    EXPECT_EQ(rgbAt(image, size / 2, size / 2 - static_cast<int>(0.29 * size)), gold) << size;
  }
}

}  // namespace
