// The client's command-line reader, against the patterns it stands for:
// the first "--app-port=" followed by digits and the first
// "--remoting-auth-token=" followed by word characters or "-". std::regex is
// the reference only for short texts, since its matcher recurses once per
// character.
#include <regex>
#include <string>

#include "check.h"
#include "client/discovery.h"

namespace {
std::optional<std::string> reference(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, pattern)) return std::nullopt;
  return match[1].str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::bytes(data, size));
  auto found = client::parseCommandLines(text);
  if (found) {
    FUZZ_CHECK(text.find("--app-port=" + found->port) != std::string::npos);
    FUZZ_CHECK(text.find("--remoting-auth-token=" + found->password) != std::string::npos);
  }
  if (size <= 512) {
    static const std::regex portPattern(R"(--app-port=(\d+))");
    static const std::regex tokenPattern(R"(--remoting-auth-token=([\w-]+))");
    auto port = reference(text, portPattern);
    auto token = reference(text, tokenPattern);
    FUZZ_CHECK(found.has_value() == (port && token));
    if (found) FUZZ_CHECK(found->port == *port && found->password == *token);
  }
  return 0;
}
