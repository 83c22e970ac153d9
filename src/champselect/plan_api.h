#pragma once
// The plan's routes: setting and reading the player's pick and ban plans.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "champselect/armed_record.h"
#include "champselect/plan_record.h"
#include "league/api.h"
#include "support/answer.h"

namespace champselect {

// The request of POST "/api/plan", its fields as read.
struct PlanRequest {
  std::string type;  // "pick" or "ban"
  std::vector<std::int64_t> championIds;
  std::int64_t lockWithSecondsLeft = 0;  // 0: at once
};

// POST "/api/plan": an empty list clears the side's plan (never fails);
// otherwise the plan is checked and set for the player's pick or ban in this
// champion select, running or to come, replacing an arming of that kind.
// `known` is the champion catalogue's ids (empty: not checked). Refusals are
// ApiError 400: a type other than "pick" or "ban", more than 5 ids, an id
// twice, an unknown champion, seconds other than 0 or 5 to 20, no champion
// select, no action of that kind for the player.
Answer apiPlanSet(league::Api& league, PlanRecord& plan, ArmedRecord& armed, const PlanRequest& request,
                  const std::set<std::int64_t>& known);

// The plan as GET "/api/plan" and the state's "plan" answer it: PlanRecord's
// view, where an arming stands as a one-champion plan at once for its kind
// when `session` (or null) shows the armed action.
nlohmann::json planView(const PlanRecord& plan, const ArmedRecord& armed, const nlohmann::json& session);

// GET "/api/plan": planView with the session read now (none when it cannot be).
Answer apiPlanGet(league::Api& league, const PlanRecord& plan, const ArmedRecord& armed);

// The plan of the action's kind ends: the player hovered or locked it
// another way from the phone.
void endPlanFor(PlanRecord& plan, const nlohmann::json& action);

inline constexpr const char* planSaved = "Plan saved.";
inline constexpr const char* planCleared = "Plan cleared.";

}  // namespace champselect
