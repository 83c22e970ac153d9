// The pages served without a PIN: the app icon and the connect page.
#include "app/app.h"
#include "host/connect_page.h"
#include "host/network.h"

Pages appPages(const App& app, std::function<std::string()> topic) {
  Pages pages;
  pages.icon = [&app] { return app.appIcon; };
  pages.connect = [&app, topic = std::move(topic)] {
    // Read afresh each time: the network may have changed since start.
    return connectPage(lanIP(), app.config.listenPort, app.pins->serverPin(), topic());
  };
  return pages;
}
