/*
 * Starts the simulator on a temporary folder, learns its two URLs from the ready line and the
 * password from the lockfile, then sends requests with them. A ready line of another form leaves
 * the URLs empty, which ready() reports, so check that before any call. Calls to the client port
 * build their authorization from the stored password; those to the web port carry none.
 */
#include "sim/sim_process.h"

#include <fstream>
#include <regex>
#include <sstream>

using namespace std::chrono_literals;

SimProcess::SimProcess(const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args{"--dir", folder_.path()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  process_ = std::make_unique<ChildProcess>(buildPath("pickwire-lcu-sim"), args);
  std::string output = process_->readUntil("\n", 15s);
  // Without a newline find gives npos, and npos + 1 wraps to 0, so the line is left empty and the
  // match below fails.
  readyLine_ = output.substr(0, output.find('\n') + 1);
  static const std::regex ready(R"(pickwire-lcu-sim ready lcu=(\S+) web=(\S+)\n)");
  std::smatch match;
  if (!std::regex_match(readyLine_, match, ready)) return;
  lcuURL_ = match[1].str();
  webURL_ = match[2].str();
  std::ifstream lockfile(folder_.file("lockfile"));
  std::stringstream text;
  text << lockfile.rdbuf();
  std::string content = text.str();
  // LeagueClient:pid:port:password:protocol
  std::size_t end = content.rfind(':');
  std::size_t start = content.rfind(':', end - 1);
  // The password lies between the last two colons: LeagueClient:7:5000:abc:http gives abc.
  if (end != std::string::npos && start != std::string::npos) password_ = content.substr(start + 1, end - start - 1);
}

// Three bytes make four characters of six bits each: a:b gives YTpi. A short last group is filled
// up with =, so an empty password, a:, gives YTo=.
std::string basicAuthorization(const std::string& user, const std::string& password) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string in = user + ":" + password, out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) value |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) value |= static_cast<unsigned char>(in[i + 2]);
    out += alphabet[(value >> 18) & 63];
    out += alphabet[(value >> 12) & 63];
    out += i + 1 < in.size() ? alphabet[(value >> 6) & 63] : '=';
    out += i + 2 < in.size() ? alphabet[value & 63] : '=';
  }
  return "Basic " + out;
}

std::string SimProcess::authorization() const { return basicAuthorization("riot", password_); }

// The body is a pointer, so nullptr means none while a JSON null can still be sent.
TestResponse SimProcess::lcu(const std::string& method, const std::string& path, const nlohmann::json* body) {
  std::vector<std::string> headers{"Authorization: " + authorization(), "Accept: application/json"};
  if (!body) return lcuHttp_.request(method, lcuURL_ + path, headers);
  headers.push_back("Content-Type: application/json");
  std::string text = body->dump();
  return lcuHttp_.request(method, lcuURL_ + path, headers, &text);
}

TestResponse SimProcess::web(const std::string& method, const std::string& path, const nlohmann::json& body) {
  if (body.is_null()) return webHttp_.request(method, webURL_ + path);
  std::string text = body.dump();
  return webHttp_.request(method, webURL_ + path, {"Content-Type: application/json"}, &text);
}

// Unlike web, which hands back any status, this throws on anything but 200, so a failed setup step
// can't pass unseen.
nlohmann::json SimProcess::control(const std::string& path, const nlohmann::json& body) {
  TestResponse response = web("POST", path, body);
  if (response.status != 200) {
    throw std::runtime_error("POST " + path + " answered " + std::to_string(response.status) + ": " + response.body);
  }
  return response.json();
}
