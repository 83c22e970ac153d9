#include "client/discovery.h"

#include "platform/platform.h"
#include "support/base64.h"
#include "support/text.h"

namespace client {

DiscoverySources platformSources(std::function<std::string()> leagueFolder) {
  if (!leagueFolder) leagueFolder = [] { return std::string(); };
  return DiscoverySources{
      .leagueFolder = std::move(leagueFolder),
      .installFolders = platform::leagueInstallFolders,
      .readFile = platform::readFile,
      .clientCommandLines = platform::leagueClientCommandLines,
      .now = [] { return std::chrono::steady_clock::now(); },
  };
}

namespace {

std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  while (true) {
    std::size_t colon = text.find(':');
    fields.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) return fields;
    text.remove_prefix(colon + 1);
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isTokenChar(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-'; }

// The run of `accepted` characters after the first `flag` that has at least
// one: the first group of the pattern flag + "(" + accepted + "+)". A loop,
// not std::regex, whose matcher recurses once per character and overflows
// the stack on a long enough token.
std::optional<std::string> firstValue(std::string_view text, std::string_view flag, bool (*accepted)(char)) {
  for (std::size_t at = text.find(flag); at != std::string_view::npos; at = text.find(flag, at + 1)) {
    std::size_t start = at + flag.size();
    std::size_t end = start;
    while (end < text.size() && accepted(text[end])) ++end;
    if (end > start) return std::string(text.substr(start, end - start));
  }
  return std::nullopt;
}

// A port goes into the base URL, where anything but a plain number could
// name another host ("443@elsewhere") that would then get the password.
std::optional<std::string> readPort(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned port = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    port = port * 10 + static_cast<unsigned>(c - '0');
    if (port > 65535) return std::nullopt;
  }
  if (port == 0) return std::nullopt;
  return std::to_string(port);
}
}  // namespace

std::optional<Credentials> parseLockfile(std::string_view content) {
  // name:pid:port:password:protocol. The protocol is ignored: the client
  // always serves HTTPS.
  auto fields = splitFields(trimmed(content));
  if (fields.size() < 5) return std::nullopt;
  auto port = readPort(fields[2]);
  if (!port) return std::nullopt;
  return Credentials{*port, std::string(fields[3])};
}

std::optional<Credentials> parseCommandLines(const std::string& text) {
  auto port = firstValue(text, "--app-port=", isDigit);
  auto token = firstValue(text, "--remoting-auth-token=", isTokenChar);
  if (!port || !token) return std::nullopt;
  return Credentials{*port, *token};
}

std::optional<Credentials> fromLockfile(const DiscoverySources& sources) {
  std::vector<std::string> folders;
  if (std::string custom = sources.leagueFolder(); !custom.empty()) folders.push_back(custom);
  for (auto& folder : sources.installFolders()) folders.push_back(std::move(folder));
  for (const auto& folder : folders) {
    auto content = sources.readFile(platform::joinPath(folder, "lockfile"));
    if (!content) continue;
    if (auto found = parseLockfile(*content)) return found;
  }
  return std::nullopt;
}

std::optional<Credentials> fromProcess(const DiscoverySources& sources) {
  auto output = sources.clientCommandLines();
  if (!output) return std::nullopt;
  return parseCommandLines(*output);
}

std::string basicAuthorization(const std::string& password) {
  return "Basic " + base64::encode("riot:" + password);
}

Discovery::Discovery(std::string mockURL, DiscoverySources sources)
    : mockURL_(std::move(mockURL)), sources_(std::move(sources)) {}

std::optional<LeagueConn> Discovery::getConn() {
  if (!mockURL_.empty()) return LeagueConn{mockURL_, basicAuthorization(mockPassword)};

  // Held through discovery so that callers arriving meanwhile wait for its
  // result instead of starting another one.
  std::lock_guard lock(connMu_);
  if (!baseURL_.empty()) return LeagueConn{baseURL_, authorization_};
  auto now = sources_.now();
  if (lastAttempt_ && now - *lastAttempt_ < retryAfter) return std::nullopt;
  lastAttempt_ = now;

  auto found = fromLockfile(sources_);
  if (!found) found = fromProcess(sources_);
  if (!found) return std::nullopt;
  baseURL_ = "https://127.0.0.1:" + found->port;
  authorization_ = basicAuthorization(found->password);
  return LeagueConn{baseURL_, authorization_};
}

std::optional<LeagueConn> Discovery::knownConn() {
  if (!mockURL_.empty()) return LeagueConn{mockURL_, basicAuthorization(mockPassword)};
  std::unique_lock lock(connMu_, std::try_to_lock);
  if (!lock.owns_lock() || baseURL_.empty()) return std::nullopt;  // none, or being looked for
  return LeagueConn{baseURL_, authorization_};
}

void Discovery::resetConn() {
  std::lock_guard lock(connMu_);
  baseURL_.clear();
}

}  // namespace client
