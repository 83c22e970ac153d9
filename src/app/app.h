#pragma once
// The process state that main owns: configuration, the PIN guard, the
// League client link, and the parts that handlers and background loops share.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "alerts/notify_loop.h"
#include "alerts/ntfy.h"
#include "alerts/settings.h"
#include "alerts/update_check.h"
#include "champselect/armed_record.h"
#include "champselect/catalogue.h"
#include "client/fetch_json.h"
#include "client/lcu.h"
#include "host/config.h"
#include "host/pin.h"
#include "host/router.h"
#include "runes/catalogue.h"
#include "support/data_dir.h"

// How often each background loop works. Each sleeps `first` before its first pass.
struct LoopPeriods {
  using ms = std::chrono::milliseconds;
  ms autoAccept{1000};
  ms alerts{2000};
  ms armedLockIn{400};
  ms updateFirst{8000};
  ms updateEvery{6 * 3600 * 1000};
};

struct App {
  // The clock of the armed note's lifetime; tests move it by hand.
  explicit App(champselect::ArmedRecord::Clock clock = [] { return std::chrono::steady_clock::now(); })
      : armed(std::move(clock)) {}

  Config config;
  LoopPeriods periods;
  std::unique_ptr<PinGuard> pins;
  std::shared_ptr<client::LeagueApi> league;
  std::shared_ptr<client::WebJson> web;
  // The champion catalogue always uses the public CDN; tests point it elsewhere.
  std::string championCdnURL = defaultDdragonURL;

  // Off at every start; never saved.
  std::atomic<bool> autoAcceptOn{false};
  champselect::ArmedRecord armed;
  champselect::ChampionCatalogue catalogue;
  runes::RuneCatalogue runeCatalogue;
  UpdateChecker update;

  // The alert settings in the data folder; tests give it a folder of their own.
  std::unique_ptr<SettingsStore> settings = std::make_unique<SettingsStore>(dataDir);
  // Alerts go out through the web's transport, a fresh connection each.
  std::shared_ptr<client::HttpClient> alertHttp = client::makeWebHttpClient();
  // Declared after the settings: its senders, which read them, are waited for first.
  NotifyLoop notifyLoop;

  Ntfy ntfy() { return Ntfy(alertHttp, config.ntfyURL, *settings); }
};

// The whole API route table, each route wired to its handler.
Routes apiRoutes(App& app);
