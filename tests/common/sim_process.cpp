/*
 * Runs the simulator as a child process and talks to it over two HTTP clients, one per port. Both
 * constructors end in start, which takes the two base URLs from the ready line and then the
 * password from the lockfile in the folder. The request helpers build on those values, so
 * requireReady belongs before the first of them.
 */
#include "common/sim_process.h"
#include "common/test_paths.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/base64.h"

using namespace std::chrono_literals;

std::string simulatorProgram() { return std::string(test_paths::simulatorDir()) + "/pickwire-lcu-sim"; }

// ownFolder_ is declared before process_, so on destruction the process object goes first and the
// temporary folder after it.
SimProcess::SimProcess(const std::vector<std::string>& extraArgs) : ownFolder_(std::in_place) {
  folder_ = ownFolder_->path();
  start(extraArgs);
}

SimProcess::SimProcess(const std::string& folder, const std::vector<std::string>& extraArgs) : folder_(folder) {
  start(extraArgs);
}

void SimProcess::start(const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args{"--dir", folder_};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  process_ = std::make_unique<ChildProcess>(simulatorProgram(), args);
  // Blocks until the first line is complete or 20 seconds pass. Whatever came by then is kept in
  // readyLine_, which requireReady puts into its exception.
  std::string output = process_->readUntil("\n", 20s);
  std::size_t newline = output.find('\n');
  readyLine_ = newline == std::string::npos ? output : output.substr(0, newline + 1);
  static const std::regex readyPattern(R"(pickwire-lcu-sim ready lcu=(\S+) web=(\S+)\n)");
  std::smatch match;
  // The pattern must match the whole line with its line break, so a line cut off by the time limit
  // is not taken as ready and the URLs stay empty.
  if (!std::regex_match(readyLine_, match, readyPattern)) return;
  lcuURL_ = match[1].str();
  webURL_ = match[2].str();
  std::ifstream lockfile(folder_ + "/lockfile");
  std::stringstream text;
  text << lockfile.rdbuf();
  std::string content = text.str();
  // LeagueClient:pid:port:password:protocol
  std::size_t end = content.rfind(':');
  // Searches from the back for the last two colons: "LeagueClient:12:5000:abc:https" gives "abc".
  // With fewer than two colons the password stays empty.
  std::size_t start = end == std::string::npos || end == 0 ? std::string::npos : content.rfind(':', end - 1);
  if (end != std::string::npos && start != std::string::npos) password_ = content.substr(start + 1, end - start - 1);
}

void SimProcess::requireReady() const {
  if (!ready()) throw std::runtime_error("the simulator did not start: " + readyLine_);
}

std::string SimProcess::basicAuthorization(const std::string& user, const std::string& password) {
  return "Basic " + base64::encode(user + ":" + password);
}

TestResponse SimProcess::lcu(const std::string& method, const std::string& path, const nlohmann::json* body) {
  std::vector<std::string> headers{"Authorization: " + authorization(), "Accept: application/json"};
  if (!body) return lcuHttp_.request(method, lcuURL_ + path, headers);
  headers.push_back("Content-Type: application/json");
  std::string text = body->dump();
  return lcuHttp_.request(method, lcuURL_ + path, headers, &text);
}

TestResponse SimProcess::web(const std::string& method, const std::string& path, const nlohmann::json& body) {
  // A null body means no body and no Content-Type; an empty JSON object is still sent, as "{}".
  if (body.is_null()) return webHttp_.request(method, webURL_ + path);
  std::string text = body.dump();
  return webHttp_.request(method, webURL_ + path, {"Content-Type: application/json"}, &text);
}

nlohmann::json SimProcess::control(const std::string& method, const std::string& path, const nlohmann::json& body) {
  // A write without a body still sends an empty one, with its length.
  std::string text = body.is_null() ? std::string() : body.dump();
  // Only a GET with a null body passes no body pointer. A POST with null passes a pointer to an
  // empty string.
  bool send = !body.is_null() || method != "GET";
  TestResponse response =
      webHttp_.request(method, webURL_ + path, {"Content-Type: application/json"}, send ? &text : nullptr);
  // Transport errors end here as well, which is why the message carries both the body and the
  // error text.
  if (response.status != 200) {
    throw std::runtime_error("sim control " + method + " " + path + " answered " + std::to_string(response.status) +
                             ": " + response.body + response.error);
  }
  return response.json();
}
