#pragma once
// The program's HTTP server with the App's whole handler, on an ephemeral
// port, for integration tests and benchmarks. Header-only so benchmarks can use it.
#include <memory>
#include <string>
#include <thread>

#include "common/http_client.h"
#include "app/app.h"
#include "http/server.h"

class PickwireServer {
 public:
  static constexpr const char* pin = "123456";

  explicit PickwireServer(App& app) : server_("0", app.handler()), thread_([this] { server_.serve(); }) {}
  ~PickwireServer() {
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  TestResponse get(const std::string& path) { return http_.get(url(path), {std::string("X-Pin: ") + pin}); }
  TestResponse post(const std::string& path, const std::string& body) {
    return http_.post(url(path), body, {std::string("X-Pin: ") + pin, "Content-Type: application/json"});
  }

 private:
  HttpServer server_;
  std::thread thread_;
  TestHttp http_;
};
