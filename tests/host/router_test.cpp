/*
 * Tests the router without sockets: a test builds a Request by hand, passes it through the head
 * step and, if that gives no answer, the body step, then checks the Response. The fixture's
 * handlers record their calls in one vector and its helper counts body reads, so a test can also
 * show what was not run. The requests of one test share a PinGuard that remembers wrong PINs, so
 * their order matters; gtest builds a new fixture for the next test. Other tests call the host
 * rules, a stream route and run directly, without the fixture.
 */
#include "host/router.h"

#include <gtest/gtest.h>

#include "host/network.h"
#include "support/errors.h"

namespace {

// Runs both steps as the server does: the body is read only when the head
// step asks for it, and `bodyReads` counts those reads.
Response answer(const Router& router, Request request, const std::string& body, int& bodyReads) {
  // An answer from the head step ends the request here: the counter keeps its value and withBody
  // is not called.
  if (auto fromHead = router.fromHead(request)) return *fromHead;
  ++bodyReads;
  // The request was passed by value, so filling in its body leaves the caller's object as it was.
  request.body = body;
  return router.withBody(request);
}

// A router with a small table of its own, called without sockets, so the
// remote address can be any address.
class RouterDispatch : public testing::Test {
 protected:
  // Declared before router, because members are initialised in this order and the router is built
  // with it. The router shares this guard, so a test can read the guard's counters after sending
  // requests.
  PinGuard pins{"123456"};
  // The route name and fields of each handler run, in order. An empty vector shows that a request
  // was refused before its handler.
  std::vector<std::pair<std::string, Fields>> calls;
  int bodyReads = 0;  // how often the router asked for a body
  Router router{makeRoutes(),
                Pages{[] { return std::string("<app>"); }, [] { return std::string("PNG"); },
                      [] { return std::string("<connect>"); }, {"https://cdn.example/base", "http://127.0.0.1:9000"},
                      [] { return std::string("{manifest}"); }, [](int size) { return "PNG" + std::to_string(size); }},
                pins, HostRule{"gaming-pc", "gaming-pc.home.arpa"}};

  // The handlers capture this, so a router built from these routes must not outlive the fixture.
  // That also holds for a second router built inside a test: its handlers append to the same calls
  // vector.
  Routes makeRoutes() {
    Routes routes;
    routes.get["/api/state"] = [this](const Fields& f) {
      calls.emplace_back("state", f);
      return Answer{{"phase", "None"}};
    };
    routes.post["/api/champion"] = [this](const Fields& f) {
      // Recorded before the fields are parsed, so a request that then fails with 400 still counts
      // as a handler run.
      calls.emplace_back("champion", f);
      // A missing or non-numeric championId ends the handler with an error that becomes a 400,
      // while a lock that is not a boolean just becomes false. Echoing both values lets a test
      // read the conversion from the response.
      return Answer{{"championId", requiredNumber(f, "championId")}, {"lock", optionalFlag(f, "lock")}};
    };
    routes.post["/api/accept"] = [this](const Fields& f) {
      calls.emplace_back("accept", f);
      return Answer{{"ok", true}};
    };
    return routes;
  }

