// Phones and guessers on one IPv6 /64, as on a home network, where any host
// can take new addresses at will. The server runs in a network namespace the
// test makes (common/ipv6_lan.h) and is asked from many addresses of the
// /64; the PIN check's clock is the test's, so hours of guessing take a
// moment.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/ipv6_lan.h"
#include "common/loopback_http.h"
#include "host/router.h"
#include "http/server.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* rightPin = "123456";

// A different wrong PIN for each call.
std::string wrongPin() {
  static std::atomic<int> next{200000};
  return std::to_string(next++);
}

// The server with the program's router, on the namespace's thread.
struct LanServer {
  std::atomic<std::chrono::steady_clock::duration::rep> elapsed{0};
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::time_point{} + 1000h;
  PinGuard pins{rightPin, [this] { return start + std::chrono::steady_clock::duration(elapsed.load()); }};
  Router router{stateRoute(), Pages{}, pins, HostRule{"pc", "pc.home.arpa"}};
  HttpServer server{"0", router.handler()};
  std::thread serving{[this] { server.serve(); }};

  static Routes stateRoute() {
    Routes routes;
    routes.get["/api/state"] = [](const Fields&) { return Answer{{"phase", "None"}}; };
    return routes;
  }

  ~LanServer() {
    server.stop();
    serving.join();
  }

  void advance(std::chrono::steady_clock::duration step) { elapsed += step.count(); }

  // GET /api/state from peer `peer` of the /64, on a connection of its own.
  LoopbackAnswer state(int peer, const std::string& pin, std::vector<std::string> headers = {}) {
    LoopbackHttp client(server.port(), lanPeerAddress(peer), lanPcAddress);
    headers.push_back("X-Pin: " + pin);
    return client.get("/api/state", headers, 10s);
  }

  // The phone app's sign-in from `peer`: the right PIN, asking for a token.
  std::string signIn(int peer) {
    auto answer = state(peer, rightPin, {"X-Device-Wanted: 1"});
    EXPECT_EQ(answer.status, 200) << answer.error;
    return answer.header("X-Device-Token");
  }
};

