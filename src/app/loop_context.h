#pragma once
// What the background loops reach of the program, and nothing else of it.
//
// Threads: each loop's own thread, the five at once, beside the server's
// connection threads that share the same pieces through the routes. Guards:
// every shared piece guards itself (the League client's links and the live
// model, the orders, the update notice, the settings store and the change
// signal each hold a lock of their own); the alerts loop's memory is its
// thread's alone; the configuration is only read after start.
#include <chrono>

#include "alerts/notify_loop.h"
#include "alerts/ntfy.h"
#include "alerts/update_check.h"
#include "app/player_orders.h"
#include "champselect/catalogue.h"
#include "client/fetch_json.h"
#include "host/config.h"
#include "league/api.h"
#include "league/live_model.h"
#include "support/change_signal.h"

// How often each background loop works. Each sleeps `first` before its first pass.
struct LoopPeriods {
  using ms = std::chrono::milliseconds;
  ms autoAccept{1000};
  ms alerts{2000};
  ms armedLockIn{400};
  ms updateFirst{8000};
  ms updateEvery{6 * 3600 * 1000};
  // While the event stream is live, the resources the phone is shown are
  // read over REST this often, so one that went quiet on the stream is
  // corrected within about that long.
  ms modelCheck{2000};
};

class LoopContext {
 public:
  virtual ~LoopContext() = default;

  virtual const LoopPeriods& periods() const = 0;
  virtual const Config& config() const = 0;
  // The League client as the event passes read it: from the live model
  // while the event stream is live, else over REST.
  virtual league::Api& league() = 0;
  // Always over REST: the timed passes, a safety net that does not depend
  // on the stream.
  virtual league::Api& leagueRest() = 0;
  virtual client::WebJson& web() const = 0;
  virtual Ntfy ntfy() = 0;
  virtual PlayerOrders& orders() = 0;
  // The champions' names, for the plan's reasons.
  virtual champselect::ChampionCatalogue& champions() = 0;
  // The alerts loop's memory of what it sent: that loop's thread alone.
  virtual NotifyLoop& notifyLoop() = 0;
  // Written by the update loop, read by the state build.
  virtual UpdateChecker& update() = 0;
  // What the client's events tell; the loops wake on its changes.
  virtual league::LiveModel& model() = 0;
  virtual ChangeSignal& stateChanged() = 0;
};
