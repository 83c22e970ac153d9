/*
 * Pins down the text the program shows in its console: word wrapping, the start banner, the PIN
 * warning and the port failure message. Wrapping is checked first on the legal notice and then on
 * small edge cases, because the banner test uses wrapText itself to build the end of its expected
 * text.
 */
#include "host/banner.h"

#include <gtest/gtest.h>

#include "host/config.h"
#include "support/version.h"

namespace {

TEST(WrapText, LegalNoticeAtWidth52GivesSixLines) {
  auto lines = wrapText(legalNotice, 52);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(lines[0].ends_with("does not")) << lines[0];
  // A line of exactly 52 characters shows that the width is inclusive; breaking one character
  // early would fail here.
  EXPECT_EQ(lines[3].size(), 52u);
  EXPECT_TRUE(lines[3].ends_with("associated")) << lines[3];
  EXPECT_EQ(lines[5], "of Riot Games, Inc.");
}

// The name becomes part of the test's name, so it must be unique within the suite and hold only
// characters GoogleTest accepts there.
struct WrapCase {
  const char* name;
  std::string text;
  std::size_t width;
  std::vector<std::string> expected;
};

class WrapTextCases : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTextCases, Wraps) {
  EXPECT_EQ(wrapText(GetParam().text, GetParam().width), GetParam().expected);
}

// Covers both sides of the limit: "a b" fits width 3, while "ab cd" has five characters and breaks
// at 4. A word longer than the width is neither cut nor joined to its neighbours. White space
// counts as a separator in any run or kind, including the no-break space (C2 A0) and the em space
// (E2 80 83), and text without words gives no lines at all.
INSTANTIATE_TEST_SUITE_P(
    Edges, WrapTextCases,
    testing::Values(WrapCase{"LongWordStandsAlone", std::string(60, 'x'), 52, {std::string(60, 'x')}},
                    WrapCase{"EmptyText", "", 52, {}},
                    WrapCase{"OnlyWhiteSpace", " \t\n ", 52, {}},
                    WrapCase{"ExactWidthStaysWhole", "a b", 3, {"a b"}},
                    WrapCase{"OneOverWidthBreaks", "ab cd", 4, {"ab", "cd"}},
                    WrapCase{"RunsOfWhiteSpaceFold", "  one\t\ttwo\r\nthree  ", 20, {"one two three"}},
                    WrapCase{"UnicodeSpaceSplits", "one\xC2\xA0two\xE2\x80\x83three", 20, {"one two three"}},
                    WrapCase{"LongWordAfterShort", "a " + std::string(10, 'b') + " c", 5,
                             {"a", std::string(10, 'b'), "c"}}),
    [](const auto& info) { return info.param.name; });

TEST(Banner, IsByteForByteTheFixedText) {
  std::string expected =
      "========================================================\n"
      "  Pickwire " + std::string(appVersion) + " is running\n"
      "========================================================\n"
      "\n"
      "  A page with a QR code just opened in your browser.\n"
      "  Scan it with your phone camera (same Wi-Fi) to connect.\n"
      "\n"
      "  Or on your phone, go to:\n"
      "      http://192.168.1.20:8765\n"
      "  Your PIN:  012345\n"
      "\n"
      "  Keep this window open while you want remote control.\n"
      "  Close it to stop. Only use on your home Wi-Fi.\n"
      "\n";
  // The notice is wrapped at 52 and indented by two spaces, so a change of its wording needs no
  // change here, but a change of the banner's width or indent does.
  for (const auto& line : wrapText(legalNotice, 52)) expected += "  " + line + "\n";
  expected += "========================================================\n";
  // The PIN is passed as text, so its leading zero has to survive.
  EXPECT_EQ(bannerText("192.168.1.20", "8765", "012345"), expected);
}

TEST(Banner, WithoutTheBrowserSaysWhereToOpenTheConnectPage) {
  std::string banner = bannerText("192.168.1.20", "8765", "012345", false);
  // The default banner contains this phrase, so its absence shows that the false argument replaced
  // the passage instead of adding to it.
  EXPECT_EQ(banner.find("just opened"), std::string::npos);
  EXPECT_NE(banner.find("  For a QR code, open this page in a browser on this PC:\n"
                        "      http://127.0.0.1:8765/connect\n"
                        "  Scan it with your phone camera (same Wi-Fi) to connect.\n"),
            std::string::npos)
      << banner;
}

TEST(Banner, WarnsOfAPinAPhoneCannotSend) {
  struct Case {
    std::string pin;
    bool usable;
  };
  // The limits from both sides: 64 characters pass and 65 do not; a space, '!' and '~' pass, while
  // a tab and the two UTF-8 bytes of an accented letter do not.
  const Case cases[] = {
      {"012345", true},          {"correct horse~!", true}, {std::string(64, 'x'), true},
      {std::string(65, 'x'), false}, {"tab\there", false},     {"caf\xc3\xa9", false},
  };
  for (const auto& c : cases) {
    std::string warning = unusablePinText(c.pin, "/home/player/.pickwire");
    // An empty text means the PIN is usable; otherwise the warning has to name the file and the
    // folder it was given.
    EXPECT_EQ(warning.empty(), c.usable) << c.pin;
    if (!c.usable) {
      EXPECT_NE(warning.find("pin.txt in /home/player/.pickwire"), std::string::npos) << warning;
    }
  }
}

TEST(Banner, PortFailureTextHasItsThreeLinesAndNoFinalLineEnd) {
  // The text starts with a line break but ends without one, which leaves the cursor behind the
  // request to press Enter.
  EXPECT_EQ(portFailureText("8765"),
            "\nCould not start: port 8765 is already in use.\n"
            "Is Pickwire already running in another window?\n"
            "Press Enter to close.");
}

}  // namespace
