// The pages served without a PIN: the phone app, the app icon and the connect page.
#include "app/app.h"
#include "host/connect_page.h"
#include "host/network.h"
#include "host/phone_app.h"

Pages appPages(App& app) {
  Pages pages;
  pages.app = [] { return std::string(appPage()); };
  pages.icon = [&app] { return app.appIcon(); };
  pages.connect = [&app] {
    // Read afresh each time: the network may have changed since start.
    return connectPage(lanIP(), app.config.listenPort, app.pins().serverPin(), app.settings.getSettings().NtfyTopic);
  };
  pages.imageSources = {app.config.championCdnURL, app.config.ddragonURL};
  return pages;
}
