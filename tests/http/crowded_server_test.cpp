// The server at a low limit of open files (200: 34 connections' worth) under
// clients that ask for pages and never read them, while the player's phone
// reads its push stream and polls from an address of its own, and other
// devices come and go. The server runs in a child process, so running out of
// descriptors ends the child, not the tests.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

#include "common/free_port.h"
#include "common/loopback_http.h"
#include "non_readers.h"
#include "server_child.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t openFiles = 200;

// The phone's push stream, read as it comes.
struct Stream {
  bool closed = false;      // by the server, while the phone still read
  int pieces = 0;
  double longestGapS = 0;  // between two pieces
};

// Sets `open` once the first piece is in.
void readStream(unsigned short port, const std::atomic<bool>& stop, Stream& stream, std::atomic<bool>& open) {
  int fd = connectFromLoopback("127.0.0.200", port);
  if (fd < 0) {
    stream.closed = true;
    return;
  }
  const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  stream.closed = send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size());
  auto last = Clock::now();
  while (!stop && !stream.closed) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char chunk[4096];
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      stream.closed = true;
      break;
    }
    auto now = Clock::now();
    stream.pieces += static_cast<int>(std::count(chunk, chunk + n, '{'));
    if (stream.pieces > 0) open = true;
    stream.longestGapS = std::max(stream.longestGapS, std::chrono::duration<double>(now - last).count());
    last = now;
  }
  close(fd);
}

struct Polls {
  int made = 0;
  std::vector<std::string> refused;  // what went wrong, per poll that got no answer
};

std::string firstOf(const Polls& polls) { return polls.refused.empty() ? "" : polls.refused.front(); }

void ask(LoopbackHttp& http, Polls& polls) {
  auto answer = http.get("/api/state", {}, 10s);
  ++polls.made;
  if (answer.status != 200) {
    polls.refused.push_back(answer.status ? "status " + std::to_string(answer.status) : answer.error);
  }
}

class CrowdedServer : public testing::Test {
 protected:
  void SetUp() override {
    // A socket for each attacking connection, besides the test's own.
    if (raiseOpenFileLimit(4096) < 4096) GTEST_SKIP() << "needs 4096 open files (ulimit -n)";
    port = freeLoopbackPort();
    server = std::make_unique<ServerChild>(port, openFiles);
    ASSERT_TRUE(server->started()) << server->ended();
    LoopbackHttp warm(port, "127.0.0.200");
    ASSERT_EQ(warm.get("/api/state", {}, 5s).status, 200);
  }

  // Runs each kind of attacker for `length` while the phone reads its push
  // stream and polls every 250 ms on its keep-alive connection, and a device
  // at a new address asks every 500 ms.
  void attack(std::vector<NonReaderOptions> kinds, std::chrono::milliseconds length) {
    std::atomic<bool> stop{false}, streamOpen{false};
    // The phone was there first, its stream open.
    std::thread streamThread([&] { readStream(port, stop, phoneStream, streamOpen); });
    for (auto until = Clock::now() + 5s; !streamOpen && Clock::now() < until;) std::this_thread::sleep_for(10ms);
    std::vector<NonReaderCounts> counts(kinds.size());
    std::vector<std::thread> attackers;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      kinds[i].port = port;
      attackers.emplace_back([&, i] { counts[i] = runNonReaders(kinds[i], stop); });
    }
    std::thread phoneThread([&] {
      LoopbackHttp phone(port, "127.0.0.200");
      for (auto next = Clock::now(); !stop; next += 250ms) {
        std::this_thread::sleep_until(next);
        ask(phone, phonePolls);
      }
    });
    std::thread newcomers([&] {
      for (int i = 1; !stop; ++i) {
        LoopbackHttp device(port, "127.0.2." + std::to_string(i % 250 + 1));
        ask(device, newcomerPolls);
        std::this_thread::sleep_for(500ms);
      }
    });
    std::this_thread::sleep_for(length);
    stop = true;
    for (auto& thread : attackers) thread.join();
    streamThread.join();
    phoneThread.join();
    newcomers.join();
    for (const auto& kind : counts) {
      std::cout << kind.opened << " attacking connections opened, " << kind.ended << " seen ended; ";
    }
    std::cout << "the phone " << phonePolls.refused.size() << " of " << phonePolls.made << " polls refused"
              << (phonePolls.refused.empty() ? "" : " (" + firstOf(phonePolls) + ")") << ", new addresses "
              << newcomerPolls.refused.size() << " of " << newcomerPolls.made
              << "; its stream " << (phoneStream.closed ? "closed" : "open") << " with " << phoneStream.pieces
              << " pieces, at most " << phoneStream.longestGapS << " s apart\n";
  }

  static std::vector<std::string> addresses(const std::string& prefix, int count) {
    std::vector<std::string> from;
    for (int i = 1; i <= count; ++i) from.push_back(prefix + std::to_string(i));
    return from;
  }

  unsigned short port = 0;
  std::unique_ptr<ServerChild> server;
  Polls phonePolls, newcomerPolls;
  Stream phoneStream;

  void expectTheStreamKeptItsPlace() const {
    EXPECT_FALSE(phoneStream.closed) << "after " << phoneStream.pieces << " pieces";
    EXPECT_GE(phoneStream.pieces, 10);
    // A piece every 100 ms; the rest is a busy machine's scheduling.
    EXPECT_LT(phoneStream.longestGapS, 3.0);
  }
};

