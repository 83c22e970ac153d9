// The CDN's skin tiles: real JPEGs a browser decodes, one per champion and skin.
#include <gtest/gtest.h>

#include "common/sim_process.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};

// Asking for 3 channels makes stb give RGB whatever the file holds, so a 64 by 64 tile yields 64 *
// 64 * 3 = 12288 bytes. A failed decode leaves pixels empty.
Decoded decodeJpeg(const std::string& bytes) {
  Decoded image;
  int channels = 0;
  unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &image.width, &image.height, &channels, 3);
  if (data) {
    image.pixels.assign(data, data + static_cast<std::size_t>(image.width * image.height * 3));
    // The buffer belongs to stb, so it is released here, after the pixels have been copied out.
    stbi_image_free(data);
  }
  return image;
}

TEST(SkinTiles, JpegsPerChampionAndSkin) {
  SimProcess sim;
  ASSERT_TRUE(sim.ready()) << sim.readyLine();
  auto base = sim.web("GET", "/cdn/img/champion/tiles/MonkeyKing_0.jpg");
  ASSERT_EQ(base.status, 200);
  EXPECT_EQ(base.headers["content-type"], "image/jpeg");
  auto baseImage = decodeJpeg(base.body);
  EXPECT_EQ(baseImage.width, 64);
  EXPECT_EQ(baseImage.height, 64);

  auto other = decodeJpeg(sim.web("GET", "/cdn/img/champion/tiles/MonkeyKing_3.jpg").body);
  // Empty pixels from a failed decode would differ from the base picture too, so the size is
  // checked first.
  ASSERT_EQ(other.width, 64);
  EXPECT_NE(other.pixels, baseImage.pixels) << "each skin has a picture of its own";

  // An unknown champion, an empty skin number, a letter in its place and no underscore: each has
  // to be refused, not answered with some default tile.
  for (const char* path : {"/cdn/img/champion/tiles/Nobody_0.jpg", "/cdn/img/champion/tiles/MonkeyKing_.jpg",
                           "/cdn/img/champion/tiles/MonkeyKing_x.jpg", "/cdn/img/champion/tiles/MonkeyKing.jpg"}) {
    EXPECT_EQ(sim.web("GET", path).status, 404) << path;
  }
}

}  // namespace
