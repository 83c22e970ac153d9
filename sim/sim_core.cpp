/*
 * Resets the simulator's shared state, publishes what changed in it, and offers a wait that can be
 * cut short. The state sits under `mu`, while the stop flag has a mutex of its own, so pausing and
 * stopping never wait for a holder of `mu`.
 */
#include "sim_core.h"

namespace sim {

SimCore::SimCore(SimSettings settings)
    : password(std::move(settings.password)), times(settings.times), startTimes_(settings.times) {}

void SimCore::reset() {
  streams.reset();
  std::lock_guard lock(mu);
  game = GameState{};
  times = startTimes_;
  overrides.clear();
  writeLog = json::array();
  ntfyLog = json::array();
  manifestVersion = "1.1.1";
  recommendedShape = "list";
  watch.silenceNone();
  connections = 0;
  tlsHandshakes = 0;
  requests = 0;
  publishChangesLocked();
}

void SimCore::publishChanges() {
  std::lock_guard lock(mu);
  publishChangesLocked();
}

void SimCore::pause(std::chrono::milliseconds length) {
  std::unique_lock lock(stopMu_);
  // The predicate also catches a stop() made before the wait began. Nothing clears the flag, not
  // even reset(), so each later pause returns at once.
  stopCv_.wait_for(lock, length, [&] { return stopping_; });
}

void SimCore::stop() {
  std::lock_guard lock(stopMu_);
  stopping_ = true;
  stopCv_.notify_all();
}

bool SimCore::stopping() {
  std::lock_guard lock(stopMu_);
  return stopping_;
}

}  // namespace sim
