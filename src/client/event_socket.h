#pragma once
// One WebSocket to the League client's event stream, carrying text
// messages: the seam between the stream's logic and the platform's
// WebSocket, with a Beast backend on Linux (event_socket_beast.cpp) and a
// WinHTTP backend on Windows (event_socket_winhttp.cpp).
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "client/discovery.h"

namespace client {

// The socket could not be opened (no client, refused, the upgrade
// declined), or it closed or failed; a receive waiting on it ends so too.
struct StreamClosed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One text message. Over the socket's message limit, only the message's end
// is kept, so a huge event costs no more memory than the limit.
struct SocketMessage {
  std::string text;      // the whole message, or its last `tailKept` bytes
  std::size_t size = 0;  // the whole message's size
  std::size_t pieces = 0;  // the reads that brought it: at least one per frame
  std::chrono::steady_clock::time_point started{};
  bool cut() const { return size > text.size(); }
};

struct EventSocketOptions {
  // The largest message taken whole; the client's sessions are tens of kilobytes.
  std::size_t messageLimit = 8 * 1024 * 1024;
  // What is kept of a larger one: enough for its "uri", the last member.
  std::size_t tailKept = 1024;
  std::chrono::milliseconds openDeadline{4000};
  // With nothing heard for this long, the socket pings where the platform
  // lets it (Beast does; WinHTTP cannot); with nothing heard for twice as
  // long, it counts as dead and closes. The client runs on the same PC, so a
  // client that ends closes the connection at once: this only catches one
  // that hangs, and a quiet client costs a reopening a minute at most.
  std::chrono::milliseconds quietLimit{30'000};
  // One message's budget. A client that sends a message in endless tiny
  // frames, or never ends one, would otherwise cost a core for as long as it
  // likes: over any of these the socket closes, and the stream reopens after
  // its pause. The client sends each event in a frame or a few.
  std::size_t piecesPerMessage = 16 * 1024;
  std::size_t bytesPerMessage = 64 * 1024 * 1024;
  std::chrono::milliseconds timePerMessage{10'000};
};

// Appends one piece of a message as it arrives, keeping only the message's
// end once it has passed the limit. Throws StreamClosed once the message
// is over its budget.
inline void appendPiece(SocketMessage& message, std::string_view piece, const EventSocketOptions& options) {
  const auto now = std::chrono::steady_clock::now();
  if (message.pieces++ == 0) message.started = now;
  if (message.pieces > options.piecesPerMessage) {
    throw StreamClosed("the League client sent a message in more than " + std::to_string(options.piecesPerMessage) +
                       " pieces");
  }
  if (message.size + piece.size() > options.bytesPerMessage) {
    throw StreamClosed("the League client sent a message of more than " + std::to_string(options.bytesPerMessage) +
                       " bytes");
  }
  if (now - message.started > options.timePerMessage) {
    throw StreamClosed("the League client took too long to send one message");
  }
  message.size += piece.size();
  message.text += piece;
  if (message.size > options.messageLimit && message.text.size() > options.tailKept) {
    message.text.erase(0, message.text.size() - options.tailKept);
  }
}

class EventSocket {
 public:
  virtual ~EventSocket() = default;
  // Waits for the next text message; binary messages are skipped. Answers
  // pings. Throws StreamClosed once the socket ends for whatever reason.
  virtual SocketMessage receive() = 0;
  // Sends one text message. Throws StreamClosed when the socket is gone.
  // Called only from the thread that receives.
  virtual void send(const std::string& text) = 0;
  // From any thread: ends the socket, and a receive waiting on it.
  virtual void close() = 0;
};

// "wss://127.0.0.1:<port>/" for the connection's https base URL, with its
// Authorization and the subprotocol "wamp". The certificate is not checked,
// as for the REST calls. A plain http base URL is a stand-in client: the
// Beast backend gives it no stream (the program polls it), the WinHTTP one
// opens "ws://", which its tests serve. Throws StreamClosed.
std::unique_ptr<EventSocket> openEventSocket(const LeagueConn& conn, const EventSocketOptions& options);

}  // namespace client
