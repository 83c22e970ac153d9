#pragma once
// The HTTP/1.1 server: one thread per connection, keep-alive, and limits that
// keep a misbehaving client from hurting the others. It hands the handler a
// plain Request and writes the Response it gets back.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/http_types.h"

struct ServerLimits {
  // From the moment the server waits for a request (idle keep-alive
  // included) until its headers are complete.
  std::chrono::milliseconds headerTimeout{10'000};
  // Reading a body and writing an answer each; they only bound threads stuck on a dead peer.
  std::chrono::milliseconds bodyTimeout{60'000};
  std::chrono::milliseconds writeTimeout{60'000};
  std::size_t maxHeaderBytes = 64 * 1024;
  // Connections past this number are closed at once, so a flood cannot exhaust memory.
  std::size_t maxConnections = 512;
};

struct ListenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HttpServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  // Listens on every address (IPv6 and IPv4) at `port`; throws ListenError.
  HttpServer(const std::string& port, Handler handler, ServerLimits limits = {});
  ~HttpServer();

  unsigned short port() const;
  // Serves until accepting fails or stop() is called; returns the error text.
  std::string serve();
  void stop();
  std::size_t activeConnections() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};
