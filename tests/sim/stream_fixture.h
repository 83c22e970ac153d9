#pragma once
// A simulator and clients of its event stream, for the stream's tests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "common/sim_process.h"
#include "wamp_client.h"

inline const std::string allEventsTopic = "OnJsonApiEvent";
inline const std::string phaseUri = "/lol-gameflow/v1/gameflow-phase";

class SimStream : public testing::Test {
 protected:
  explicit SimStream(const std::vector<std::string>& args = {}) : sim(args) {}
  void SetUp() override { ASSERT_TRUE(sim.ready()) << sim.readyLine(); }

  WampClient::Options withPassword() {
    WampClient::Options options;
    options.authorization = sim.authorization();
    return options;
  }
  std::unique_ptr<WampClient> connect(WampClient::Options options) {
    return std::make_unique<WampClient>(sim.lcuURL(), std::move(options));
  }
  nlohmann::json streamStats() { return sim.control("GET", "/sim/stream"); }
  nlohmann::json setStream(const nlohmann::json& settings) { return sim.post("/sim/stream", settings); }

  // Polls /sim/stream until `done` holds for it; false at the deadline.
  bool waitForStats(const std::function<bool(const nlohmann::json&)>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (done(streamStats())) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // An open client that has had its welcome and whose subscriptions are in
  // place (the protocol acknowledges none, so the simulator's count tells).
  std::unique_ptr<WampClient> subscribed(const std::vector<std::string>& topics,
                                         std::optional<WampClient::Options> options = std::nullopt) {
    long before = streamStats()["subscriptions"].get<long>();
    auto client = connect(options.value_or(withPassword()));
    EXPECT_TRUE(client->open()) << client->status() << " " << client->error();
    EXPECT_TRUE(client->firstMessage()) << "no welcome";
    for (const auto& topic : topics) client->subscribe(topic);
    long wanted = before + static_cast<long>(topics.size());
    EXPECT_TRUE(waitForStats([&](const nlohmann::json& stats) { return stats["subscriptions"] == wanted; }))
        << streamStats().dump();
    return client;
  }

  static std::function<bool(const WampEvent&)> withUri(const std::string& uri) {
    return [uri](const WampEvent& event) { return event.uri == uri; };
  }
  // The events of one resource among `events`.
  static std::vector<WampEvent> ofUri(const std::vector<WampEvent>& events, const std::string& uri) {
    std::vector<WampEvent> found;
    for (const auto& event : events) {
      if (event.uri == uri) found.push_back(event);
    }
    return found;
  }

  SimProcess sim;
};
