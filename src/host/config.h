#pragma once
// The settings the program takes from its environment at start, and its fixed texts.
#include <functional>
#include <string>

inline constexpr const char* appVersion = "1.1.1";

inline constexpr const char* legalNotice =
    "Pickwire is not endorsed by Riot Games and does not reflect the views or opinions of Riot Games "
    "or anyone officially involved in producing or managing Riot Games properties. Riot Games and all "
    "associated properties are trademarks or registered trademarks of Riot Games, Inc.";

// The maker's web site: the version manifest and the download page live there.
inline constexpr const char* makerSite = "https://pickwire.app";
inline constexpr const char* defaultVersionURL = "https://pickwire.app/version.json";
inline constexpr const char* downloadURL = "https://pickwire.app/download";
inline constexpr const char* defaultNtfyURL = "https://ntfy.sh";
inline constexpr const char* defaultDdragonURL = "https://ddragon.leagueoflegends.com";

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
