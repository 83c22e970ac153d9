/*
 * Builds the sentences that tell the player what the plan did with a champion, from names and
 * values passed in; no state is kept.
 */
#include "champselect/plan_reasons.h"

namespace champselect {

std::string passedOverReason(Block block, const std::string& name, const std::optional<std::string>& next) {
  std::string why;
  switch (block) {
    case Block::teammateWants:
      // Returns at once: this text names no next choice, even when next is set.
      return "Teammate hovering " + name + ": not banned";
    case Block::banned:
      why = name + " banned";
      break;
    case Block::takenByEnemy:
      why = name + " taken by the enemy";
      break;
    case Block::takenByTeammate:
      why = name + " taken by a teammate";
      break;
    case Block::refused:
      why = name + " refused by League";
      break;
    case Block::notAllowed:
    case Block::none:
      why = name + " not available";
      break;
  }
  // An empty next means the list is used up: a banned Ahri then reads "Ahri banned: no choice
  // left".
  return why + (next ? ": " + *next + " next" : ": no choice left");
}

std::string lockingReason(PlanKind kind, const std::string& name, int secondsLeft) {
  return (kind == PlanKind::ban ? "Banning " : "Locking ") + name + " with " + std::to_string(secondsLeft) +
         " s left";
}

std::string lockedReason(PlanKind kind, const std::string& name) {
  return (kind == PlanKind::ban ? "Banned " : "Locked ") + name;
}

}  // namespace champselect
