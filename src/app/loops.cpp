/*
 * Runs the background work, each loop on a thread of its own that sleeps until its next due time
 * or until it is woken. Model changes arrive in changed(), which flags the loops concerned; a pass
 * can flag another loop through wake(). A woken pass reads the client through league(), a timed
 * one through leagueRest(). The flags, the pass counts and the stop request are shared under mu_,
 * which is not held while a pass runs.
 */
#include "app/loops.h"

#include <cstdio>

#include "champselect/armed_lockin.h"
#include "champselect/plan_pass.h"
#include "champselect/ready_check.h"
#include "league/paths.h"

namespace paths = league::paths;

namespace {
// A champion's name from the catalogue; its id when the catalogue lacks it.
std::string championName(LoopContext& app, std::int64_t id) {
  const auto listing = app.champions().loadChamps(app.league(), app.web(), app.config().championCdnURL);
  if (listing.champions) {
    for (const auto& entry : *listing.champions) {
      if (entry.ID == id) return entry.Name;
    }
  }
  // Reached when the listing has no champions or none with this id: id 7 gives "Champion 7".
  return "Champion " + std::to_string(id);
}
}  // namespace

Loops::Loops(LoopContext& app) : app_(app) {
  const LoopPeriods& p = app.periods();
  start(autoAccept, p.autoAccept, p.autoAccept, plain([&app](league::Api& league) {
          champselect::autoAcceptPass(league, app.orders().autoAcceptOn, app.orders().readyCheckAnswers);
        }));
  start(alerts, p.alerts, p.alerts,
        plain([&app](league::Api& league) {
          // The armed record is asked first, and the plan only when that record has nothing for
          // the action, so an arming outranks a planned turn.
          app.notifyLoop().notifyPass(league, app.ntfy(), app.orders().autoAcceptOn, [&app](std::int64_t actionId) {
            switch (app.orders().armed.forAction(actionId)) {
              case champselect::ArmedRecord::ForAction::armed: return TurnArming::armed;
              case champselect::ArmedRecord::ForAction::locked: return TurnArming::lockedIn;
              case champselect::ArmedRecord::ForAction::refused: return TurnArming::failed;
              case champselect::ArmedRecord::ForAction::none: break;
            }
            // The plan's turns alert through the same path as the arming's.
            switch (app.orders().plan.forAction(actionId)) {
              case champselect::PlanRecord::ForAction::planned: return TurnArming::armed;
              case champselect::PlanRecord::ForAction::locked: return TurnArming::lockedIn;
              case champselect::PlanRecord::ForAction::failed: return TurnArming::failed;
              case champselect::PlanRecord::ForAction::none: break;
            }
            return TurnArming::none;
          });
        }));
  start(armedLockIn, p.armedLockIn, p.armedLockIn,
        [this, &app](league::Api& league) -> std::optional<std::chrono::milliseconds> {
          // Read before armPass, which may end the arming; read afterwards, a lock-in just made
          // would look as if nothing had been armed.
          const bool wasArmed = app.orders().armed.copy().active;
          champselect::armPass(league, app.orders().armed);
          // Taken between the two passes, so the comparison below shows what changed in the plan
          // from here on.
          const auto planSeen = app.orders().plan.viewVersion();
          const auto next = champselect::planPass(league, app.orders().plan, [&app](std::int64_t id) {
            return championName(app, id);
          });
          // A lock-in's note, an ended arming or what the plan did is news for
          // the phone at once, and a refused lock-in for the alerts.
          if (wasArmed || app.orders().plan.viewVersion() != planSeen) {
            app.stateChanged().bump();
            wake(alerts);
          }
          // The delay the plan asks for, if any; start() uses it only to bring the next pass
          // forward.
          return next;
        });
  start(updateCheck, p.updateFirst, p.updateEvery,
        plain([&app](league::Api&) { app.update().updatePass(app.web(), app.config().versionURL); }));
  // Never woken by the model: it is what catches the model out.
  start(modelCheck, p.modelCheck, p.modelCheck, plain([&app](league::Api& rest) {
    for (const auto& path : app.model().check(rest)) {
      std::fprintf(stderr, "The League client sent no event for a change of %s; it is corrected from a direct read.\n",
                   path.c_str());
    }
  }));
  // Registered after the loops are started; a change before this point wakes none of them and is
  // left to their timed passes.
  listener_ = app.model().onChange([this](const std::string& path) { changed(path); });
}

Loops::~Loops() {
  // Comes first, so that later model changes no longer call into an object that is ending.
  app_.model().removeListener(listener_);
  {
    std::lock_guard lock(mu_);
    // Set under the lock, so a thread between testing the condition and falling asleep cannot miss
    // the notification.
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for a pass already running to finish; a pass is not interrupted.
  for (auto& thread : threads_) thread.join();
}

void Loops::wake(Loop loop) {
  {
    std::lock_guard lock(mu_);
    // A flag and not a count: several wakes before the loop gets to run lead to one pass.
    woken_[loop] = true;
  }
  wake_.notify_all();
}

void Loops::changed(const std::string& path) {
  // An empty path stands for a change of everything and wakes the three loops below. The update
  // and model checks are not flagged here and keep to their timers.
  const bool all = path.empty();
  {
    std::lock_guard lock(mu_);
    if (all || path == paths::readyCheck) woken_[autoAccept] = true;
    if (all || path == paths::session) woken_[armedLockIn] = true;
    if (all || path == paths::gameflowPhase || path == paths::readyCheck || path == paths::session) {
      woken_[alerts] = true;
    }
  }
  wake_.notify_all();
}

bool Loops::awaitPasses(Loop loop, std::uint64_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mu_);
  // Counts from the moment of the call: with 4 passes done and a count of 2, it waits for the
  // sixth. A pass already under way counts as one of them. The result is false if the limit runs
  // out first.
  const std::uint64_t target = passes_[loop] + count;
  return passed_.wait_for(lock, limit, [&] { return passes_[loop] >= target; });
}

void Loops::start(Loop loop, std::chrono::milliseconds first, std::chrono::milliseconds period, Pass pass) {
  threads_.emplace_back([this, loop, first, period, pass = std::move(pass)] {
    auto due = std::chrono::steady_clock::now() + first;
    while (true) {
      bool woken;
      {
        std::unique_lock lock(mu_);
        wake_.wait_until(lock, due, [&] { return stopping_ || woken_[loop]; });
        if (stopping_) return;
        woken = woken_[loop];
        // Cleared before the pass runs, so a change that arrives during it leads to another pass
        // and is not lost.
        woken_[loop] = false;
      }
      std::optional<std::chrono::milliseconds> wanted;
      try {
        wanted = pass(woken ? app_.league() : app_.leagueRest());
      } catch (...) {
      }
      const auto now = std::chrono::steady_clock::now();
      // Only a timed pass moves the due time, so frequent wakes cannot put off the timed REST
      // read. With a period of 400 ms, a wake at 100 ms leaves the timed pass due at 400.
      if (!woken) due = now + period;
      // Can only shorten the wait: with 400 ms left, a wish for 150 is taken and one for 900 is
      // ignored.
      if (wanted && now + *wanted < due) due = now + *wanted;
      {
        std::lock_guard lock(mu_);
        ++passes_[loop];
      }
      passed_.notify_all();
    }
  });
}
