#pragma once
// The simulated League client as a child process, with its control endpoints.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/http_client.h"

class LeagueSim {
 public:
  // Starts pickwire-lcu-sim writing its lockfile into `folder`.
  explicit LeagueSim(const std::string& folder, const std::vector<std::string>& extraArgs = {});

  bool started() const { return !lcuURL_.empty(); }
  const std::string& lcuURL() const { return lcuURL_; }  // "https://127.0.0.1:PORT"
  const std::string& webURL() const { return webURL_; }  // "http://127.0.0.1:PORT"
  std::string port() const { return lcuURL_.substr(lcuURL_.rfind(':') + 1); }
  const std::string& startupOutput() const { return output_; }

  // A control request on the web port; the decoded answer.
  nlohmann::json control(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr);
  // Replaces the answer to `method` `path` on the League client port.
  void override(const nlohmann::json& entry) { control("POST", "/sim/override", entry); }
  long connections() { return control("GET", "/sim/stats").value("connections", -1L); }
  nlohmann::json writes() { return control("GET", "/sim/log"); }

  // Ends the simulator (it removes its lockfile).
  void stop() { process_.reset(); }

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string output_;
  std::string lcuURL_;
  std::string webURL_;
  TestHttp http_;
};
