#include "app/start.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/loops.h"
#include "host/banner.h"
#include "host/browser.h"
#include "host/network.h"
#include "http/server.h"
#include "platform/platform.h"

namespace {
[[noreturn]] void leave(int status) {
  // The loops still use the App: leave without running destructors.
  std::fflush(nullptr);
  std::_Exit(status);
}
}  // namespace

void runPickwire(App& app) {
  platform::useByteExactStdout();
  Loops loops(app);
  app.followEvents();
  std::unique_ptr<HttpServer> server;
  try {
    ServerLimits limits;
    limits.connections = fitToOpenFiles(limits.connections, platform::raiseOpenFileLimit());
    server = std::make_unique<HttpServer>(app.config.listenPort, app.handler(), limits);
  } catch (const std::exception&) {
    std::cout << portFailureText(app.config.listenPort) << std::flush;
    platform::waitForEnter();
    leave(1);
  }

  const std::string& pin = app.pins().serverPin();
  const bool browserOpens = app.config.browserWanted();
  std::cout << bannerText(lanIP(), app.config.listenPort, pin, browserOpens) << unusablePinText(pin, app.config.dataFolder())
            << std::flush;
  app.pins().onBudgetSpent([] { std::cout << guessingText() << std::flush; });
  openBrowser(app.config, "http://127.0.0.1:" + app.config.listenPort + "/connect");

  std::string error = server->serve();
  std::cout << "Server stopped: " << error << "\n" << std::flush;
  app.stopFollowingEvents();
  leave(0);
}
