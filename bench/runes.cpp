// The rune routes through the program's server against the simulated client:
// GET "/api/runes/styles" served from the cached catalogue (warm) and built
// afresh from the client's styles and perks and the CDN's two documents
// (cold), and POST "/api/runes/custom" end to end (catalogue check, page
// read, rewrite of the program's page, activation).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/pickwire_server.h"
#include "app/test_app.h"
#include "client/league_client.h"
#include "figures.h"
#include "common/sim_process.h"
#include "runes/catalogue.h"

using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

// The whole route table, with the styles route building a new catalogue on
// every request, so no cache of either kind helps it.
class ColdStylesServer {
 public:
  explicit ColdStylesServer(App& app)
      : router_(routes(app), Pages{}, app.pins()),
        server_("0", router_.handler()),
        thread_([this] { server_.serve(); }) {}
  ~ColdStylesServer() {
    server_.stop();
    thread_.join();
  }
  TestResponse get(const std::string& path) {
    return http_.get("http://127.0.0.1:" + std::to_string(server_.port()) + path,
                     {std::string("X-Pin: ") + PickwireServer::pin});
  }

 private:
  static Routes routes(App& app) {
    Routes table = apiRoutes(app.forRoutes());
    table.get["/api/runes/styles"] = [&app](const Fields&) {
      runes::RuneCatalogue fresh;
      return runes::apiRuneStyles(fresh, app.forLoops().league(), app.forLoops().web(), app.config().ddragonURL);
    };
    return table;
  }
  Router router_;
  HttpServer server_;
  std::thread thread_;
  TestHttp http_;
};

struct Figures {
  double median, p90;
};

Figures measure(int rounds, const std::function<bool()>& call) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    if (!call()) {
      std::fprintf(stderr, "request %d failed\n", i);
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 9 / 10]};
}

// A complete page from the catalogue answer: the first two trees, the first rune of each row.
json customBody(const json& styles) {
  const auto& main = styles["styles"][0];
  const auto& second = styles["styles"][1];
  json perks = json::array();
  for (int row = 0; row < 4; ++row) perks.push_back(main["slots"][row]["perks"][0]["id"]);
  perks.push_back(second["slots"][1]["perks"][0]["id"]);
  perks.push_back(second["slots"][2]["perks"][0]["id"]);
  for (int row = 0; row < 3; ++row) perks.push_back(styles["shards"][row][0]["id"]);
  return {{"primary", main["id"]}, {"sub", second["id"]}, {"perks", perks}};
}

}  // namespace

int main() {
  SimProcess sim;
  sim.requireReady();
  TestApp made(PickwireServer::pin, [&sim](Config& config) {
    config.leagueFolder = [folder = sim.folder()] { return folder; };
    config.ddragonURL = sim.webURL();
  });
  App& app = *made.app;
  PickwireServer server(app);
  ColdStylesServer cold(app);

  auto warmStyles = [&] {
    auto reply = server.get("/api/runes/styles");
    return reply.status == 200 && reply.body.starts_with("{\"styles\":[{");
  };
  auto coldStyles = [&] {
    auto reply = cold.get("/api/runes/styles");
    return reply.status == 200 && reply.body.find("/cdn/img/perk-images/Styles/") != std::string::npos;
  };
  json body = customBody(server.get("/api/runes/styles").json());
  std::string bodyText = body.dump();
  auto custom = [&] { return server.post("/api/runes/custom", bodyText).status == 200; };

  // Warm connections, discovery, the catalogue, and the program's own page.
  for (int i = 0; i < 20; ++i) {
    if (!warmStyles() || !coldStyles() || !custom()) {
      std::fprintf(stderr, "warm-up failed\n");
      return 1;
    }
  }

  long requestsBefore = sim.requests();
  auto warm = measure(2000, warmStyles);
  long warmCalls = sim.requests() - requestsBefore;
  auto built = measure(300, coldStyles);
  // For reading the cold figure: its two parts, called directly.
  auto clientPart = measure(300, [&] {
    return app.forLoops().league().lcu("GET", "/lol-perks/v1/styles").status == 200 &&
           app.forLoops().league().lcu("GET", "/lol-perks/v1/perks").status == 200;
  });
  auto cdnPart = measure(300, [&] {
    constexpr std::size_t roomy = 1 << 20;  // the limits are not what is timed
    auto versions = app.forLoops().web().fetchJSON(sim.webURL() + "/api/versions.json", roomy);
    return app.forLoops().web()
        .fetchJSON(sim.webURL() + "/cdn/" + versions[0].get<std::string>() + "/data/en_US/runesReforged.json", roomy)
        .is_array();
  });
  requestsBefore = sim.requests();
  auto written = measure(500, custom);
  long customCalls = sim.requests() - requestsBefore;

  std::printf("GET /api/runes/styles, cached catalogue: median %.0f us, p90 %.0f us (2000 requests, %ld client calls)\n",
              warm.median, warm.p90, warmCalls);
  std::printf("GET /api/runes/styles, built afresh (2 client calls, 2 CDN documents): median %.0f us, p90 %.0f us "
              "(300 requests)\n",
              built.median, built.p90);
  std::printf("cold / warm: %.1f\n", built.median / warm.median);
  std::printf("  of which: the two client calls %.0f us, the two CDN documents %.0f us (medians, called directly)\n",
              clientPart.median, cdnPart.median);
  figure("rune catalogue warm (GET /api/runes/styles, cached), median", format(warm.median, 0, "us"));
  figure("rune catalogue cold (built afresh), median", format(built.median, 0, "us"));
  std::printf("POST /api/runes/custom end to end: median %.0f us, p90 %.0f us (500 requests, %.1f client calls each)\n",
              written.median, written.p90, static_cast<double>(customCalls) / 500);
  return 0;
}
