#pragma once
// Everything the simulator holds while it runs, and the three entry points
// the socket layer calls: one per port.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "draft.h"
#include "game_state.h"
#include "http_types.h"
#include "overrides.h"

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

  // League client port only.
  std::atomic<long> connections{0};
  std::atomic<long> tlsHandshakes{0};
  std::atomic<long> requests{0};

  // Back to the state at start: everything above but the password and the draft times.
  void reset();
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
SimResponse leagueAnswer(SimCore& core, const SimRequest& request);
SimResponse webAnswer(SimCore& core, const SimRequest& request);

}  // namespace sim
