// Connection abuse from the LAN against the real program: 500 connections
// that never send a request and 200 that trickle their headers a byte a
// second, from one address and then from a hundred, while the player's phone
// polls from an address of its own. The phone's latency meanwhile is a
// benchmark figure (bench/connection_abuse.cpp); here it must be served at all.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "common/child_process.h"
#include "common/connection_abuse.h"
#include "common/free_port.h"
#include "common/loopback_http.h"
#include "common/pickwire_process.h"
#include "common/sim_process.h"

namespace {

using namespace std::chrono_literals;

// Under ASan freed memory waits in a 256 MiB quarantine and every thread gets
// shadow and fake stacks, and TSan shadows all memory several times over.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr long memoryAllowanceKiB = 512 * 1024;
#else
constexpr long memoryAllowanceKiB = 96 * 1024;
#endif
#else
constexpr long memoryAllowanceKiB = 96 * 1024;
#endif

class ConnectionAbuse : public testing::Test {
 protected:
  void SetUp() override {
    // 700 abusing sockets here, and the program may raise its own limit as far
    // as this one; it starts where most Linux sessions start, at 1024.
    if (raiseOpenFileLimit(4096) < 4096) GTEST_SKIP() << "needs 4096 open files (ulimit -n)";
    sim = std::make_unique<SimProcess>();
    sim->requireReady();
    sim->post("/sim/phase", {{"phase", "ChampSelect"}});
    port = freeLoopbackPort();
    program = std::make_unique<ChildProcess>(
        "/usr/bin/prlimit", std::vector<std::string>{"--nofile=1024:", buildPath("pickwire")},
        pickwireEnvironment(port, data.path(), sim->folder(), sim->webURL()));
    std::string banner = program->readUntil("Keep this window open", 20s);
    pin = pinFromBanner(banner);
    ASSERT_FALSE(pin.empty()) << banner;
    LoopbackHttp warm(port);
    ASSERT_EQ(warm.get("/api/state", {"X-Pin: " + pin}).status, 200);
  }

  AbuseReport abuse(std::vector<std::string> from) {
    AbuseOptions options;
    options.port = port;
    options.pin = pin;
    options.program = program->pid();
    options.abuserAddresses = std::move(from);
    return runAbuse(options);
  }

  static void expectHeld(const AbuseReport& report) {
    std::cout << report.phonePolls << " phone polls (p99 " << percentile(report.phoneMs, 0.99) << " ms, max "
              << percentile(report.phoneMs, 1.0) << " ms); " << report.connectsMade << " abusing connections opened ("
              << report.connectsFailed << " failed to connect); " << report.tricklerLifetimes.size()
              << " tricklers cut off, the longest open " << report.longestTrickler << " s; private memory "
              << report.memoryBeforeKiB << " KiB before, " << report.memoryPeakKiB << " KiB at most, "
              << report.memoryAfterKiB << " KiB after; threads " << report.threadsBefore << ", at most "
              << report.threadsPeak << ", after " << report.threadsAfter << "\n";
    EXPECT_GE(report.phonePolls, 40);
    EXPECT_TRUE(report.phoneRefusals.empty()) << report.phoneRefusals.size() << " refused, the first: "
                                              << (report.phoneRefusals.empty() ? "" : report.phoneRefusals[0]);
    EXPECT_FALSE(report.tricklerLifetimes.empty());
    // 10 s for the headers; the rest is a busy machine's scheduling.
    EXPECT_LE(report.longestTrickler, 12.0) << "a trickler held its connection past the 10 s header limit";
    // One thread and a few pages per connection, at most 512 of them: bounded
    // by the connection limit however many the abusers open.
    EXPECT_LE(report.memoryPeakKiB, report.memoryBeforeKiB + memoryAllowanceKiB);
    std::string lettingGo;
    for (long threads : report.threadsLettingGo) lettingGo += " " + std::to_string(threads);
    EXPECT_LE(report.threadsAfter, report.threadsBefore + 2)
        << "connection threads are let go; every 250 ms after the abuse:" << lettingGo;
  }

  TempDir data;
  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<ChildProcess> program;
  unsigned short port = 0;
  std::string pin;
};

TEST_F(ConnectionAbuse, FromOneAddress) { expectHeld(abuse({"127.0.0.2"})); }

TEST_F(ConnectionAbuse, FromAHundredAddresses) {
  std::vector<std::string> from;
  for (int i = 1; i <= 100; ++i) from.push_back("127.0.1." + std::to_string(i));
  expectHeld(abuse(from));
}

}  // namespace
