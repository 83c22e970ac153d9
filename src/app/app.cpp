/*
 * Puts the program's shared pieces together, opens the event stream that feeds the live model, and
 * answers the state and icon requests. A change in the model bumps stateChanged_, whose version is
 * one of the inputs handed to the state cache. fromEnvironment prepares the configuration, PIN
 * guard and links, and the constructor throws when a required one is missing.
 */
#include "app/app.h"

#include <chrono>
#include <stdexcept>

#include "app/state.h"
#include "client/league_client.h"
#include "host/icon.h"
#include "host/network.h"
#include "league/model_listener.h"
#include "platform/platform.h"

Links Links::real(const Config& config) {
  auto league = client::makeLeagueLink(config.mockURL, config.leagueFolder);
  return Links{std::move(league.rest), client::makeWebJson(), client::makeWebHttpClient(), std::move(league.events)};
}

namespace {
// Checked before any member is built from them.
Config checked(Config config) {
  if (!config.dataFolder) throw std::invalid_argument("App needs the data folder setting");
  return config;
}
// The constructor passes pins_ after the guard was moved into it. That works because members are
// built in the order the class declares them, and pins_ stands before links_.
Links checked(const std::unique_ptr<PinGuard>& pins, Links links) {
  if (!pins || !links.league || !links.web || !links.alerts) {
    throw std::invalid_argument("App needs the PIN guard and every link");
  }
  return links;
}
}  // namespace

App::App(Config config, std::unique_ptr<PinGuard> pins, Links links, AppOptions options)
    : config_(checked(std::move(config))),
      periods_(options.periods),
      orders_(std::move(options.clock)),
      settings_(config_.dataFolder),
      model_([] { return std::chrono::steady_clock::now(); }, options.wallClock),
      pins_(std::move(pins)),
      links_(checked(pins_, std::move(links))),
      clockedLeague_(*links_.league, options.wallClock),
      router_(apiRoutes(*this), appPages(*this), *pins_, HostRule{thisPcName(), thisPcFullName()}) {
  model_.onChange([this](const std::string&) { stateChanged_.bump(); });
}

const std::string& App::appIcon() const {
  // Drawn once even when several threads ask together; the string is not written again, so the
  // returned reference stays good while the App lives.
  std::call_once(iconDrawn_, [this] { appIcon_ = makeIcon(180); });
  return appIcon_;
}

Answer App::state() {
  const bool live = model_.live();
  auto build = [&] {
    return apiState(league(), orders_.autoAcceptOn, orders_.armed, update_, live, &orders_.plan);
  };
  // Without the stream no event reports a change in the client, so a kept answer could be stale;
  // each such call builds anew.
  if (!live) return build();
  // Read before the build, so that a change during it is seen at the next call.
  StateCache::Inputs inputs{stateChanged_.version(), orders_.armed.viewVersion(), orders_.autoAcceptOn.load(),
                            update_.updateView(), orders_.plan.viewVersion()};
  return stateCache_.answer(inputs, StateCache::Clock::now(), build);
}

std::string App::homeScreenIcon(int size) const {
  std::lock_guard lock(homeScreenIconsMu_);
  std::string& icon = homeScreenIcons_[size];
  // A size asked for the first time gets an empty entry, which marks it as not yet drawn. The lock
  // stays held while drawing, so two requests for one size draw it once.
  if (icon.empty()) icon = makeIcon(size);
  return icon;
}

void App::followEvents() {
  if (!links_.events || events_) return;
  events_ = std::make_unique<client::EventStream>(links_.events, league::modelListener(model_, clockedLeague_));
}

std::unique_ptr<App> App::fromEnvironment() {
  Config config = loadConfigFromEnvironment();
  const std::string folder = config.dataFolder();
  auto pins = std::make_unique<PinGuard>(loadPin(folder), [] { return std::chrono::steady_clock::now(); },
                                         DeviceTokens(platform::joinPath(folder, "devices.txt")));
  // Must read config before the next line moves it away.
  Links links = Links::real(config);
  return std::make_unique<App>(std::move(config), std::move(pins), std::move(links));
}
