#include "champselect/spells_skins.h"

#include <optional>
#include <utility>

#include "champselect/catalogue.h"
#include "champselect/lcu_paths.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

namespace {
bool knownSpell(std::int64_t id) {
  for (const auto& spell : spellTable()) {
    if (toInt(spell, "id") == id) return true;
  }
  return false;
}

// The two spells the player holds now, read from the session; none outside
// champion select or when the player is not in their own team's list.
std::optional<std::pair<std::int64_t, std::int64_t>> heldSpells(client::LeagueApi& league) {
  auto session = league.lcu("GET", paths::session);
  if (session.status != 200 || !session.value.is_object()) return std::nullopt;
  if (!session.value.contains("localPlayerCellId")) return std::nullopt;
  const auto localCell = toInt(session.value, "localPlayerCellId");
  for (const auto& member : listAt(session.value, "myTeam")) {
    if (toInt(member, "cellId") == localCell) return std::pair{toInt(member, "spell1Id"), toInt(member, "spell2Id")};
  }
  return std::nullopt;
}

// "unlocked", when the entry carries it, decides over the ownership record.
bool owned(const json& entry) {
  const auto& unlocked = member(entry, "unlocked");
  if (!unlocked.is_null()) return flag(unlocked);
  return flag(objectAt(entry, "ownership"), "owned");
}
}  // namespace

json apiSpells(client::LeagueApi& league, std::int64_t spell1, std::int64_t spell2) {
  const ApiError refused("Pick two different summoner spells.");
  if (spell1 == spell2) throw refused;
  if (!knownSpell(spell1) || !knownSpell(spell2)) {
    // Some modes give a spell outside the table (ARAM's Mark): the one the
    // player already holds in that slot may be sent back unchanged. Only then
    // is the session read, so the usual change costs one call.
    auto held = heldSpells(league);
    if (!held || (!knownSpell(spell1) && spell1 != held->first) || (!knownSpell(spell2) && spell2 != held->second)) {
      throw refused;
    }
  }
  auto reply = league.lcu("PATCH", paths::mySelection, json{{"spell1Id", spell1}, {"spell2Id", spell2}});
  if (reply.status >= 300) throw ApiError("League did not accept the spell change.");
  return {{"ok", true}};
}

json apiSkins(client::LeagueApi& league) {
  auto reply = league.lcu("GET", paths::skinCarousel);
  json skins = json::array();
  if (reply.status == 200) {
    for (const auto& element : asList(reply.value)) {
      const auto& entry = asObject(element);
      if (!owned(entry)) continue;
      auto name = text(entry, "name");
      skins.push_back({{"id", member(entry, "id")}, {"name", name.empty() ? "Skin" : name}});
    }
  }
  return {{"skins", std::move(skins)}};
}

json apiSkin(client::LeagueApi& league, std::int64_t skinId) {
  if (league.lcu("PATCH", paths::mySelection, json{{"selectedSkinId", skinId}}).status >= 300) {
    throw ApiError("Could not change the skin.");
  }
  return {{"ok", true}};
}

}  // namespace champselect
