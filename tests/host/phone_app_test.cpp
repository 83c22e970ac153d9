// The phone app document built into the program.
#include "host/phone_app.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/product.h"

namespace {

std::string generatedDocument() {
  std::ifstream file(std::string(PKW_BINARY_DIR) + "/generated/app.html", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(PhoneApp, IsTheInlinedDocumentByteForByte) {
  std::string document = generatedDocument();
  ASSERT_FALSE(document.empty());
  EXPECT_TRUE(appPage() == document);
}

TEST(PhoneApp, CarriesItsStylesAndScriptsInline) {
  std::string_view page = appPage();
  EXPECT_EQ(page.find("<script src"), std::string_view::npos);
  EXPECT_EQ(page.find("rel=\"stylesheet\""), std::string_view::npos);
  EXPECT_NE(page.find("<style>"), std::string_view::npos);
  EXPECT_NE(page.find("function receiveSummary"), std::string_view::npos);
  EXPECT_NE(page.find("async function poll"), std::string_view::npos);
}

TEST(PhoneApp, ShowsTheProgramsFixedTexts) {
  std::string_view page = appPage();
  EXPECT_NE(page.find(legalNotice), std::string_view::npos);
  EXPECT_NE(page.find(std::string("href=\"") + downloadURL + "\""), std::string_view::npos);
  EXPECT_NE(page.find(std::string("href=\"mailto:") + supportMail + "?subject=Pickwire%20feedback\""),
            std::string_view::npos);
  EXPECT_NE(page.find(std::string("'mailto:") + supportMail + "?subject='"), std::string_view::npos);
}

}  // namespace
