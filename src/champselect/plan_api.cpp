/*
 * Answers requests to set or read the pick and ban plans. Setting runs in a fixed order: the type
 * is resolved, an empty list clears that side, then the list is checked, the session read and the
 * player's action found. The plan is stored only after all of that has passed, so a refused
 * request leaves the old plan in place. Reading lays an armed champion over the recorded plan
 * without changing either record.
 */
#include "champselect/plan_api.h"

#include <algorithm>

#include "league/resources.h"
#include "league/session.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

namespace {

PlanKind kindOf(const std::string& type) {
  if (type == "pick") return PlanKind::pick;
  if (type == "ban") return PlanKind::ban;
  throw ApiError(R"(type must be "pick" or "ban".)");
}

void check(const PlanRequest& request, const std::set<std::int64_t>& known) {
  if (request.championIds.size() > PlanRecord::maxChoices) throw ApiError("A plan holds at most 5 champions.");
  std::set<std::int64_t> seen;
  for (const std::int64_t id : request.championIds) {
    if (!seen.insert(id).second) throw ApiError("Champion " + std::to_string(id) + " is on the list twice.");
    if (id <= 0 || (!known.empty() && !known.contains(id))) {
      throw ApiError("Unknown champion " + std::to_string(id) + ".");
    }
  }
  const std::int64_t seconds = request.lockWithSecondsLeft;
  // 0 skips the range, whose ends both count: 5 and 20 pass, 4 and 21 are refused.
  if (seconds != 0 && (seconds < PlanRecord::lateLockLeast || seconds > PlanRecord::lateLockMost)) {
    throw ApiError("lockWithSecondsLeft must be 0 (at once) or from 5 to 20 seconds.");
  }
}

}  // namespace

Answer apiPlanSet(league::Api& league, PlanRecord& plan, ArmedRecord& armed, const PlanRequest& request,
                  const std::set<std::int64_t>& known) {
  const PlanKind kind = kindOf(request.type);
  // Clearing comes before the session read, so it works with no champion select running.
  if (request.championIds.empty()) {
    plan.clear(kind);
    return {{"ok", true}, {"message", planCleared}, {"plan", plan.view()}};
  }
  check(request, known);
  auto session = league::readSession(league);
  if (!session) throw ApiError("You are not in champion select.");
  std::optional<json> action;
  for (auto& mine : league::myActions(*session)) {
    if (text(mine, "type") == request.type) {
      action = std::move(mine);
      break;
    }
  }
  if (!action) throw ApiError("There is no " + request.type + " for you in this champion select.");

  // The newer order wins: an arming of the same kind gives way to the plan.
  const auto arming = armed.copy();
  if (const json* armedAction = arming.active ? league::actionWithId(*session, arming.actionId) : nullptr;
      armedAction && text(*armedAction, "type") == request.type) {
    armed.disarm();
  }
  // check has held the seconds to 0 or 5 to 20, so the cast to int loses nothing.
  plan.set(kind, request.championIds, static_cast<int>(request.lockWithSecondsLeft), toInt(*action, "id"),
           toInt(*session, "gameId"));
  return {{"ok", true}, {"message", planSaved}, {"plan", plan.view()}};
}

json planView(const PlanRecord& plan, const ArmedRecord& armed, const json& session) {
  json view = plan.view();
  const auto arming = armed.copy();
  if (!arming.active || !session.is_object()) return view;
  const json* action = league::actionWithId(session, arming.actionId);
  if (!action) return view;
  const std::string type = text(*action, "type");
  // view carries both keys, null for a side with no list, so a recorded plan, even one that
  // already acted, is not overlaid by the arming.
  if ((type == "pick" || type == "ban") && view[type].is_null()) {
    view[type] = {{"active", true},
                  {"championIds", json::array({arming.championId})},
                  {"lockWithSecondsLeft", 0},
                  {"reasons", json::array()}};
  }
  return view;
}

Answer apiPlanGet(league::Api& league, const PlanRecord& plan, const ArmedRecord& armed) {
  json session;
  try {
    // Without a session the json stays null, and planView then returns the recorded plan alone.
    if (auto read = league::readSession(league)) session = std::move(*read);
  } catch (const std::exception&) {
    // The plan stands as recorded.
  }
  return planView(plan, armed, session);
}

// Clearing raises the side's generation, so writes from a pass still working on an older copy are
// dropped. Other action types change nothing.
void endPlanFor(PlanRecord& plan, const json& action) {
  const std::string type = text(action, "type");
  if (type == "pick") plan.clear(PlanKind::pick);
  if (type == "ban") plan.clear(PlanKind::ban);
}

}  // namespace champselect
