#pragma once
// GET "/api/state", the phone's heartbeat: the client's phase and whatever
// that phase needs the phone to show.
#include <atomic>
#include <nlohmann/json.hpp>

#include "alerts/update_check.h"
#include "champselect/armed_record.h"
#include "client/lcu.h"

namespace champselect {

// Never fails: a client that cannot be reached shows as "connected" false.
// Asks the client for the phase, and only in a ready check or champion select
// for more (at most four calls in all).
nlohmann::json apiState(client::LeagueApi& league, const std::atomic<bool>& autoAcceptOn, const ArmedRecord& armed,
                        const UpdateChecker& update);

}  // namespace champselect
