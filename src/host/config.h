#pragma once
// The settings the program takes from its environment at start.
#include <functional>
#include <string>

#include "support/product.h"

struct Config {
  std::string ntfyURL;
  std::string ddragonURL;
  std::string versionURL;
  std::string listenPort;
  std::string mockURL;
};

using EnvReader = std::function<std::string(const char* name)>;

// Reads the PKW_ variables once. An empty variable counts as unset; the ntfy
// and Data Dragon bases lose every trailing "/".
Config loadConfig(const EnvReader& env);

std::string withoutTrailingSlashes(std::string text);
