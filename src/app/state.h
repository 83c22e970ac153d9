#pragma once
// GET "/api/state", the phone's heartbeat: the client's phase and whatever
// that phase needs the phone to show, with the parts of the other features
// the phone reads on every poll (the spell table, the update notice).
#include <atomic>

#include "alerts/update_check.h"
#include "champselect/armed_record.h"
#include "champselect/plan_record.h"
#include "league/api.h"
#include "support/answer.h"

// Never fails: a client that cannot be reached shows as "connected" false.
// Asks the client for the phase, and only in a ready check or champion select
// for more (at most four calls in all). `live` says that `league` answers
// from the live model, without calling the client; the answer tells so.
// With `plan`, the answer carries "plan" as GET "/api/plan" answers it.
Answer apiState(league::Api& league, const std::atomic<bool>& autoAcceptOn, const champselect::ArmedRecord& armed,
                const UpdateChecker& update, bool live = false, const champselect::PlanRecord* plan = nullptr);
