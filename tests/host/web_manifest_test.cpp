// The web app manifest and the home-screen icons it names.
#include "host/web_manifest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "common/png_read.h"
#include "host/icon.h"
#include "host/phone_app.h"

namespace {

using nlohmann::json;

json manifest() { return json::parse(webManifest()); }

TEST(WebManifest, DescribesAStandaloneAppOpeningAtTheRoot) {
  json m = manifest();
  EXPECT_EQ(m["name"], "Pickwire");
  EXPECT_EQ(m["short_name"], "Pickwire");
  EXPECT_EQ(m["start_url"], "/");
  EXPECT_EQ(m["scope"], "/");
  EXPECT_EQ(m["display"], "standalone");
}

// The splash screen and the status bar take the manifest's colours: they
// must be the app's own, which its document declares.
TEST(WebManifest, ColoursAndLinkMatchThePhoneAppDocument) {
  json m = manifest();
  std::string_view page = appPage();
  const std::string theme = m["theme_color"];
  EXPECT_NE(page.find("<meta name=\"theme-color\" content=\"" + theme + "\">"), std::string_view::npos) << theme;
  EXPECT_EQ(m["background_color"], theme);
  EXPECT_NE(page.find("<link rel=\"manifest\" href=\"/manifest.webmanifest\">"), std::string_view::npos);
}

// Each icon the manifest names is served at its path and is a PNG of the
// size it claims; Chrome wants 192 and 512, each as a plain and a maskable icon.
TEST(WebManifest, EveryNamedIconIsServedAtItsClaimedSize) {
  json m = manifest();
  std::set<std::pair<std::string, std::string>> sizesAndPurposes;
  for (const json& icon : m["icons"]) {
    const std::string src = icon["src"];
    const std::string sizes = icon["sizes"];
    EXPECT_EQ(icon["type"], "image/png") << src;
    sizesAndPurposes.emplace(sizes, icon["purpose"]);
    int size = homeScreenIconSize(src);
    ASSERT_GT(size, 0) << src << " is not served";
    EXPECT_EQ(sizes, std::to_string(size) + "x" + std::to_string(size)) << src;
    auto image = decodePng(makeIcon(size));
    ASSERT_TRUE(image) << src;
    EXPECT_EQ(image->width, size);
    EXPECT_EQ(image->height, size);
  }
  const std::set<std::pair<std::string, std::string>> wanted = {
      {"192x192", "any"}, {"192x192", "maskable"}, {"512x512", "any"}, {"512x512", "maskable"}};
  EXPECT_EQ(sizesAndPurposes, wanted);
}

TEST(WebManifest, OnlyTheNamedIconPathsAreIcons) {
  for (const char* path : {"/icon.png", "/icon-180.png", "/icon-192.png/", "/icon-0192.png", "icon-192.png", ""}) {
    EXPECT_EQ(homeScreenIconSize(path), 0) << path;
  }
}

// A launcher may cut a maskable icon to any shape that keeps the central
// circle of 40 % of the side: the picture must fill the square to its edges
// and keep every gold pixel inside that circle.
TEST(WebManifest, HomeScreenIconsKeepTheMaskableSafeZone) {
  for (int size : {192, 512}) {
    RgbaImage image = drawIcon(size);
    const double centre = size / 2.0, safe = 0.4 * size;
    int goldPixels = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::uint8_t* p = image.at(x, y);
        ASSERT_EQ(p[3], 255) << size << ": " << x << ", " << y;
        if (p[0] != 200 || p[1] != 170 || p[2] != 110) continue;
        ++goldPixels;
        // The pixel's corner farthest from the centre.
        double dx = std::max(std::abs(x - centre), std::abs(x + 1 - centre));
        double dy = std::max(std::abs(y - centre), std::abs(y + 1 - centre));
        ASSERT_LE(std::hypot(dx, dy), safe) << size << ": " << x << ", " << y;
      }
    }
    EXPECT_GT(goldPixels, size) << size << ": the ring and dot are drawn";
  }
}

}  // namespace
