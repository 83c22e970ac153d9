/*
 * Runs the real HttpServer on a loopback port and checks it from the client's side: answers, time
 * limits, body limits, connection slots and shutdown. The LiveServer fixture joins a PinGuard, a
 * Router and the server, whose serve() runs on a thread of its own; subclasses change the limits
 * in their constructors, before SetUp builds the server from them. TestHttp serves for well-formed
 * requests, RawSocket where a test must send broken, slow or partial bytes or choose its source
 * address. Shutdown has a fixed order: stop, join the serving thread, then destroy the server.
 */
#include "http/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "common/http_client.h"
#include "common/raw_socket.h"
#include "host/router.h"
#include "support/errors.h"

namespace {

using namespace std::chrono_literals;

// A handler that answers every request from its head with `answer`.
RequestHandler answeringFromTheHead(std::function<Response()> answer) {
  // The second member stays empty because the first one leaves no request unanswered.
  return {[answer](const Request&) { return std::optional<Response>(answer()); }, {}};
}

// The real server on an ephemeral loopback port, with a small route table.
class LiveServer : public testing::Test {
 protected:
  PinGuard pins{"123456"};
  // Written on a connection's thread and read by the test, hence atomic. It stays 0 until the
  // /api/size route runs, since even an empty object dumps to two characters.
  std::atomic<std::size_t> lastBodySize{0};
  Router router{makeRoutes(), Pages{[] { return std::string("<app>"); }, {}, {}}, pins};
  // SetUp hands these to the server, so a subclass must change them in its constructor; a later
  // change would come too late.
  ServerLimits limits = testLimits();
  ThreadStarter startThread;  // the server's own when empty
  std::unique_ptr<HttpServer> server;
  std::thread serving;
  std::string base;

  static ServerLimits testLimits() {
    ServerLimits l;
    // Short, so that tests waiting for a connection to be cut off finish quickly.
    l.headerTimeout = 500ms;
    return l;
  }

  Routes makeRoutes() {
    Routes routes;
    routes.get["/api/state"] = [](const Fields&) { return Answer{{"phase", "None"}}; };
    routes.get["/api/down"] = [](const Fields&) -> Answer { throw LeagueNotRunning(); };
    // Not an ApiError, so it exercises the path that turns an unexpected exception into a 500.
    routes.get["/api/boom"] = [](const Fields&) -> Answer { throw std::logic_error("boom"); };
    routes.get["/api/pages"] = [](const Fields&) -> Answer {
      throw ApiError("Which page?", 409, {{"needsPage", true}, {"pages", {1, 2}}});
    };
    routes.post["/api/size"] = [this](const Fields& f) {
      // Stored before requiredNumber can throw, so a body without championId still shows that the
      // route ran.
      lastBodySize = f.dump().size();
      return Answer{{"championId", requiredNumber(f, "championId")}};
    };
    return routes;
  }

  void SetUp() override {
    // Port "0" lets the system pick a free port. The constructor already listens, so port() is
    // known before the serving thread starts.
    server = std::make_unique<HttpServer>("0", router.handler(), limits, startThread);
    base = "http://127.0.0.1:" + std::to_string(server->port());
    serving = std::thread([this] { server->serve(); });
  }

  void TearDown() override {
    // SetUp may have failed before there was a server or a thread to end.
    if (!server) return;
    // stop() makes serve() return, which lets join() finish. Resetting the server before the join
    // would destroy it under the thread still running serve().
    server->stop();
    serving.join();
    server.reset();
  }

  std::string request(const std::string& path, const std::string& from = "127.0.0.1") {
    // The third argument is the source address. Any 127.x.x.x address works on Linux loopback,
    // which lets one machine play several clients.
    RawSocket raw("127.0.0.1", server->port(), from);
    raw.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: 123456\r\nConnection: close\r\n\r\n");
    return raw.readAll(3s);
  }

