/*
 * Decides which listed champion can be taken, from one session json and the allowed and refused
 * sets handed in. firstTakeable walks the list until one is free, asking blockOf about each id not
 * in refused. blockOf tests completed actions, ban lists and enemy seats first, then teammates'
 * wishes for a ban, then the allowed list. Nothing is stored or sent, so the answer holds only for
 * the session passed in.
 */
#include "champselect/plan_choice.h"

#include "league/session.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

namespace {

Block takenOrBanned(const json& session, std::int64_t championId) {
  const std::int64_t local = toInt(session, "localPlayerCellId");
  const league::Sides sides(session);
  for (const auto& group : listAt(session, "actions")) {
    for (const auto& action : asList(group)) {
      if (!flag(action, "completed") || toInt(action, "championId") != championId) continue;
      const std::string type = text(action, "type");
      if (type == "ban") return Block::banned;
      // The player's own completed pick is passed by here, so it does not count as taken by
      // somebody else.
      if (type == "pick" && toInt(action, "actorCellId") != local) {
        return sides.isAlly(action) ? Block::takenByTeammate : Block::takenByEnemy;
      }
    }
  }
  const auto& bans = objectAt(session, "bans");
  for (const char* side : {"myTeamBans", "theirTeamBans"}) {
    for (const auto& id : listAt(bans, side)) {
      if (toInt(id) == championId) return Block::banned;
    }
  }
  // An enemy's champion can show on their seat alone. A teammate's seat may
  // show a mere hover, which takes nothing: their lock is a completed action.
  for (const auto& seat : listAt(session, "theirTeam")) {
    if (toInt(seat, "championId") == championId) return Block::takenByEnemy;
  }
  return Block::none;
}

// A teammate hovers the champion or declared it: banning it would cost them.
bool teammateWants(const json& session, std::int64_t championId) {
  const std::int64_t local = toInt(session, "localPlayerCellId");
  for (const auto& seat : listAt(session, "myTeam")) {
    if (toInt(seat, "cellId") == local) continue;
    if (toInt(seat, "championId") == championId || toInt(seat, "championPickIntent") == championId) return true;
  }
  return false;
}

}  // namespace

Block blockOf(const json& session, PlanKind kind, std::int64_t championId,
              const std::optional<std::set<std::int64_t>>& allowed) {
  // The order sets which reason is reported: a banned champion that is also missing from allowed
  // comes back as banned, not notAllowed.
  if (const Block block = takenOrBanned(session, championId); block != Block::none) return block;
  if (kind == PlanKind::ban && teammateWants(session, championId)) return Block::teammateWants;
  if (allowed && !allowed->contains(championId)) return Block::notAllowed;
  return Block::none;
}

Choice firstTakeable(const json& session, PlanKind kind, const std::vector<std::int64_t>& championIds,
                     const std::optional<std::set<std::int64_t>>& allowed, const std::set<std::int64_t>& refused) {
  Choice choice;
  for (const std::int64_t id : championIds) {
    // With {1, 2, 3}, 1 banned and 2 in refused, the result is champion 3 with 1 and 2 passed
    // over; if 3 is blocked too, championId stays empty.
    const Block block = refused.contains(id) ? Block::refused : blockOf(session, kind, id, allowed);
    if (block == Block::none) {
      choice.championId = id;
      return choice;
    }
    choice.passedOver.push_back({id, block});
  }
  return choice;
}

}  // namespace champselect
