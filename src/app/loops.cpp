#include "app/loops.h"

#include "champselect/armed_lockin.h"
#include "champselect/ready_check.h"

Loops::Loops(App& app) {
  const LoopPeriods& p = app.periods;
  start(autoAccept, p.autoAccept, p.autoAccept,
        [&app] { champselect::autoAcceptPass(app.league(), app.autoAcceptOn); });
  start(alerts, p.alerts, p.alerts, [&app] { app.notifyLoop.notifyPass(app.league(), app.ntfy(), app.autoAcceptOn); });
  start(armedLockIn, p.armedLockIn, p.armedLockIn, [&app] { champselect::armPass(app.league(), app.armed); });
  start(updateCheck, p.updateFirst, p.updateEvery, [&app] { app.update.updatePass(app.web(), app.config.versionURL); });
}

Loops::~Loops() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

bool Loops::awaitPasses(Loop loop, std::uint64_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mu_);
  const std::uint64_t target = passes_[loop] + count;
  return passed_.wait_for(lock, limit, [&] { return passes_[loop] >= target; });
}

void Loops::start(Loop loop, std::chrono::milliseconds first, std::chrono::milliseconds period,
                  std::function<void()> pass) {
  threads_.emplace_back([this, loop, first, period, pass = std::move(pass)] {
    for (auto wait = first; sleep(wait); wait = period) {
      try {
        pass();
      } catch (...) {
      }
      {
        std::lock_guard lock(mu_);
        ++passes_[loop];
      }
      passed_.notify_all();
    }
  });
}

bool Loops::sleep(std::chrono::milliseconds period) {
  std::unique_lock lock(mu_);
  return !wake_.wait_for(lock, period, [this] { return stopping_; });
}
