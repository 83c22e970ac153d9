#pragma once
// The plan: for the current champion select, the champions the player wants
// for their pick and for their ban, in order, and when to lock: at once or
// with some seconds left. The plan loop carries it out (plan_pass.h) and
// leaves here, for the phone, what happened to each choice.
//
// Requests set and clear a side while the loop works from a copy it took at
// the start of its pass, so every set and clear raises the side's generation.
// The loop's writes carry the generation of its copy and apply only if no
// request has set or cleared the side since, so a newer request always wins
// over a pass that decided from an older copy.
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "champselect/plan_choice.h"

namespace champselect {

// Threads: the plan and champion routes on connection threads, the plan loop,
// the alerts loop and the state build. Guard: `planMu`; the loop works from a
// copy, never under the lock.
class PlanRecord {
 public:
  static constexpr std::size_t maxChoices = 5;
  static constexpr int lateLockLeast = 5;
  static constexpr int lateLockMost = 20;

  enum class Outcome {
    none,      // still to act
    locked,    // locked (a ban with no choice left: completed with no champion)
    failed,    // nothing locked: no choice left, or no time left to try another
    byHand,    // the player hovered or locked by hand: the plan stepped aside
  };

  struct Side {
    bool active = false;
    std::vector<std::int64_t> championIds;
    int lockWithSecondsLeft = 0;  // 0: at once
    std::int64_t gameId = 0;      // the champion select it was set in
    std::int64_t actionId = 0;    // the player's action of its kind, once known
    bool started = false;         // the loop has seen that action running
    std::int64_t startChampion = 0;  // the action's champion when first seen running
    std::set<std::int64_t> hovered;  // what the plan hovered or locked on the action
    std::set<std::int64_t> refused;  // what the client refused to lock for it
    std::vector<std::string> reasons;
    std::set<std::int64_t> explained;  // the choices a reason was given for
    Outcome outcome = Outcome::none;
    std::uint64_t generation = 0;
  };

  // Replaces the side's plan, with no reasons yet; an empty list clears it.
  void set(PlanKind kind, std::vector<std::int64_t> championIds, int lockWithSecondsLeft, std::int64_t actionId,
           std::int64_t gameId);
  void clear(PlanKind kind);
  Side copy(PlanKind kind) const;

  // The loop's write: `change` runs on the side under the lock only if no
  // request set or cleared it after `generation` was copied (false then).
  bool update(PlanKind kind, std::uint64_t generation, const std::function<void(Side&)>& change);
  // Champion select ended: both sides go, unless a request set one since its
  // copy of `generation`.
  void endIfUnchanged(PlanKind kind, std::uint64_t generation);

  // What the plan did for one of the player's actions, for the turn's alert.
  enum class ForAction { none, planned, locked, failed };
  ForAction forAction(std::int64_t actionId) const;

  // {"pick": side or null, "ban": side or null}; a side is {"active",
  // "championIds", "lockWithSecondsLeft", "reasons"}. A plan that acted stays
  // shown, inactive, with its reasons, until cleared or champion select ends.
  nlohmann::json view() const;
  // Moves at every change of what view answers.
  std::uint64_t viewVersion() const;

 private:
  mutable std::mutex planMu;
  Side pick_;
  Side ban_;
  std::uint64_t changes_ = 0;

  Side& sideOf(PlanKind kind) { return kind == PlanKind::pick ? pick_ : ban_; }
  const Side& sideOf(PlanKind kind) const { return kind == PlanKind::pick ? pick_ : ban_; }
};

}  // namespace champselect
