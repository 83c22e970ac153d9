#pragma once
// pickwire-lcu-sim as a child process, with plain HTTP helpers for its two
// ports: League client calls carry the Basic auth from its lockfile.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/http_client.h"

// "Basic " + base64(user:password), the League client's authorization header.
std::string basicAuthorization(const std::string& user, const std::string& password);

class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& extraArgs = {});

  bool ready() const { return !lcuURL_.empty(); }
  ChildProcess& process() { return *process_; }
  const TempDir& folder() const { return folder_; }
  const std::string& readyLine() const { return readyLine_; }
  const std::string& lcuURL() const { return lcuURL_; }
  const std::string& webURL() const { return webURL_; }
  const std::string& password() const { return password_; }
  std::string authorization() const;

  // A League client call with the right credentials.
  TestResponse lcu(const std::string& method, const std::string& path, const nlohmann::json* body = nullptr);
  nlohmann::json lcuJson(const std::string& path) { return lcu("GET", path).json(); }
  // A control or web call on the web port; `body` null sends none.
  TestResponse web(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr);
  nlohmann::json control(const std::string& path, const nlohmann::json& body = nlohmann::json::object());
  nlohmann::json stats() { return web("GET", "/sim/stats").json(); }

 private:
  TempDir folder_;
  std::unique_ptr<ChildProcess> process_;
  std::string readyLine_, lcuURL_, webURL_, password_;
  TestHttp lcuHttp_, webHttp_;
};
