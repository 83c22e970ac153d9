#pragma once
// The process state: configuration, the PIN guard, the links to the League
// client and the web, the parts that handlers and background loops share,
// and the request handler over all of it. Built one way, by its constructor,
// so nothing in it is ever missing; main, tests, benchmarks and fuzz targets
// all build it so.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "alerts/notify_loop.h"
#include "alerts/ntfy.h"
#include "alerts/settings.h"
#include "alerts/update_check.h"
#include "champselect/armed_record.h"
#include "champselect/catalogue.h"
#include "champselect/ready_check.h"
#include "client/fetch_json.h"
#include "client/http_client.h"
#include "host/config.h"
#include "host/pin.h"
#include "host/router.h"
#include "client/event_stream.h"
#include "league/api.h"
#include "league/live_api.h"
#include "league/live_model.h"
#include "league/timer_clock.h"
#include "runes/catalogue.h"
#include "app/state_cache.h"
#include "support/change_signal.h"

// How often each background loop works. Each sleeps `first` before its first pass.
struct LoopPeriods {
  using ms = std::chrono::milliseconds;
  ms autoAccept{1000};
  ms alerts{2000};
  ms armedLockIn{400};
  ms updateFirst{8000};
  ms updateEvery{6 * 3600 * 1000};
  // While the event stream is live, the resources the phone is shown are
  // read over REST this often, so one that went quiet on the stream is
  // corrected within about that long.
  ms modelCheck{2000};
};

// How the program reaches the outside world.
struct Links {
  std::shared_ptr<league::Api> league;
  // JSON documents from the web: the static-data CDN, the version manifest.
  std::shared_ptr<client::WebJson> web;
  // The transport alerts go out on.
  std::shared_ptr<client::HttpClient> alerts;
  // Opens the League client's event stream; none: the program only polls.
  client::SocketOpener events;

  // The real ones: the League client that discovery finds (or the mock base
  // URL), and the web with fresh connections for each call.
  static Links real(const Config& config);
};

struct AppOptions {
  LoopPeriods periods;
  // The clock of the armed note's lifetime; tests move it by hand.
  champselect::ArmedRecord::Clock clock = [] { return std::chrono::steady_clock::now(); };
  // The PC's wall clock, against which the client's timer snapshots are aged.
  league::WallClock wallClock = league::systemWallMs;
};

class App {
 public:
  // Throws std::invalid_argument when `pins`, a link or the data folder
  // setting is missing.
  App(Config config, std::unique_ptr<PinGuard> pins, Links links, AppOptions options = {});
  // The program as it starts: configuration from the environment, the PIN
  // of the data folder, the real links.
  static std::unique_ptr<App> fromEnvironment();

  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Tests may change a setting between requests; the program never does.
  Config config;
  const LoopPeriods periods;

  PinGuard& pins() const { return *pins_; }
  // The League client as handlers and the loops' event passes read it: from
  // the live model while the event stream is live, else over REST.
  league::Api& league() { return liveLeague_; }
  // Always over REST: the loops' timed passes, a safety net that does not
  // depend on the stream.
  league::Api& leagueRest() { return clockedLeague_; }
  client::WebJson& web() const { return *links_.web; }
  Ntfy ntfy() { return Ntfy(links_.alerts, config.ntfyURL, settings); }
  // The app icon's PNG bytes, drawn once, when first asked for.
  const std::string& appIcon() const;
  // A home-screen icon the web app manifest names: drawn at its size when first asked for, then kept.
  std::string homeScreenIcon(int size) const;

  // What "/api/state" answers and the phones are pushed.
  Answer state();

  // Every request of the server: pages, the PIN check and the API routes.
  RequestHandler handler() const { return router_.handler(); }

  // Opens the League client's event stream and keeps it open (reopening it
  // as needed) until the App ends; nothing without a stream link. Once
  // opened and seeded, the model is live.
  void followEvents();
  // Closes the stream with a goodbye to the client; the model stops being live.
  void stopFollowingEvents() { events_.reset(); }

  // Off at every start; never saved.
  std::atomic<bool> autoAcceptOn{false};
  // Keeps the auto-accept loop from answering over the phone's decline.
  champselect::ReadyCheckAnswers readyCheckAnswers;
  champselect::ArmedRecord armed;
  champselect::ChampionCatalogue catalogue;
  runes::RuneCatalogue runeCatalogue;
  UpdateChecker update;
  // The alert settings in the data folder.
  SettingsStore settings;
  // Declared after the settings: its senders, which read them, are waited for first.
  NotifyLoop notifyLoop;
  // Moves with every change the phone should see at once: the model's, and
  // what the API's POSTs changed.
  ChangeSignal stateChanged;
  // What the client's events tell; live only while the stream is.
  league::LiveModel model;

 private:
  std::unique_ptr<PinGuard> pins_;
  Links links_;
  // Every REST read of the client goes through it, so each session read
  // comes with its timer aged to the moment it arrived.
  league::ClockedApi clockedLeague_;
  league::LiveApi liveLeague_{clockedLeague_, model};
  // Ends before the model it feeds.
  std::unique_ptr<client::EventStream> events_;
  StateCache stateCache_;
  mutable std::once_flag iconDrawn_;
  mutable std::string appIcon_;
  mutable std::mutex homeScreenIconsMu_;
  mutable std::map<int, std::string> homeScreenIcons_;
  // Last: its routes reach into everything above.
  Router router_;
};

// The whole API route table, each route wired to its handler.
Routes apiRoutes(App& app);

// The pages served without a PIN. The connect page is built afresh for each
// request, so a renewed alert topic or a new LAN address shows on reload.
Pages appPages(App& app);
