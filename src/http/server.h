#pragma once
// The HTTP/1.1 server: one thread per connection, keep-alive, and limits that
// keep a misbehaving client from hurting the others. It hands the handler a
// plain Request, reads its body only when the handler's first step asks for
// it, and writes the Response it gets back.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "http/limits.h"
#include "http/types.h"


struct ListenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Starts a connection's thread; may throw like std::thread does.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

class HttpServer {
 public:
  // Listens on every address (IPv6 and IPv4) at `port`; throws ListenError.
  HttpServer(const std::string& port, RequestHandler handler, ServerLimits limits = {}, ThreadStarter startThread = {});
  // Stops, closes every connection and waits for their threads, so no
  // handler runs after the server is gone.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  unsigned short port() const;
  // Serves until accepting fails or stop() is called; returns the error text.
  std::string serve();
  // Makes serve() return; open connections end when the server is destroyed.
  void stop();
  // Connection threads that have not yet ended.
  std::size_t activeConnections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
