/*
 * Composes the console texts as plain strings and prints nothing itself. bannerText lays out the
 * start banner and passes the legal notice through wrapText, which splits it into words by way of
 * whiteSpaceLength. The other functions each build one warning or failure message.
 */
#include "host/banner.h"

#include "host/config.h"
#include "host/pin.h"

namespace {
// ASCII white space plus the Unicode white-space characters in UTF-8.
std::size_t whiteSpaceLength(const std::string& text, std::size_t i) {
  // Answers how many bytes the white space at i takes, or 0 when a word's byte stands there. The
  // caller advances by this number, so a multi-byte space is skipped whole.
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  // Reads as 0 past the end of the text, so a sequence cut off at the end matches nothing and
  // counts as part of a word.
  auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
  if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
  if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;
  if (c == 0xE2 && at(1) == 0x80 && ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF))
    return 3;
  if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;
  if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;
  return 0;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> result;
  std::string current;
  for (std::size_t i = 0; i < text.size();) {
    // Runs of white space give no empty words, because a word is stored only when it has content.
    if (std::size_t n = whiteSpaceLength(text, i)) {
      if (!current.empty()) result.push_back(std::move(current));
      // A moved-from string has unspecified content, so it must be cleared before the next word is
      // gathered.
      current.clear();
      i += n;
    } else {
      current += text[i++];
    }
  }
  if (!current.empty()) result.push_back(std::move(current));
  return result;
}
}  // namespace

std::vector<std::string> wrapText(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : words(text)) {
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line = word;
    } else {
      line += ' ';
      line += word;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string bannerText(const std::string& lanAddress, const std::string& port, const std::string& pin,
                       bool browserOpens) {
  const std::string rule(56, '=');
  std::string out;
  out += rule + "\n";
  out += std::string("  Pickwire ") + appVersion + " is running\n";
  out += rule + "\n\n";
  if (browserOpens) {
    out += "  A page with a QR code just opened in your browser.\n";
    out += "  Scan it with your phone camera (same Wi-Fi) to connect.\n\n";
  } else {
    out += "  For a QR code, open this page in a browser on this PC:\n";
    out += "      http://127.0.0.1:" + port + "/connect\n";
    out += "  Scan it with your phone camera (same Wi-Fi) to connect.\n\n";
  }
  out += "  Or on your phone, go to:\n";
  out += "      http://" + lanAddress + ":" + port + "\n";
  out += "  Your PIN:  " + pin + "\n\n";
  out += "  Keep this window open while you want remote control.\n";
  out += "  Close it to stop. Only use on your home Wi-Fi.\n\n";
  // Wrapping at 52 plus the indent of 2 gives at most 54 columns, inside the rule of 56, as long
  // as no single word is longer than 52 bytes.
  for (const std::string& line : wrapText(legalNotice, 52)) out += "  " + line + "\n";
  out += rule + "\n";
  return out;
}

std::string guessingText() {
  return "\nSomeone on your network is guessing the PIN\n"
         "  Phones that signed in before keep working; others wait a few minutes.\n";
}

std::string unusablePinText(const std::string& pin, const std::string& dataFolder) {
  // The empty string means there is nothing to warn about.
  if (phoneCanSend(pin)) return {};
  return "\n  Your PIN cannot be typed on a phone: a PIN is at most 64 letters, digits,\n"
         "  spaces or symbols of plain ASCII. For a new PIN, close Pickwire, delete\n"
         "  pin.txt in " + dataFolder + " and start Pickwire again.\n";
}

std::string portFailureText(const std::string& port) {
  return "\nCould not start: port " + port + " is already in use.\n" +
         "Is Pickwire already running in another window?\n" + "Press Enter to close.";
}
