// The pages served without a PIN: the phone app, the app icon, the web app
// manifest with its icons, and the connect page.
#include "app/app.h"
#include "host/connect_page.h"
#include "host/network.h"
#include "host/phone_app.h"
#include "host/web_manifest.h"

Pages appPages(RouteContext& app) {
  Pages pages;
  pages.app = [] { return std::string(appPage()); };
  pages.icon = [&app] { return app.appIcon(); };
  pages.connect = [&app] {
    // Read afresh each time: the network may have changed since start.
    return connectPage(lanIP(), app.config().listenPort, app.pins().serverPin(), app.ntfy().settings().getSettings().NtfyTopic);
  };
  pages.imageSources = {app.config().championCdnURL, app.config().ddragonURL};
  pages.manifest = [] { return webManifest(); };
  pages.homeScreenIcon = [&app](int size) { return app.homeScreenIcon(size); };
  return pages;
}
