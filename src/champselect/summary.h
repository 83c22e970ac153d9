#pragma once
// The champion-select summary the phone draws from: the player, their team,
// the visible enemy picks, both sides' bans, the player's current pick or ban
// with the champions allowed for it, the seats acting now, the armed lock-in,
// the timer and the longest wait for the player's turn (turn_wait.h).
#include <nlohmann/json.hpp>

#include "champselect/armed_record.h"
#include "league/api.h"

namespace champselect {

// Condenses a session object read from the client. Never fails: missing or
// malformed parts read as zero values. Asks the client for the allowed
// champions only while the player has a pick or ban pending; when that read
// fails, "available" is null.
nlohmann::json summarizeSession(const nlohmann::json& session, league::Api& league, const ArmedRecord& armed);

}  // namespace champselect
