// The /sim/ control endpoints that tests drive the simulator with. They need
// no auth and answer JSON on both ports.
#include <algorithm>

#include "recommended.h"
#include "sim_core.h"

namespace sim {
namespace {

SimResponse problem(int status, const std::string& message) { return SimResponse::json(status, {{"error", message}}); }

// Sets "ok" last, so it wins over a field of that name in extra.
SimResponse ok(json extra = json::object()) {
  extra["ok"] = true;
  return SimResponse::json(200, extra);
}

// Checks the request before taking the lock, so a refused one leaves the game as it was.
SimResponse setPhase(SimCore& core, const json& body) {
  std::string phase = textAt(body, "phase");
  if (phase.empty()) return problem(400, "\"phase\" is required");
  bool known = true;
  QueueKind kind = queueKindNamed(textAt(body, "queue"), known);
  if (!known) return problem(400, "\"queue\" must be draft, aram or custom");
  // A missing cell means 2; one that is given must be 0 to 9.
  std::int64_t cell = body.contains("localCell") ? intOf(body["localCell"]) : 2;
  if (cell < 0 || cell > 9) return problem(400, "\"localCell\" must be 0 to 9");
  std::lock_guard lock(core.mu);
  // A phase other than ChampSelect keeps the current queue unless the body names one. The queue is
  // stored before setPhase runs, so the new phase starts with it already in place.
  if (body.contains("queue") || phase == "ChampSelect") core.game.queue = kind;
  core.game.setPhase(phase, core.times, static_cast<int>(cell));
  return ok({{"phase", core.game.phase}});
}

// Serves GET and POST with the same closing answer, so a POST gets back the state after its
// change. The type checks come before replace, and a body they refuse changes nothing.
SimResponse pagesControl(SimCore& core, const SimRequest& request, const json& body) {
  std::lock_guard lock(core.mu);
  auto& pages = core.game.pages;
  if (request.method == "POST") {
    if (!body.is_object()) return problem(400, "the body must be an object");
    if (body.contains("pages") && !body["pages"].is_array()) return problem(400, "\"pages\" must be a list");
    if (body.contains("refuseInvalid") && !body["refuseInvalid"].is_boolean()) {
      return problem(400, "\"refuseInvalid\" must be true or false");
    }
    // A null pointer stands for a key that was not sent, which differs from a key sent as JSON
    // null. The pointers lead into body and hold only while it lives. Asking contains first
    // matters, as indexing a const object by a missing key is undefined.
    auto given = [&body](const char* key) { return body.contains(key) ? &body[key] : nullptr; };
    pages.replace(given("pages"), given("limit"), given("refuseInvalid"));
  }
  return SimResponse::json(200,
                           {{"pages", pages.list()}, {"limit", pages.limit()}, {"refuseInvalid", pages.refusesInvalid()}});
}

}  // namespace

// Tries path and method together, so a known path with the wrong method, such as GET /sim/reset,
// falls through to the 404 at the end. Branches that touch the game take core.mu themselves, after
// checking what they can without it.
SimResponse controlAnswer(SimCore& core, const SimRequest& request) {
  const std::string& path = request.path;
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";
  auto parsed = parseJson(request.body);
  // An empty POST body is let through, since endpoints such as /sim/reset need none; body is then
  // JSON null and each branch checks for what it requires.
  if (post && !request.body.empty() && !parsed) return problem(400, "the body is not JSON");
  json body = parsed.value_or(json());

  if (path == "/sim/stats" && get) {
    // The counters are loaded one by one without the lock, so the three numbers may come from
    // slightly different moments.
    return SimResponse::json(200, {{"connections", core.connections.load()},
                                   {"tlsHandshakes", core.tlsHandshakes.load()},
                                   {"requests", core.requests.load()}});
  }
  if (path == "/sim/log" && get) {
    std::lock_guard lock(core.mu);
    // The answer is built while the lock is held, so the log cannot change halfway through the
    // copy.
    return SimResponse::json(200, core.writeLog);
  }
  if (path == "/sim/ntfy" && get) {
    std::lock_guard lock(core.mu);
    return SimResponse::json(200, core.ntfyLog);
  }
  if (path == "/sim/phase" && post) return setPhase(core, body);
  if (path == "/sim/phase" && get) {
    std::lock_guard lock(core.mu);
    return SimResponse::json(200, {{"phase", core.game.phase}});
  }
  if (path == "/sim/ready-check" && (get || post)) {
    if (post && !body.is_object()) return problem(400, "the body must be an object");
    std::lock_guard lock(core.mu);
    if (post) core.game.readyCheck.merge(body);
    return SimResponse::json(200, core.game.readyCheck.view(SteadyClock::now()));
  }
  if (path == "/sim/session" && get) {
    std::lock_guard lock(core.mu);
    return SimResponse::json(200, core.game.trueSession(wallClockMs()));
  }
  if (path == "/sim/session" && post) {
    // An empty body passed the earlier JSON check, so it has to be refused here before it replaces
    // the session.
    if (!parsed) return problem(400, "the body must be the session as JSON");
    std::lock_guard lock(core.mu);
    // These four fields change under one lock, so runClock, which takes the same lock for each
    // tick, cannot see the new phase with the old session.
    core.game.phase = "ChampSelect";
    core.game.phaseSince = SteadyClock::now();
    core.game.session = body;
    core.game.liveTimer = false;
    return SimResponse::json(200, core.game.session);
  }
  if (path == "/sim/session/change" && post) {
    // A change that moves nothing of the draft (its counter goes up), as the
    // real client's many small ones do: the timer gets a new snapshot.
    std::lock_guard lock(core.mu);
    if (core.game.phase != "ChampSelect") return problem(409, "not in champion select");
    core.game.session["counter"] = intAt(core.game.session, "counter") + 1;
    return ok();
  }
  if (path == "/sim/advance" && post) {
    std::lock_guard lock(core.mu);
    if (core.game.phase != "ChampSelect") return problem(409, "not in champion select");
    advanceDraft(core.game.session, core.times, wallClockMs());
    // Read under the same lock as the step, so the answer shows the draft before the clock or
    // another request can move it on.
    return SimResponse::json(200, core.game.trueSession(wallClockMs()));
  }
  if (path == "/sim/override" && post) {
    std::string error;
    // Parsed before locking; on failure the reason comes back through error and the stored
    // overrides stay as they were.
    auto entry = parseOverride(body, error);
    if (!entry) return problem(400, error);
    std::lock_guard lock(core.mu);
    core.overrides.add(std::move(*entry));
    return ok();
  }
  if (path == "/sim/override/clear" && post) {
    std::lock_guard lock(core.mu);
    core.overrides.clear();
    return ok();
  }
  if (path == "/sim/silence" && post) {
    // {"uri": "/lol-gameflow/v1/gameflow-phase", "silent": true}: that
    // resource's events stop while the stream stays open; false resumes them.
    std::string uri = textAt(body, "uri");
    if (uri.empty()) return problem(400, "\"uri\" is required");
    if (!body.contains("silent") || !body["silent"].is_boolean()) return problem(400, "\"silent\" must be true or false");
    std::lock_guard lock(core.mu);
    core.watch.silence(uri, body["silent"].get<bool>());
    return ok();
  }
  if (path == "/sim/drop" && post) {
    // The hook may be unset, in which case nothing is dropped and the answer is still ok.
    if (core.dropLeagueConnections) core.dropLeagueConnections();
    return ok();
  }
  if (path == "/sim/reset" && post) {
    // Called without holding core.mu, unlike the changes around it.
    core.reset();
    return ok();
  }
  if (path == "/sim/manifest" && post) {
    if (!body.is_object() || !body.contains("version") || !body["version"].is_string()) {
      return problem(400, "\"version\" must be text");
    }
    std::lock_guard lock(core.mu);
    core.manifestVersion = body["version"].get<std::string>();
    return ok({{"version", core.manifestVersion}});
  }
  if (path == "/sim/recommended" && post) {
    std::string shape = textAt(body, "shape");
    const auto& shapes = recommendedShapes();
    if (std::find(shapes.begin(), shapes.end(), shape) == shapes.end()) {
      // Lists the accepted shapes with the error, so a caller can correct the name; the match is
      // exact.
      return SimResponse::json(400, {{"error", "unknown shape"}, {"shapes", shapes}});
    }
    std::lock_guard lock(core.mu);
    core.recommendedShape = shape;
    return ok({{"shape", shape}});
  }
  if (path == "/sim/pages" && (get || post)) return pagesControl(core, request, body);
  // Passes on every method. The slash in the prefix keeps out a path such as /sim/streams, while
  // /sim/stream/x goes through.
  if (path == "/sim/stream" || path.rfind("/sim/stream/", 0) == 0) return streamControlAnswer(core, request, body);
  return problem(404, "no control endpoint " + request.method + " " + path);
}

}  // namespace sim
