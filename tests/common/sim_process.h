#pragma once
// pickwire-lcu-sim, the simulated League client, as a child process for tests
// and benchmarks, with plain HTTP helpers for its two ports: League client
// calls carry the Basic auth from its lockfile; control calls go to the web
// port.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/http_client.h"

// The simulator's program: this build's own, or the plain Linux build's
// when a sanitizer build runs that one.
std::string simulatorProgram();

class SimProcess {
 public:
  // Starts the simulator writing its lockfile into a fresh temporary folder.
  explicit SimProcess(const std::vector<std::string>& extraArgs = {});
  // Starts it writing its lockfile into `folder`, which the caller owns.
  SimProcess(const std::string& folder, const std::vector<std::string>& extraArgs);
  explicit SimProcess(const std::string& folder) : SimProcess(folder, std::vector<std::string>{}) {}

  // "Basic " + base64(user:password), the League client's authorization header.
  static std::string basicAuthorization(const std::string& user, const std::string& password);

  // Whether it printed its ready line; readyLine() holds what it printed instead if not.
  bool ready() const { return !lcuURL_.empty(); }
  // Throws with the startup output unless the simulator is ready.
  void requireReady() const;
  const std::string& readyLine() const { return readyLine_; }
  ChildProcess& process() { return *process_; }
  const std::string& folder() const { return folder_; }
  const std::string& lcuURL() const { return lcuURL_; }  // "https://127.0.0.1:PORT"
  const std::string& webURL() const { return webURL_; }  // "http://127.0.0.1:PORT"
  std::string port() const { return lcuURL_.substr(lcuURL_.rfind(':') + 1); }  // of the League client
  const std::string& password() const { return password_; }
  std::string authorization() const { return basicAuthorization("riot", password_); }

  // A League client call with the right credentials; `body` null sends none.
  TestResponse lcu(const std::string& method, const std::string& path, const nlohmann::json* body = nullptr);
  nlohmann::json lcuJson(const std::string& path) { return lcu("GET", path).json(); }
  // A call on the web port as it comes; `body` null sends none.
  TestResponse web(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr);

  // A control call on the web port; the decoded answer. Throws unless it answers 200.
  nlohmann::json control(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr);
  nlohmann::json post(const std::string& path, const nlohmann::json& body = nlohmann::json::object()) {
    return control("POST", path, body);
  }
  // Replaces the answer to `method` `path` on the League client port.
  void override(const nlohmann::json& entry) { control("POST", "/sim/override", entry); }
  // Every write that reached the League client port: {"method", "path", "body", ...}.
  nlohmann::json writes() { return control("GET", "/sim/log"); }
  nlohmann::json session() { return control("GET", "/sim/session"); }
  nlohmann::json stats() { return web("GET", "/sim/stats").json(); }
  long connections() { return control("GET", "/sim/stats").value("connections", -1L); }
  long requests() { return control("GET", "/sim/stats").value("requests", -1L); }

  // Ends the simulator (it removes its lockfile).
  void stop() { process_.reset(); }

 private:
  void start(const std::vector<std::string>& extraArgs);

  std::optional<TempDir> ownFolder_;
  std::string folder_;
  std::unique_ptr<ChildProcess> process_;
  std::string readyLine_, lcuURL_, webURL_, password_;
  TestHttp lcuHttp_, webHttp_;
};
