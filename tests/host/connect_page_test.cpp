/*
 * Checks the page that connectPage builds for pairing a phone: address, PIN, topic and a QR code
 * of the link from phoneLink. The tests search the HTML for exact snippets, then take the PNG out
 * with qrPngOnPage and decode it, so the code is judged by what a scanner would read. Other cases
 * cover escaping, a link too long to encode and the order of the texts.
 */
#include "host/connect_page.h"

#include <gtest/gtest.h>

#include "common/png_read.h"
#include "common/qr_reader.h"
#include "support/product.h"

namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Resuming one character after a match counts overlapping ones too: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ConnectPage, ShowsTheAddressAndPinAndAQrCodeOfThePhoneLink) {
  std::string page = connectPage("192.168.1.20", "8765", "042917", "pickwire-k3j9x2");
  EXPECT_EQ(count(page, "<code>http://192.168.1.20:8765</code>"), 1u);
  EXPECT_EQ(count(page, "<code>042917</code>"), 1u);
  EXPECT_EQ(count(page, "<code>pickwire-k3j9x2</code>"), 1u);
  EXPECT_EQ(count(page, std::string(legalNotice)), 1u);
  // A placeholder left unfilled would still show its braces.
  EXPECT_EQ(page.find("{{"), std::string::npos);

  auto png = qrPngOnPage(page);
  ASSERT_TRUE(png) << "no QR block";
  auto image = decodePng(*png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 520);
  EXPECT_EQ(image->height, 520);
  EXPECT_EQ(readQrCode(*png).value_or("(no code)"), "http://192.168.1.20:8765/#pin=042917");
  EXPECT_EQ(phoneLink("127.0.0.1", "8765", "000001"), "http://127.0.0.1:8765/#pin=000001");
  // A PIN edited by hand stays one value of the link.
  EXPECT_EQ(phoneLink("127.0.0.1", "8765", "a b&c#d=%"), "http://127.0.0.1:8765/#pin=a%20b%26c%23d%3D%25");
}

TEST(ConnectPage, EscapesWhatItPutsInAndNeverReplacesItAgain) {
  // The topic carries placeholders of its own. A second replacement pass over the inserted text
  // would show the PIN twice and add another QR block, which the counts of 1 rule out.
  std::string page = connectPage("10.0.0.7", "8765", "123456", "a<b&c{{PIN}}{{QR}}'\"");
  EXPECT_EQ(count(page, "<code>a&lt;b&amp;c{{PIN}}{{QR}}&#39;&#34;</code>"), 1u);
  EXPECT_EQ(count(page, "123456"), 1u) << "the topic's {{PIN}} stays as it is";
  EXPECT_EQ(count(page, "<div class=\"qr\">"), 1u);

  // The port is not checked at start, so it may hold anything.
  page = connectPage("10.0.0.7", "87<65>", "123456", "t");
  EXPECT_EQ(count(page, "<code>http://10.0.0.7:87&lt;65&gt;</code>"), 1u);
  // Escaping belongs to the HTML alone: the link inside the image keeps the raw angle brackets.
  EXPECT_EQ(readQrCode(qrPngOnPage(page).value_or("")).value_or("(no code)"), "http://10.0.0.7:87<65>/#pin=123456");
}

TEST(ConnectPage, ALinkTooLongForAQrCodeLeavesThePageWithoutOne) {
  // The link comes to 20 + 2400 + 12 = 2432 characters. The rest of the page must still come out.
  std::string port(2400, '9');
  std::string page = connectPage("192.168.1.20", port, "042917", "topic");
  EXPECT_FALSE(qrPngOnPage(page));
  EXPECT_EQ(page.find("QR code"), std::string::npos);
  EXPECT_EQ(page.find("{{QR}}"), std::string::npos);
  EXPECT_EQ(count(page, "<code>042917</code>"), 1u);
}

TEST(ConnectPage, TemplateHoldsTheFixedTextsInOrder) {
  std::string page = connectPage("192.168.1.20", "8765", "042917", "topic");
  const char* inOrder[] = {
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
      "<title>Pickwire</title>",
      "Pickwire is running",
      "Keep the black Pickwire window open while you play.",
      "<div class=\"qr\">",
      "Connect your phone",
      "same Wi-Fi",
      "Add to Home Screen",
      "Add to Home screen",
      "Phone alerts (optional)",
      "ntfy app",
      "<code>topic</code>",
      "Open in ntfy",
      "No camera? Type it in",
      "Address: <code>",
      "PIN: <code>042917</code>",
      "Only use this on your home Wi-Fi.",
      "Pickwire is not endorsed by Riot Games",
  };
  std::size_t at = 0;
  for (const char* text : inOrder) {
    std::size_t found = page.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text;
    // The next search starts here, so a text that stands earlier in the page counts as missing.
    at = found;
  }
}

}  // namespace
