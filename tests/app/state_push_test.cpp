// The push stream's bookkeeping of phones: how many streams each may hold,
// how many go to requests without a device token, and that a phone's entry
// goes with its last stream. Streams run on threads of the test against an
// App with no League client; a stream ends when its writer says the peer is
// gone or a newer stream supersedes it.
#include "app/state_push.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/sim_process.h"
#include "test_app.h"

namespace {

using namespace std::chrono_literals;

// One opened stream, its body run on a thread of its own.
class RunningStream {
 public:
  explicit RunningStream(Response response) : status(response.status) {
    if (!response.stream) return;
    auto body = std::move(response.stream);
    done_ = std::async(std::launch::async, [this, body = std::move(body)]() mutable {
      body([this](std::string_view) { return !peerGone_.load(); });
      body = nullptr;  // gives the stream's place back, as the server does with the answer
    });
  }
  ~RunningStream() { hangUp(); }

  // True once the body returned by itself within `limit`.
  bool ends(std::chrono::milliseconds limit) {
    return done_.valid() && done_.wait_for(limit) == std::future_status::ready;
  }
  bool running() { return done_.valid() && done_.wait_for(0s) != std::future_status::ready; }
  void hangUp() {
    peerGone_ = true;
    if (done_.valid()) done_.wait();
  }

  const int status;

 private:
  std::atomic<bool> peerGone_{false};
  std::future<void> done_;
};

class StreamsPerPhone : public testing::Test {
 protected:
  TestApp testApp{"123456", [](Config&) {}};
  // Quick passes, so a superseded stream notices within milliseconds.
  StatePush push{testApp.app->forRoutes(), PushTimes{10ms, 10ms, 10ms}};

  std::unique_ptr<RunningStream> open(const std::string& key, bool knownDevice) {
    return std::make_unique<RunningStream>(push.open(key, knownDevice));
  }
};

TEST_F(StreamsPerPhone, ANewStreamOfADeviceEndsItsOldestBeyondAFew) {
  std::vector<std::unique_ptr<RunningStream>> streams;
  for (std::size_t i = 0; i < StatePush::perDevice; ++i) streams.push_back(open("device a", true));
  for (auto& stream : streams) EXPECT_EQ(stream->status, 200);
  streams.push_back(open("device a", true));
  EXPECT_TRUE(streams[0]->ends(10s)) << "the oldest made way";
  for (std::size_t i = 1; i < streams.size(); ++i) EXPECT_TRUE(streams[i]->running()) << i;
  auto other = open("device b", true);
  EXPECT_TRUE(other->running()) << "another device keeps its own";
  EXPECT_TRUE(streams[1]->running());
}

// Requests without a kept token share a few streams, so streams held by
// others never take the connections a phone with its token needs.
TEST_F(StreamsPerPhone, StreamsWithoutATokenAreFewAndKeepRoomForDevices) {
  std::vector<std::unique_ptr<RunningStream>> byAddress;
  for (std::size_t i = 0; i < StatePush::withoutDevice; ++i) {
    byAddress.push_back(open("address 10.0.0." + std::to_string(i), false));
    EXPECT_EQ(byAddress.back()->status, 200) << i;
  }
  auto refused = push.open("address 10.0.1.1", false);
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, R"({"error":"Too many streams"})");
  EXPECT_FALSE(refused.stream);

  auto phone = open("device a", true);
  EXPECT_EQ(phone->status, 200) << "a device with its token still gets one";

  auto again = open("address 10.0.0.0", false);
  EXPECT_EQ(again->status, 200) << "an address swaps its own stream for a new one";
  EXPECT_TRUE(byAddress[0]->ends(10s));

  byAddress[1]->hangUp();
  EXPECT_EQ(open("address 10.0.1.1", false)->status, 200) << "a stream that ended gives its place back";
}

// Keys are only kept while their streams are open: a client opening stream
// after stream under new keys leaves nothing behind.
TEST_F(StreamsPerPhone, APhoneIsForgottenWithItsLastStream) {
  for (int i = 0; i < 50; ++i) {
    open("device " + std::to_string(i), true)->hangUp();
    open("address 10.0.0." + std::to_string(i), false)->hangUp();
  }
  EXPECT_EQ(push.phones(), 0u);

  // An answer dropped before its body ran (the peer left during the head) too.
  for (std::size_t i = 0; i < 2 * StatePush::withoutDevice; ++i) {
    EXPECT_EQ(push.open("address 10.0.2." + std::to_string(i), false).status, 200) << i;
  }
  EXPECT_EQ(push.phones(), 0u);

  auto first = open("device x", true);
  auto second = open("device x", true);
  first->hangUp();
  EXPECT_EQ(push.phones(), 1u) << "still one stream open";
  second->hangUp();
  EXPECT_EQ(push.phones(), 0u);
}

