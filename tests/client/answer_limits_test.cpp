// Answers larger than their caller takes, from a loopback server that sends
// far more than any limit (or says it will): the League client's cap, the
// web's decoded-bytes limits, and which redirects each transport follows.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "client/league_client.h"
#include "hostile_server.h"
#include "support/errors.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far more than the socket buffers on both ends hold, so a client that
// stopped reading leaves most of it unsent.
constexpr std::uint64_t endless = 256ull << 20;
constexpr auto deadline = 10s;

struct Case {
  const char* path;
  HostileServer::Answer answer;
  bool arrives;           // else the call fails, well before the deadline
  bool mostLeftUnsent;    // the server saw the client hang up long before the end
};

// Runs every case against one server; `call` makes the request and gives
// back the body length, or throws.
template <typename Call>
void runCases(const std::vector<Case>& cases, std::uint64_t limit, Call call) {
  HostileServer server;
  for (const auto& c : cases) server.answer(c.path, c.answer);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto start = Clock::now();
    if (c.arrives) {
      EXPECT_EQ(call(server.url() + c.path), limit);
    } else {
      EXPECT_ANY_THROW(call(server.url() + c.path));
      EXPECT_LT(Clock::now() - start, deadline / 2) << "the limit ends the exchange, not the deadline";
    }
    HostileServer::Served served = server.servedFor(c.path, 10s);
    EXPECT_EQ(served.path, c.path) << "the server finished the request";
    if (c.mostLeftUnsent) {
      EXPECT_TRUE(served.peerLeft);
      EXPECT_FALSE(served.whole);
      EXPECT_LT(served.bodySent, endless / 2) << "sent before the client hung up";
    }
  }
}

TEST(LeagueAnswerLimit, BodiesUpToEightMiBArriveAndLargerOnesFailLikeAnUnreachableClient) {
  const std::uint64_t cap = client::LeagueClient::answerLimit;
  ASSERT_EQ(cap, 8u << 20);
  const std::vector<Case> cases = {
      {"/stated-at-cap", {headWithLength(cap), filler(cap), false}, true, false},
      {"/chunked-at-cap", {chunkedHead(), chunkedFiller(cap), false}, true, false},
      {"/until-close-at-cap", {untilCloseHead(), filler(cap), false}, true, false},
      // Refused on the stated length alone: no body ever comes, and the
      // client must not wait for one.
      {"/stated-one-over", {headWithLength(cap + 1), {}, true}, false, false},
      {"/stated-a-terabyte", {headWithLength(1ull << 40), {}, true}, false, false},
      {"/chunked-one-over", {chunkedHead(), chunkedFiller(cap + 1), false}, false, false},
      {"/chunked-endless", {chunkedHead(), chunkedFiller(endless), false}, false, true},
      {"/until-close-endless", {untilCloseHead(), filler(endless), false}, false, true},
  };
  runCases(cases, cap, [](const std::string& url) {
    std::string base = url.substr(0, url.find('/', 7));
    client::LeagueClient league(std::make_shared<client::Discovery>(base, client::platformSources({})),
                                client::makeLeagueHttpClient());
    try {
      client::RawReply reply = league.lcuRaw("GET", url.substr(base.size()), std::nullopt, deadline);
      EXPECT_EQ(reply.status, 200);
      return static_cast<std::uint64_t>(reply.body.size());
    } catch (const LeagueNotRunning&) {
      throw;  // the failure every caller already handles
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not the unreachable-client failure: " << e.what();
      throw;
    }
  });
}

