/*
 * Sends requests to the League client and to the web, and turns the answers into JSON. lcu goes
 * through lcuRaw, which asks the shared Discovery for an address and authorization on each call
 * and resets that connection when the exchange fails. The two sides treat answers differently: lcu
 * passes on whatever status came back, while fetchJSON throws unless it gets status 200 with a
 * JSON body. The make functions at the end wire these classes to their HTTP clients.
 */
#include "client/league_client.h"

#include "support/errors.h"
#include "support/json_read.h"

namespace client {

LeagueClient::LeagueClient(std::shared_ptr<Discovery> discovery, std::shared_ptr<HttpClient> http)
    : discovery_(std::move(discovery)), http_(std::move(http)) {}

RawReply LeagueClient::lcuRaw(const std::string& method, const std::string& path,
                              const std::optional<nlohmann::json>& body, std::chrono::milliseconds timeout) {
  auto conn = discovery_->getConn();
  if (!conn) throw LeagueNotRunning();

  HttpHeaders headers{{"Authorization", conn->authorization}, {"Accept", "application/json"}};
  std::optional<std::string> encoded;
  // A JSON null counts as no body, so neither a payload nor a Content-Type header goes out.
  if (body && !body->is_null()) {
    encoded = json_read::encode(*body);
    headers.emplace_back("Content-Type", "application/json");
  }
  try {
    HttpReply reply = http_->send(method, conn->baseURL + path, headers, encoded, timeout, answerLimit);
    return RawReply{reply.status, std::move(reply.body)};
  } catch (const ExchangeFailed&) {
    // Whatever went wrong on the way, the client is treated as gone and
    // looked for again (at most every few seconds) by the next call.
    discovery_->resetConn();
    throw LeagueNotRunning();
  }
}

LcuReply LeagueClient::lcu(const std::string& method, const std::string& path,
                           const std::optional<nlohmann::json>& body) {
  RawReply raw = lcuRaw(method, path, body, lcuTimeout);
  // A status such as 404 is returned, not thrown, so callers must check it before they use the
  // value.
  return LcuReply{raw.status, json_read::decodeWhole(raw.body)};
}

WebJsonClient::WebJsonClient(std::shared_ptr<HttpClient> http) : http_(std::move(http)) {}

namespace {
// decodeFirst answers null both for a document that is null and for one that
// is no JSON at all; only the first is a document.
bool startsWithNullLiteral(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t\r\n");
  // The npos test must come first, because substr(npos) throws on text that is empty or all white
  // space.
  return start != std::string_view::npos && text.substr(start).starts_with("null");
}
}  // namespace

nlohmann::json WebJsonClient::fetchJSON(const std::string& url, std::size_t maxBytes) {
  HttpReply reply = http_->send("GET", url, {}, std::nullopt, fetchTimeout, maxBytes);
  if (reply.status != 200) throw std::runtime_error("status " + std::to_string(reply.status));
  nlohmann::json value = json_read::decodeFirst(reply.body);
  // A body of " null" is returned as a null value, while "<html>" also decodes to null but fails
  // the literal test and throws.
  if (value.is_null() && !startsWithNullLiteral(reply.body)) {
    throw std::runtime_error("reading " + url + ": the answer is not JSON");
  }
  return value;
}

std::shared_ptr<LeagueApi> makeLeagueClient(const std::string& mockURL, std::function<std::string()> leagueFolder) {
  auto discovery = std::make_shared<Discovery>(mockURL, platformSources(std::move(leagueFolder)));
  return std::make_shared<LeagueClient>(std::move(discovery), makeLeagueHttpClient());
}

LeagueLink makeLeagueLink(const std::string& mockURL, std::function<std::string()> leagueFolder) {
  auto discovery = std::make_shared<Discovery>(mockURL, platformSources(std::move(leagueFolder)));
  // The Discovery is copied into the client, not moved, because leagueSocketOpener needs the same
  // object right after.
  return LeagueLink{std::make_shared<LeagueClient>(discovery, makeLeagueHttpClient()), leagueSocketOpener(discovery)};
}

std::shared_ptr<WebJson> makeWebJson() { return std::make_shared<WebJsonClient>(makeWebHttpClient()); }

}  // namespace client