  // Waits until the server runs `count` connection threads.
  bool waitForConnections(std::size_t count) {
    // Connections are taken up on other threads, so the count lags behind the client's connect and
    // has to be polled.
    auto deadline = std::chrono::steady_clock::now() + 3s;
    while (server->activeConnections() != count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    // Read once more, so a wait that ran out reports false unless the count has just been reached.
    return server->activeConnections() == count;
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
  // The first two rows send no PIN: the page and an unknown path answer without one. The rest send
  // it and reach the routes or the method check.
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
  // One connection for eight requests means that even the 404, 405, 500 and 503 answers left it
  // open and correctly framed.
  EXPECT_EQ(http.connectionsOpened(), 1) << "all of it over one keep-alive connection";
}

TEST_F(LiveServer, HeadGetsHeadersWithoutBody) {
  TestHttp http;
  auto response = http.request("HEAD", base + "/");
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, "");
  // The length of {"error":"Not found"}, the body a GET would have received. Sending those 21
  // bytes after a HEAD would spoil the next answer on the connection, which the following request
  // checks.
  EXPECT_EQ(response.headers["content-length"], "21");
  EXPECT_EQ(http.get(base + "/").status, 200) << "the connection is still usable";
}

TEST_F(LiveServer, WrongPinsGet401ThenTheClientIsLockedOut) {
  TestHttp http;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(http.get(base + "/api/state", withPin("1")).status, 401);
  // The right PIN this time: after five wrong ones the lock-out applies before the PIN can help.
  auto locked = http.get(base + "/api/state", withPin());
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body, R"({"error":"Too many wrong PINs. Wait 5 minutes and try again."})");
}

TEST_F(LiveServer, ServesIPv6LoopbackToo) {
  RawSocket v6("::1", server->port());
  if (!v6.connected()) GTEST_SKIP() << "no IPv6 loopback here";
  v6.send("GET /nope HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(v6.readAll(3s).find("404 Not Found"), std::string::npos);
}

TEST_F(LiveServer, BodyPastOneMebibyteIsCutAndTheConnectionClosed) {
  // The object takes 16 bytes and spaces fill the rest, so the cut at one mebibyte falls into the
  // padding and the JSON before it still parses.
  std::string body = R"({"championId":7})" + std::string(3 << 20, ' ');
  RawSocket raw("127.0.0.1", server->port());
  raw.send("POST /api/size HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: 123456\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n");
  // Sent from a second thread so that the answer can be read meanwhile; a single thread could
  // block in send once the server stops reading.
  std::thread sender([&] { raw.send(body); });
  std::string answer = raw.readAll(5s);
  sender.join();
  EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer.substr(0, 200);
  EXPECT_NE(answer.find(R"({"championId":7})"), std::string::npos);
  // Unread body bytes would otherwise be taken for the start of the next request.
  EXPECT_NE(answer.find("Connection: close"), std::string::npos);
}

// A request refused before its body is wanted gets its answer at once, with
// nothing of the body waited for, and its connection is closed.
TEST_F(LiveServer, RefusedRequestIsAnsweredWithoutItsBody) {
  struct Case {
    const char* target;
    const char* pin;
    const char* status;
  };
  for (const Case& c : {Case{"/api/size", "1", "401 Unauthorized"}, Case{"/", "123456", "404 Not Found"}}) {
    RawSocket raw("127.0.0.1", server->port());
    // Announces 1000000 bytes but sends just 14, so a server that waited for the body would get no
    // further.
    raw.send(std::string("POST ") + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: " + c.pin +
             "\r\nExpect: 100-continue\r\nContent-Length: 1000000\r\n\r\n{\"championId\":");
    auto start = std::chrono::steady_clock::now();
    std::string answer = raw.readAll(3s);  // ends when the server closes
    // Below the 3 s that readAll allows, so merely running out of time there fails the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.target;
    EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
  }
  EXPECT_EQ(lastBodySize, 0u);
}

TEST_F(LiveServer, BodyIsAskedForWhenTheClientWaitsForTheGoAhead) {
  RawSocket raw("127.0.0.1", server->port());
  std::string body = R"({"championId":7})";
  raw.send("POST /api/size HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: 123456\r\nExpect: 100-continue\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
  // The body is held back until the interim answer has come. The connection stays open, so this
  // read ends by its time limit.
  std::string goAhead = raw.readAll(300ms);
  EXPECT_EQ(goAhead, "HTTP/1.1 100 Continue\r\n\r\n");
  raw.send(body);
  std::string answer = raw.readAll(3s);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << answer;
  EXPECT_NE(answer.find(R"({"championId":7})"), std::string::npos);
}

// One deadline for the whole body: a sender that sends it piece by piece,
// each piece well within the time, is still cut off when the time is up.
class ShortBodyDeadline : public LiveServer {
 protected:
  // Three times the 100 ms between pieces, so a limit restarted by each piece would not run out.
  ShortBodyDeadline() { limits.bodyTimeout = 300ms; }
};

TEST_F(ShortBodyDeadline, SlowBodyIsCutOffWithoutAnAnswer) {
  // 20 pieces of 16 KiB make 327680 bytes, well under one mebibyte, so the deadline and not the
  // size limit ends this request.
  const std::string piece(16 * 1024, ' ');
  const int pieces = 20;  // one every 100 ms: two seconds for the whole
  RawSocket raw("127.0.0.1", server->port());
  ASSERT_TRUE(raw.send("POST /api/size HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: 123456\r\nContent-Length: " +
                       std::to_string(piece.size() * pieces) + "\r\n\r\n"));
  std::thread sender([&] {
    // send fails once the server has closed the connection, which ends the loop early.
    for (int i = 0; i < pieces && raw.send(piece); ++i) std::this_thread::sleep_for(100ms);
  });
  auto start = std::chrono::steady_clock::now();
  std::string answer = raw.readAll(3s);  // ends when the server closes
  auto took = std::chrono::steady_clock::now() - start;
  sender.join();
  EXPECT_EQ(answer, "") << "no handler ran for a body that never came whole";
  // Lies between the 300 ms deadline and the 2 s the whole body would take.
  EXPECT_LT(took, 1500ms);
  EXPECT_EQ(lastBodySize, 0u);
}

TEST_F(LiveServer, ValueCutOffAtTheLimitReadsAsNoFields) {
  // The padding string alone is one mebibyte, so the cut falls inside it. The remaining text is
  // broken JSON, and championId after it is lost, unlike the padding of spaces after a complete
  // object.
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
  // Expected even though there was no valid request to route.
  for (const char* header : {"X-Frame-Options: DENY\r\n", "X-Content-Type-Options: nosniff\r\n",
                             "Referrer-Policy: no-referrer\r\n", "frame-ancestors 'none'"}) {
    EXPECT_NE(answer.find(header), std::string::npos) << "the security headers too: " << header << answer;
  }
}

TEST_F(LiveServer, TricklingHeadersAreCutOffWhileOthersAreServed) {
  RawSocket slow("127.0.0.1", server->port());
  // One whole header line but no blank line, so the headers stay unfinished. A byte every 100 ms
  // then keeps the connection active, and the 500 ms limit has to count from the start rather than
  // from the last byte.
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
  // Ends the loop even if the server did not close the connection. The thread uses slow and stop,
  // so it must be joined before they go out of scope.
  stop = true;
  trickle.join();
}

TEST_F(LiveServer, IdleKeepAliveConnectionsEnd) {
  RawSocket idle("127.0.0.1", server->port());
  ASSERT_TRUE(idle.connected());
  // Nothing was sent at all, so the limit must cover the wait for the first byte too.
  EXPECT_TRUE(idle.closedWithin(4s));
  // The thread of the closed connection is gone too.
  auto deadline = std::chrono::steady_clock::now() + 2s;
  while (server->activeConnections() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server->activeConnections(), 0u);
}

// A thread that cannot be started costs that one connection, not the process,
// and its slot is given back (one slot per address here).
class ThreadStartFails : public LiveServer {
 protected:
  std::atomic<int> starts{0};
  ThreadStartFails() {
    // With a single slot, one that was not given back would get the next connection from this
    // address refused.
    limits.connections.perAddress = 1;
    startThread = [this](std::function<void()> run) {
      // The same exception std::thread throws when the system has no thread to give. The counter's
      // old value is compared, so just the first start fails.
      if (starts++ == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(run));
    };
  }
};

TEST_F(ThreadStartFails, RefusesThatConnectionAndServesTheNext) {
  RawSocket refused("127.0.0.1", server->port());
  refused.send("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: 123456\r\n\r\n");
  EXPECT_EQ(refused.readAll(2s), "");
  // readAll also returns an empty string when its time runs out, so the closing needs a check of
  // its own.
  EXPECT_TRUE(refused.closedWithin(10ms)) << "closed, not left hanging";
  EXPECT_EQ(server->activeConnections(), 0u);
  // Comes from the same address as the refused connection and therefore needs its slot back.
  EXPECT_EQ(request("/api/state").rfind("HTTP/1.1 200 OK", 0), 0u);
  EXPECT_EQ(starts, 2);
}

// The server ends its connections when it goes and waits for their threads to
// end, to their last per-thread cleanup, so nothing of theirs outlives it.
thread_local struct ThreadEnd {
  // Null on threads that have not run the handler below, whose destructor then does nothing.
  std::atomic<bool>* ended = nullptr;
  ~ThreadEnd() {
    if (!ended) return;
    // Widens the gap between the end of the thread's work and its real end, so a server that did
    // not wait for the thread would leave the flag false.
    std::this_thread::sleep_for(50ms);
    *ended = true;
  }
} threadEnd;

TEST(HttpServerLifetime, DestructionEndsIdleConnectionsAndJoinsTheirThreads) {
  std::atomic<bool> ended{false};
  ServerLimits limits;
  // Longer than the 2 s allowed at the end, so waiting for the idle connection to time out would
  // fail the test.
  limits.headerTimeout = 5s;
  auto server = std::make_unique<HttpServer>("0", answeringFromTheHead([&] {
    // Runs on the connection's thread, so this sets that thread's own copy and arms its
    // destructor.
    threadEnd.ended = &ended;
    Response response;
    response.contentType = "text/plain";
    response.body = "ok";
    return response;
  }), limits);
  std::thread serving([&] { server->serve(); });
  TestHttp http;
  EXPECT_EQ(http.get("http://127.0.0.1:" + std::to_string(server->port()) + "/").status, 200);
  // The keep-alive connection now waits for its next request.
  auto start = std::chrono::steady_clock::now();
  server->stop();
  serving.join();
  server.reset();
  EXPECT_TRUE(ended) << "the connection's thread had fully ended";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "idle connections are closed, not waited out";
}

// Held connections stay open for the whole of a test.
class PatientServer : public LiveServer {
 protected:
  PatientServer() { limits.headerTimeout = 5s; }
};

// A device on the LAN that opens connections without end gets its share of
// the slots and no more; the phone is always served.
TEST_F(PatientServer, OneAddressCannotTakeEverySlot) {
  std::vector<std::unique_ptr<RawSocket>> held;
  // Opened in order, so the first ones get the slots and the last ones find the share used up.
  for (int i = 0; i < 600; ++i) held.push_back(std::make_unique<RawSocket>("127.0.0.1", server->port(), "127.0.0.1"));
  // The fixture leaves the connection limits alone, so the default share applies.
  ASSERT_TRUE(waitForConnections(ServerLimits{}.connections.perAddress));
  for (int i = 0; i < 20; ++i) {
    std::string answer = request("/api/state", "127.0.0.2");
    ASSERT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << "poll " << i << ": " << answer;
  }
  EXPECT_FALSE(held.front()->closedWithin(100ms)) << "its share stays open";
  EXPECT_TRUE(held.back()->closedWithin(1s)) << "the rest was refused";
}

// 8 slots, 4 per address, the last 2 for addresses that hold none.
class SmallServer : public PatientServer {
 protected:
  SmallServer() { limits.connections = ConnectionLimits{8, 4, 2}; }
};

TEST_F(SmallServer, FullOfIdleConnectionsItClosesTheOldestForANewAddress) {
  std::vector<std::unique_ptr<RawSocket>> held;
  // Addresses .3 and .4 take three slots each, 6 of 8. The last two are kept for addresses that
  // hold none, so .5 and .6 may have them, and the server is full without any address reaching its
  // limit of 4.
  for (const char* from : {"127.0.0.3", "127.0.0.3", "127.0.0.3", "127.0.0.4", "127.0.0.4", "127.0.0.4",
                           "127.0.0.5", "127.0.0.6"}) {
    held.push_back(std::make_unique<RawSocket>("127.0.0.1", server->port(), from));
    ASSERT_TRUE(waitForConnections(held.size())) << "in order, so the first is the oldest";
  }
  // The ninth connection, from an address that holds none: an idle one has to go for it.
  std::string answer = request("/api/state", "127.0.0.2");
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << answer;
  EXPECT_TRUE(held[0]->closedWithin(1s)) << "the oldest idle connection made room";
  EXPECT_FALSE(held[1]->closedWithin(50ms));
}

TEST(HttpServerListen, RefusesAPortTextThatIsNoPort) {
  // The configuration passes the port text on unchecked, so the constructor has to reject it; "
  // 80" shows that blanks are not skipped.
  for (const char* port : {"", "abc", "70000", " 80", "-1"}) {
    EXPECT_THROW(HttpServer(port, answeringFromTheHead([] { return Response{}; })), ListenError) << port;
  }
}

TEST(HttpServerListen, RefusesAPortInUse) {
  HttpServer first("0", answeringFromTheHead([] { return Response{}; }));
  // first is still in scope and holds its port, although serve() was not called: listening starts
  // in the constructor.
  EXPECT_THROW(HttpServer(std::to_string(first.port()), answeringFromTheHead([] { return Response{}; })), ListenError);
}

}  // namespace
