#include "app/loops.h"

#include "champselect/armed_lockin.h"
#include "champselect/ready_check.h"

Loops::Loops(App& app) {
  const LoopPeriods& p = app.periods;
  start(p.autoAccept, p.autoAccept, [&app] { champselect::autoAcceptPass(*app.league, app.autoAcceptOn); });
  start(p.alerts, p.alerts, [&app] { app.notifyLoop.notifyPass(*app.league, app.ntfy(), app.autoAcceptOn); });
  start(p.armedLockIn, p.armedLockIn, [&app] { champselect::armPass(*app.league, app.armed); });
  start(p.updateFirst, p.updateEvery, [&app] { app.update.updatePass(*app.web, app.config.versionURL); });
}

Loops::~Loops() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void Loops::start(std::chrono::milliseconds first, std::chrono::milliseconds period, std::function<void()> pass) {
  threads_.emplace_back([this, first, period, pass = std::move(pass)] {
    for (auto wait = first; sleep(wait); wait = period) {
      try {
        pass();
      } catch (...) {
      }
    }
  });
}

bool Loops::sleep(std::chrono::milliseconds period) {
  std::unique_lock lock(mu_);
  return !wake_.wait_for(lock, period, [this] { return stopping_; });
}
