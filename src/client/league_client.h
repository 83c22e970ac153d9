#pragma once
// The League client link as the rest of the program gets it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/discovery.h"
#include "client/event_stream.h"
#include "client/fetch_json.h"
#include "client/http_client.h"
#include "client/lcu.h"

namespace client {

// One exchange as it came back: any status, the raw body.
struct RawReply {
  int status = 0;
  std::string body;
};

class LeagueClient final : public LeagueApi {
 public:
  LeagueClient(std::shared_ptr<Discovery> discovery, std::shared_ptr<HttpClient> http);

  LcuReply lcu(const std::string& method, const std::string& path,
               const std::optional<nlohmann::json>& body = std::nullopt) override;

  // Sends the request to the client that getConn finds. Throws
  // LeagueNotRunning when it is not found or the exchange fails, an answer
  // over answerLimit included (and then forgets the connection),
  // RequestNotBuilt when the URL or method is unusable (and keeps it).
  RawReply lcuRaw(const std::string& method, const std::string& path, const std::optional<nlohmann::json>& body,
                  std::chrono::milliseconds timeout);

  static constexpr std::chrono::seconds lcuTimeout{4};
  // The largest answer body taken from the client; a larger one fails like
  // an unreachable client. The answers the program reads are well under 1 MB.
  static constexpr std::size_t answerLimit = 8 * 1024 * 1024;

 private:
  std::shared_ptr<Discovery> discovery_;
  std::shared_ptr<HttpClient> http_;
};

class WebJsonClient final : public WebJson {
 public:
  explicit WebJsonClient(std::shared_ptr<HttpClient> http);
  nlohmann::json fetchJSON(const std::string& url, std::size_t maxBytes) override;

  static constexpr std::chrono::seconds fetchTimeout{10};

 private:
  std::shared_ptr<HttpClient> http_;
};

// The process's League client link: discovery of the real client (looking
// first in the folder `leagueFolder` names, when it names one), or the fixed
// base URL `mockURL` when it is not empty.
std::shared_ptr<LeagueApi> makeLeagueClient(const std::string& mockURL, std::function<std::string()> leagueFolder);

// The REST link and the opener of the event stream, sharing one discovery,
// so both always speak to the same client.
struct LeagueLink {
  std::shared_ptr<LeagueApi> rest;
  SocketOpener events;
};
LeagueLink makeLeagueLink(const std::string& mockURL, std::function<std::string()> leagueFolder);
std::shared_ptr<WebJson> makeWebJson();

}  // namespace client
