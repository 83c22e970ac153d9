#pragma once
// What moves with time alone: the demo's game when a scenario runs, the
// ready check's seconds and the others accepting after the player. Each
// change goes out on the event stream within a tick.
#include "scenario.h"
#include "sim_core.h"

namespace sim {

inline constexpr auto clockTick = std::chrono::milliseconds(10);

// Ticks until core.stop(); `demo` is null without a scenario.
void runClock(SimCore& core, const DemoPace* demo);

}  // namespace sim
