#pragma once
// Which champion of a plan's list can be taken now: the one rule of what
// stands in a champion's way, for the plan and the armed lock-in alike.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

namespace champselect {

enum class PlanKind { pick, ban };

// What keeps a champion from being taken by the player's pick or ban.
enum class Block {
  none,
  banned,           // a completed ban, or the session's ban lists
  takenByEnemy,     // an enemy's completed pick, or the champion on an enemy seat
  takenByTeammate,  // a teammate's completed pick
  teammateWants,    // bans only: a teammate hovers it or declared it as intent
  notAllowed,       // missing from the client's pickable or bannable list
  refused,          // the client refused to lock it for this action
};

// Why `championId` cannot be taken by the player's `kind` now, from one
// session read. `allowed` is the client's pickable or bannable list, when it
// could be read. A teammate's mere hover stands in the way of a ban only:
// it takes nothing from the player's pick.
Block blockOf(const nlohmann::json& session, PlanKind kind, std::int64_t championId,
              const std::optional<std::set<std::int64_t>>& allowed = std::nullopt);

struct PassedOver {
  std::int64_t championId = 0;
  Block block = Block::none;
  bool operator==(const PassedOver&) const = default;
};

struct Choice {
  std::optional<std::int64_t> championId;  // nothing: no choice left
  std::vector<PassedOver> passedOver;      // the choices before it, and why
};

// The first of `championIds` that can be taken now, in list order, skipping
// those in `refused` (the client refused to lock them for this action).
Choice firstTakeable(const nlohmann::json& session, PlanKind kind, const std::vector<std::int64_t>& championIds,
                     const std::optional<std::set<std::int64_t>>& allowed, const std::set<std::int64_t>& refused);

}  // namespace champselect
