#pragma once
// One simulator, one program state with its background loops, and the HTTP
// server, shared by the tests of a suite.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <atomic>
#include <set>
#include <thread>

#include "app/loops.h"
#include "client/league_client.h"
#include "common/sim_process.h"
#include "common/wait.h"
#include "pickwire_server.h"
#include "test_app.h"

// A loopback port where nothing listens.
inline constexpr const char* unreachableURL = "http://127.0.0.1:1";

// A champion of the simulator's set that no one in the session holds, hovers or banned.
inline std::int64_t freeChampionIn(const nlohmann::json& session) {
  using json = nlohmann::json;
  std::set<std::int64_t> used;
  std::function<void(const json&)> collect = [&](const json& value) {
    if (value.is_object()) {
      for (const auto& [key, member] : value.items()) {
        if ((key == "championId" || key == "championPickIntent") && member.is_number()) {
          used.insert(member.get<std::int64_t>());
        }
        collect(member);
      }
    } else if (value.is_array()) {
      for (const auto& member : value) {
        if (member.is_number()) used.insert(member.get<std::int64_t>());
        collect(member);
      }
    }
  };
  collect(session);
  for (std::int64_t id : {103, 157, 99, 238, 64, 222, 412, 875, 1, 11, 20, 21, 22}) {
    if (!used.contains(id)) return id;
  }
  return 0;
}

class MatchFlow : public testing::Test {
 protected:
  using json = nlohmann::json;

  static inline SimProcess* sim = nullptr;
  static inline TestApp* testApp = nullptr;
  static inline App* app = nullptr;
  static inline Loops* loops = nullptr;
  static inline PickwireServer* server = nullptr;
  // How far the program's note clock runs ahead of the real one.
  static inline std::atomic<std::chrono::milliseconds> clockShift{};

  static void SetUpTestSuite() {
    sim = new SimProcess();
    sim->requireReady();
    clockShift = std::chrono::milliseconds(0);
    AppOptions options;
    options.clock = [] { return std::chrono::steady_clock::now() + clockShift.load(); };
    // Quicker than the program's own periods, so tests wait less for a pass.
    options.periods.autoAccept = std::chrono::milliseconds(100);
    options.periods.armedLockIn = std::chrono::milliseconds(100);
    testApp = new TestApp(PickwireServer::pin, [](Config& config) {
      config.leagueFolder = [folder = sim->folder()] { return folder; };
      config.championCdnURL = unreachableURL;
      config.versionURL = sim->webURL() + "/version.json";
      // The alerts loop runs too: its settings and alerts stay with the test.
      config.ntfyURL = sim->webURL();
    }, options);
    app = testApp->app.get();
    loops = new Loops(app->forLoops());
    server = new PickwireServer(*app);
  }
  static void TearDownTestSuite() {
    delete server;
    delete loops;
    delete testApp;
    delete sim;
    server = nullptr;
    loops = nullptr;
    app = nullptr;
    sim = nullptr;
  }

  void SetUp() override {
    sim->control("POST", "/sim/reset");
    app->forLoops().orders().autoAcceptOn = false;
    app->forLoops().orders().armed.disarm();
  }

  json state() {
    auto reply = server->get("/api/state");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json();
  }
  TestResponse post(const std::string& path, const json& body) { return server->post(path, body.dump()); }
  void setPhase(const std::string& phase) { sim->control("POST", "/sim/phase", {{"phase", phase}}); }

  // The writes that reached the client for `path`, as "METHOD body".
  std::vector<std::string> writesTo(const std::string& path) {
    std::vector<std::string> found;
    for (const auto& write : sim->writes()) {
      if (write.value("path", "") == path) {
        found.push_back(write.value("method", "") + (write["body"].is_null() ? "" : " " + write["body"].dump()));
      }
    }
    return found;
  }

  static bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return waitUntil(condition, limit);
  }

  // A champion of the simulator's set that no one in the session holds, hovers or banned.
  static std::int64_t freeChampion(const json& session) { return freeChampionIn(session); }
};
