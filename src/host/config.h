#pragma once
// The program's settings from its environment: the one place that reads it.
// Most are read once at start; the few that must follow the environment
// while the program runs are read at the moment they are needed.
#include <functional>
#include <string>

#include "support/product.h"

using EnvReader = std::function<std::string(const char* name)>;

struct Config {
  // Read once, at start.
  std::string ntfyURL;
  std::string ddragonURL;
  std::string versionURL;
  std::string listenPort;
  std::string mockURL;
  // The champion catalogue always uses the public CDN, whatever PKW_DDRAGON
  // says; not a setting of the player's, only tests point it elsewhere.
  std::string championCdnURL = defaultDdragonURL;

  // Read each time they are needed.
  // False in mock mode or while PKW_NO_BROWSER is set.
  std::function<bool()> browserWanted = [] { return false; };
  // PKW_DATA, else the default data folder; prepared on first use.
  std::function<std::string()> dataFolder;
  // LOL_PATH: the League installation to look in first; empty when unset.
  std::function<std::string()> leagueFolder = [] { return std::string(); };
};

// Reads the PKW_ variables once and keeps `env` for the ones read later. An
// empty variable counts as unset; the ntfy and Data Dragon bases lose every
// trailing "/".
Config loadConfig(EnvReader env);

// loadConfig of the process's own environment.
Config loadConfigFromEnvironment();

std::string withoutTrailingSlashes(std::string text);
