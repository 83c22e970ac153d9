#pragma once
// The process state that main owns: configuration, the PIN guard, and the
// parts that handlers and background loops share.
#include <memory>

#include "host/config.h"
#include "host/pin.h"
#include "host/router.h"

struct App {
  Config config;
  std::unique_ptr<PinGuard> pins;
};

// The whole API route table, each route wired to its handler.
Routes apiRoutes(App& app);

// Starts the background loops, each on a thread of its own, in their fixed order.
void startLoops(App& app);
