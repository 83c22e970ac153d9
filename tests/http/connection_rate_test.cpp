// How often one address may open a connection: the bucket on its own, with a
// clock the test moves, and at the server's door.
#include "http/connection_rate.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/raw_socket.h"
#include "http/server.h"

namespace {
using namespace std::chrono_literals;

class Rate : public testing::Test {
 protected:
  ConnectionRate::Clock::time_point now = ConnectionRate::Clock::now();
  ConnectionRate rate{ConnectionRateLimits{3, 2, 4}, [this] { return now; }};

  int allowed(const std::string& host, int tries) {
    int count = 0;
    for (int i = 0; i < tries; ++i) count += rate.allow(host) ? 1 : 0;
    return count;
  }
};

TEST_F(Rate, ABurstThenTheRefillRateForEachAddressAlone) {
  EXPECT_EQ(allowed("10.0.0.1", 10), 3);
  EXPECT_EQ(allowed("10.0.0.2", 10), 3) << "another address has a bucket of its own";
  now += 500ms;
  EXPECT_EQ(allowed("10.0.0.1", 10), 1);
  now += 10s;
  EXPECT_EQ(allowed("10.0.0.1", 10), 3) << "never more than the burst after a quiet while";
}

// The table stays bounded: a full one forgets only addresses whose bucket
// has refilled, and lets newcomers in unmetered rather than lock them out.
TEST_F(Rate, AFullTableForgetsOnlyRefilledAddresses) {
  for (const char* host : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}) ASSERT_EQ(allowed(host, 3), 3);
  EXPECT_EQ(allowed("10.0.0.5", 10), 10) << "nothing to forget: unmetered";
  EXPECT_EQ(rate.remembered(), 4u);
  EXPECT_EQ(allowed("10.0.0.1", 1), 0) << "a spent bucket is not forgotten to make room";
  now += 2s;
  EXPECT_EQ(allowed("10.0.0.5", 10), 3);
  EXPECT_EQ(rate.remembered(), 1u);
}

// At the server: connections beyond an address's budget are closed unanswered,
// while another address is served.
TEST(ConnectionRateAtTheDoor, AnAddressOverItsRateIsClosedOthersAreServed) {
  ServerLimits limits;
  limits.newConnections = ConnectionRateLimits{4, 0.001, 64};
  RequestHandler handler;
  handler.fromHead = [](const Request&) -> std::optional<Response> {
    Response answer;
    answer.body = "hello";
    return answer;
  };
  HttpServer server("0", handler, limits);
  std::thread serving([&] { server.serve(); });
  auto ask = [&](const std::string& from) {
    RawSocket raw("127.0.0.1", server.port(), from);
    raw.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    return raw.readAll(5s);
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(ask("127.0.0.7").ends_with("hello")) << i;
  EXPECT_EQ(ask("127.0.0.7"), "") << "the fifth in a row";
  EXPECT_TRUE(ask("127.0.0.8").ends_with("hello"));
  server.stop();
  serving.join();
}

}  // namespace
