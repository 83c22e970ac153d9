/*
 * Turns environment variables into a Config. Plain settings are read here once, while the function
 * members keep their own copy of env and read it again on each call.
 */
#include "host/config.h"

#include "platform/data_folder.h"
#include "platform/platform.h"

namespace {
std::string valueOr(const EnvReader& env, const char* name, const char* fallback) {
  std::string value = env(name);
  return value.empty() ? std::string(fallback) : value;
}
}  // namespace

std::string withoutTrailingSlashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

Config loadConfig(EnvReader env) {
  Config config;
  config.ntfyURL = withoutTrailingSlashes(valueOr(env, "PKW_NTFY_URL", defaultNtfyURL));
  config.ddragonURL = withoutTrailingSlashes(valueOr(env, "PKW_DDRAGON", defaultDdragonURL));
  config.versionURL = valueOr(env, "PKW_VERSION_URL", defaultVersionURL);
  config.listenPort = valueOr(env, "PKW_PORT", "8765");
  config.mockURL = env("PKW_MOCK");
  // Mock mode is captured as decided at load, but PKW_NO_BROWSER is looked up on each call, so a
  // later change to that variable still counts.
  config.browserWanted = [env, mock = !config.mockURL.empty()] { return !mock && env("PKW_NO_BROWSER").empty(); };
  config.dataFolder = [env] { return platform::dataFolder(env("PKW_DATA")); };
  config.leagueFolder = [env] { return env("LOL_PATH"); };
  return config;
}

Config loadConfigFromEnvironment() { return loadConfig(platform::envVar); }
