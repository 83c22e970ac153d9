#pragma once
// `--scenario demo`: whole matches at human speed, for a newcomer watching
// Pickwire on a phone. Lobby, matchmaking, a ready check that waits for the
// player, a ranked draft in which the others ban, hover and pick by
// themselves and wait for the player's turns, the game, its end, and again.
#include "sim_core.h"

namespace sim {

// The length of each stage of the demo; `speed` divides them all (tests run
// the demo quickly, people at 1).
struct DemoPace {
  explicit DemoPace(double speed = 1);
  SteadyClock::duration lobby, matchmaking, readyCheckLimit, afterEveryoneReady, game, endOfGame;
  DraftTimes draft;
};

// Moves the game one notch when the current stage has lasted long enough;
// the clock (clock.h) calls it every few milliseconds.
void demoTick(GameState& game, const DemoPace& pace, SteadyClock::time_point now, std::int64_t wallMs);

}  // namespace sim
