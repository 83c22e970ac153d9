#include <chrono>
#include <functional>
#include <thread>

#include "champselect/armed_lockin.h"
#include "champselect/ready_check.h"
#include "host/app.h"

namespace {
using namespace std::chrono_literals;

// Sleeps first, then works, for the life of the process. A failed pass is
// dropped; the next one tries again.
void startLoop(std::chrono::milliseconds first, std::chrono::milliseconds period, std::function<void()> pass) {
  std::thread([first, period, pass = std::move(pass)] {
    std::this_thread::sleep_for(first);
    for (;;) {
      try {
        pass();
      } catch (...) {
      }
      std::this_thread::sleep_for(period);
    }
  }).detach();
}
}  // namespace

void startLoops(App& app) {
  startLoop(1s, 1s, [&app] { champselect::autoAcceptPass(*app.league, app.autoAcceptOn); });
  // The alert loop starts here, between auto-accept and the armed lock-in, once it exists.
  startLoop(400ms, 400ms, [&app] { champselect::armPass(*app.league, app.armed); });
  startLoop(8s, 6h, [&app] { app.update.updatePass(*app.web, app.config.versionURL); });
}
