// The lockfile reader, and discovery as a whole from a lockfile with that
// content: the connection it makes is the port and password the file gave.
#include <algorithm>
#include <string>

#include "check.h"
#include "client/discovery.h"
#include "support/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(fuzz::bytes(data, size));
  auto found = client::parseLockfile(content);
  const std::string_view fields = trimmed(content);
  const bool fiveFields = std::count(fields.begin(), fields.end(), ':') >= 4;
  // name:pid:port:password:...; the port is a number from 1 to 65535 in
  // digits alone, given back without its leading zeros.
  const std::size_t portAt = fields.find(':', fields.find(':') + 1) + 1;
  std::string_view port = fiveFields ? fields.substr(portAt, fields.find(':', portAt) - portAt) : "";
  const std::size_t passwordAt = portAt + port.size() + 1;
  port.remove_prefix(std::min(port.find_first_not_of('0'), port.size()));
  const bool portUsable = !port.empty() && port.size() <= 5 &&
                          std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                          std::stoi(std::string(port)) <= 65535;
  FUZZ_CHECK(found.has_value() == (fiveFields && portUsable));
  if (found) {
    FUZZ_CHECK(found->port == port);
    // The password holds no colon.
    FUZZ_CHECK(fields.substr(passwordAt, found->password.size() + 1) == found->password + ":");
  }

  client::DiscoverySources sources{
      .leagueFolder = [] { return std::string("/league"); },
      .installFolders = [] { return std::vector<std::string>{}; },
      .readFile = [&](const std::string&) { return std::optional<std::string>(content); },
      .clientCommandLines = [] { return std::optional<std::string>(); },
      .now = [] { return std::chrono::steady_clock::now(); },
  };
  client::Discovery discovery("", sources);
  auto conn = discovery.getConn();
  FUZZ_CHECK(conn.has_value() == found.has_value());
  if (conn) {
    FUZZ_CHECK(conn->baseURL == "https://127.0.0.1:" + found->port);
    FUZZ_CHECK(conn->authorization == client::basicAuthorization(found->password));
    // Base64 of "riot:" + password: four characters for every three bytes, padded.
    const std::size_t encoded = conn->authorization.size() - std::string("Basic ").size();
    FUZZ_CHECK(encoded == (found->password.size() + 5 + 2) / 3 * 4);
  }
  return 0;
}
