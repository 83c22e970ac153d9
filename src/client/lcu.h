#pragma once
// The League client's local API as handlers and loops call it.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace client {

// One exchange with the League client: any HTTP status counts as an answer.
struct LcuReply {
  int status = 0;
  nlohmann::json value;  // the decoded body; null when empty or not one JSON document
};

class LeagueApi {
 public:
  virtual ~LeagueApi() = default;
  // Sends `method` `path` with an optional JSON body (null counts as none)
  // and waits at most 4 seconds. Throws LeagueNotRunning when the client
  // cannot be found or reached, and std::runtime_error when the request
  // cannot be built.
  virtual LcuReply lcu(const std::string& method, const std::string& path,
                       const std::optional<nlohmann::json>& body = std::nullopt) = 0;
};

}  // namespace client
