// The event stream's door on the League client port, and its /sim/stream
// controls.
#include "sim_core.h"

namespace sim {
namespace {

SimResponse problem(int status, const std::string& message) { return SimResponse::json(status, {{"error", message}}); }

// Trickle rates above this would only measure the simulator.
constexpr double maxTricklePerSecond = 10000;
constexpr std::int64_t maxTrickleBytes = 8 * 1024 * 1024;

// The error text for a malformed POST /sim/stream body; empty when it is fine.
std::string settingsProblem(const json& body) {
  if (!body.is_object()) return "the body must be an object";
  for (const char* flag : {"refuse", "hold"}) {
    if (body.contains(flag) && !body[flag].is_boolean()) return "\"" + std::string(flag) + "\" must be true or false";
  }
  if (body.contains("trickle")) {
    const json& rate = body["trickle"];
    if (!rate.is_number() || rate.get<double>() < 0 || rate.get<double>() > maxTricklePerSecond) {
      return "\"trickle\" must be a number of events per second from 0 to 10000";
    }
  }
  if (body.contains("trickleBytes")) {
    const json& bytes = body["trickleBytes"];
    if (!bytes.is_number() || intOf(bytes) < 0 || intOf(bytes) > maxTrickleBytes) {
      return "\"trickleBytes\" must be a number of bytes from 0 (the usual mix) to 8388608";
    }
  }
  if (body.contains("flood") && !body["flood"].is_null()) {
    const json& flood = body["flood"];
    if (!flood.is_object() || !flood.contains("uri") || !flood["uri"].is_string() ||
        !flood["uri"].get<std::string>().starts_with("/") || !flood.contains("data") || !flood["data"].is_array() ||
        flood["data"].empty()) {
      return "\"flood\" must be null or {\"uri\": a resource path, \"data\": a list of values to send in turn}";
    }
  }
  return "";
}

}  // namespace

SimResponse streamUpgradeAnswer(SimCore& core, const SimRequest& request, bool authorized) {
  // The same refusals as a REST call: credentials first, then the path.
  if (!authorized) {
    core.streams.countRefusal();
    return SimResponse::json(401, rpcError(401, "Invalid or missing credentials."));
  }
  if (request.path != "/") {
    core.streams.countRefusal();
    return SimResponse::json(404, rpcError(404, "Resource not found: " + request.path, "RESOURCE_NOT_FOUND"));
  }
  // Refused like a client that has no stream: the path is then just unknown.
  if (!core.streams.admitUpgrade()) {
    return SimResponse::json(404, rpcError(404, "Resource not found: /", "RESOURCE_NOT_FOUND"));
  }
  SimResponse accept;
  accept.openStream = true;
  // The client speaks WAMP only, and says so when asked.
  std::string asked = request.header("sec-websocket-protocol");
  if (asked.find("wamp") != std::string::npos) accept.subprotocol = "wamp";
  return accept;
}

SimResponse streamControlAnswer(SimCore& core, const SimRequest& request, const json& body) {
  if (request.path == "/sim/stream" && request.method == "GET") return SimResponse::json(200, core.streams.stats());
  if (request.path == "/sim/stream" && request.method == "POST") {
    std::string error = settingsProblem(body);
    if (!error.empty()) return problem(400, error);
    core.streams.configure(body);
    return SimResponse::json(200, core.streams.stats());
  }
  if (request.path == "/sim/stream/drop" && request.method == "POST") {
    core.streams.dropStreams();
    return SimResponse::json(200, {{"ok", true}});
  }
  return problem(404, "no control endpoint " + request.method + " " + request.path);
}

}  // namespace sim
