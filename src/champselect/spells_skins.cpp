#include "champselect/spells_skins.h"

#include <optional>
#include <utility>

#include "champselect/catalogue.h"
#include "league/paths.h"
#include "league/resources.h"
#include "league/session.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace paths = league::paths;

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
std::optional<std::pair<std::int64_t, std::int64_t>> heldSpells(league::Api& league) {
  auto session = league::readSession(league);
  if (!session || !league::hasLocalPlayer(*session)) return std::nullopt;
  const json* seat = league::mySeat(*session);
  if (!seat) return std::nullopt;
  return std::pair{toInt(*seat, "spell1Id"), toInt(*seat, "spell2Id")};
}

// "unlocked", when the entry carries it, decides over the ownership record.
bool owned(const json& entry) {
  const auto& unlocked = member(entry, "unlocked");
  if (!unlocked.is_null()) return flag(unlocked);
  return flag(objectAt(entry, "ownership"), "owned");
}
}  // namespace

Answer apiSpells(league::Api& league, std::int64_t spell1, std::int64_t spell2) {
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

Answer apiSkins(league::Api& league) {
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

Answer apiSkin(league::Api& league, std::int64_t skinId) {
  if (league.lcu("PATCH", paths::mySelection, json{{"selectedSkinId", skinId}}).status >= 300) {
    throw ApiError("Could not change the skin.");
  }
  return {{"ok", true}};
}

}  // namespace champselect
