// The League client calls Pickwire makes, answered from the live game.
#include <optional>
#include <vector>

#include "recommended.h"
#include "sim_core.h"
#include "static_data.h"

namespace sim {
namespace {

SimResponse refusal(int status, const std::string& message) {
  return SimResponse::json(status, rpcError(status, message));
}

SimResponse noActiveDelegate() { return refusal(404, "No active delegate"); }

// Splits after the leading slash, so /lol-perks/v1/pages/7 gives four parts. A trailing slash adds
// an empty last part and an empty path gives none, so callers must check the size before indexing.
std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 1;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::optional<std::int64_t> number(const std::string& text) {
  // Eighteen characters, sign included, always fit a 64-bit integer, so stoll below cannot
  // overflow; a longer text counts as no number.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t start = text[0] == '-' ? 1 : 0;
  if (start == text.size() || text.find_first_not_of("0123456789", start) != std::string::npos) return std::nullopt;
  return std::stoll(text);
}

SimResponse fromAnswer(const DraftAnswer& answer) {
  return answer.status == 204 ? SimResponse::noContent() : refusal(answer.status, answer.message);
}

// Unlike a draft answer, the body goes out as the page store made it, for successes and errors
// alike.
SimResponse fromPages(const PageAnswer& answer) {
  return answer.status == 204 ? SimResponse::noContent() : SimResponse::json(answer.status, answer.body);
}

bool inChampSelect(const GameState& game) { return game.phase == "ChampSelect"; }

SimResponse gameflow(SimCore& core, const SimRequest& request) {
  if (request.method != "GET") return refusal(405, "Method not allowed.");
  // leagueAnswer lets only two paths through to here, so whatever is not the phase is the session.
  if (request.path == "/lol-gameflow/v1/gameflow-phase") return SimResponse::json(200, core.game.phase);
  return SimResponse::json(200, core.game.gameflowSession());
}

SimResponse matchmaking(SimCore& core, const SimRequest& request) {
  auto now = SteadyClock::now();
  auto& game = core.game;
  if (request.path == "/lol-matchmaking/v1/ready-check" && request.method == "GET") {
    if (auto check = game.readyCheckAnswer(now)) return SimResponse::json(200, *check);
    return refusal(404, "Not attached to a matchmaking queue.");
  }
  if (request.path == "/lol-matchmaking/v1/search" && request.method == "GET") {
    if (auto search = game.searchAnswer(now)) return SimResponse::json(200, *search);
    return refusal(404, "Not attached to a matchmaking queue.");
  }
  if (request.method == "POST" && (request.path == "/lol-matchmaking/v1/ready-check/accept" ||
                                   request.path == "/lol-matchmaking/v1/ready-check/decline")) {
    bool accept = request.path.ends_with("/accept");
    if (game.phase != "ReadyCheck") return refusal(404, "Not attached to a matchmaking queue.");
    // The phase alone is not enough: once the others have accepted too, the phase can still be
    // ReadyCheck while the check has left InProgress, and the answer is then 400.
    if (!game.readyCheck.answer(accept ? "Accepted" : "Declined", now)) {
      return refusal(400, "The ready check is no longer open.");
    }
    // A player who declines leaves the queue: the client goes back to the lobby.
    if (!accept) game.setPhase("Lobby", core.times);
    return SimResponse::noContent();
  }
  return refusal(404, "Resource not found: " + request.path);
}

SimResponse champSelect(SimCore& core, const SimRequest& request, const std::vector<std::string>& parts) {
  auto& game = core.game;
  // Outside the phase each champion-select path answers 404, whatever its method, so the code
  // below can count on being in ChampSelect.
  if (!inChampSelect(game)) return noActiveDelegate();
  const std::string& method = request.method;
  std::int64_t now = wallClockMs();
  // parts: lol-champ-select, v1, ...
  if (parts.size() == 3 && method == "GET") {
    // This is the stored snapshot, whose timer is not brought up to date by a read; trueSession
    // does that.
    if (parts[2] == "session") return SimResponse::json(200, game.session);
    if (parts[2] == "pickable-champion-ids" || parts[2] == "bannable-champion-ids") {
      return SimResponse::json(200, freeChampions(game.session));
    }
    if (parts[2] == "skin-carousel-skins") return SimResponse::json(200, skinCarousel(localChampion(game.session)));
  }
  if (parts.size() >= 4 && parts[2] == "session") {
    // A missing or malformed body becomes null here and is passed on; the draft functions decide
    // the answer.
    json body = parseOrNull(request.body);
    if (parts.size() == 4 && parts[3] == "my-selection" && method == "PATCH") {
      return fromAnswer(patchMySelection(game.session, body));
    }
    if (parts.size() >= 5 && parts[3] == "actions") {
      // For /lol-champ-select/v1/session/actions/3/complete there are six parts: the id is
      // parts[4] and the verb parts[5]. The id is checked before the method, so a bad one gives
      // 400 even on a GET.
      auto id = number(parts[4]);
      if (!id) return refusal(400, "Bad action id.");
      if (parts.size() == 5 && method == "PATCH")
        return fromAnswer(patchAction(game.session, *id, body, core.times, now));
      if (parts.size() == 6 && parts[5] == "complete" && method == "POST") {
        return fromAnswer(completeAction(game.session, *id, core.times, now));
      }
    }
  }
  return refusal(404, "Resource not found: " + request.path);
}

// Works on the rune pages in any game phase, unlike champSelect. A known path with a method it
// does not take falls to the last line and answers 404, not 405.
SimResponse perks(SimCore& core, const SimRequest& request, const std::vector<std::string>& parts) {
  auto& pages = core.game.pages;
  const std::string& method = request.method;
  const std::string what = parts.size() > 2 ? parts[2] : "";
  if (parts.size() == 3 && method == "GET") {
    if (what == "styles") return SimResponse::json(200, perkStyles());
    if (what == "perks") return SimResponse::json(200, perkList());
    if (what == "pages") return SimResponse::json(200, pages.list());
    if (what == "inventory") return SimResponse::json(200, pages.inventory());
    if (what == "currentpage") return fromPages(pages.current());
  }
  if (parts.size() == 3 && what == "pages" && method == "POST")
    return fromPages(pages.create(parseOrNull(request.body)));
  if (parts.size() == 3 && what == "currentpage" && method == "PUT")
    return fromPages(pages.select(parseOrNull(request.body)));
  if (parts.size() == 4 && what == "pages") {
    auto id = number(parts[3]);
    if (!id) return refusal(400, "Bad page id.");
    if (method == "GET") return fromPages(pages.get(*id));
    if (method == "PUT") return fromPages(pages.update(*id, parseOrNull(request.body)));
    if (method == "DELETE") return fromPages(pages.remove(*id));
  }
  // recommended-pages/champion/<id>/position/<position>/map/<map>
  if (parts.size() == 9 && what == "recommended-pages" && parts[3] == "champion" && parts[5] == "position" &&
      parts[7] == "map" && method == "GET") {
    // In /lol-perks/v1/recommended-pages/champion/103/position/middle/map/11 the ids are parts[4]
    // and parts[8]; the position is passed on as text.
    auto champion = number(parts[4]);
    auto map = number(parts[8]);
    if (!champion || !map) return refusal(400, "Bad champion or map id.");
    auto answer = recommendedPages(core.recommendedShape, *champion, parts[6], *map);
    // A raw body takes the place of the JSON one and goes out as HTML, with the status kept.
    if (!answer.rawBody.empty()) return SimResponse::text(answer.status, answer.rawBody, "text/html");
    return SimResponse::json(answer.status, answer.body);
  }
  return refusal(404, "Resource not found: " + request.path);
}

}  // namespace

SimResponse leagueAnswer(SimCore& core, const SimRequest& request) {
  auto parts = segments(request.path);
  // The handlers read and change core.game without locking, so one lock covers the whole answer,
  // up to the encoding of the session as text.
  std::lock_guard lock(core.mu);
  if (parts.size() >= 2 && parts[1] == "v1") {
    // Gameflow is matched by full path, so other lol-gameflow paths end in the last 404, with code
    // RESOURCE_NOT_FOUND; the handlers' own refusals carry RPC_ERROR.
    if (request.path == "/lol-gameflow/v1/gameflow-phase" || request.path == "/lol-gameflow/v1/session") {
      return gameflow(core, request);
    }
    if (parts[0] == "lol-matchmaking") return matchmaking(core, request);
    if (parts[0] == "lol-champ-select") return champSelect(core, request, parts);
    if (parts[0] == "lol-perks") return perks(core, request, parts);
  }
  // Stands outside the block above because its second part is "assets", not "v1".
  if (request.path == "/lol-game-data/assets/v1/champion-summary.json" && request.method == "GET") {
    return SimResponse::json(200, championSummary());
  }
  return SimResponse::json(404, rpcError(404, "Resource not found: " + request.path, "RESOURCE_NOT_FOUND"));
}

}  // namespace sim
