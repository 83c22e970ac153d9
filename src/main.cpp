// Start-up: load the PIN, start the loops, open the port, print the banner,
// open the connect page, then serve until the server fails.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "client/league_client.h"
#include "host/app.h"
#include "host/banner.h"
#include "host/browser.h"
#include "host/data_dir.h"
#include "host/http_server.h"
#include "host/network.h"
#include "platform/platform.h"

int main() {
  platform::useByteExactStdout();
  App app;
  app.config = loadConfig(platform::envVar);
  app.pins = std::make_unique<PinGuard>(loadPin());
  app.league = client::makeLeagueClient(app.config.mockURL);
  app.web = client::makeWebJson();
  startLoops(app);

  Router router(apiRoutes(app), Pages{}, *app.pins);
  std::unique_ptr<HttpServer> server;
  try {
    server = std::make_unique<HttpServer>(app.config.listenPort, [&router](const Request& r) { return router(r); });
  } catch (const std::exception&) {
    std::cout << portFailureText(app.config.listenPort) << std::flush;
    platform::waitForEnter();
    return 1;
  }

  std::cout << bannerText(lanIP(), app.config.listenPort, app.pins->serverPin()) << std::flush;
  openBrowser(app.config, "http://127.0.0.1:" + app.config.listenPort + "/connect");

  std::string error = server->serve();
  std::cout << "Server stopped: " << error << "\n" << std::flush;
  // The loops never return; leave without waiting for them.
  std::fflush(nullptr);
  std::_Exit(0);
}
