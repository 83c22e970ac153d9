/*
 * Starts the simulator program and drives it over its web port. The constructor takes both
 * addresses from the ready line, and control() sends its requests to the web address, so started()
 * should be checked before other calls.
 */
#include "league_sim.h"

#include <regex>

using namespace std::chrono_literals;

LeagueSim::LeagueSim(const std::string& folder, const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args{"--dir", folder};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  process_ = std::make_unique<ChildProcess>(buildPath("pickwire-lcu-sim"), args);
  output_ = process_->readUntil("\n", 15s);
  static const std::regex ready(R"(pickwire-lcu-sim ready lcu=(\S+) web=(\S+))");
  std::smatch match;
  // Without a ready line both addresses stay empty and started() is false; output_ keeps the text
  // for a failure message.
  if (std::regex_search(output_, match, ready)) {
    lcuURL_ = match[1].str();
    webURL_ = match[2].str();
  }
}

nlohmann::json LeagueSim::control(const std::string& method, const std::string& path, const nlohmann::json& body) {
  std::string text = body.is_null() ? std::string() : body.dump();
  TestResponse response = http_.request(method, webURL_ + path, {"Content-Type: application/json"},
                                        body.is_null() ? nullptr : &text);
  if (response.status != 200) {
    throw std::runtime_error("sim control " + method + " " + path + " answered " + std::to_string(response.status) +
                             ": " + response.body + response.error);
  }
  return response.json();
}
