#pragma once
// Finding the League client's local API: its port and password from the
// lockfile in the install folder, else from the command line of the running
// LeagueClientUx.exe. The result is cached until a request to it fails at the
// transport level.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

// The port and password as the source gave them: the password exactly, the
// port as digits (those of a lockfile checked as a number, see parseLockfile).
struct Credentials {
  std::string port;
  std::string password;
  bool operator==(const Credentials&) const = default;
};

// Where discovery looks. The real ones read the file system, the process
// table and the steady clock; tests put fakes in their place.
struct DiscoverySources {
  // The LOL_PATH setting, asked on every lookup; empty when unset.
  std::function<std::string()> leagueFolder;
  std::function<std::vector<std::string>()> installFolders;
  std::function<std::optional<std::string>(const std::string& path)> readFile;
  std::function<std::optional<std::string>()> clientCommandLines;
  std::function<std::chrono::steady_clock::time_point()> now;
};
// The real sources; `leagueFolder` gives the LOL_PATH setting (none when empty).
DiscoverySources platformSources(std::function<std::string()> leagueFolder);

// Fields 3 and 4 of a trimmed lockfile that has at least five ":" fields and
// a port of digits alone worth 1 to 65535 (given back without leading zeros);
// nothing for any other lockfile.
std::optional<Credentials> parseLockfile(std::string_view content);
// The first "--app-port=" and the first "--remoting-auth-token=" anywhere in
// the text, even when they come from different processes.
std::optional<Credentials> parseCommandLines(const std::string& text);

// The lockfile of the first candidate folder that has a usable one:
// the LOL_PATH setting (asked on every call), then the default install folders.
std::optional<Credentials> fromLockfile(const DiscoverySources& sources);
// The running client's command line.
std::optional<Credentials> fromProcess(const DiscoverySources& sources);

// What every request to the League client needs.
struct LeagueConn {
  std::string baseURL;        // "https://127.0.0.1:<port>", no trailing "/"
  std::string authorization;  // "Basic " + base64("riot:<password>")
};

std::string basicAuthorization(const std::string& password);

// The process's one cached connection to the League client.
class Discovery {
 public:
  // A non-empty `mockURL` switches discovery off: every lookup answers that
  // base URL with a placeholder password, without locking or caching.
  Discovery(std::string mockURL, DiscoverySources sources);

  // The cached connection, or a fresh discovery when none is cached and the
  // previous attempt started at least 3 seconds ago; nothing otherwise.
  std::optional<LeagueConn> getConn();
  // The cached connection only: nothing when none is cached or a discovery
  // is under way. Never looks for the client itself, so it never starts a
  // process or waits for one.
  std::optional<LeagueConn> knownConn();
  // Forgets the base URL after a transport failure. The throttle is kept, so
  // a failing client is looked for at most once every 3 seconds.
  void resetConn();

  static constexpr std::chrono::seconds retryAfter{3};
  static constexpr const char* mockPassword = "pickwire-mock";

 private:
  const std::string mockURL_;
  const DiscoverySources sources_;
  std::mutex connMu_;
  std::string baseURL_;
  std::string authorization_;
  std::optional<std::chrono::steady_clock::time_point> lastAttempt_;
};

}  // namespace client
