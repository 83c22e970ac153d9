#pragma once
// What the API's routes, the pages and the state push reach of the program,
// and nothing else of it.
//
// Threads: the server's connection threads, any number at once, and the
// state push's builds beside them. Guards: every piece guards itself (the
// League client's links and the live model, the catalogues' caches, the
// settings store, the orders and the change signal each hold a lock of their
// own); the configuration and the PIN are only read after start.
#include <string>

#include "alerts/ntfy.h"
#include "app/player_orders.h"
#include "champselect/catalogue.h"
#include "client/fetch_json.h"
#include "host/config.h"
#include "host/pin.h"
#include "league/api.h"
#include "runes/catalogue.h"
#include "support/answer.h"
#include "support/change_signal.h"

class StatePush;

class RouteContext {
 public:
  virtual ~RouteContext() = default;

  virtual const Config& config() const = 0;
  virtual PinGuard& pins() const = 0;
  // The League client: from the live model while the event stream is live,
  // else over REST.
  virtual league::Api& league() = 0;
  // Whether league() answers from the live model now.
  virtual bool live() const = 0;
  virtual client::WebJson& web() const = 0;
  // The alert settings and the transport alerts go out on.
  virtual Ntfy ntfy() = 0;
  virtual PlayerOrders& orders() = 0;
  virtual champselect::ChampionCatalogue& champions() = 0;
  virtual runes::RuneCatalogue& runeCatalogue() = 0;

  // What "/api/state" answers and the phones are pushed.
  virtual Answer state() = 0;
  // Moves with every change the phones should see at once; a POST that went
  // through moves it.
  virtual ChangeSignal& stateChanged() = 0;
  // The state pushed to the phones over "/api/stream".
  virtual StatePush& push() = 0;

  // The app icon's PNG bytes, drawn once, when first asked for.
  virtual const std::string& appIcon() const = 0;
  // A home-screen icon the web app manifest names: drawn at its size when
  // first asked for, then kept.
  virtual std::string homeScreenIcon(int size) const = 0;
};
