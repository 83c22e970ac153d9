// Someone on the Wi-Fi guesses PINs from hundreds of addresses through the
// real server, while the player's phone keeps polling. The clock of the PIN
// check is the test's, so minutes of guessing take a moment.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <thread>

#include "common/loopback_http.h"
#include "http/server.h"
#include "host/router.h"

namespace {

using namespace std::chrono_literals;

class PinGuessingLive : public testing::Test {
 protected:
  std::atomic<std::chrono::steady_clock::duration::rep> elapsed{0};
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::time_point{} + 1000h;
  PinGuard pins{"123456", [this] { return start + std::chrono::steady_clock::duration(elapsed.load()); }};
  Router router{stateRoute(), Pages{}, pins};
  HttpServer server{"0", router.handler()};
  std::thread serving{[this] { server.serve(); }};

  static Routes stateRoute() {
    Routes routes;
    routes.get["/api/state"] = [](const Fields&) { return Answer{{"phase", "None"}}; };
    return routes;
  }

  ~PinGuessingLive() override {
    server.stop();
    serving.join();
  }

  void advance(std::chrono::steady_clock::duration step) { elapsed += step.count(); }
  std::chrono::seconds simulated() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::duration(elapsed.load()));
  }
  LoopbackAnswer state(LoopbackHttp& client, const std::string& pin, const std::string& token = "") {
    if (token.empty()) return client.get("/api/state", {"X-Pin: " + pin});
    return client.get("/api/state", {"X-Pin: " + pin, "X-Device: " + token});
  }
};

TEST_F(PinGuessingLive, ThousandsOfGuessesFromHundredsOfAddresses) {
  constexpr int addresses = 300;
  constexpr int rounds = 10;  // guesses per address
  constexpr int threads = 6;
  ASSERT_GE(raiseOpenFileLimit(1024), 512) << "the guessers need a descriptor each";

  // The phone app signed in earlier and holds its device token.
  const std::string token = pins.checkPin("127.0.0.1:1", PinAttempt{"123456", "", true}).newDeviceToken;
  LoopbackHttp phone(server.port(), "127.0.0.1");
  ASSERT_EQ(state(phone, "123456", token).status, 200);

  std::vector<std::unique_ptr<LoopbackHttp>> guessers;
  for (int i = 0; i < addresses; ++i) {
    guessers.push_back(std::make_unique<LoopbackHttp>(server.port(), "127.1." + std::to_string(i / 200) + "." +
                                                                        std::to_string(1 + i % 200)));
  }
  std::atomic<int> wrongPin{0}, refused{0}, other{0};
  int phoneServed = 0, phonePolls = 0;
  // Each round every address makes one guess, and the clock moves on 20 s:
  // 3,000 guesses in 180 simulated seconds, the phone polling between rounds.
  for (int round = 0; round < rounds; ++round) {
    if (round > 0) advance(20s);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (int i = t; i < addresses; i += threads) {
          // Different PINs, none of them right.
          std::string guess = std::to_string(200000 + round * addresses + i);
          int status = state(*guessers[i], guess).status;
          (status == 401 ? wrongPin : status == 429 ? refused : other)++;
        }
      });
    }
    for (auto& worker : workers) worker.join();
    ++phonePolls;
    phoneServed += state(phone, "123456", token).status == 200;
  }

  const std::uint64_t compared = pins.comparedCount();
  const int guesses = addresses * rounds;
  std::cout << guesses << " wrong guesses from " << addresses << " addresses over " << simulated().count()
            << " simulated seconds: " << wrongPin << " PINs compared and refused (401), " << refused
            << " refused without comparing (429); " << compared << " PINs compared in all, the phone's included\n";
  EXPECT_EQ(other, 0) << "every guess gets 401 or 429";
  EXPECT_EQ(wrongPin + refused, guesses);
  EXPECT_EQ(phoneServed, phonePolls) << "the signed-in phone is served throughout";
  // The budget and one wrong PIN back per 6 s of the 180 s between the first and the last round.
  EXPECT_LE(wrongPin, PinGuard::guessBudget + 180 / 6);
  EXPECT_GE(wrongPin, PinGuard::guessBudget) << "the budget was there to be spent";
  EXPECT_EQ(compared, static_cast<std::uint64_t>(wrongPin + 2 + phonePolls));

  LoopbackHttp newPhone(server.port(), "127.2.0.1");
  EXPECT_EQ(state(newPhone, "123456").status, 429) << "a new address waits while the budget is spent";
  advance(6s);  // the guessing has stopped
  EXPECT_EQ(state(newPhone, "123456").status, 200) << "and signs in once it refills";
  EXPECT_EQ(state(phone, "123456", token).status, 200);
}

}  // namespace
