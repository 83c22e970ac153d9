// The Windows build under Wine, through thousands of short connections: each
// connection's thread starts and ends, and with it everything asio made for
// it, so a socket that outlived its io_context would bring the program down.
// Connections refused for the per-address share end on the accepting thread.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/free_port.h"
#include "common/http_client.h"
#include "common/raw_socket.h"
#include "common/wine.h"

namespace {

using namespace std::chrono_literals;

TEST(WindowsBuild, KeepsServingThousandsOfShortConnectionsUnderWine) {
  if (!canRunUnderWine("pickwire.exe")) GTEST_SKIP() << "no Wine or no Windows build";
  TempDir temp;
  unsigned short port = freeLoopbackPort();
  ChildProcess pickwire(wineCommand(), {windowsBuildFile("pickwire.exe")},
                        wineEnvironment({{"PKW_PORT", std::to_string(port)},
                                         {"PKW_DATA", asWindowsPath(temp.file("data"))},
                                         {"PKW_NO_BROWSER", "1"},
                                         {"LOL_PATH", asWindowsPath(temp.file("none"))},
                                         {"PKW_VERSION_URL", "http://127.0.0.1:9/version.json"}}));
  std::string out = pickwire.readUntil("Inc.", 150s);
  std::smatch pin;
  ASSERT_TRUE(std::regex_search(out, pin, std::regex("Your PIN:  (\\d{6})"))) << out;

  // Clients at once, each making one request per connection (the state with
  // the PIN, and a page that is not there), as a phone's browser may.
  constexpr int clients = 4;
  constexpr int connectionsEach = 500;
  std::atomic<int> served{0};
  std::atomic<int> failed{0};
  std::string firstFailure;
  std::mutex failureMu;
  auto shortConnections = [&](int client) {
    for (int i = 0; i < connectionsEach && failed == 0; ++i) {
      bool state = (i + client) % 2 == 0;
      RawSocket raw("127.0.0.1", port);
      raw.send(std::string("GET ") + (state ? "/api/state" : "/nope") + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: " +
               pin[1].str() + "\r\nConnection: close\r\n\r\n");
      std::string answer = raw.readAll(10s);
      if (answer.rfind(state ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found", 0) == 0) {
        ++served;
      } else if (failed++ == 0) {
        std::lock_guard lock(failureMu);
        firstFailure = "after " + std::to_string(served.load()) + " answers: [" + answer + "]";
      }
    }
  };
  // Keep-alive ones too, which end when their client goes.
  std::atomic<int> keptAlive{0};
  auto keepAliveConnections = [&] {
    for (int round = 0; round < 10 && failed == 0; ++round) {
      TestHttp http;
      for (int i = 0; i < 10; ++i) {
        if (http.get("http://127.0.0.1:" + std::to_string(port) + "/api/state", {"X-Pin: " + pin[1].str()}).status == 200) {
          ++keptAlive;
        }
      }
      EXPECT_EQ(http.connectionsOpened(), 1);
    }
  };

  // A device that holds more idle connections than one address may: the
  // ones past its share are refused, each on the accepting thread.
  std::vector<std::unique_ptr<RawSocket>> held;
  for (int i = 0; i < 40; ++i) held.push_back(std::make_unique<RawSocket>("127.0.0.1", port, "127.0.0.2"));
  EXPECT_TRUE(held.back()->closedWithin(5s)) << "past the share of one address";
  EXPECT_FALSE(held.front()->closedWithin(100ms)) << "within its share, until the header time is up";

  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int client = 0; client < clients; ++client) threads.emplace_back(shortConnections, client);
  threads.emplace_back(keepAliveConnections);
  for (auto& thread : threads) thread.join();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

  EXPECT_EQ(failed, 0) << firstFailure;
  EXPECT_EQ(served, clients * connectionsEach);
  EXPECT_EQ(keptAlive, 100);
  TestHttp http;
  EXPECT_EQ(http.get("http://127.0.0.1:" + std::to_string(port) + "/api/state", {"X-Pin: " + pin[1].str()}).status, 200)
      << "still serving at the end";
  EXPECT_FALSE(pickwire.wait(0ms).has_value()) << "the program is still running";
  std::cout << served << " short and " << keptAlive << " keep-alive requests in " << took.count() << " ms\n";
}

}  // namespace
