#include "app/start.h"

#include <iostream>
#include <memory>

#include "app/loops.h"
#include "host/banner.h"
#include "host/browser.h"
#include "host/network.h"
#include "http/server.h"
#include "platform/platform.h"

namespace {
// While it lives, a request to end the program stops `server` instead.
class StopRequests {
 public:
  explicit StopRequests(HttpServer& server) {
    platform::onStopRequest([&server] { server.stop(); });
  }
  ~StopRequests() { platform::endStopRequests(); }
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;
};
}  // namespace

int runPickwire(App& app) {
  platform::useByteExactStdout();
  // Ends after the server (declared first): no pass runs once it is gone.
  Loops loops(app.forLoops());
  app.followEvents();
  std::unique_ptr<HttpServer> server;
  try {
    ServerLimits limits;
    limits.connections = fitToOpenFiles(limits.connections, platform::raiseOpenFileLimit());
    server = std::make_unique<HttpServer>(app.config().listenPort, app.handler(), limits);
  } catch (const std::exception&) {
    std::cout << portFailureText(app.config().listenPort) << std::flush;
    platform::waitForEnter();
    app.stopFollowingEvents();
    return 1;
  }

  std::string error;
  {
    StopRequests stopRequests(*server);
    const std::string& pin = app.pins().serverPin();
    const bool browserOpens = app.config().browserWanted();
    std::cout << bannerText(lanIP(), app.config().listenPort, pin, browserOpens)
              << unusablePinText(pin, app.config().dataFolder()) << std::flush;
    app.pins().onBudgetSpent([] { std::cout << guessingText() << std::flush; });
    openBrowser(app.config(), "http://127.0.0.1:" + app.config().listenPort + "/connect");
    error = server->serve();
  }
  std::cout << "Server stopped: " << error << "\n" << std::flush;
  // Every connection ends and its thread is waited for, the phones' state
  // streams at once rather than at their next heartbeat.
  app.endStateStreams();
  server.reset();
  app.stopFollowingEvents();
  return 0;
}
