#include "websocket_session.h"

#include <sys/socket.h>

#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <mutex>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace sim {
namespace {

// A peer that stops reading is dropped once this much waits for it; the
// largest events are a few hundred kilobytes.
constexpr std::size_t queueLimitBytes = 32 * 1024 * 1024;
constexpr auto handshakeTimeout = std::chrono::seconds(30);
// What a peer may send: subscriptions are a few dozen bytes.
constexpr std::size_t readLimitBytes = 64 * 1024;

// The stream's side that others call: a queue of messages with a writer on
// the connection's thread, so no sender ever waits for the peer.
template <class WebSocket>
class WebSocketPeer : public StreamPeer, public std::enable_shared_from_this<WebSocketPeer<WebSocket>> {
 public:
  WebSocketPeer(asio::io_context& context, WebSocket& socket, int handle, const StreamHandlers& handlers)
      : context_(context), socket_(socket), handle_(handle), handlers_(handlers) {}

  bool send(std::shared_ptr<const std::string> text) override {
    std::lock_guard lock(mu_);
    if (detached_ || aborted_) return false;
    queuedBytes_ += text->size();
    queue_.push_back(std::move(text));
    if (queuedBytes_ > queueLimitBytes) {
      abortLocked();
      return false;
    }
    if (!writing_) {
      writing_ = true;
      asio::post(context_, [self = this->shared_from_this()] { self->writeNext(); });
    }
    return true;
  }

  void abort() override {
    std::lock_guard lock(mu_);
    abortLocked();
  }

  // Called before the socket closes: from then on nothing touches it.
  void detach() {
    std::lock_guard lock(mu_);
    detached_ = true;
    queue_.clear();
  }

 private:
  void abortLocked() {
    if (detached_ || aborted_) return;
    aborted_ = true;
    // shutdown() wakes the connection's pending read and write from any thread.
    ::shutdown(handle_, SHUT_RDWR);
  }

  // Connection thread only.
  void writeNext() {
    std::shared_ptr<const std::string> next;
    {
      std::lock_guard lock(mu_);
      if (detached_ || aborted_ || queue_.empty()) {
        writing_ = false;
        return;
      }
      next = std::move(queue_.front());
      queue_.pop_front();
      queuedBytes_ -= next->size();
    }
    socket_.async_write(asio::buffer(*next), [self = this->shared_from_this(), next](beast::error_code error,
                                                                                     std::size_t) {
      if (error) {
        self->abort();
        return;
      }
      if (self->handlers_.sent) self->handlers_.sent();
      self->writeNext();
    });
  }

  asio::io_context& context_;
  WebSocket& socket_;
  const int handle_;
  const StreamHandlers& handlers_;
  std::mutex mu_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::size_t queuedBytes_ = 0;
  bool writing_ = false;
  bool aborted_ = false;
  bool detached_ = false;
};

template <class WebSocket, class Peer>
void readNext(WebSocket& socket, beast::flat_buffer& buffer, Peer& peer, const StreamHandlers& handlers) {
  socket.async_read(buffer, [&](beast::error_code error, std::size_t) {
    if (error) {
      // The peer left, or the stream was dropped: end the writes too.
      peer.abort();
      return;
    }
    // Pings are answered inside the read; only text messages reach here.
    if (socket.got_text() && handlers.received) handlers.received(peer, beast::buffers_to_string(buffer.data()));
    buffer.consume(buffer.size());
    readNext(socket, buffer, peer, handlers);
  });
}

}  // namespace

template <class Stream>
void serveWebSocket(asio::io_context& context, Stream& stream, const UpgradeRequest& request,
                    const std::string& subprotocol, const StreamHandlers& handlers, int socketHandle) {
  using WebSocket = websocket::stream<Stream&>;
  WebSocket socket(stream);
  socket.set_option(websocket::stream_base::decorator([subprotocol](websocket::response_type& response) {
    response.set(http::field::server, "pickwire-lcu-sim");
    if (!subprotocol.empty()) response.set(http::field::sec_websocket_protocol, subprotocol);
  }));
  socket.read_message_max(readLimitBytes);

  beast::error_code result = asio::error::would_block;
  beast::get_lowest_layer(stream).expires_after(handshakeTimeout);
  socket.async_accept(request, [&](beast::error_code error) { result = error; });
  context.restart();
  context.run();
  if (result) return;
  // From here the stream has no deadline: it lives until either side ends it.
  beast::get_lowest_layer(stream).expires_never();
  socket.set_option(websocket::stream_base::timeout{handshakeTimeout, websocket::stream_base::none(), false});
  socket.text(true);

  auto peer = std::make_shared<WebSocketPeer<WebSocket>>(context, socket, socketHandle, handlers);
  if (handlers.opened) handlers.opened(peer);
  beast::flat_buffer buffer;
  readNext(socket, buffer, *peer, handlers);
  context.restart();
  context.run();
  peer->detach();
  if (handlers.closed) handlers.closed(*peer);
}

template void serveWebSocket(asio::io_context&, beast::tcp_stream&, const UpgradeRequest&, const std::string&,
                             const StreamHandlers&, int);
template void serveWebSocket(asio::io_context&, beast::ssl_stream<beast::tcp_stream>&, const UpgradeRequest&,
                             const std::string&, const StreamHandlers&, int);

}  // namespace sim
