#include "resource_watch.h"

namespace sim {
namespace {

struct Resource {
  const char* uri;
  // The answer as stored: what is compared. Nothing when the call answers 404.
  std::optional<json> (*read)(GameState& game, SteadyClock::time_point now);
  // Whether time alone changes the stored answer (the others are changed by requests and the demo).
  bool movesWithTime = false;
};

const char* const sessionUri = "/lol-champ-select/v1/session";

// Events of one change go out in this order: the phase last, so that a
// reader that follows the phase finds the resources of the new one already there.
const Resource resources[] = {
    {"/lol-matchmaking/v1/ready-check",
     [](GameState& game, SteadyClock::time_point now) { return game.readyCheckAnswer(now); }, true},
    {"/lol-matchmaking/v1/search",
     [](GameState& game, SteadyClock::time_point now) { return game.searchAnswer(now); }, true},
    {sessionUri,
     [](GameState& game, SteadyClock::time_point) -> std::optional<json> {
       if (game.phase != "ChampSelect") return std::nullopt;
       return game.session;
     }},
    {"/lol-perks/v1/pages",
     [](GameState& game, SteadyClock::time_point) -> std::optional<json> { return game.pages.list(); }},
    {"/lol-perks/v1/currentpage",
     [](GameState& game, SteadyClock::time_point) -> std::optional<json> {
       PageAnswer current = game.pages.current();
       if (current.status != 200) return std::nullopt;
       return current.body;
     }},
    {"/lol-perks/v1/inventory",
     [](GameState& game, SteadyClock::time_point) -> std::optional<json> { return game.pages.inventory(); }},
    {"/lol-gameflow/v1/session",
     [](GameState& game, SteadyClock::time_point) -> std::optional<json> { return game.gameflowSession(); }},
    {"/lol-gameflow/v1/gameflow-phase",
     [](GameState& game, SteadyClock::time_point) -> std::optional<json> { return game.phase; }},
};

}  // namespace

ResourceWatch::ResourceWatch(GameState& game) {
  auto now = SteadyClock::now();
  for (const auto& resource : resources) last_[resource.uri] = resource.read(game, now);
}

namespace {
// What a GET answers under a lasting override: its body for a success, no
// resource for an error status.
std::optional<json> overridden(const Override& entry, std::optional<json> normal) {
  if (entry.status && (*entry.status < 200 || *entry.status > 299)) return std::nullopt;
  if (!entry.body) return normal;
  json body = json::parse(*entry.body, nullptr, false);
  if (body.is_discarded()) return std::nullopt;  // not a resource the client would announce
  return body;
}
}  // namespace

void ResourceWatch::silence(const std::string& uri, bool silent) {
  if (silent) {
    silenced_.insert(uri);
  } else {
    silenced_.erase(uri);
  }
}

void ResourceWatch::publishChanges(GameState& game, const Overrides& overrides, EventHub& hub, bool timedOnly) {
  auto now = SteadyClock::now();
  std::int64_t wallMs = wallClockMs();
  bool listening = hub.listening();
  for (const auto& resource : resources) {
    auto lasting = overrides.lastingAnswer(resource.uri);
    if (timedOnly && !resource.movesWithTime && !lasting) continue;
    std::optional<json> answer = resource.read(game, now);
    if (lasting) answer = overridden(*lasting, std::move(answer));
    auto& before = last_[resource.uri];
    if (answer == before) continue;
    // Like the real client, the session's timer is a snapshot made at each
    // change, which reads and the event return unchanged until the next.
    if (resource.uri == sessionUri && answer && !lasting && game.liveTimer) {
      game.snapshotTimer(wallMs);
      answer = game.session;
    }
    const char* type = !before ? "Create" : !answer ? "Delete" : "Update";
    // Nobody to tell, or a resource whose events went quiet: the answer is
    // still taken as known, without the cost of encoding it.
    if (listening && !silenced_.count(resource.uri)) hub.publish(resource.uri, type, encode(!answer ? json() : *answer));
    before = std::move(answer);
  }
}

}  // namespace sim