// Thirteen addresses, each filling its share of the connections with pipelines
// of sixty pages it never reads: the phone and newcomers are still served.
TEST_F(CrowdedServer, ClientsThatNeverReadLeaveRoomForThePhone) {
  NonReaderOptions options;
  options.from = addresses("127.0.0.", 13);
  attack({options}, 8s);
  EXPECT_EQ(server->endedWithin(200ms), "");
  EXPECT_GE(phonePolls.made, 20);
  EXPECT_TRUE(phonePolls.refused.empty())
      << phonePolls.refused.size() << " refused, the first: " << firstOf(phonePolls);
  EXPECT_TRUE(newcomerPolls.refused.empty())
      << newcomerPolls.refused.size() << " refused, the first: " << firstOf(newcomerPolls);
  expectTheStreamKeptItsPlace();
}

// A burst of connections from many addresses that send nothing and open again
// as soon as they end, so that each new one pushes out another: the server
// runs out of nothing it needs to live, and serves the phone afterwards.
TEST_F(CrowdedServer, ABurstOfConnectionsLeavesTheServerRunning) {
  NonReaderOptions silent;
  silent.from = addresses("127.0.1.", 60);
  silent.connectionsPerAddress = 12;
  silent.pipelined = 0;
  silent.reopenAfter = 0ms;
  attack({silent}, 6s);
  ASSERT_EQ(server->endedWithin(200ms), "");
  expectTheStreamKeptItsPlace();
  LoopbackHttp phone(port, "127.0.0.200");
  EXPECT_EQ(phone.get("/api/state", {}, 5s).status, 200);
  EXPECT_EQ(server->ended(), "");
}

// The server cannot make a connection's event loop, since the rest of the
// program holds every descriptor: it refuses that connection as it refuses
// any it has no room for, and serves again once descriptors are back.
TEST(StarvedServer, RefusesWhatItCannotCreateAndGoesOn) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  // UBSan, built in with ASan, opens a pipe to check the type behind a
  // pointer, and reports a fault when it cannot.
  GTEST_SKIP() << "the sanitizers' own checks need the descriptors this test takes away";
#endif
#endif
  unsigned short port = freeLoopbackPort();
  ServerChild server(port, openFiles, ServerChild::Start::starved);
  ASSERT_TRUE(server.started()) << server.ended();
  for (int i = 0; i < 3; ++i) {
    LoopbackHttp phone(port, "127.0.0.200");
    auto answer = phone.get("/api/state", {}, 5s);
    EXPECT_EQ(answer.status, 0) << "no room for it";
    EXPECT_NE(answer.error, "no answer in time") << "closed, not left waiting";
  }
  EXPECT_EQ(server.endedWithin(200ms), "");
  server.feed();
  // The server may already wait to refuse the next one.
  int status = 0;
  for (int i = 0; i < 3 && status != 200; ++i) {
    status = LoopbackHttp(port, "127.0.0.200").get("/api/state", {}, 5s).status;
  }
  EXPECT_EQ(status, 200);
  EXPECT_EQ(server.ended(), "");
}

}  // namespace