  // The defaults describe a phone on the LAN with the right PIN and an accepted Host, so a test
  // names only what it varies. An empty pin means no PIN header at all; a header with an empty
  // value has to come in through extra.
  Response send(const std::string& method, const std::string& target, const std::string& body = "",
                const std::string& pin = "123456", const std::string& from = "192.168.1.30:50000",
                const std::string& host = "127.0.0.1:8765", const std::map<std::string, std::string>& extra = {}) {
    Request request;
    // The extra headers go in first, so the host parameter wins over a Host among them.
    for (const auto& [name, value] : extra) request.headers[name] = value;
    request.headers["Host"] = host;
    request.method = method;
    auto question = target.find('?');
    // Without a question mark, question is npos and substr takes the whole target. With
    // "/api/state?x=1" the path becomes "/api/state" and the query "x=1".
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    if (!pin.empty()) request.headers["x-pin"] = pin;
    request.remoteAddress = from;
    return answer(router, request, body, bodyReads);
  }
};

// One request and its expected answer. The name becomes part of the gtest test name, so it must be
// unique in the table and hold only letters, digits or underscores.
struct DispatchCase {
  const char* name;
  const char* method;
  const char* target;
  int status;
  const char* body;
  const char* contentType;
};

// RouterDispatch already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base. A row gets its own fixture, so no PIN record
// carries over to the next.
class RouterTable : public RouterDispatch, public testing::WithParamInterface<DispatchCase> {};

TEST_P(RouterTable, Answers) {
  const auto& c = GetParam();
  // Sent with the default phone address, Host and correct PIN, so the rows show the choice of
  // route and not the PIN check.
  Response response = send(c.method, c.target);
  EXPECT_EQ(response.status, c.status);
  EXPECT_EQ(response.body, c.body);
  EXPECT_EQ(response.contentType, c.contentType);
}

const char* jsonType = "application/json";
const char* html = "text/html; charset=utf-8";

// GET and POST give 404 for a path that exists only under the other method, while PUT, DELETE and
// OPTIONS under /api give 405 even where the path exists. The icons answer POST as well as GET,
// but the app page does not. Of the icon sizes tried, 192 and 512 answer and 180 does not,
// although the page function would take any number.
INSTANTIATE_TEST_SUITE_P(
    Routes, RouterTable,
    testing::Values(DispatchCase{"GetRootIsTheApp", "GET", "/", 200, "<app>", html},
                    DispatchCase{"PostRootIsNotFound", "POST", "/", 404, R"({"error":"Not found"})", jsonType},
                    DispatchCase{"HeadRootIsNotFound", "HEAD", "/", 404, R"({"error":"Not found"})", jsonType},
                    DispatchCase{"IconAnyMethod", "POST", "/icon.png", 200, "PNG", "image/png"},
                    DispatchCase{"IconGet", "GET", "/icon.png", 200, "PNG", "image/png"},
                    DispatchCase{"Manifest", "GET", "/manifest.webmanifest", 200, "{manifest}", "application/manifest+json"},
                    DispatchCase{"HomeScreenIcon192", "GET", "/icon-192.png", 200, "PNG192", "image/png"},
                    DispatchCase{"HomeScreenIcon512", "POST", "/icon-512.png", 200, "PNG512", "image/png"},
                    DispatchCase{"IconOfAnUnnamedSize", "GET", "/icon-180.png", 404, R"({"error":"Not found"})", jsonType},
                    DispatchCase{"ConnectFromLanIsRefused", "GET", "/connect", 403,
                                 "Open this page on the PC that is running Pickwire.", "text/plain"},
                    DispatchCase{"UnknownPath", "GET", "/nope", 404, R"({"error":"Not found"})", jsonType},
                    DispatchCase{"UpperCaseApiIsNotApi", "GET", "/API/state", 404, R"({"error":"Not found"})", jsonType},
                    DispatchCase{"TrailingSlash", "GET", "/api/state/", 404, R"({"error":"Not found"})", jsonType},
                    DispatchCase{"QueryIsNotPartOfThePath", "GET", "/api/state?x=1", 200, R"({"phase":"None"})", jsonType},
                    DispatchCase{"GetOfAPostRoute", "GET", "/api/accept", 404, R"({"error":"Not found"})", jsonType},
                    DispatchCase{"PostOfAGetRoute", "POST", "/api/state", 404, R"({"error":"Not found"})", jsonType},
                    DispatchCase{"Put", "PUT", "/api/state", 405, R"({"error":"Method not allowed"})", jsonType},
                    DispatchCase{"Delete", "DELETE", "/api/state", 405, R"({"error":"Method not allowed"})", jsonType},
                    DispatchCase{"Options", "OPTIONS", "/api/accept", 405, R"({"error":"Method not allowed"})", jsonType},
                    DispatchCase{"PostWithoutFields", "POST", "/api/accept", 200, R"({"ok":true})", jsonType},
                    DispatchCase{"MissingRequiredNumber", "POST", "/api/champion", 400,
                                 R"({"error":"Missing championId"})", jsonType}),
    [](const auto& info) { return info.param.name; });

TEST_F(RouterDispatch, ConnectFromThisPcIsThePage) {
  // The PC can appear as IPv4 loopback, as IPv6 loopback or as the IPv4-mapped form that a
  // dual-stack socket reports. All three must count as local, combined with any of the four Host
  // values, and no PIN is sent.
  for (const char* from : {"127.0.0.1:4000", "[::1]:4000", "[::ffff:127.0.0.1]:4000"}) {
    for (const char* host : {"127.0.0.1:8765", "localhost:8765", "[::1]:8765", "localhost"}) {
      Response response = send("GET", "/connect", "", "", from, host);
      EXPECT_EQ(response.status, 200) << from << " " << host;
      EXPECT_EQ(response.body, "<connect>");
    }
  }
}

// A page that made its own name resolve to this PC (DNS rebinding) still
// sends that name in Host, from this PC's browser or from the LAN: it must
// learn nothing, and its guesses cost nobody a lock-out.
TEST_F(RouterDispatch, RequestsByAnotherNameAreRefusedBeforeThePinCheck) {
  const std::string refusal = "Open Pickwire at the address the PC shows.";
  for (const char* from : {"127.0.0.1:4000", "192.168.1.30:50000", "[fe80::2]:50000"}) {
    // The PC's name with labels it does not hold itself resolves wherever
    // that domain's owner says.
    for (const char* host : {"attacker.example:8765", "attacker.example", "127.0.0.1.nip.io",
                             "localhost.attacker.example", "gaming-pc2.local", "my-gaming-pc", "",
                             "gaming-pc.attacker.example", "gaming-pc.fritz.box", "gaming-pc.local.attacker.example",
                             "gaming-pc.home.arpa.attacker.example", "gaming-pc.local.", "gaming-pc:evil",
                             "gaming-pc.home", "xgaming-pc.home.arpa"}) {
      Response connect = send("GET", "/connect", "", "", from, host);
      EXPECT_EQ(connect.status, 403) << from << " " << host;
      EXPECT_EQ(connect.body, refusal);
      EXPECT_EQ(connect.contentType, "text/plain");
      // The right PIN and a wrong one get the same 403, which shows that Host is checked first.
      // The 15 names bring 15 wrong PINs from each address, three times the five that lock a
      // client out, so counting them would show in recordCount below.
      for (const char* pin : {"123456", "999999"}) {
        Response api = send("GET", "/api/state", "", pin, from, host);
        EXPECT_EQ(api.status, 403) << from << " " << host;
        EXPECT_EQ(api.body, R"({"error":"Open Pickwire at the address the PC shows."})");
      }
    }
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(pins.recordCount(), 0u) << "a refused request is not a wrong PIN";
  // The other pages carry no secret and stay open.
  EXPECT_EQ(send("GET", "/icon.png", "", "", "127.0.0.1:4000", "attacker.example").status, 200);
  EXPECT_EQ(send("GET", "/manifest.webmanifest", "", "", "192.168.1.30:50000", "attacker.example").status, 200);
  EXPECT_EQ(send("GET", "/", "", "", "192.168.1.30:50000", "attacker.example").status, 200);
}

TEST_F(RouterDispatch, PhonesMayUseTheAddressOrThePcsName) {
  // Case is ignored and the port is optional for the short name, its .local form and the full name
  // given to HostRule. IP literals pass without being the PC's configured name.
  for (const char* host : {"192.168.1.20:8765", "[fe80::1]:8765", "gaming-pc", "gaming-pc:8765", "GAMING-PC.local:8765",
                           "gaming-pc.home.arpa", "Gaming-PC.Home.Arpa:8765"}) {
    Response state = send("GET", "/api/state", "", "123456", "192.168.1.30:50000", host);
    EXPECT_EQ(state.status, 200) << host;
    EXPECT_EQ(state.body, R"({"phase":"None"})");
  }
  // An accepted name only leads on to the PIN check: a wrong PIN gives 401 here, not the 403 of a
  // refused name.
  EXPECT_EQ(send("GET", "/api/state", "", "999999", "192.168.1.30:50000", "gaming-pc.local").status, 401);
  // The connect page stays the PC's own, whatever the name.
  Response connect = send("GET", "/connect", "", "", "192.168.1.30:50000", "127.0.0.1:8765");
  EXPECT_EQ(connect.status, 403);
  EXPECT_EQ(connect.body, "Open this page on the PC that is running Pickwire.");
}

TEST(HostRuleWithoutAName, AllowsAddressesAndLocalhostOnly) {
  HostRule rule;
  EXPECT_TRUE(rule.allows("10.0.0.5:8765"));
  EXPECT_TRUE(rule.allows("localhost"));
  EXPECT_FALSE(rule.allows("pc.local"));
  // With no name set, the .local form would be just ".local", and a bare port leaves an empty
  // host. Neither may match the empty name.
  EXPECT_FALSE(rule.allows(".local"));
  EXPECT_FALSE(rule.allows(":8765"));
}

TEST(HostRuleWithoutAFullName, AllowsTheShortNameAndItsLocalFormOnly) {
  HostRule rule{"pc"};
  for (const char* host : {"pc", "pc:8765", "pc.local", "PC.LOCAL:80"}) EXPECT_TRUE(rule.allows(host)) << host;
  // The full name is empty here and must not match ":80", whose host part is empty too. "p.local"
  // shows that part of the name is not enough, and "pc." that a trailing dot is not dropped.
  for (const char* host : {"pc.lan", "pc.local.lan", "pc.fritz.box", ":80", "pc.", "p.local"}) {
    EXPECT_FALSE(rule.allows(host)) << host;
  }
}

TEST(AddressHost, LiteralsAndLocalhostWithOrWithoutAPort) {
  struct Case {
    const char* host;
    bool address;
  };
  // An IPv6 literal needs its brackets, since the colons of a bare ::1 could not be told from a
  // port's, and only a numeric port may follow them. IPv4 must have four decimal parts: the short
  // 127.1 and the hexadecimal 0x7f.0.0.1 are refused, although some resolvers accept them.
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
  // The PIN is checked before the route is looked up, so /api/nope gives 401 like a real route and
  // the answer does not tell which routes exist. Three wrong PINs stay below the five that would
  // turn the 401 into 429. Only the first pair is spelled out, because the list's element type is
  // deduced from it.
  for (auto [method, path] : {std::pair{"GET", "/api/state"}, {"GET", "/api/nope"}, {"POST", "/api/accept"}}) {
    Response response = send(method, path, "", "999999");
    EXPECT_EQ(response.status, 401) << method << " " << path;
    EXPECT_EQ(response.body, R"({"error":"Wrong PIN"})");
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(RouterDispatch, FieldsReachTheHandlerByTheRules) {
  // The fraction is cut off, not rounded, so 157.9 becomes 157, and the string "yes" does not
  // count as true.
  Response response = send("POST", "/api/champion", R"({"championId":157.9,"lock":"yes"})");
  EXPECT_EQ(response.body, R"({"championId":157,"lock":false})");
  // Digits in a string are not converted: the field counts as missing and gives the same message
  // as an absent one.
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
  // A POST outside /api is settled by the head step, and so is a PUT with the right PIN. The two
  // unknown paths differ: /elsewhere gives its 404 with no read, while /api/nope has passed the
  // PIN check and gives its 404 only after the body was read.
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
    // send is tied to the fixture's router, so the request is built by hand for this one. Only the
    // icon page is supplied, which is all the cases need: a POST to / is a 404 with or without an
    // app page.
    Router guarded{makeRoutes(), Pages{{}, [] { return std::string("PNG"); }, {}}, fresh};
    Request request;
    request.method = c.method;
    request.path = c.path;
    if (*c.pin) request.headers["x-pin"] = c.pin;
    request.headers["Host"] = "192.168.1.20:8765";
    request.remoteAddress = "192.168.1.30:50000";
    EXPECT_EQ(answer(guarded, request, "{}", bodyReads).status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(bodyReads, c.reads) << c.method << " " << c.path;
  }
  // A locked-out client is refused with 429, its body unread too.
  for (int i = 0; i < 5; ++i) send("GET", "/api/state", "", "1");
  // The last case of the table left the counter at 1.
  bodyReads = 0;
  EXPECT_EQ(send("POST", "/api/accept", "{}").status, 429);
  EXPECT_EQ(bodyReads, 0);
}

TEST_F(RouterDispatch, AnAdmittedPostRunsNoHandlerBeforeItsBody) {
  Request request;
  request.method = "POST";
  request.path = "/api/accept";
  request.headers["x-pin"] = "123456";
  request.headers["Host"] = "192.168.1.20:8765";
  request.remoteAddress = "192.168.1.30:50000";
  // An empty optional means that the request is admitted and its body is wanted. The handler
  // belongs to withBody, which is not called here.
  EXPECT_FALSE(router.fromHead(request).has_value());
  EXPECT_TRUE(calls.empty());
}

TEST_F(RouterDispatch, WrongPinsFromOneClientLockItOutAcrossRoutes) {
  // The fifth wrong PIN still gets a 401; the lock shows from the sixth request on, even though
  // that one carries the right PIN.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(send("GET", "/api/state", "", "1").status, 401);
  Response locked = send("GET", "/api/state");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body, R"({"error":"Too many wrong PINs. Wait 5 minutes and try again."})");
  // The lock belongs to the client's address, so a neighbour with the right PIN is still served.
  EXPECT_EQ(send("GET", "/api/state", "", "123456", "192.168.1.31:1").status, 200);
}

// A page of another site open on the phone can make its browser send
// requests here (images, forms, preflights), but never with an X-Pin header:
// they must not lock the player out.
TEST_F(RouterDispatch, RequestsWithoutAPinAndPreflightsNeverCount) {
  const std::string from = "192.168.1.30:50000";
  // Twice the number of strikes, so a lock-out would show up within the loop if any of these
  // requests counted.
  for (int i = 0; i < 2 * PinGuard::strikes; ++i) {
    EXPECT_EQ(send("GET", "/api/state", "", "", from).status, 401);
    // Here the header is present but empty, which must be treated like a missing one and not as a
    // wrong guess.
    EXPECT_EQ(send("POST", "/api/accept", "", "", from, "127.0.0.1:8765", {{"X-Pin", ""}}).status, 401);
    Response preflight = send("OPTIONS", "/api/accept", "", "", from, "127.0.0.1:8765",
                              {{"Origin", "http://attacker.example"}, {"Access-Control-Request-Method", "POST"}});
    // Without Access-Control headers in this answer, a browser does not go on to send the
    // cross-origin request that it asked about.
    EXPECT_EQ(preflight.status, 405);
    for (const auto& [name, value] : preflight.headers) EXPECT_FALSE(name.starts_with("Access-Control")) << name;
  }
  EXPECT_EQ(pins.recordCount(), 0u);
  // The requests were refused without a comparison, so they used up no guesses either.
  EXPECT_EQ(pins.comparedCount(), 0u);
  EXPECT_EQ(send("GET", "/api/state", "", "123456", from).status, 200);
}

// Returns the first header with exactly this spelling. The text "(none)" keeps an absent header
// apart from one that is present but empty.
std::string headerOf(const Response& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "(none)";
}

TEST_F(RouterDispatch, EveryAnswerCarriesTheSecurityHeaders) {
  const std::string phone = "192.168.1.30:50000", pc = "127.0.0.1:4000";
  struct Case {
    const char* what;
    Response response;
    bool document;
  };
  // The requests run while the array is being filled, from top to bottom, on the fixture's one
  // guard. Only one of them counts as a wrong PIN, so no later case meets a lock-out.
  const Case cases[] = {
      {"app", send("GET", "/", "", "", phone), true},
      {"connect page", send("GET", "/connect", "", "", pc), true},
      {"icon", send("GET", "/icon.png", "", "", phone), false},
      {"manifest", send("GET", "/manifest.webmanifest", "", "", phone), false},
      {"unknown path", send("GET", "/nope", "", "", phone), false},
      {"GET route", send("GET", "/api/state", "", "123456", phone), false},
      {"POST route", send("POST", "/api/accept", "{}", "123456", phone), false},
      {"wrong PIN", send("GET", "/api/state", "", "999999", phone), false},
      {"another name", send("GET", "/connect", "", "", pc, "attacker.example"), false},
      {"method", send("OPTIONS", "/api/state", "", "", phone), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(headerOf(c.response, "X-Frame-Options"), "DENY") << c.what;
    EXPECT_EQ(headerOf(c.response, "X-Content-Type-Options"), "nosniff") << c.what;
    EXPECT_EQ(headerOf(c.response, "Referrer-Policy"), "no-referrer") << c.what;
    std::string policy = headerOf(c.response, "Content-Security-Policy");
    // frame-ancestors does not fall back to default-src, so a policy has to name it even when
    // default-src is 'none'.
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << c.what;
    if (c.document) {
      EXPECT_NE(policy.find("img-src 'self' data: https://cdn.example http://127.0.0.1:9000;"), std::string::npos)
          << c.what << ": " << policy;
    } else {
      EXPECT_TRUE(policy.starts_with("default-src 'none';")) << c.what << ": " << policy;
      EXPECT_EQ(policy.find("img-src"), std::string::npos) << c.what;
    }
  }
}

TEST_F(RouterDispatch, TheStatePollGivesAPhoneThatAsksOneDeviceToken) {
  const std::string phone = "192.168.1.30:50000", host = "127.0.0.1:8765";
  const std::map<std::string, std::string> asks{{"X-Device-Wanted", "1"}};
  // A script polling with the PIN (curl, the README's examples) asks for none.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(headerOf(send("GET", "/api/state", "", "123456", phone), "X-Device-Token"), "(none)");
  }
  Response first = send("GET", "/api/state", "", "123456", phone, host, asks);
  std::string token = headerOf(first, "X-Device-Token");
  // Stops the test on failure, because the code below takes the token's first character and the
  // rest of it.
  ASSERT_EQ(token.size(), 32u) << token;
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);

  EXPECT_EQ(headerOf(send("GET", "/api/state", "", "123456", phone, host, {{"X-Device", token}, {"X-Device-Wanted", "1"}}),
                     "X-Device-Token"),
            "(none)")
      << "a known device keeps its token";
  // Asking is not enough: a wrong PIN, a POST route and an unknown path give no token even when
  // the header asks for one.
  EXPECT_EQ(headerOf(send("GET", "/api/state", "", "999999", phone, host, asks), "X-Device-Token"), "(none)");
  EXPECT_EQ(headerOf(send("POST", "/api/accept", "{}", "123456", phone, host, asks), "X-Device-Token"), "(none)");
  EXPECT_EQ(headerOf(send("GET", "/api/nope", "", "123456", phone, host, asks), "X-Device-Token"), "(none)");

  // Strangers spend the budget; the phone then comes back from a new address.
  for (int i = 0; i < PinGuard::guessBudget; ++i) send("GET", "/api/state", "", "999999", "10.9.0." + std::to_string(i) + ":1");
  const std::string moved = "192.168.1.77:50000";
  EXPECT_EQ(send("GET", "/api/state", "", "123456", moved, host, {{"X-Device", token}}).status, 200);
  // Changing the first digit gives a token of the right length and alphabet that was not the one
  // issued. Even with the right PIN, this new address then falls under the spent budget.
  EXPECT_EQ(send("GET", "/api/state", "", "123456", "192.168.1.78:1", host, {{"X-Device", (token[0] == '0' ? "1" : "0") + token.substr(1)}}).status,
            429);
  // The kept token lifts the request over the spent budget, so the PIN is compared and found
  // wrong: 401, not 429.
  EXPECT_EQ(send("GET", "/api/state", "", "999999", "192.168.1.79:1", host, {{"X-Device", token}}).status, 401)
      << "a token never replaces the PIN";
}

// A stream is keyed by the device only when the PIN check kept its token:
// any other X-Device, however long, is the sender's word and no key.
TEST(RouterStreams, GetTheDeviceTokenOnlyWhenItIsKept) {
  PinGuard pins{"123456"};
  std::vector<std::string> devices;
  Routes routes;
  // Captures devices by reference, so the vector must outlive the router. It records what the
  // router passes on, which may differ from the X-Device header sent.
  routes.streams["/api/stream"] = [&](const Request&, const std::string& device) {
    devices.push_back(device);
    return writeJSON(200, Answer::object());
  };
  Router router{std::move(routes), Pages{}, pins};
  // The token is taken straight from the guard after the router was built, and the router still
  // knows it, since both use the same guard. The last field of PinAttempt asks for the token.
  const std::string token = pins.checkPin("192.168.1.30:1", PinAttempt{"123456", "", true}).newDeviceToken;
  auto stream = [&](const std::string& device) {
    Request request{"GET", "/api/stream", "", {{"Host", "127.0.0.1"}, {"X-Pin", "123456"}}, "192.168.1.30:2", {}};
    if (!device.empty()) request.headers["X-Device"] = device;
    // A stream is answered in the head step, so the result is dereferenced without a body step.
    return router.fromHead(request)->status;
  };
  EXPECT_EQ(stream(token), 200);
  EXPECT_EQ(stream(std::string(60 * 1024, 'a')), 200);
  EXPECT_EQ(stream("0123456789abcdef0123456789abcdef"), 200);
  EXPECT_EQ(stream(""), 200);
  // All four requests were served, but only the issued token reached the handler. The 60 KiB value
  // and the well-formed but unissued one arrive as an empty string, just like a missing header.
  EXPECT_EQ(devices, (std::vector<std::string>{token, "", "", ""}));
}

TEST(RouterWithoutPages, UnbuiltPagesAnswerLikeUnknownPaths) {
  PinGuard pins{"1"};
  Router router{Routes{}, Pages{}, pins};
  for (const char* path : {"/", "/icon.png", "/connect", "/manifest.webmanifest", "/icon-192.png"}) {
    // Neither a PIN nor a Host header is given. A page that is not supplied is a plain 404,
    // /connect included, and not a refusal with 403.
    Request request{"GET", path, "", {}, "127.0.0.1:1", {}};
    int reads = 0;
    Response response = answer(router, request, "", reads);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(response.body, R"({"error":"Not found"})");
  }
}

// The handler is a function and not a ready value, because several cases throw and that must
// happen inside run.
struct EnvelopeCase {
  const char* name;
  std::function<Answer()> handler;
  int status;
  const char* body;
};

class Envelope : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelope, TurnsValuesAndErrorsIntoAnswers) {
  // No exception may leave run: it turns whatever the handler returns or throws into a JSON
  // response.
  Response response = run(GetParam().handler);
  EXPECT_EQ(response.status, GetParam().status);
  EXPECT_EQ(response.body, GetParam().body);
  EXPECT_EQ(response.contentType, "application/json");
}

// An ApiError keeps its own status, while another std::exception becomes a 500 with its text in
// the message. A plain nlohmann::json keeps its keys sorted, so b, a comes out as a, b. The byte
// FF cannot occur in UTF-8, and nlohmann's dump throws on it by default; the expected body holds
// U+FFFD instead, written as EF BF BD.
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
                       // The extra members are placed beside error in the body. If one of them is
                       // itself called error, it replaces the message, as the next case shows.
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
