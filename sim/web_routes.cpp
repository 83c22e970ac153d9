// The web port: a small Data Dragon, the maker's version manifest, and an
// ntfy server that records what it is sent.
#include <cctype>
#include <random>

#include "sim_core.h"
#include "skin_tiles.h"
#include "static_data.h"

namespace sim {
namespace {

SimResponse notFound() { return SimResponse::text(404, "404 page not found\n"); }

// The match is exact, so a shortened version number is unknown.
bool knownVersion(const std::string& version) {
  for (const auto& entry : cdnVersions()) {
    if (entry == version) return true;
  }
  return false;
}

// "/cdn/<version>/data/en_US/<file>": the version, or empty when the path has another form.
std::string cdnVersionOf(const std::string& path, const std::string& file) {
  const std::string prefix = "/cdn/";
  const std::string suffix = "/data/en_US/" + file;
  // The length test refuses an empty version and paths where prefix and suffix share a slash:
  // "/cdn/data/en_US/champion.json" has 29 characters, not more than 5 + 25. It also keeps the
  // subtraction below from wrapping.
  if (path.rfind(prefix, 0) != 0 || path.size() <= prefix.size() + suffix.size() || !path.ends_with(suffix)) return "";
  std::string version = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  return version.find('/') == std::string::npos ? version : "";
}

// Accepts 1 to 64 characters. A slash is refused, so only a path of one segment can name a topic.
bool isTopic(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  // Unsigned, because isalnum is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

std::string messageId() {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One generator per thread, so concurrent requests need no lock here.
  thread_local std::mt19937 random{std::random_device{}()};
  std::string id;
  // sizeof counts the terminating null, hence the minus one.
  for (int i = 0; i < 12; ++i) id += letters[random() % (sizeof letters - 1)];
  return id;
}

// ntfy answers the priority as a number, whether it was sent as a name or a number.
int priorityNumber(const std::string& text) {
  // A level's place in the list is its number: "high" and "4" both give 4. Text that matches
  // nothing, the empty string included, gives 0, and the answer then leaves the priority out.
  const char* names[] = {"min", "low", "default", "high", "max"};
  for (int level = 1; level <= 5; ++level) {
    if (text == names[level - 1] || text == std::to_string(level)) return level;
  }
  return text == "urgent" ? 5 : 0;
}

SimResponse publish(SimCore& core, const SimRequest& request, const std::string& topic) {
  json headers = json::object();
  for (const auto& [name, value] : request.headers) headers[name] = value;
  std::int64_t now = wallClockMs() / 1000;
  // The expiry is 43200 seconds, or 12 hours, after the time of receipt.
  json answer = {{"id", messageId()},  {"time", now},    {"expires", now + 43200},
                 {"event", "message"}, {"topic", topic}, {"message", request.body}};
  if (auto title = request.header("title"); !title.empty()) answer["title"] = title;
  if (auto tags = request.header("tags"); !tags.empty()) answer["tags"] = json::array({tags});
  if (int priority = priorityNumber(request.header("priority")); priority != 0) answer["priority"] = priority;
  // The log is shared between connections, so it is changed only under the core's mutex.
  std::lock_guard lock(core.mu);
  core.ntfyLog.push_back({{"topic", topic}, {"body", request.body}, {"headers", headers}, {"time", now}});
  return SimResponse::json(200, answer);
}

}  // namespace

SimResponse webAnswer(SimCore& core, const SimRequest& request) {
  const std::string& path = request.path;
  if (request.method == "GET" || request.method == "HEAD") {
    if (path == "/api/versions.json") return SimResponse::json(200, cdnVersions());
    if (path == "/version.json") {
      std::lock_guard lock(core.mu);
      return SimResponse::json(200, {{"version", core.manifestVersion}});
    }
    // An empty version means the path has another form, and the next routes are tried. A path of
    // this form with an unknown version ends here as a 404.
    if (auto version = cdnVersionOf(path, "champion.json"); !version.empty()) {
      return knownVersion(version) ? SimResponse::json(200, cdnChampions(version)) : notFound();
    }
    if (auto version = cdnVersionOf(path, "runesReforged.json"); !version.empty()) {
      return knownVersion(version) ? SimResponse::json(200, cdnRunes()) : notFound();
    }
    if (auto tile = skinTile(path)) return SimResponse::text(200, *tile, "image/jpeg");
    // Comes after the skin tiles and does not check the version: any other .png path under /cdn/
    // gets the same placeholder.
    if (path.rfind("/cdn/", 0) == 0 && path.ends_with(".png"))
      return SimResponse::text(200, placeholderPng(), "image/png");
    return notFound();
  }
  // The size test comes first because substr(1) throws on an empty path.
  if ((request.method == "POST" || request.method == "PUT") && path.size() > 1 && isTopic(path.substr(1))) {
    return publish(core, request, path.substr(1));
  }
  return notFound();
}

}  // namespace sim
