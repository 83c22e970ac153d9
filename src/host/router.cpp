#include "host/router.h"

#include "host/network.h"

namespace {
Response notFound() { return writeJSON(404, Answer{{"error", "Not found"}}); }

// A loopback request whose Host is a name may come from a page in this PC's
// browser whose name was made to resolve to 127.0.0.1 (DNS rebinding); such a
// page must neither read the PIN from the connect page nor use the API.
bool fromThisPcByName(const Request& request) {
  return isLoopback(request) && !isAddressHost(request.header("Host"));
}

Response dispatch(const std::map<std::string, RouteHandler, std::less<>>& table, const std::string& path,
                  const Fields& fields) {
  auto route = table.find(path);
  if (route == table.end()) return notFound();
  return run([&] { return route->second(fields); });
}
}  // namespace

bool isLoopback(const Request& request) { return isLoopbackAddress(request.remoteAddress); }

Router::Router(Routes routes, Pages pages, PinGuard& pins)
    : routes_(std::move(routes)), pages_(std::move(pages)), pins_(pins) {}

std::optional<Response> Router::fromHead(const Request& head) const {
  const std::string& path = head.path;
  if (path == "/" && head.method == "GET" && pages_.app) {
    return writeBytes(200, "text/html; charset=utf-8", pages_.app());
  }
  if (path == "/icon.png" && pages_.icon) return writeBytes(200, "image/png", pages_.icon());
  if (path == "/connect" && pages_.connect) {
    if (!isLoopback(head) || fromThisPcByName(head)) {
      return writeBytes(403, "text/plain", "Open this page on the PC that is running Pickwire.");
    }
    return writeBytes(200, "text/html; charset=utf-8", pages_.connect());
  }
  if (!path.starts_with("/api/")) return notFound();
  // Before the PIN check, so a refused request never counts as a wrong PIN.
  if (fromThisPcByName(head)) return writeJSON(403, Answer{{"error", "Forbidden"}});

  Response refusal;
  if (!authed(pins_, head, refusal)) return refusal;

  if (head.method == "GET") return dispatch(routes_.get, path, Fields::object());
  if (head.method == "POST") return std::nullopt;
  return writeJSON(405, Answer{{"error", "Method not allowed"}});
}

Response Router::withBody(const Request& request) const {
  return dispatch(routes_.post, request.path, readFields(request.body));
}

RequestHandler Router::handler() const {
  return {[this](const Request& head) { return fromHead(head); },
          [this](const Request& request) { return withBody(request); }};
}
