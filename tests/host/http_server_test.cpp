#include "host/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/http_client.h"
#include "common/raw_socket.h"
#include "host/router.h"
#include "support/errors.h"

namespace {

using namespace std::chrono_literals;

// The real server on an ephemeral loopback port, with a small route table.
class LiveServer : public testing::Test {
 protected:
  PinGuard pins{"123456"};
  std::atomic<std::size_t> lastBodySize{0};
  Router router{makeRoutes(), Pages{[] { return std::string("<app>"); }, {}, {}}, pins};
  ServerLimits limits = testLimits();
  std::unique_ptr<HttpServer> server;
  std::thread serving;
  std::string base;

  static ServerLimits testLimits() {
    ServerLimits l;
    l.headerTimeout = 1500ms;
    return l;
  }

  Routes makeRoutes() {
    Routes routes;
    routes.get["/api/state"] = [](const Fields&) { return Answer{{"phase", "None"}}; };
    routes.get["/api/down"] = [](const Fields&) -> Answer { throw LeagueNotRunning(); };
    routes.get["/api/boom"] = [](const Fields&) -> Answer { throw std::logic_error("boom"); };
    routes.get["/api/pages"] = [](const Fields&) -> Answer {
      throw ApiError("Which page?", 409, {{"needsPage", true}, {"pages", {1, 2}}});
    };
    routes.post["/api/size"] = [this](const Fields& f) {
      lastBodySize = f.dump().size();
      return Answer{{"championId", requiredNumber(f, "championId")}};
    };
    return routes;
  }

  void SetUp() override {
    server = std::make_unique<HttpServer>("0", [this](const Request& r) { return router(r); }, limits);
    base = "http://127.0.0.1:" + std::to_string(server->port());
    serving = std::thread([this] { server->serve(); });
  }

  void TearDown() override {
    server->stop();
    serving.join();
    server.reset();
  }

  static std::vector<std::string> withPin(const std::string& pin = "123456") { return {"X-Pin: " + pin}; }
};

TEST_F(LiveServer, AnswersCarryNoStoreAndTheEnvelope) {
  TestHttp http;
  struct Case {
    std::string method, path;
    std::vector<std::string> headers;
    long status;
    std::string body;
  };
  std::vector<Case> cases = {
      {"GET", "/", {}, 200, "<app>"},
      {"GET", "/nope", {}, 404, R"({"error":"Not found"})"},
      {"GET", "/api/state?x=1", withPin(), 200, R"({"phase":"None"})"},
      {"GET", "/api/down", withPin(), 503, R"({"error":"League is not running on the PC."})"},
      {"GET", "/api/boom", withPin(), 500, R"({"error":"Unexpected error: boom"})"},
      {"GET", "/api/pages", withPin(), 409, R"({"error":"Which page?","needsPage":true,"pages":[1,2]})"},
      {"PUT", "/api/state", withPin(), 405, R"({"error":"Method not allowed"})"},
      {"DELETE", "/api/state", withPin(), 405, R"({"error":"Method not allowed"})"},
  };
  for (const auto& c : cases) {
    auto response = http.request(c.method, base + c.path, c.headers);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(response.body, c.body) << c.method << " " << c.path;
    EXPECT_EQ(response.headers["cache-control"], "no-store") << c.path;
  }
  EXPECT_EQ(http.connectionsOpened(), 1) << "all of it over one keep-alive connection";
}

TEST_F(LiveServer, HeadGetsHeadersWithoutBody) {
  TestHttp http;
  auto response = http.request("HEAD", base + "/");
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, "");
  EXPECT_EQ(response.headers["content-length"], "21");
  EXPECT_EQ(http.get(base + "/").status, 200) << "the connection is still usable";
}

TEST_F(LiveServer, WrongPinsGet401ThenTheClientIsLockedOut) {
  TestHttp http;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(http.get(base + "/api/state", withPin("1")).status, 401);
  auto locked = http.get(base + "/api/state", withPin());
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body, R"({"error":"Too many wrong PINs. Wait 5 minutes and try again."})");
}

TEST_F(LiveServer, ServesIPv6LoopbackToo) {
  RawSocket v6("::1", server->port());
  if (!v6.connected()) GTEST_SKIP() << "no IPv6 loopback here";
  v6.send("GET /nope HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(v6.readAll(3s).find("404 Not Found"), std::string::npos);
}

TEST_F(LiveServer, BodyPastOneMebibyteIsCutAndTheConnectionClosed) {
  std::string body = R"({"championId":7})" + std::string(3 << 20, ' ');
  RawSocket raw("127.0.0.1", server->port());
  raw.send("POST /api/size HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: 123456\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n");
  std::thread sender([&] { raw.send(body); });
  std::string answer = raw.readAll(5s);
  sender.join();
  EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer.substr(0, 200);
  EXPECT_NE(answer.find(R"({"championId":7})"), std::string::npos);
  EXPECT_NE(answer.find("Connection: close"), std::string::npos);
}

TEST_F(LiveServer, ValueCutOffAtTheLimitReadsAsNoFields) {
  std::string body = R"({"pad":")" + std::string(1 << 20, 'x') + R"(","championId":7})";
  TestHttp http;
  auto response = http.post(base + "/api/size", body, withPin());
  EXPECT_EQ(response.status, 400);
  EXPECT_EQ(response.body, R"({"error":"Missing championId"})");
}

TEST_F(LiveServer, MalformedRequestGets400AndIsClosed) {
  RawSocket raw("127.0.0.1", server->port());
  raw.send("THIS IS NOT HTTP\r\n\r\n");
  std::string answer = raw.readAll(3s);
  EXPECT_NE(answer.find("400 Bad Request"), std::string::npos) << answer;
}

TEST_F(LiveServer, TricklingHeadersAreCutOffWhileOthersAreServed) {
  RawSocket slow("127.0.0.1", server->port());
  ASSERT_TRUE(slow.send("GET /api/state HTTP/1.1\r\n"));
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop && slow.send("X")) std::this_thread::sleep_for(100ms);
  });
  TestHttp http;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(http.get(base + "/api/state", withPin()).status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_TRUE(slow.closedWithin(4s)) << "the header limit ends the slow connection";
  stop = true;
  trickle.join();
}

TEST_F(LiveServer, IdleKeepAliveConnectionsEnd) {
  RawSocket idle("127.0.0.1", server->port());
  ASSERT_TRUE(idle.connected());
  EXPECT_TRUE(idle.closedWithin(4s));
  // The thread of the closed connection is gone too.
  auto deadline = std::chrono::steady_clock::now() + 2s;
  while (server->activeConnections() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server->activeConnections(), 0u);
}

TEST(HttpServerListen, RefusesAPortTextThatIsNoPort) {
  for (const char* port : {"", "abc", "70000", " 80", "-1"}) {
    EXPECT_THROW(HttpServer(port, [](const Request&) { return Response{}; }), ListenError) << port;
  }
}

TEST(HttpServerListen, RefusesAPortInUse) {
  HttpServer first("0", [](const Request&) { return Response{}; });
  EXPECT_THROW(HttpServer(std::to_string(first.port()), [](const Request&) { return Response{}; }), ListenError);
}

}  // namespace
