#pragma once
// The simulator's socket layer: one listening socket on 127.0.0.1, a thread
// per connection, keep-alive, and TLS when an identity is given. It knows
// nothing of the League client; it hands each request to the handler, and
// a WebSocket upgrade the handler accepts to the stream handlers.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "certificate.h"
#include "http_types.h"
#include "stream_peer.h"

namespace sim {

struct ServerEvents {
  std::function<void()> connectionAccepted;
  std::function<void()> handshakeCompleted;  // TLS only
  StreamHandlers streams;                    // connections the handler turned into event streams
};

class SimServer {
 public:
  using Handler = std::function<SimResponse(const SimRequest&)>;

  // Listens on 127.0.0.1:port (0 for any free port); throws std::runtime_error.
  SimServer(unsigned short port, std::optional<TlsIdentity> tls, Handler handler, ServerEvents events = {});
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  unsigned short port() const;
  // Listens and accepts; with `refuseFor`, only after that long, connections
  // being refused until then.
  void start(std::chrono::milliseconds refuseFor = std::chrono::milliseconds(0));
  // Closes every open connection at once; requests in flight get no answer.
  void dropConnections();
  // Stops accepting, drops every connection and waits briefly for their
  // threads; false when some are still running (stuck in a handler).
  bool stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace sim
