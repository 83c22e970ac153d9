/*
 * Builds the environment for a Pickwire process and reads the PIN back out of the banner text it
 * prints.
 */
#include "common/pickwire_process.h"

std::map<std::string, std::string> pickwireEnvironment(unsigned short port, const std::string& dataFolder,
                                                       const std::string& leagueFolder, const std::string& webURL) {
  return {{"PKW_PORT", std::to_string(port)},
          {"PKW_NO_BROWSER", "1"},
          {"PKW_DATA", dataFolder},
          {"LOL_PATH", leagueFolder},
          {"PKW_VERSION_URL", webURL + "/version.json"},
          {"PKW_NTFY_URL", webURL},
          {"PKW_DDRAGON", webURL}};
}

std::string pinFromBanner(const std::string& banner) {
  static const std::string label = "Your PIN:  ";
  auto at = banner.find(label);
  // The PIN is the six characters right after the label, whose two trailing blanks must match too:
  // "Your PIN:  123456" gives "123456".
  return at == std::string::npos ? "" : banner.substr(at + label.size(), 6);
}
