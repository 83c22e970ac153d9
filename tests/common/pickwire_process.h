#pragma once
// Pickwire started as a player starts it, for tests, benchmarks and the soak.
#include <map>
#include <string>

// The environment that runs Pickwire on `port` with its data in `dataFolder`,
// no browser, finding the League client through the lockfile in
// `leagueFolder`, and every outside address it calls (update check, ntfy,
// the CDN) pointed at `webURL`, the simulator's web port.
std::map<std::string, std::string> pickwireEnvironment(unsigned short port, const std::string& dataFolder,
                                                       const std::string& leagueFolder, const std::string& webURL);

// The PIN the start-up banner shows, or "" when the text holds no banner.
std::string pinFromBanner(const std::string& banner);
