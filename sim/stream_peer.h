#pragma once
// One open event stream (a WebSocket connection after its upgrade) as the
// rest of the simulator sees it; the socket layer implements it.
#include <functional>
#include <memory>
#include <string>

namespace sim {

class StreamPeer {
 public:
  virtual ~StreamPeer() = default;
  // Queues a text message and returns at once, whatever the peer does. False
  // when the stream is closing, or when its queue outgrew the limit: a peer
  // that stopped reading is then dropped rather than kept at any cost.
  virtual bool send(std::shared_ptr<const std::string> text) = 0;
  // Ends the connection at once: the TCP connection closes without a close frame.
  virtual void abort() = 0;
};

// What the socket layer reports about each stream, on the stream's own thread.
struct StreamHandlers {
  std::function<void(const std::shared_ptr<StreamPeer>&)> opened;  // before anything is read
  std::function<void(StreamPeer&, const std::string&)> received;   // each text message
  std::function<void()> sent;                                      // each message written
  std::function<void(StreamPeer&)> closed;                         // once, at the end
};

}  // namespace sim
