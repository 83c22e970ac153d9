// The phone app document built into the program, served with the product's
// addresses filled in.
#include "host/phone_app.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/test_paths.h"
#include "support/product.h"

namespace {

constexpr std::string_view productMarker = "{{PRODUCT}}";

std::string generatedDocument() {
  std::ifstream file(std::string(test_paths::buildDir()) + "/generated/app.html", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::size_t occurrences(std::string_view page, std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = page.find(text); at != std::string_view::npos; at = page.find(text, at + 1)) ++count;
  return count;
}

TEST(PhoneApp, IsTheInlinedDocumentWithOnlyTheProductBlockFilledIn) {
  std::string document = generatedDocument();
  ASSERT_FALSE(document.empty());
  ASSERT_EQ(occurrences(document, productMarker), 1u);
  std::size_t at = document.find(productMarker);
  std::string_view before = std::string_view(document).substr(0, at);
  std::string_view after = std::string_view(document).substr(at + productMarker.size());

  std::string_view page = appPage();
  ASSERT_GT(page.size(), before.size() + after.size());
  EXPECT_TRUE(page.starts_with(before));
  EXPECT_TRUE(page.ends_with(after));
  std::string_view filled = page.substr(before.size(), page.size() - before.size() - after.size());
  EXPECT_EQ(nlohmann::json::parse(filled),
            nlohmann::json({{"cdnBase", defaultDdragonURL}, {"supportMail", supportMail}, {"downloadURL", downloadURL}}))
      << filled;
}

TEST(PhoneApp, CarriesItsStylesAndScriptsInline) {
  std::string_view page = appPage();
  EXPECT_EQ(page.find("<script src"), std::string_view::npos);
  EXPECT_EQ(page.find("rel=\"stylesheet\""), std::string_view::npos);
  EXPECT_EQ(page.find("type=\"module\""), std::string_view::npos);
  EXPECT_NE(page.find("<style>"), std::string_view::npos);
  // The bundle renames the code's own names; its texts and paths stay as written.
  EXPECT_NE(page.find("Cannot reach your PC, so nothing was sent."), std::string_view::npos);
  EXPECT_NE(page.find("/api/state"), std::string_view::npos);
  EXPECT_NE(page.find(".lock-button"), std::string_view::npos);
}

// The scripts and links take the addresses from the product block, so the
// page holds no copy of its own that could drift from the program's.
TEST(PhoneApp, ShowsTheProgramsFixedTexts) {
  std::string_view page = appPage();
  EXPECT_NE(page.find(legalNotice), std::string_view::npos);
  for (std::string_view address : {defaultDdragonURL, supportMail, downloadURL}) {
    EXPECT_EQ(occurrences(page, address), 1u) << address;
  }
}

}  // namespace
