#include "clock.h"

namespace sim {

void runClock(SimCore& core, const DemoPace* demo) {
  while (!core.stopping()) {
    {
      std::lock_guard lock(core.mu);
      if (demo) demoTick(core.game, *demo, SteadyClock::now(), wallClockMs());
      // Without the demo only time moves anything here; requests publish their own changes.
      core.publishChangesLocked(!demo);
    }
    core.pause(clockTick);
  }
}

}  // namespace sim
