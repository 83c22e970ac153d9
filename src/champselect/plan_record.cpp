/*
 * Holds the pick side and the ban side behind one mutex, which each public method takes for its
 * whole run. A request that replaces a side raises its generation, and a writer working from a
 * copy must hand that generation back, so its change is dropped once the side has been replaced. A
 * separate counter moves with the writes that take effect, letting a reader tell that the view may
 * differ.
 */
#include "champselect/plan_record.h"

namespace champselect {
using nlohmann::json;

void PlanRecord::set(PlanKind kind, std::vector<std::int64_t> championIds, int lockWithSecondsLeft,
                     std::int64_t actionId, std::int64_t gameId) {
  std::lock_guard lock(planMu);
  Side& side = sideOf(kind);
  // Saved before the reset, since Side{} would put it back to 0 and an old copy could then match
  // again.
  const std::uint64_t generation = side.generation + 1;
  side = Side{};
  side.generation = generation;
  if (!championIds.empty()) {
    side.active = true;
    side.championIds = std::move(championIds);
    side.lockWithSecondsLeft = lockWithSecondsLeft;
    side.actionId = actionId;
    side.gameId = gameId;
  }
  ++changes_;
}

void PlanRecord::clear(PlanKind kind) {
  std::lock_guard lock(planMu);
  Side& side = sideOf(kind);
  const std::uint64_t generation = side.generation + 1;
  side = Side{};
  side.generation = generation;
  ++changes_;
}

PlanRecord::Side PlanRecord::copy(PlanKind kind) const {
  std::lock_guard lock(planMu);
  return sideOf(kind);
}

bool PlanRecord::update(PlanKind kind, std::uint64_t generation, const std::function<void(Side&)>& change) {
  std::lock_guard lock(planMu);
  Side& side = sideOf(kind);
  if (side.generation != generation) return false;
  // Runs with planMu held, so change must not call back into this record: the mutex is not
  // recursive.
  change(side);
  ++changes_;
  return true;
}

void PlanRecord::endIfUnchanged(PlanKind kind, std::uint64_t generation) {
  std::lock_guard lock(planMu);
  Side& side = sideOf(kind);
  if (side.generation != generation) return;
  side = Side{};
  side.generation = generation;
  ++changes_;
}

PlanRecord::ForAction PlanRecord::forAction(std::int64_t actionId) const {
  std::lock_guard lock(planMu);
  for (const Side* side : {&pick_, &ban_}) {
    if (side->actionId != actionId || side->championIds.empty()) continue;
    if (side->active) return ForAction::planned;
    if (side->outcome == Outcome::locked) return ForAction::locked;
    if (side->outcome == Outcome::failed) return ForAction::failed;
  }
  // A side stopped by hand matches no case above and ends here, like an action with no plan.
  return ForAction::none;
}

json PlanRecord::view() const {
  std::lock_guard lock(planMu);
  auto sideView = [](const Side& side) -> json {
    if (side.championIds.empty()) return nullptr;
    return {{"active", side.active},
            {"championIds", side.championIds},
            {"lockWithSecondsLeft", side.lockWithSecondsLeft},
            {"reasons", side.reasons}};
  };
  return {{"pick", sideView(pick_)}, {"ban", sideView(ban_)}};
}

std::uint64_t PlanRecord::viewVersion() const {
  std::lock_guard lock(planMu);
  return changes_;
}

}  // namespace champselect
