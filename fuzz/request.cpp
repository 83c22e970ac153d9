// The request reader as a whole: bytes as a peer sends them on one
// connection, read by the server's own exchange from a Beast stream in
// memory, and answered by the router with the program's whole route table
// over a scripted League client. No socket, no traffic.
//
// First byte: bits 0-1 choose how the bytes arrive (all at once, one at a
// time, 7 or 256 at a time); bit 2 whether the peer is this PC or the LAN.
//
// Properties: an API request without the PIN is refused and its body never
// read; every answer on the wire is an HTTP/1 answer.
#include <boost/beast/_experimental/test/stream.hpp>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "check.h"
#include "common/fake_league.h"
#include "common/fake_web.h"
#include "common/memory_steps.h"
#include "host/connect_page.h"
#include "host/phone_app.h"
#include "http/exchange.h"
#include "rune_trees.h"

namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
using nlohmann::json;

const std::string pin = "123456";

// Alerts go nowhere.
struct NoNetwork : client::HttpClient {
  client::HttpReply send(const std::string&, const std::string&, const client::HttpHeaders&,
                         const std::optional<std::string>&, std::chrono::milliseconds, std::size_t) override {
    throw client::ExchangeFailed("no network in the fuzz target");
  }
};

const std::string& dataFolder() {
  static const std::string folder = [] {
    char path[] = "/tmp/pickwire-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(path) != nullptr);
    return std::string(path);
  }();
  return folder;
}

// A draft in which the player (cell 2) has a pick running.
json draftSession() {
  json myTeam = json::array(), theirTeam = json::array(), picks = json::array();
  for (int cell = 0; cell < 5; ++cell) myTeam.push_back({{"cellId", cell}, {"championId", 0}, {"assignedPosition", "middle"}});
  for (int cell = 5; cell < 10; ++cell) theirTeam.push_back({{"cellId", cell}, {"championId", 0}});
  for (int cell = 0; cell < 10; ++cell) {
    picks.push_back({{"id", 20 + cell}, {"actorCellId", cell}, {"type", "pick"}, {"completed", false},
                     {"isInProgress", cell == 2}, {"championId", 0}, {"isAllyAction", cell < 5}});
  }
  return {{"localPlayerCellId", 2}, {"myTeam", myTeam}, {"theirTeam", theirTeam}, {"actions", json::array({picks})},
          {"timer", {{"phase", "BAN_PICK"}, {"adjustedTimeLeftInPhase", 25000}, {"totalTimeInPhase", 30000}}}};
}

std::shared_ptr<FakeLeague> scriptedLeague() {
  auto league = std::make_shared<FakeLeague>();
  league->reply("GET /lol-gameflow/v1/gameflow-phase", 200, "ChampSelect");
  league->reply("GET /lol-champ-select/v1/session", 200, draftSession());
  league->reply("GET /lol-champ-select/v1/pickable-champion-ids", 200, json::array({1, 157}));
  league->reply("GET /lol-perks/v1/styles", 200, fuzz::runeStyles());
  league->reply("GET /lol-perks/v1/pages", 200, json::array());
  league->reply("POST /lol-perks/v1/pages", 200, json{{"id", 5}});
  league->reply("PATCH /lol-champ-select/v1/session/actions/22", 204);
  return league;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::size_t readSizes[] = {0, 1, 7, 256};
  const std::size_t readSize = readSizes[data[0] & 3];
  const std::string remote = (data[0] & 4) ? "127.0.0.1:50123" : "192.168.1.30:50123";

  Config config = loadConfig([](const char*) { return std::string(); });
  config.listenPort = "8765";
  config.dataFolder = [] { return dataFolder(); };
  App app(std::move(config), std::make_unique<PinGuard>(pin),
          Links{scriptedLeague(), std::make_shared<FakeWeb>(), std::make_shared<NoNetwork>(), /*events=*/{}});
  // Fixed pages: the real connect page asks the system for the LAN address.
  Pages pages;
  pages.app = [] { return std::string(appPage()); };
  pages.icon = [] { return std::string("icon"); };
  pages.connect = [] { return connectPage("192.168.1.20", "8765", pin, "pickwire-0123456789abcdef"); };
  Router router(apiRoutes(app.forRoutes()), pages, app.pins());

  RequestHandler handler{[&](const Request& head) {
                           FUZZ_CHECK(head.path.find('?') == std::string::npos);
                           FUZZ_CHECK(head.body.empty());
                           auto answer = router.fromHead(head);
                           // An API request without the right PIN is refused from its head: its body is never read.
                           // (Methods the API does not take are refused before the PIN is looked at.)
                           if (head.path.starts_with("/api/") && head.header("X-Pin") != pin) {
                             FUZZ_CHECK(answer.has_value());
                             FUZZ_CHECK(answer->status == 401 || answer->status == 403 || answer->status == 405 ||
                                        answer->status == 429);
                           }
                           return answer;
                         },
                         [&](const Request& request) { return router.withBody(request); }};

  asio::io_context context;
  beast::test::stream server(context), peer(context);
  server.connect(peer);
  if (readSize) server.read_size(readSize);
  server.append({reinterpret_cast<const char*>(data + 1), size - 1});
  server.close_remote();

  MemorySteps steps{context};
  beast::flat_buffer buffer;
  ServerLimits limits;
  http_exchange::Exchange exchange(server, buffer, steps, handler, limits);
  while (exchange.serveOne(remote, [] { return true; }) == http_exchange::Next::serveAnother) {
  }

  const std::string written(peer.str());
  FUZZ_CHECK(written.empty() || written.starts_with("HTTP/1."));
  return 0;
}