class Ipv6Lan : public testing::Test {
 protected:
  // Runs `body` with the server up in a namespace of `peers` peer addresses,
  // or skips the test, saying why, when the namespace cannot be made.
  void onLan(int peers, const std::function<void(LanServer&)>& body) {
    std::string why = runOnIpv6Lan(peers, [&] {
      LanServer lan;
      body(lan);
    });
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

// A phone signed in from one address; guessers take forty others of the same
// /64, five wrong PINs each (just under the lock-out per address). Only the
// shared budget's worth of them is compared, and the /64 is no exception for
// anyone who holds no token, the phone's own address included.
TEST_F(Ipv6Lan, SigningInOpensTheBudgetToNoOtherAddressOfThe64) {
  onLan(41, [](LanServer& lan) {
    const std::string token = lan.signIn(1);
    ASSERT_FALSE(token.empty());
    int compared = 0, refused = 0, other = 0;
    for (int peer = 2; peer <= 41; ++peer) {
      for (int i = 0; i < PinGuard::strikes; ++i) {
        int status = lan.state(peer, wrongPin()).status;
        (status == 401 ? compared : status == 429 ? refused : other)++;
      }
    }
    EXPECT_EQ(other, 0);
    EXPECT_EQ(compared, PinGuard::guessBudget) << "wrong PINs compared beyond the shared budget";
    EXPECT_EQ(refused, 40 * PinGuard::strikes - PinGuard::guessBudget);
    EXPECT_EQ(lan.state(30, rightPin).status, 429) << "another address of the /64 with the right PIN waits";
    EXPECT_EQ(lan.state(1, rightPin).status, 429) << "so does the phone's own address without its token";
    EXPECT_EQ(lan.state(1, rightPin, {"X-Device: " + token}).status, 200) << "the phone's token passes";
    EXPECT_EQ(lan.state(41, rightPin, {"X-Device: " + token}).status, 200) << "from wherever it moved in the /64";
  });
}

// A kept token never stands in for the PIN: beside a wrong PIN it counts as a
// wrong PIN, towards the address's lock-out and the shared budget.
TEST_F(Ipv6Lan, ATokenWithAWrongPinCountsAsAWrongPin) {
  onLan(12, [](LanServer& lan) {
    const std::string token = lan.signIn(1);
    ASSERT_FALSE(token.empty());
    const std::vector<std::string> withToken{"X-Device: " + token};
    for (int i = 0; i < PinGuard::strikes; ++i) {
      EXPECT_EQ(lan.state(1, wrongPin(), withToken).status, 401) << "wrong PIN " << i + 1;
    }
    EXPECT_EQ(lan.state(1, rightPin, withToken).status, 429) << "locked out like any address after five";
    // Nine more addresses, the token and five wrong PINs each, spend the rest of the budget.
    for (int peer = 2; peer <= 10; ++peer) {
      for (int i = 0; i < PinGuard::strikes; ++i) EXPECT_EQ(lan.state(peer, wrongPin(), withToken).status, 401);
    }
    EXPECT_EQ(lan.state(11, rightPin).status, 429) << "the budget is spent for everyone without a token";
    EXPECT_EQ(lan.state(12, rightPin, withToken).status, 200);
    EXPECT_EQ(lan.pins.comparedCount(), 1u + 10 * PinGuard::strikes + 1);
  });
}

// The failure table is full: counts still adding up, and a few lock-outs. A
// new address's wrong PIN makes room by dropping the oldest lock-out, never a
// count, which would give its address five fresh guesses.
TEST_F(Ipv6Lan, CountsStillBuildingAreNeverPrunedToMakeRoom) {
  constexpr int counting = 1, firstOne = 2;  // the peers
  constexpr int ones = static_cast<int>(PinGuard::maxRecords) - 5;
  constexpr int firstLocked = firstOne + ones, locked = 4, newcomer = firstLocked + locked;
  onLan(newcomer, [&](LanServer& lan) {
    // One guess a refill step apart: the budget never runs dry, and the
    // lock-outs (five minutes) made at the end still hold.
    const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(PinGuard::guessRefill) /
                      PinGuard::guessBudget;
    auto guess = [&](int peer) {
      lan.advance(step);
      return lan.state(peer, wrongPin()).status;
    };
    for (int i = 0; i < PinGuard::strikes - 1; ++i) ASSERT_EQ(guess(counting), 401);
    for (int peer = firstOne; peer < firstOne + ones; ++peer) ASSERT_EQ(guess(peer), 401) << peer;
    for (int peer = firstLocked; peer < firstLocked + locked; ++peer) {
      for (int i = 0; i < PinGuard::strikes; ++i) ASSERT_EQ(guess(peer), 401) << peer;
    }
    ASSERT_EQ(lan.pins.recordCount(), PinGuard::maxRecords);

    EXPECT_EQ(guess(newcomer), 401) << "room made for the newcomer's count";
    EXPECT_EQ(lan.pins.recordCount(), PinGuard::maxRecords) << "the table stays bounded";
    EXPECT_EQ(lan.state(firstLocked + 1, rightPin).status, 429) << "a newer lock-out holds";
    EXPECT_EQ(lan.state(firstLocked, rightPin).status, 200) << "the oldest lock-out made the room";
    EXPECT_EQ(guess(counting), 401);
    EXPECT_EQ(lan.state(counting, rightPin).status, 429) << "its fifth wrong PIN locked it out: its count was kept";
  });
}

// The Host rule on the LAN's IPv6: the PC's address literal and its own names
// pass; a name someone else controls is refused before the PIN is looked at,
// so a rebinding page on the LAN spends none of the phone's budget.
TEST_F(Ipv6Lan, TheHostRuleOnIpv6) {
  onLan(2, [](LanServer& lan) {
    const std::string port = std::to_string(lan.server.port());
    struct Case {
      std::string host;
      int status;
    };
    const Case cases[] = {
        {"[fd00:5::1]:" + port, 200},
        {"[fd00:5::1]", 200},
        {"pc:" + port, 200},
        {"pc.local", 200},
        {"pc.home.arpa:" + port, 200},
        {"pc.attacker.example:" + port, 403},
        {"[fd00:5::1].attacker.example", 403},
        {"fd00:5::1", 403},  // an IPv6 literal is written in brackets
    };
    for (const auto& c : cases) {
      EXPECT_EQ(lan.state(1, rightPin, {"Host: " + c.host}).status, c.status) << c.host;
    }
    const auto comparedBefore = lan.pins.comparedCount();
    for (int i = 0; i < 2 * PinGuard::guessBudget; ++i) {
      ASSERT_EQ(lan.state(2, wrongPin(), {"Host: pc.attacker.example"}).status, 403);
    }
    EXPECT_EQ(lan.pins.comparedCount(), comparedBefore) << "no wrong PIN under a foreign name was compared";
    EXPECT_EQ(lan.state(2, rightPin).status, 200);
  });
}

}  // namespace
