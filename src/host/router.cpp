#include "host/router.h"

#include "host/network.h"
#include "host/security_headers.h"
#include "host/web_manifest.h"
#include "support/text.h"

namespace {
Response notFound() { return writeJSON(404, Answer{{"error", "Not found"}}); }

constexpr const char* useTheShownAddress = "Open Pickwire at the address the PC shows.";

Response dispatch(const std::map<std::string, RouteHandler, std::less<>>& table, const std::string& path,
                  const Fields& fields) {
  auto route = table.find(path);
  if (route == table.end()) return notFound();
  return run([&] { return route->second(fields); });
}
}  // namespace

bool isLoopback(const Request& request) { return isLoopbackAddress(request.remoteAddress); }

bool HostRule::allows(const std::string& hostHeader) const {
  if (isAddressHost(hostHeader)) return true;
  std::string_view host = hostHeader;
  if (std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    std::string_view port = host.substr(colon + 1);
    if (port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    host = host.substr(0, colon);
  }
  if (host.empty()) return false;
  if (!pcName.empty()) {
    if (equalsIgnoringCase(host, pcName)) return true;
    if (host.size() == pcName.size() + 6 && equalsIgnoringCase(host.substr(0, pcName.size()), pcName) &&
        equalsIgnoringCase(host.substr(pcName.size()), ".local")) {
      return true;
    }
  }
  return !fullName.empty() && equalsIgnoringCase(host, fullName);
}

Router::Router(Routes routes, Pages pages, PinGuard& pins, HostRule hosts)
    : routes_(std::move(routes)), pages_(std::move(pages)), pins_(pins), hosts_(std::move(hosts)) {}

std::optional<Response> Router::fromHead(const Request& head) const {
  auto response = answerHead(head);
  if (response) return secured(std::move(*response));
  return response;
}

Response Router::withBody(const Request& request) const {
  return secured(dispatch(routes_.post, request.path, readFields(request.body)));
}

std::optional<Response> Router::answerHead(const Request& head) const {
  const std::string& path = head.path;
  if (path == "/" && head.method == "GET" && pages_.app) {
    return writeBytes(200, "text/html; charset=utf-8", pages_.app());
  }
  if (path == "/icon.png" && pages_.icon) return writeBytes(200, "image/png", pages_.icon());
  // What a phone's browser reads to add the app to its home screen; it sends no PIN.
  if (path == "/manifest.webmanifest" && pages_.manifest) {
    return writeBytes(200, "application/manifest+json", pages_.manifest());
  }
  if (int size = homeScreenIconSize(path); size && pages_.homeScreenIcon) {
    return writeBytes(200, "image/png", pages_.homeScreenIcon(size));
  }
  // A page that made its own name resolve to this PC (DNS rebinding) still
  // sends that name: it must neither read the PIN from the connect page nor
  // use the API, whether it runs in this PC's browser or on the LAN.
  const bool namedElse = !hosts_.allows(head.header("Host"));
  if (path == "/connect" && pages_.connect) {
    if (namedElse) return writeBytes(403, "text/plain", useTheShownAddress);
    if (!isLoopback(head)) return writeBytes(403, "text/plain", "Open this page on the PC that is running Pickwire.");
    return writeBytes(200, "text/html; charset=utf-8", pages_.connect());
  }
  if (!path.starts_with("/api/")) return notFound();
  // Refusals that need no PIN come before the PIN check, so they never count
  // as a wrong PIN. OPTIONS is a browser's preflight: it gets no CORS header.
  if (namedElse) return writeJSON(403, Answer{{"error", useTheShownAddress}});
  if (head.method != "GET" && head.method != "POST") return writeJSON(405, Answer{{"error", "Method not allowed"}});

  // A new device token rides on the answer to the state poll of a phone app
  // that asks for one: the one request every phone makes first and always,
  // so a phone that signs in gets one token, not one per request in flight.
  const bool offersToken = head.method == "GET" && path == "/api/state" && !head.header(wantDeviceHeader).empty();
  Response refusal;
  PinCheck check;
  if (!authed(pins_, head, offersToken, refusal, check)) return refusal;

  if (head.method == "GET") {
    if (auto stream = routes_.streams.find(path); stream != routes_.streams.end()) {
      return stream->second(head, check.knownDevice ? head.header(deviceHeader) : std::string());
    }
    Response answer = dispatch(routes_.get, path, Fields::object());
    if (!check.newDeviceToken.empty()) answer.headers.emplace_back(newDeviceHeader, check.newDeviceToken);
    return answer;
  }
  return std::nullopt;
}

Response Router::secured(Response response) const {
  addSecurityHeaders(response, pages_.imageSources);
  return response;
}

RequestHandler Router::handler() const {
  return {[this](const Request& head) { return fromHead(head); },
          [this](const Request& request) { return withBody(request); },
          [this](Response& answer) { answer = secured(std::move(answer)); }};
}
