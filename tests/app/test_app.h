#pragma once
// Apps for tests and benchmarks, built the one way the program builds its
// own: a configuration, a PIN guard and the links, through App's constructor.
#include <memory>
#include <string>
#include <utility>

#include "app/app.h"
#include "client/league_client.h"
#include "common/child_process.h"

// Every setting at its default, read from no environment: the data folder
// is `dataFolder`, and the League client is looked for in `leagueFolder`
// (and the default install folders) unless `mockURL` names it.
inline Config testConfig(const std::string& dataFolder, const std::string& leagueFolder = "",
                         const std::string& mockURL = "") {
  Config config = loadConfig([&mockURL](const char* name) {
    return std::string(name) == "PKW_MOCK" ? mockURL : std::string();
  });
  config.dataFolder = [dataFolder] { return dataFolder; };
  config.leagueFolder = [leagueFolder] { return leagueFolder; };
  return config;
}

// An App with its own data folder, removed after it.
struct TestApp {
  TempDir data;
  std::unique_ptr<App> app;

  // `adjust` may change the settings before the App is built; the links are
  // the real ones the configuration names unless `links` says otherwise.
  template <class Adjust>
  TestApp(const std::string& pin, Adjust adjust, AppOptions options = {},
          std::function<Links(const Config&)> links = &Links::real) {
    Config config = testConfig(data.path());
    adjust(config);
    Links made = links(config);
    app = std::make_unique<App>(std::move(config), std::make_unique<PinGuard>(pin), std::move(made),
                                std::move(options));
  }
};
