// Start-up: load the PIN, start the loops, open the port, print the banner,
// open the connect page, then serve until the server fails.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/app.h"
#include "app/loops.h"
#include "client/league_client.h"
#include "host/banner.h"
#include "host/browser.h"
#include "host/http_server.h"
#include "host/icon.h"
#include "host/network.h"
#include "host/phone_app.h"
#include "platform/platform.h"

int main() {
  platform::useByteExactStdout();
  App app;
  app.config = loadConfig(platform::envVar);
  app.appIcon = makeIcon(180);
  app.pins = std::make_unique<PinGuard>(loadPin());
  app.league = client::makeLeagueClient(app.config.mockURL);
  app.web = client::makeWebJson();
  Loops loops(app);

  Router router(apiRoutes(app), appPages(app, [&app] { return app.settings->getSettings().NtfyTopic; }), *app.pins);
  std::unique_ptr<HttpServer> server;
  try {
    ServerLimits limits;
    limits.connections = fitToOpenFiles(limits.connections, platform::raiseOpenFileLimit());
    server = std::make_unique<HttpServer>(app.config.listenPort, [&router](const Request& r) { return router(r); },
                                          limits);
  } catch (const std::exception&) {
    std::cout << portFailureText(app.config.listenPort) << std::flush;
    platform::waitForEnter();
    // Leave as the normal path does: the loops still use `app`.
    std::fflush(nullptr);
    std::_Exit(1);
  }

  std::cout << bannerText(lanIP(), app.config.listenPort, app.pins->serverPin()) << std::flush;
  openBrowser(app.config, "http://127.0.0.1:" + app.config.listenPort + "/connect");

  std::string error = server->serve();
  std::cout << "Server stopped: " << error << "\n" << std::flush;
  // Leave without waiting for the loops, which run for the life of the process.
  std::fflush(nullptr);
  std::_Exit(0);
}
