#pragma once
// The HTTP/1.1 server: one thread per connection, keep-alive, and limits that
// keep a misbehaving client from hurting the others. It hands the handler a
// plain Request, whose body it reads only when the handler asks for it, and
// writes the Response it gets back.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/connection_table.h"
#include "host/http_types.h"

struct ServerLimits {
  // From the moment the server waits for a request (idle keep-alive
  // included) until its headers are complete.
  std::chrono::milliseconds headerTimeout{10'000};
  // The whole of a body, however slowly it comes, so a slow sender cannot
  // hold a thread for longer.
  std::chrono::milliseconds bodyTimeout{30'000};
  // Writing an answer; it only bounds threads stuck on a peer that reads nothing.
  std::chrono::milliseconds writeTimeout{60'000};
  std::size_t maxHeaderBytes = 64 * 1024;
  ConnectionLimits connections;
};

struct ListenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Starts a connection's thread; may throw like std::thread does.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

class HttpServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  // Listens on every address (IPv6 and IPv4) at `port`; throws ListenError.
  HttpServer(const std::string& port, Handler handler, ServerLimits limits = {}, ThreadStarter startThread = {});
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
