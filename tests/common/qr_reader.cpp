/*
 * Gets the text of a QR code out of an HTML page in two steps. qrPngOnPage cuts the Base64 data
 * out of the markup and decodes it to PNG bytes; readQrCode passes such bytes to the zbarimg
 * command through a temporary file and collects its output. Both answer nullopt when a step yields
 * nothing usable.
 */
#include "common/qr_reader.h"

#include <cstdio>

#include "common/child_process.h"
#include "platform/platform.h"

namespace {

// Expects characters of the alphabet only, which qrPngOnPage checks before calling; the first '='
// ends the data.
std::string base64Decode(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    // Old bits may run off the top of the group, as their bytes are already written. For "TW", 19
    // and 22 make 1238 with 12 bits; shifted right by 4 that gives 77, 'M'.
    group = group << 6 | static_cast<unsigned>(alphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(group >> bits & 0xff);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> readQrCode(std::string_view png) {
  TempDir temp;
  std::string path = temp.file("code.png");
  if (!platform::writeFile(path, std::string(png), 0600)) return std::nullopt;
  std::string command = "zbarimg --raw -q -Sdisable -Sqrcode.enable '" + path + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  int status = pclose(pipe);
  if (status != 0 || out.empty()) return std::nullopt;
  if (out.back() == '\n') out.pop_back();  // zbarimg ends each code with a line break
  return out;
}

std::optional<std::string> qrPngOnPage(const std::string& page) {
  // Plain search: std::regex recurses once per character and the data address is long.
  const std::string start = R"(<div class="qr"><img alt="QR code" src="data:image/png;base64,)";
  const std::string end = R"("></div>)";
  std::size_t from = page.find(start);
  if (from == std::string::npos) return std::nullopt;
  from += start.size();
  std::size_t to = page.find(end, from);
  if (to == std::string::npos) return std::nullopt;
  std::string data = page.substr(from, to - from);
  if (data.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") != std::string::npos) {
    return std::nullopt;
  }
  return base64Decode(data);
}
