#pragma once
// Accepting a found match: by hand from the phone, or by itself while the
// auto-accept switch is on.
#include <atomic>
#include <nlohmann/json.hpp>

#include "league/api.h"
#include "support/answer.h"

namespace champselect {

// POST "/api/auto": stores the switch and answers {"ok", "autoAccept"} as read back.
Answer apiAuto(std::atomic<bool>& autoAcceptOn, bool enabled);

// POST "/api/accept": accepts the open ready check; 400 when none waits.
Answer apiAccept(league::Api& league);

// POST "/api/decline": declines the open ready check; 400 when none waits.
Answer apiDecline(league::Api& league);

// One pass of the auto-accept loop: while the switch is on, accepts a ready
// check that is in progress and that the player has not answered. Throws
// what the client link throws.
void autoAcceptPass(league::Api& league, const std::atomic<bool>& autoAcceptOn);

}  // namespace champselect