// A League client that takes seconds to answer is slow, not gone: while
// the state is being built from it, the stream's heartbeat keeps its time,
// so the phone never takes a slow client for a PC that cannot be reached.
TEST(PushToASlowClient, TheHeartbeatKeepsItsTimeWhileTheStateIsBuilt) {
  SimProcess sim;
  sim.requireReady();
  sim.override({{"path", "/lol-gameflow/v1/gameflow-phase"}, {"delayMs", 3000}});
  TestApp testApp{"123456", [&sim](Config& config) {
    config.leagueFolder = [folder = sim.folder()] { return folder; };
  }};
  const auto heartbeat = 200ms;
  StatePush push{testApp.app->forRoutes(), PushTimes{heartbeat, 50ms, 50ms}};

  using Clock = std::chrono::steady_clock;
  std::mutex mu;
  std::vector<std::pair<Clock::time_point, std::string>> writes;
  std::atomic<bool> gone{false};
  Response response = push.open("device a", true);
  ASSERT_EQ(response.status, 200);
  const auto opened = Clock::now();
  auto done = std::async(std::launch::async, [&] {
    response.stream([&](std::string_view chunk) {
      std::lock_guard lock(mu);
      writes.emplace_back(Clock::now(), std::string(chunk));
      return !gone.load();
    });
  });
  // Long enough for the first state, built at the client's pace, and a second build.
  std::this_thread::sleep_for(4500ms);
  gone = true;
  done.wait();

  std::lock_guard lock(mu);
  ASSERT_FALSE(writes.empty());
  std::size_t heartbeatsBeforeState = 0;
  bool stateSent = false;
  auto last = opened;
  for (const auto& [at, chunk] : writes) {
    if (chunk.rfind("data: ", 0) == 0) stateSent = true;
    if (!stateSent && chunk == ":\n\n") ++heartbeatsBeforeState;
    // Generous against a busy machine, far below the client's 3 s.
    EXPECT_LT(at - last, 1500ms) << "a gap in the stream while the client was slow";
    last = at;
  }
  EXPECT_TRUE(stateSent) << "the state still comes once the client answers";
  // Every 200 ms for the 3 s of the first state's build; a loaded machine may lose a few.
  EXPECT_GE(heartbeatsBeforeState, 5u);
  EXPECT_LT(writes.front().first - opened, 1500ms);
}

}  // namespace

namespace {

// The stream pushes a state when it differs from the last one pushed, and
// not for what only time moves: the draft's clocks and the ready check's.
TEST(StateComparison, LeavesOutTheClocksAndNothingElse) {
  const Answer base = {{"phase", "ChampSelect"},
                       {"champSelect", {{"myTurnWithinMs", 40000},
                                        {"timer", {{"phase", "BAN_PICK"}, {"msLeft", 10000}}},
                                        {"me", {{"championId", 0}}}}}};
  Answer later = base;
  later["champSelect"]["myTurnWithinMs"] = 38000;
  later["champSelect"]["timer"]["msLeft"] = 8000;
  EXPECT_EQ(comparable(base), comparable(later));

  Answer picked = later;
  picked["champSelect"]["me"]["championId"] = 117;
  EXPECT_NE(comparable(base), comparable(picked));
  Answer nextStage = base;
  nextStage["champSelect"]["timer"]["phase"] = "FINALIZATION";
  EXPECT_NE(comparable(base), comparable(nextStage));

  const Answer check = {{"phase", "ReadyCheck"}, {"readyCheck", {{"timer", 2}, {"response", "None"}}}};
  Answer checkLater = check;
  checkLater["readyCheck"]["timer"] = 5;
  EXPECT_EQ(comparable(check), comparable(checkLater));
  checkLater["readyCheck"]["response"] = "Accepted";
  EXPECT_NE(comparable(check), comparable(checkLater));
}

}  // namespace
