#pragma once
// The process state that main owns: configuration, the PIN guard, the
// League client link, and the parts that handlers and background loops share.
#include <atomic>
#include <memory>
#include <string>

#include "alerts/update_check.h"
#include "champselect/armed_record.h"
#include "champselect/catalogue.h"
#include "client/fetch_json.h"
#include "client/lcu.h"
#include "host/config.h"
#include "host/pin.h"
#include "host/router.h"

struct App {
  Config config;
  std::unique_ptr<PinGuard> pins;
  std::shared_ptr<client::LeagueApi> league;
  std::shared_ptr<client::WebJson> web;
  // The champion catalogue always uses the public CDN; tests point it elsewhere.
  std::string championCdnURL = defaultDdragonURL;

  // Off at every start; never saved.
  std::atomic<bool> autoAcceptOn{false};
  champselect::ArmedRecord armed;
  champselect::ChampionCatalogue catalogue;
  UpdateChecker update;
};

// The whole API route table, each route wired to its handler.
Routes apiRoutes(App& app);

// Starts the background loops, each on a thread of its own, in their fixed order.
void startLoops(App& app);