// Four calls at once meet a client that sends each of them 6 MiB, under the
// cap of one, and holds the last byte until all four have had the rest: the
// answers being read together are bounded, so some fail rather than all four
// being held in memory at once; the others arrive, and afterwards the bound
// is free again.
TEST(LeagueAnswerLimit, AnswersReadAtOnceAreBoundedTogether) {
  constexpr std::uint64_t size = 6u << 20;
  constexpr int calls = 4;
  std::mutex mu;
  std::condition_variable changed;
  int holding = 0, failed = 0;
  auto release = [&] { return holding == calls || failed > 0; };
  HostileServer server;
  server.answer("/six", {headWithLength(size), [&] {
                           return [&, rest = filler(size - 1)(), held = false]() mutable {
                             std::string piece = rest();
                             if (!piece.empty() || held) return piece;
                             held = true;
                             std::unique_lock lock(mu);
                             ++holding;
                             changed.notify_all();
                             changed.wait_for(lock, 20s, release);
                             return std::string("x");
                           };
                         },
                         false});
  auto http = client::makeLeagueHttpClient();
  std::vector<std::string> outcomes(calls);
  std::vector<std::thread> threads;
  for (int i = 0; i < calls; ++i) {
    threads.emplace_back([&, i] {
      try {
        outcomes[i] = std::to_string(http->send("GET", server.url() + "/six", {}, std::nullopt, deadline,
                                                client::LeagueClient::answerLimit).body.size());
      } catch (const std::exception& e) {
        outcomes[i] = e.what();
        std::lock_guard lock(mu);
        ++failed;
        changed.notify_all();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const auto together = std::count_if(outcomes.begin(), outcomes.end(), [](const std::string& outcome) {
    return outcome.find("larger than 16777216 bytes together") != std::string::npos;
  });
  const auto arrived = std::count(outcomes.begin(), outcomes.end(), std::to_string(size));
  EXPECT_GE(together, 1) << testing::PrintToString(outcomes);
  EXPECT_GE(arrived, 1) << testing::PrintToString(outcomes);
  EXPECT_EQ(together + arrived, calls) << testing::PrintToString(outcomes);

  {
    std::lock_guard lock(mu);
    failed = 1;  // nothing held now: one call on its own gets the whole answer
  }
  EXPECT_EQ(http->send("GET", server.url() + "/six", {}, std::nullopt, deadline, client::LeagueClient::answerLimit)
                .body.size(),
            size);
}

TEST(WebAnswerLimit, DecodedBytesOverTheCallersLimitFail) {
  const std::uint64_t limit = 64 * 1024;
  const std::string gzip = "Content-Encoding: gzip\r\n";
  const std::vector<Case> cases = {
      {"/gzip-at-limit", {untilCloseHead(gzip), gzipSpaces(limit), false}, true, false},
      {"/plain-at-limit", {headWithLength(limit), filler(limit), false}, true, false},
      {"/gzip-one-over", {untilCloseHead(gzip), gzipSpaces(limit + 1), false}, false, false},
      // 64 MiB of spaces in 400 KB.
      {"/gzip-bomb", {untilCloseHead(gzip), gzipSpaces(64ull << 20), false}, false, false},
      // 16 GiB of spaces: the client must stop decoding, not run into the deadline.
      {"/gzip-endless", {untilCloseHead(gzip), gzipSpaces(16ull << 30), false}, false, true},
      {"/stated-one-over", {headWithLength(limit + 1), {}, true}, false, false},
      {"/until-close-endless", {untilCloseHead(), filler(endless), false}, false, true},
  };
  auto web = client::makeWebHttpClient();
  runCases(cases, limit, [&](const std::string& url) {
    try {
      client::HttpReply reply = web->send("GET", url, {}, std::nullopt, deadline, limit);
      EXPECT_EQ(reply.status, 200);
      if (reply.body.find_first_not_of(url.find("gzip") != std::string::npos ? " " : "x") != std::string::npos) {
        ADD_FAILURE() << "the body is not what was sent";
      }
      return static_cast<std::uint64_t>(reply.body.size());
    } catch (const client::ExchangeFailed& e) {
      EXPECT_NE(std::string(e.what()).find("larger than 65536 bytes"), std::string::npos) << e.what();
      throw;
    }
  });
}

// The League client's transport gives a redirect back as the answer (it
// would carry the client's password elsewhere); the web's follows one.
TEST(Redirects, OnlyTheWebTransportFollowsThem) {
  HostileServer server;
  server.answer("/moved", {"HTTP/1.1 302 Found\r\nLocation: " + server.url() +
                               "/target\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                            {}, false});
  server.answer("/target", {headWithLength(2), fixedBody("{}"), false});

  auto league = client::makeLeagueHttpClient();
  client::HttpReply answer = league->send("GET", server.url() + "/moved", {}, std::nullopt, 5s, 1024);
  EXPECT_EQ(answer.status, 302);
  ASSERT_EQ(server.served(1, 5s).size(), 1u);

  auto web = client::makeWebHttpClient();
  answer = web->send("GET", server.url() + "/moved", {}, std::nullopt, 5s, 1024);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "{}");
  auto served = server.served(3, 5s);
  ASSERT_EQ(served.size(), 3u);
  EXPECT_EQ(served[2].path, "/target");
}

}  // namespace
