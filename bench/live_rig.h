#pragma once
// The program in this process against the simulated client, with the loops
// at their production periods, switched between the two ways it learns of
// the client's changes: polling over REST alone (no event stream), and the
// event stream with its live model. The reaction benchmarks time the same
// steps both ways.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/loops.h"
#include "app/pickwire_server.h"
#include "app/test_app.h"
#include "common/sim_process.h"
#include "common/wait.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Nearest rank: with fewer than 100 values, p99 is the largest.
inline double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

struct LiveRig {
  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<TestApp> made;
  App* app = nullptr;
  std::unique_ptr<Loops> loops;
  std::unique_ptr<PickwireServer> server;

  LiveRig() : sim(std::make_unique<SimProcess>()) {
    sim->requireReady();
    made = std::make_unique<TestApp>(PickwireServer::pin, [this](Config& config) {
      config.leagueFolder = [folder = sim->folder()] { return folder; };
      config.versionURL = sim->webURL() + "/version.json";
      // The champion catalogue comes from the simulator's CDN, never the real one.
      config.championCdnURL = sim->webURL();
      // The alerts loop runs too, as in the program: its records stay here.
      config.ntfyURL = sim->webURL();
    });
    app = made->app.get();
    loops = std::make_unique<Loops>(app->forLoops());
    server = std::make_unique<PickwireServer>(*app);
  }
  // The server and loops end before the App they use.
  ~LiveRig() {
    server.reset();
    loops.reset();
    made.reset();
  }

  // Opens the event stream and waits for the model to be live, or closes it
  // and waits for every reader to be back on REST. False when that did not happen.
  bool setLive(bool live) {
    if (live) {
      app->followEvents();
    } else {
      app->stopFollowingEvents();
    }
    return waitUntil([&] { return app->forLoops().model().live() == live; }, std::chrono::seconds(10));
  }

  // Waits until a write the simulator logged after its first `skip` ones
  // matches: polled every millisecond, so the time is the moment of arrival
  // give or take about a millisecond. False when `limit` passes first.
  bool awaitWrite(const std::function<bool(const nlohmann::json& write)>& matches, Clock::time_point since,
                  std::chrono::milliseconds limit, std::size_t skip = 0) {
    while (Clock::now() - since < limit) {
      auto log = sim->writes();
      for (std::size_t i = skip; i < log.size(); ++i) {
        if (matches(log[i])) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

}  // namespace bench
