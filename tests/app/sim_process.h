#pragma once
// The simulated League client as a child process for integration tests and
// benchmarks: it writes its lockfile into a folder of its own, which
// LOL_PATH then points the program at. Header-only so benchmarks can use it.
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/child_process.h"
#include "common/http_client.h"

class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& extraArgs = {}) {
    std::vector<std::string> args{"--dir", folder_.path()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    process_ = std::make_unique<ChildProcess>(buildPath("pickwire-lcu-sim"), args);
    std::string output = process_->readUntil("\n", std::chrono::seconds(20));
    lcuURL_ = between(output, "lcu=", " ");
    webURL_ = between(output, "web=", "\n");
    if (lcuURL_.empty() || webURL_.empty()) throw std::runtime_error("simulator did not start: " + output);
  }

  const std::string& folder() const { return folder_.path(); }
  const std::string& lcuURL() const { return lcuURL_; }
  const std::string& webURL() const { return webURL_; }

  // A control request on the web port; the decoded answer.
  nlohmann::json control(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr) {
    std::string text = body.is_null() ? "" : body.dump();
    auto reply = http_.request(method, webURL_ + path, {"Content-Type: application/json"},
                               method == "GET" ? nullptr : &text);
    if (reply.status != 200) throw std::runtime_error(method + " " + path + ": " + reply.body);
    return reply.json();
  }
  void override(const nlohmann::json& entry) { control("POST", "/sim/override", entry); }
  // Every write that reached the League client port: {"method", "path", "body", ...}.
  nlohmann::json writes() { return control("GET", "/sim/log"); }
  nlohmann::json session() { return control("GET", "/sim/session"); }
  long connections() { return control("GET", "/sim/stats").value("connections", -1L); }
  long requests() { return control("GET", "/sim/stats").value("requests", -1L); }

 private:
  static std::string between(const std::string& text, const std::string& start, const std::string& end) {
    auto from = text.find(start);
    if (from == std::string::npos) return "";
    from += start.size();
    auto to = text.find_first_of(end + "\r\n", from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }

  TempDir folder_;
  std::unique_ptr<ChildProcess> process_;
  std::string lcuURL_;
  std::string webURL_;
  TestHttp http_;
};
