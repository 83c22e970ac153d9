#pragma once
// The process state: configuration, the PIN guard, the links to the League
// client and the web, the pieces that handlers and background loops share,
// and the request handler over all of it. Built one way, by its constructor,
// so nothing in it is ever missing; main, tests, benchmarks and fuzz targets
// all build it so.
//
// Its pieces are its own: the routes reach them through RouteContext, the
// loops through LoopContext, each header saying which threads touch what
// and what guards it. Whoever runs the loops and the server ends both before
// the App ends.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "alerts/notify_loop.h"
#include "alerts/settings.h"
#include "alerts/update_check.h"
#include "app/loop_context.h"
#include "app/player_orders.h"
#include "app/route_context.h"
#include "app/state_cache.h"
#include "app/state_push.h"
#include "client/event_stream.h"
#include "client/fetch_json.h"
#include "client/http_client.h"
#include "host/config.h"
#include "host/pin.h"
#include "host/router.h"
#include "league/api.h"
#include "league/live_api.h"
#include "league/live_model.h"
#include "league/timer_clock.h"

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

class App final : private RouteContext, private LoopContext {
 public:
  // Throws std::invalid_argument when `pins`, a link or the data folder
  // setting is missing.
  App(Config config, std::unique_ptr<PinGuard> pins, Links links, AppOptions options = {});
  // The program as it starts: configuration from the environment, the PIN
  // of the data folder, the real links.
  static std::unique_ptr<App> fromEnvironment();

  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Read-only: nothing changes a setting while the program runs.
  const Config& config() const override { return config_; }
  PinGuard& pins() const override { return *pins_; }

  // Every request of the server: pages, the PIN check and the API routes.
  RequestHandler handler() const { return router_.handler(); }
  // What the routes reach; what the loops reach.
  RouteContext& forRoutes() { return *this; }
  LoopContext& forLoops() { return *this; }

  // Opens the League client's event stream and keeps it open (reopening it
  // as needed) until stopped or the App ends; nothing without a stream link.
  // Once opened and seeded, the model is live. Called from one thread.
  void followEvents();
  // Closes the stream with a goodbye to the client; the model stops being live.
  void stopFollowingEvents() { events_.reset(); }
  // Ends the phones' state streams at once, and any opened later: for the
  // way out, before the server closes its connections.
  void endStateStreams() { push_.stop(); }

 private:
  // ---- RouteContext and LoopContext ----
  league::Api& league() override { return liveLeague_; }
  league::Api& leagueRest() override { return clockedLeague_; }
  bool live() const override { return model_.live(); }
  client::WebJson& web() const override { return *links_.web; }
  Ntfy ntfy() override { return Ntfy(links_.alerts, config_.ntfyURL, settings_); }
  PlayerOrders& orders() override { return orders_; }
  champselect::ChampionCatalogue& champions() override { return champions_; }
  runes::RuneCatalogue& runeCatalogue() override { return runeCatalogue_; }
  Answer state() override;
  ChangeSignal& stateChanged() override { return stateChanged_; }
  StatePush& push() override { return push_; }
  const std::string& appIcon() const override;
  std::string homeScreenIcon(int size) const override;
  const LoopPeriods& periods() const override { return periods_; }
  NotifyLoop& notifyLoop() override { return notifyLoop_; }
  UpdateChecker& update() override { return update_; }
  league::LiveModel& model() override { return model_; }

  const Config config_;
  const LoopPeriods periods_;
  PlayerOrders orders_;
  champselect::ChampionCatalogue champions_;
  runes::RuneCatalogue runeCatalogue_;
  UpdateChecker update_;
  // The alert settings in the data folder.
  SettingsStore settings_;
  // Declared after the settings: its senders, which read them, are waited for first.
  NotifyLoop notifyLoop_;
  // Moves with every change the phone should see at once: the model's, and
  // what the API's POSTs changed.
  ChangeSignal stateChanged_;
  // What the client's events tell; live only while the stream is. Written by
  // the event stream's thread (and its seed), read by everyone; it guards
  // itself.
  league::LiveModel model_;
  std::unique_ptr<PinGuard> pins_;
  Links links_;
  // Every REST read of the client goes through it, so each session read
  // comes with its timer aged to the moment it arrived.
  league::ClockedApi clockedLeague_;
  league::LiveApi liveLeague_{clockedLeague_, model_};
  // Ends before the model it feeds and the links it reads.
  std::unique_ptr<client::EventStream> events_;
  StateCache stateCache_;
  mutable std::once_flag iconDrawn_;
  mutable std::string appIcon_;
  mutable std::mutex homeScreenIconsMu_;
  mutable std::map<int, std::string> homeScreenIcons_;
  StatePush push_{*this};
  // Last: its routes reach into everything above.
  Router router_;
};

// The whole API route table, each route wired to its handler.
Routes apiRoutes(RouteContext& app);

// The pages served without a PIN. The connect page is built afresh for each
// request, so a renewed alert topic or a new LAN address shows on reload.
Pages appPages(RouteContext& app);
