#pragma once
// Everything the simulator holds while it runs, and the three entry points
// the socket layer calls: one per port.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "draft.h"
#include "event_hub.h"
#include "game_state.h"
#include "http_types.h"
#include "overrides.h"
#include "resource_watch.h"

namespace sim {

struct SimSettings {
  std::string password;
  DraftTimes times;
};

struct SimCore {
  explicit SimCore(SimSettings settings);

  const std::string password;
  std::function<void()> dropLeagueConnections;  // set once the League client port listens

  // Guards every member below except the counters.
  std::mutex mu;
  GameState game;
  DraftTimes times;
  Overrides overrides;
  json writeLog = json::array();
  json ntfyLog = json::array();
  std::string manifestVersion = "1.1.1";
  std::string recommendedShape = "list";
  ResourceWatch watch{game};

  // The event stream on the League client port; it has a lock of its own,
  // always taken after `mu` when both are.
  EventHub streams;

  // League client port only.
  std::atomic<long> connections{0};
  std::atomic<long> tlsHandshakes{0};
  std::atomic<long> requests{0};

  // Back to the state at start: everything above but the password and the
  // draft times, and the stream's settings; open streams stay.
  void reset();
  // Publishes the events of what changed since the last call; the caller
  // holds `mu` for the second.
  void publishChanges();
  void publishChangesLocked(bool timedOnly = false) { watch.publishChanges(game, overrides, streams, timedOnly); }
  // Waits, but returns early once stop() was called.
  void pause(std::chrono::milliseconds length);
  void stop();
  bool stopping();

 private:
  const DraftTimes startTimes_;
  std::mutex stopMu_;
  std::condition_variable stopCv_;
  bool stopping_ = false;
};

// Requests on the League client port (Basic auth, except for /sim/).
SimResponse handleLeagueRequest(SimCore& core, const SimRequest& request);
// Requests on the web port: the CDN, the version manifest, ntfy and /sim/.
SimResponse handleWebRequest(SimCore& core, const SimRequest& request);

// The parts behind them, one file each.
SimResponse controlAnswer(SimCore& core, const SimRequest& request);
SimResponse streamControlAnswer(SimCore& core, const SimRequest& request, const json& body);
SimResponse streamUpgradeAnswer(SimCore& core, const SimRequest& request, bool authorized);
SimResponse leagueAnswer(SimCore& core, const SimRequest& request);
SimResponse webAnswer(SimCore& core, const SimRequest& request);

}  // namespace sim
