// The event stream's socket on Linux: Beast's WebSocket over OpenSSL (or
// over plain TCP for an http base URL). Every operation is asynchronous on
// the socket's own io_context, run by the calling thread, so Beast's
// timeouts and pings work and close() from another thread is a posted job.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <optional>

#include "client/event_socket.h"

namespace client {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

struct Target {
  bool tls = true;
  std::string host;
  std::string port;
};

// "https://127.0.0.1:<port>" or "http://..." as discovery gives it.
Target targetOf(const std::string& baseURL) {
  Target target;
  std::string rest;
  if (baseURL.starts_with("https://")) {
    rest = baseURL.substr(8);
  } else if (baseURL.starts_with("http://")) {
    target.tls = false;
    rest = baseURL.substr(7);
  } else {
    throw StreamClosed("no event stream at " + baseURL);
  }
  rest = rest.substr(0, rest.find('/'));
  auto colon = rest.rfind(':');
  if (colon == std::string::npos) throw StreamClosed("no port in " + baseURL);
  target.host = rest.substr(0, colon);
  target.port = rest.substr(colon + 1);
  if (target.host.size() > 2 && target.host.front() == '[') target.host = target.host.substr(1, target.host.size() - 2);
  return target;
}

template <class Next>
class BeastSocket final : public EventSocket {
 public:
  explicit BeastSocket(const EventSocketOptions& options) : options_(options) {
    if constexpr (std::is_same_v<Next, beast::tcp_stream>) {
      ws_.emplace(context_);
    } else {
      // The client's certificate is its own, self-signed: not checked, as for the REST calls.
      tls_.set_verify_mode(ssl::verify_none);
      ws_.emplace(context_, tls_);
    }
  }

  void open(const Target& target, const std::string& authorization) {
    tcp::resolver resolver(context_);
    auto addresses = resolver.resolve(target.host, target.port);
    beast::get_lowest_layer(*ws_).expires_after(options_.openDeadline);
    run([&](auto done) { beast::get_lowest_layer(*ws_).async_connect(addresses, done); }, "connecting");
    if constexpr (!std::is_same_v<Next, beast::tcp_stream>) {
      run([&](auto done) { ws_->next_layer().async_handshake(ssl::stream_base::client, done); }, "TLS handshake");
    }
    beast::get_lowest_layer(*ws_).expires_never();

    websocket::stream_base::timeout timeouts;
    timeouts.handshake_timeout = options_.openDeadline;
    timeouts.idle_timeout = options_.quietLimit * 2;
    timeouts.keep_alive_pings = true;
    ws_->set_option(timeouts);
    ws_->set_option(websocket::stream_base::decorator([authorization](websocket::request_type& request) {
      request.set(beast::http::field::authorization, authorization);
      request.set(beast::http::field::sec_websocket_protocol, "wamp");
    }));
    // Messages are taken piece by piece against the program's own limit.
    ws_->read_message_max(0);
    websocket::response_type answer;
    run([&](auto done) { ws_->async_handshake(answer, target.host + ":" + target.port, "/", done); },
        "opening the event stream");
  }

  SocketMessage receive() override {
    while (true) {
      SocketMessage message;
      bool text = true;
      do {
        buffer_.clear();
        run([&](auto done) { ws_->async_read_some(buffer_, chunk, done); }, "reading the event stream");
        text = ws_->got_text();
        appendPiece(message, beast::buffers_to_string(buffer_.data()), options_);
      } while (!ws_->is_message_done());
      if (text) return message;
    }
  }

  void send(const std::string& text) override {
    ws_->text(true);
    run([&](auto done) { ws_->async_write(asio::buffer(text), done); }, "writing to the event stream");
  }

  // Says goodbye with a close frame, and gives the client a moment to
  // answer it before the connection is cut.
  void close() override {
    asio::post(context_, [this] {
      if (closed_) return;
      closed_ = true;
      ws_->async_close(websocket::close_code::going_away, [this](beast::error_code) { cut(); });
      goodbye_.expires_after(std::chrono::milliseconds(500));
      goodbye_.async_wait([this](beast::error_code) { cut(); });
    });
  }

  ~BeastSocket() override { cut(); }

 private:
  static constexpr std::size_t chunk = 64 * 1024;

  void cut() {
    beast::error_code ignored;
    beast::get_lowest_layer(*ws_).socket().close(ignored);
    goodbye_.cancel();
  }

  // Runs one asynchronous step to its end on this thread.
  template <class Start>
  void run(Start start, const char* what) {
    if (closed_) throw StreamClosed("the event stream was closed");
    beast::error_code result = asio::error::would_block;
    start([&](beast::error_code error, auto&&...) { result = error; });
    context_.restart();
    while (result == asio::error::would_block && context_.run_one() > 0) {
    }
    if (closed_) throw StreamClosed("the event stream was closed");
    if (result) throw StreamClosed(std::string(what) + ": " + result.message());
  }

  const EventSocketOptions options_;
  asio::io_context context_;
  ssl::context tls_{ssl::context::tls_client};
  std::optional<websocket::stream<Next>> ws_;
  asio::steady_timer goodbye_{context_};
  beast::flat_buffer buffer_;
  bool closed_ = false;  // only touched on the thread that runs context_
};

}  // namespace

std::unique_ptr<EventSocket> openEventSocket(const LeagueConn& conn, const EventSocketOptions& options) {
  const Target target = targetOf(conn.baseURL);
  // The League client serves its API over TLS only; a plain base URL (a
  // mock client) has no stream, and the program polls it.
  if (!target.tls) throw StreamClosed("no event stream over plain http");
  try {
    auto socket = std::make_unique<BeastSocket<beast::ssl_stream<beast::tcp_stream>>>(options);
    socket->open(target, conn.authorization);
    return socket;
  } catch (const StreamClosed&) {
    throw;
  } catch (const std::exception& error) {
    throw StreamClosed(std::string("opening the event stream: ") + error.what());
  }
}

}  // namespace client
