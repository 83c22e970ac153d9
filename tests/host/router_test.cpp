#include "host/router.h"

#include <gtest/gtest.h>

#include "host/network.h"
#include "support/errors.h"

namespace {

// Runs both steps as the server does: the body is read only when the head
// step asks for it, and `bodyReads` counts those reads.
Response answer(const Router& router, Request request, const std::string& body, int& bodyReads) {
  if (auto fromHead = router.fromHead(request)) return *fromHead;
  ++bodyReads;
  request.body = body;
  return router.withBody(request);
}

// A router with a small table of its own, called without sockets, so the
// remote address can be any address.
class RouterDispatch : public testing::Test {
 protected:
  PinGuard pins{"123456"};
  std::vector<std::pair<std::string, Fields>> calls;
  int bodyReads = 0;  // how often the router asked for a body
  Router router{makeRoutes(), Pages{[] { return std::string("<app>"); }, [] { return std::string("PNG"); },
                                    [] { return std::string("<connect>"); }},
                pins};

  Routes makeRoutes() {
    Routes routes;
    routes.get["/api/state"] = [this](const Fields& f) {
      calls.emplace_back("state", f);
      return Answer{{"phase", "None"}};
    };
    routes.post["/api/champion"] = [this](const Fields& f) {
      calls.emplace_back("champion", f);
      return Answer{{"championId", requiredNumber(f, "championId")}, {"lock", optionalFlag(f, "lock")}};
    };
    routes.post["/api/accept"] = [this](const Fields& f) {
      calls.emplace_back("accept", f);
      return Answer{{"ok", true}};
    };
    return routes;
  }

  Response send(const std::string& method, const std::string& target, const std::string& body = "",
                const std::string& pin = "123456", const std::string& from = "192.168.1.30:50000",
                const std::string& host = "127.0.0.1:8765") {
    Request request;
    request.headers["Host"] = host;
    request.method = method;
    auto question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    if (!pin.empty()) request.headers["x-pin"] = pin;
    request.remoteAddress = from;
    return answer(router, request, body, bodyReads);
  }
};

struct DispatchCase {
  const char* name;
  const char* method;
  const char* target;
  int status;
  const char* body;
  const char* contentType;
};

class RouterTable : public RouterDispatch, public testing::WithParamInterface<DispatchCase> {};

TEST_P(RouterTable, Answers) {
  const auto& c = GetParam();
  Response response = send(c.method, c.target);
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.body, c.body);
  EXPECT_EQ(response.contentType, c.contentType);
}

const char* json = "application/json";
const char* html = "text/html; charset=utf-8";

INSTANTIATE_TEST_SUITE_P(
    Routes, RouterTable,
    testing::Values(DispatchCase{"GetRootIsTheApp", "GET", "/", 200, "<app>", html},
                    DispatchCase{"PostRootIsNotFound", "POST", "/", 404, R"({"error":"Not found"})", json},
                    DispatchCase{"HeadRootIsNotFound", "HEAD", "/", 404, R"({"error":"Not found"})", json},
                    DispatchCase{"IconAnyMethod", "POST", "/icon.png", 200, "PNG", "image/png"},
                    DispatchCase{"IconGet", "GET", "/icon.png", 200, "PNG", "image/png"},
                    DispatchCase{"ConnectFromLanIsRefused", "GET", "/connect", 403,
                                 "Open this page on the PC that is running Pickwire.", "text/plain"},
                    DispatchCase{"UnknownPath", "GET", "/nope", 404, R"({"error":"Not found"})", json},
                    DispatchCase{"UpperCaseApiIsNotApi", "GET", "/API/state", 404, R"({"error":"Not found"})", json},
                    DispatchCase{"TrailingSlash", "GET", "/api/state/", 404, R"({"error":"Not found"})", json},
                    DispatchCase{"QueryIsNotPartOfThePath", "GET", "/api/state?x=1", 200, R"({"phase":"None"})", json},
                    DispatchCase{"GetOfAPostRoute", "GET", "/api/accept", 404, R"({"error":"Not found"})", json},
                    DispatchCase{"PostOfAGetRoute", "POST", "/api/state", 404, R"({"error":"Not found"})", json},
                    DispatchCase{"Put", "PUT", "/api/state", 405, R"({"error":"Method not allowed"})", json},
                    DispatchCase{"Delete", "DELETE", "/api/state", 405, R"({"error":"Method not allowed"})", json},
                    DispatchCase{"PostWithoutFields", "POST", "/api/accept", 200, R"({"ok":true})", json},
                    DispatchCase{"MissingRequiredNumber", "POST", "/api/champion", 400,
                                 R"({"error":"Missing championId"})", json}),
    [](const auto& info) { return info.param.name; });

