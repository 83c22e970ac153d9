/*
 * Turns one champion-select session into the JSON summary for the phone. The player's own action
 * comes first, since it decides whether the client is asked for a champion list. Enemy seats and
 * bans are then gathered from two places each: the action groups, and the session's own team and
 * ban lists. The results are merged by cell or by champion id, so the same pick or ban reported
 * twice shows once per side.
 */
#include "champselect/summary.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "champselect/turn_wait.h"
#include "league/paths.h"
#include "league/session.h"
#include "support/json_read.h"

namespace paths = league::paths;

namespace champselect {
using namespace json_read;
using nlohmann::json;

namespace {

json teamEntry(const json& member, std::int64_t localCell) {
  auto cell = toInt(member, "cellId");
  return {{"cellId", cell},
          {"championId", toInt(member, "championId")},
          {"intent", toInt(member, "championPickIntent")},
          {"position", text(member, "assignedPosition")},
          {"isMe", cell == localCell}};
}

json meRecord(const json& member) {
  return {{"championId", toInt(member, "championId")}, {"intent", toInt(member, "championPickIntent")},
          {"position", text(member, "assignedPosition")}, {"spell1Id", toInt(member, "spell1Id")},
          {"spell2Id", toInt(member, "spell2Id")},       {"skinId", toInt(member, "selectedSkinId")}};
}

// The champions the client allows for the action, as it lists them; null
// when they cannot be read.
json allowedChampions(league::Api& league, const std::string& type) {
  // Any type other than "ban" reads the pickable list. A thrown error and a reply that is not a
  // 200 array both end in the same null.
  try {
    auto reply = league.lcu("GET", type == "ban" ? paths::bannable : paths::pickable);
    if (reply.status == 200 && reply.value.is_array()) return reply.value;
  } catch (const std::exception&) {
    // A summary never fails; the phone simply gets no list this time.
  }
  return nullptr;
}

// Ids of 0 or below mean no champion and are dropped. The list keeps the order in which bans were
// first seen.
void addBan(std::vector<std::int64_t>& bans, std::int64_t championId) {
  if (championId > 0 && std::find(bans.begin(), bans.end(), championId) == bans.end()) bans.push_back(championId);
}

}  // namespace

json summarizeSession(const json& session, league::Api& league, const ArmedRecord& armed) {
  const auto localCell = toInt(session, "localPlayerCellId");
  const auto& myTeam = listAt(session, "myTeam");
  const auto& groups = listAt(session, "actions");

  json team = json::array();
  for (const auto& member : myTeam) team.push_back(teamEntry(member, localCell));
  const json* seat = league::mySeat(session);
  json me = seat ? meRecord(*seat) : json::object();

  // Both stay null when the player has no open action, and then no list is requested.
  json actionRecord = nullptr;
  json available = nullptr;
  if (auto action = league::myAction(session)) {
    auto type = text(*action, "type");
    actionRecord = {{"id", toInt(*action, "id")},
                    {"type", type},
                    {"championId", toInt(*action, "championId")},
                    {"isInProgress", league::isRunning(*action, session)}};
    available = allowedChampions(league, type);
  }

  league::Sides sides(session);
  std::map<std::int64_t, std::int64_t> enemyChampion;  // by cell, ascending
  for (const auto& member : listAt(session, "theirTeam")) {
    // The seat is entered with 0 even before a champion is known, so it still shows in the enemy
    // list. A repeated cell keeps its value unless a positive id replaces it.
    auto& champion = enemyChampion.try_emplace(toInt(member, "cellId"), 0).first->second;
    if (auto id = toInt(member, "championId"); id > 0) champion = id;
  }
  std::vector<std::int64_t> myBans, theirBans;
  // The seats whose pick or ban runs now, so the board can show whose turn it is.
  json acting = json::array();
  for (const auto& group : groups) {
    for (const auto& action : asList(group)) {
      auto type = text(action, "type");
      if ((type == "pick" || type == "ban") && !flag(action, "completed") && league::isRunning(action, session)) {
        acting.push_back({{"cellId", toInt(action, "actorCellId")}, {"type", type}});
      }
      // An unfinished enemy pick adds its seat but not its champion. With cell 7 at 0, an open
      // pick of 103 leaves 0, and the completed one sets 103.
      if (type == "pick" && !sides.isAlly(action)) {
        auto& champion = enemyChampion.try_emplace(toInt(action, "actorCellId"), 0).first->second;
        if (auto id = toInt(action, "championId"); flag(action, "completed") && id > 0) champion = id;
      } else if (type == "ban" && flag(action, "completed")) {
        addBan(sides.isAlly(action) ? myBans : theirBans, toInt(action, "championId"));
      }
    }
  }
  // Added after the completed ban actions, so these lists fill in what the actions lack. Actions
  // giving 10 and 20 with a list of 20 and 30 make 10, 20, 30.
  const auto& bans = objectAt(session, "bans");
  for (const auto& id : listAt(bans, "myTeamBans")) addBan(myBans, toInt(id));
  for (const auto& id : listAt(bans, "theirTeamBans")) addBan(theirBans, toInt(id));

  json enemy = json::array();
  for (const auto& [cell, champion] : enemyChampion) enemy.push_back({{"cellId", cell}, {"championId", champion}});
  // Duplicates are removed within a side, not across sides: a champion banned by both appears
  // twice here.
  std::vector<std::int64_t> allBans = myBans;
  allBans.insert(allBans.end(), theirBans.begin(), theirBans.end());

  const auto timer = league::timerOf(session);
  json summary = json::object();
  summary["acting"] = std::move(acting);
  summary["me"] = std::move(me);
  summary["team"] = std::move(team);
  // Must come before the next line, which moves actionRecord away and would leave armedView a null
  // action.
  summary["armed"] = armed.armedView(actionRecord);
  summary["action"] = std::move(actionRecord);
  summary["available"] = std::move(available);
  summary["enemy"] = std::move(enemy);
  summary["myBans"] = json(myBans);
  summary["theirBans"] = json(theirBans);
  summary["bans"] = json(allBans);
  const auto turnWithin = msUntilMyTurn(session);
  summary["myTurnWithinMs"] = turnWithin ? json(*turnWithin) : json(nullptr);
  summary["timer"] = {
      {"phase", timer.phase}, {"msLeft", timer.msLeft}, {"totalMs", timer.totalMs}, {"isInfinite", timer.infinite}};
  return summary;
}

}  // namespace champselect
