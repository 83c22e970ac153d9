#pragma once
// The events of resources Pickwire does not read, which the real client
// sends all the time (chat, hovercards, the messaging service, loot): a few
// a second and a large one now and then, or a burst at the rate a test sets.
#include <cstdint>
#include <string>

#include "sim_core.h"

namespace sim {

struct TrickleEvent {
  std::string uri;
  const char* eventType;
  std::string data;  // JSON text
};

// The n-th event of the trickle, of about `bytes` of data; with 0 the usual
// mix: small events, and every 24th a loot map of some 200 KB.
TrickleEvent trickleEvent(std::uint64_t n, std::int64_t bytes);

// Publishes the trickle at the rate set in core.streams until core.stop().
void runTrickle(SimCore& core);

}  // namespace sim