TEST_F(RouterDispatch, ConnectFromThisPcIsThePage) {
  for (const char* from : {"127.0.0.1:4000", "[::1]:4000", "[::ffff:127.0.0.1]:4000"}) {
    for (const char* host : {"127.0.0.1:8765", "localhost:8765", "[::1]:8765", "localhost"}) {
      Response response = send("GET", "/connect", "", "", from, host);
      EXPECT_EQ(response.status, 200) << from << " " << host;
      EXPECT_EQ(response.body, "<connect>");
    }
  }
}

// A page in this PC's browser that made its own name resolve to 127.0.0.1
// arrives from loopback with that name in Host: it must learn nothing.
TEST_F(RouterDispatch, LoopbackRequestsByNameAreForbiddenBeforeThePinCheck) {
  const std::string refusal = "Open this page on the PC that is running Pickwire.";
  for (const char* host : {"attacker.example:8765", "attacker.example", "127.0.0.1.nip.io", "localhost.attacker.example",
                           ""}) {
    Response connect = send("GET", "/connect", "", "", "127.0.0.1:4000", host);
    EXPECT_EQ(connect.status, 403) << host;
    EXPECT_EQ(connect.body, refusal);
    EXPECT_EQ(connect.contentType, "text/plain");
    for (const char* pin : {"123456", "999999"}) {
      Response api = send("GET", "/api/state", "", pin, "127.0.0.1:4000", host);
      EXPECT_EQ(api.status, 403) << host;
      EXPECT_EQ(api.body, R"({"error":"Forbidden"})");
    }
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(pins.recordCount(), 0u) << "a refused request is not a wrong PIN";
  // The other pages carry no secret and stay open.
  EXPECT_EQ(send("GET", "/icon.png", "", "", "127.0.0.1:4000", "attacker.example").status, 200);
  EXPECT_EQ(send("GET", "/", "", "", "127.0.0.1:4000", "attacker.example").status, 200);
}

TEST_F(RouterDispatch, LanPeersAreJudgedByPinAloneWhateverTheirHost) {
  // A phone may reach the PC by a name; the connect page stays the PC's own.
  Response state = send("GET", "/api/state", "", "123456", "192.168.1.30:50000", "gaming-pc.local:8765");
  EXPECT_EQ(state.status, 200);
  EXPECT_EQ(state.body, R"({"phase":"None"})");
  EXPECT_EQ(send("GET", "/api/state", "", "999999", "192.168.1.30:50000", "gaming-pc.local").status, 401);
  Response connect = send("GET", "/connect", "", "", "192.168.1.30:50000", "127.0.0.1:8765");
  EXPECT_EQ(connect.status, 403);
  EXPECT_EQ(connect.body, "Open this page on the PC that is running Pickwire.");
}

TEST(AddressHost, LiteralsAndLocalhostWithOrWithoutAPort) {
  struct Case {
    const char* host;
    bool address;
  };
  const Case cases[] = {
      {"127.0.0.1", true},        {"127.0.0.1:8765", true},   {"192.168.1.20:8765", true},
      {"[::1]", true},            {"[::1]:8765", true},       {"[fe80::1]:80", true},
      {"localhost", true},        {"localhost:8765", true},   {"LocalHost:8765", true},
      {"", false},                {"::1", false},             {"[::1", false},
      {"[::1]x", false},          {"[]:80", false},           {"127.0.0.1:port", false},
      {"127.0.0.1:80:90", false}, {"127.1", false},           {"0x7f.0.0.1", false},
      {"evil.example", false},    {"evil.example:80", false}, {"localhost.evil.example", false},
      {"127.0.0.1.nip.io", false}, {"[evil.example]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAddressHost(c.host), c.address) << c.host;
}

TEST_F(RouterDispatch, PagesNeedNoPinAndApiNeedsOneEvenForUnknownRoutes) {
  EXPECT_EQ(send("GET", "/", "", "").status, 200);
  for (auto [method, path] : {std::pair{"GET", "/api/state"}, {"GET", "/api/nope"}, {"PUT", "/api/state"}}) {
    Response response = send(method, path, "", "999999");
    EXPECT_EQ(response.status, 401) << method << " " << path;
    EXPECT_EQ(response.body, R"({"error":"Wrong PIN"})");
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(RouterDispatch, FieldsReachTheHandlerByTheRules) {
  Response response = send("POST", "/api/champion", R"({"championId":157.9,"lock":"yes"})");
  EXPECT_EQ(response.body, R"({"championId":157,"lock":false})");
  response = send("POST", "/api/champion", R"({"championId":"157"})");
  EXPECT_EQ(response.status, 400);
  EXPECT_EQ(response.body, R"({"error":"Missing championId"})");
  // The body is read also for unknown POST paths, and a bad body never fails by itself.
  EXPECT_EQ(send("POST", "/api/nope", "[1,2").status, 404);
  EXPECT_EQ(send("POST", "/api/accept", "not json").status, 200);
}

// The body is read only for API POSTs that passed the PIN check: a refused
// request gets its 401 or 429 without the server waiting for its body.
TEST_F(RouterDispatch, BodyIsReadOnlyAfterThePinCheckAndOnlyForPost) {
  struct Case {
    const char* method;
    const char* path;
    const char* pin;
    int status;
    int reads;
  };
  const Case cases[] = {
      {"POST", "/api/champion", "999999", 401, 0}, {"POST", "/api/nope", "", 401, 0},
      {"POST", "/", "", 404, 0},                   {"POST", "/icon.png", "", 200, 0},
      {"POST", "/elsewhere", "123456", 404, 0},    {"GET", "/api/state", "123456", 200, 0},
      {"PUT", "/api/state", "123456", 405, 0},     {"POST", "/api/accept", "123456", 200, 1},
      {"POST", "/api/nope", "123456", 404, 1},
  };
  for (const auto& c : cases) {
    bodyReads = 0;
    PinGuard fresh{"123456"};  // so wrong PINs never add up to a lock-out here
    Router guarded{makeRoutes(), Pages{{}, [] { return std::string("PNG"); }, {}}, fresh};
    Request request;
    request.method = c.method;
    request.path = c.path;
    if (*c.pin) request.headers["x-pin"] = c.pin;
    request.remoteAddress = "192.168.1.30:50000";
    EXPECT_EQ(answer(guarded, request, "{}", bodyReads).status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(bodyReads, c.reads) << c.method << " " << c.path;
  }
  // A locked-out client is refused with 429, its body unread too.
  for (int i = 0; i < 5; ++i) send("GET", "/api/state", "", "1");
  bodyReads = 0;
  EXPECT_EQ(send("POST", "/api/accept", "{}").status, 429);
  EXPECT_EQ(bodyReads, 0);
}

TEST_F(RouterDispatch, AnAdmittedPostRunsNoHandlerBeforeItsBody) {
  Request request;
  request.method = "POST";
  request.path = "/api/accept";
  request.headers["x-pin"] = "123456";
  request.remoteAddress = "192.168.1.30:50000";
  EXPECT_FALSE(router.fromHead(request).has_value());
  EXPECT_TRUE(calls.empty());
}

TEST_F(RouterDispatch, WrongPinsFromOneClientLockItOutAcrossRoutes) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(send("GET", "/api/state", "", "1").status, 401);
  Response locked = send("GET", "/api/state");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body, R"({"error":"Too many wrong PINs. Wait 5 minutes and try again."})");
  EXPECT_EQ(send("GET", "/api/state", "", "123456", "192.168.1.31:1").status, 200);
}

TEST(RouterWithoutPages, UnbuiltPagesAnswerLikeUnknownPaths) {
  PinGuard pins{"1"};
  Router router{Routes{}, Pages{}, pins};
  for (const char* path : {"/", "/icon.png", "/connect"}) {
    Request request{"GET", path, "", {}, "127.0.0.1:1", {}};
    int reads = 0;
    Response response = answer(router, request, "", reads);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(response.body, R"({"error":"Not found"})");
  }
}

struct EnvelopeCase {
  const char* name;
  std::function<Answer()> handler;
  int status;
  const char* body;
};

class Envelope : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelope, TurnsValuesAndErrorsIntoAnswers) {
  Response response = run(GetParam().handler);
  EXPECT_EQ(response.status, GetParam().status);
  EXPECT_EQ(response.body, GetParam().body);
  EXPECT_EQ(response.contentType, "application/json");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Envelope,
    testing::Values(
        EnvelopeCase{"Value", [] { return Answer{{"ok", true}}; }, 200, R"({"ok":true})"},
        EnvelopeCase{"MapKeysAreSorted", [] { return Answer(nlohmann::json{{"b", 1}, {"a", 2}}); }, 200,
                     R"({"a":2,"b":1})"},
        EnvelopeCase{"NotRunning", []() -> Answer { throw LeagueNotRunning(); }, 503,
                     R"({"error":"League is not running on the PC."})"},
        EnvelopeCase{"ApiErrorWithExtra",
                     []() -> Answer {
                       throw ApiError("Which page?", 409, {{"needsPage", true}, {"pages", nlohmann::json::array()}});
                     },
                     409, R"({"error":"Which page?","needsPage":true,"pages":[]})"},
        EnvelopeCase{"ExtraErrorMemberWins", []() -> Answer { throw ApiError("a", 400, {{"error", "b"}}); }, 400,
                     R"({"error":"b"})"},
        EnvelopeCase{"OtherError", []() -> Answer { throw std::runtime_error("disk full"); }, 500,
                     R"({"error":"Unexpected error: disk full"})"},
        EnvelopeCase{"InvalidUtf8IsReplaced", [] { return Answer{{"name", "a\xff"}}; }, 200,
                     "{\"name\":\"a\xEF\xBF\xBD\"}"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
