/*
 * Connects and upgrades a WebSocket on the caller's thread by running the io_context until the
 * handshake handlers are done, then restarts that context on a thread of its own for reading and
 * writing. What arrives goes into one store guarded by a mutex, and the waiting methods sleep on
 * its condition variable until their condition holds or time runs out. Sending goes the other way:
 * each text or ping is posted to the context and queued there. The destructor closes the socket
 * first, so that the thread runs out of work and can be joined.
 */
#include "wamp_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

namespace {

constexpr auto connectLimit = std::chrono::seconds(10);

// The state the reading thread fills and the test reads.
struct Received {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::string> messages;
  std::vector<WampEvent> events;  // the event frames among the messages, read once
  int pongs = 0;
  bool closed = false;
  bool closeFrame = false;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual void startReading() = 0;
  // Queues a text message, or a ping when `text` is empty; any thread.
  virtual void send(std::optional<std::string> text) = 0;
  virtual void shutdown() = 0;
};

template <class WebSocket>
class Session : public Connection {
 public:
  template <class... Args>
  Session(asio::io_context& context, Received& received, Args&&... args)
      : context_(context), received_(received), socket_(std::forward<Args>(args)...) {}

  WebSocket& socket() { return socket_; }

  void startReading() override {
    // Beast calls this from within a read, so pongs are counted only while one is pending. With
    // `read` false none are, and ping() returns false at its limit.
    socket_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind != websocket::frame_type::pong) return;
      std::lock_guard lock(received_.mu);
      ++received_.pongs;
      received_.changed.notify_all();
    });
    readNext();
  }

  void send(std::optional<std::string> text) override {
    // Posting moves the work to the thread that runs the context. `outgoing_` and `writing_` are
    // touched only there and need no lock.
    asio::post(context_, [this, text = std::move(text)]() mutable {
      outgoing_.push_back(std::move(text));
      if (!writing_) writeNext();
    });
  }

  void shutdown() override {
    asio::post(context_, [this] {
      beast::error_code ignored;
      // Ends the TCP connection without a WebSocket close frame. The error is ignored because the
      // socket may never have connected; closing it also makes a pending read complete with an
      // error.
      beast::get_lowest_layer(socket_).socket().shutdown(tcp::socket::shutdown_both, ignored);
      beast::get_lowest_layer(socket_).close();
    });
  }

 private:
  void readNext() {
    socket_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
      std::lock_guard lock(received_.mu);
      if (error) {
        received_.closed = true;
        // Beast reports `closed` only after a close handshake; a cut connection gives another
        // error and leaves this false.
        received_.closeFrame = error == websocket::error::closed;
      } else {
        received_.messages.push_back(beast::buffers_to_string(buffer_.data()));
        // async_read appends to the buffer, so without this the next message would begin with the
        // text of this one.
        buffer_.consume(buffer_.size());
        if (auto event = parseWampEvent(received_.messages.back())) received_.events.push_back(std::move(*event));
      }
      received_.changed.notify_all();
      // Called with the lock held, which cannot deadlock: an asynchronous read never runs its
      // handler from inside the call that starts it.
      if (!error) readNext();
    });
  }

  // Writes and pings go out one at a time, as the WebSocket allows.
  void writeNext() {
    if (outgoing_.empty()) {
      writing_ = false;
      return;
    }
    writing_ = true;
    // The handler shares ownership of the text, because async_write only refers to the bytes and
    // they must live until it completes.
    auto next = std::make_shared<std::optional<std::string>>(std::move(outgoing_.front()));
    outgoing_.pop_front();
    auto done = [this, next](beast::error_code error, auto&&...) {
      if (error) {
        // Stops the chain but keeps what is still queued; the next send() starts again from the
        // front of the queue.
        writing_ = false;
        return;
      }
      writeNext();
    };
    if (*next) {
      socket_.async_write(asio::buffer(**next), done);
    } else {
      socket_.async_ping({}, done);
    }
  }

  asio::io_context& context_;
  Received& received_;
  WebSocket socket_;
  beast::flat_buffer buffer_;
  std::deque<std::optional<std::string>> outgoing_;
  bool writing_ = false;
};

using SecureSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
using PlainSocket = websocket::stream<beast::tcp_stream>;

}  // namespace

struct WampClient::Impl {
  asio::io_context context;
  ssl::context tls{ssl::context::tls_client};
  Received received;
  // Declared after the context, the TLS settings and the store, so it is destroyed before them;
  // the session holds references to the first and the last.
  std::unique_ptr<Connection> connection;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::thread thread;
};

namespace {

// Connects, upgrades and reports how it went; runs on the caller's thread.
template <class WebSocket>
void upgrade(asio::io_context& context, WebSocket& socket, const tcp::endpoint& endpoint,
             const WampClient::Options& options, int& status, std::string& body, std::string& subprotocol,
             std::string& error) {
  auto& lowest = beast::get_lowest_layer(socket);
  // One deadline covers the connect, the TLS handshake and the upgrade together: if connecting
  // takes 4 s, 6 s are left for the rest.
  lowest.expires_after(connectLimit);
  // The decorator stays in the socket after this function returns, so it holds its own copy of the
  // options.
  socket.set_option(websocket::stream_base::decorator([options](websocket::request_type& request) {
    if (!options.authorization.empty()) request.set(http::field::authorization, options.authorization);
    if (!options.subprotocol.empty()) request.set(http::field::sec_websocket_protocol, options.subprotocol);
  }));
  websocket::response_type response;
  std::string host = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
  auto fail = [&](const char* step, beast::error_code code) { error = std::string(step) + ": " + code.message(); };
  auto handshake = [&] {
    socket.async_handshake(response, host, options.target, [&](beast::error_code code) {
      // Read before the error is looked at, since a refusal brings both: a 401 sets the status and
      // body here and then an "upgrade: ..." error.
      if (response.result_int() != 0) {
        status = response.result_int();
        body = response.body();
        subprotocol = std::string(response[http::field::sec_websocket_protocol]);
      }
      if (code) fail("upgrade", code);
    });
  };
  lowest.async_connect(endpoint, [&](beast::error_code code) {
    if (code) return fail("connect", code);
    if constexpr (std::is_same_v<WebSocket, SecureSocket>) {
      socket.next_layer().async_handshake(ssl::stream_base::client, [&](beast::error_code tlsCode) {
        if (tlsCode) return fail("TLS handshake", tlsCode);
        handshake();
      });
    } else {
      handshake();
    }
  });
  // Blocks until the last handler has run, which is why the handlers may capture this function's
  // locals by reference.
  context.run();
  // Without this the connect deadline would still apply to the reads and writes that follow.
  lowest.expires_never();
}

}  // namespace

WampClient::WampClient(const std::string& url, Options options) : impl_(std::make_unique<Impl>()) {
  bool secure = url.rfind("https://", 0) == 0;
  std::string rest = url.substr(url.find("//") + 2);
  auto colon = rest.rfind(':');
  tcp::endpoint endpoint(asio::ip::make_address(rest.substr(0, colon)),
                         static_cast<unsigned short>(std::stoi(rest.substr(colon + 1))));
  impl_->tls.set_verify_mode(ssl::verify_none);
  if (secure) {
    auto session = std::make_unique<Session<SecureSocket>>(impl_->context, impl_->received, impl_->context, impl_->tls);
    upgrade(impl_->context, session->socket(), endpoint, options, status_, refusalBody_, subprotocol_, error_);
    impl_->connection = std::move(session);
  } else {
    auto session = std::make_unique<Session<PlainSocket>>(impl_->context, impl_->received, impl_->context);
    upgrade(impl_->context, session->socket(), endpoint, options, status_, refusalBody_, subprotocol_, error_);
    impl_->connection = std::move(session);
  }
  // A context whose run() has returned does nothing more until restarted. The work guard then
  // keeps the new run() going while no read is pending, so that later sends are still carried out.
  impl_->context.restart();
  impl_->work.emplace(impl_->context.get_executor());
  // Starts before the thread does, so the first read is set up without racing a handler.
  if (open() && options.read) impl_->connection->startReading();
  impl_->thread = std::thread([this] { impl_->context.run(); });
}

WampClient::~WampClient() {
  // The order matters: the posted shutdown ends the pending read, releasing the guard lets run()
  // return, and only then can join() finish.
  impl_->connection->shutdown();
  impl_->work.reset();
  impl_->thread.join();
}

// An empty string still makes a filled optional, so it goes out as an empty text message and not
// as a ping.
void WampClient::send(const std::string& text) { impl_->connection->send(text); }

// Type 5 is WAMP 1's subscribe and 6 its unsubscribe: topic "T" goes out as [5,"T"].
void WampClient::subscribe(const std::string& topic) { send(json::array({5, topic}).dump()); }

void WampClient::unsubscribe(const std::string& topic) { send(json::array({6, topic}).dump()); }

bool WampClient::ping(std::chrono::milliseconds limit) {
  auto& received = impl_->received;
  int before;
  {
    std::lock_guard lock(received.mu);
    // Counted before the ping is sent, so that a pong arriving before the wait begins still
    // counts.
    before = received.pongs;
  }
  impl_->connection->send(std::nullopt);
  std::unique_lock lock(received.mu);
  return received.changed.wait_for(lock, limit, [&] { return received.pongs > before; });
}

std::vector<std::string> WampClient::messages() {
  std::lock_guard lock(impl_->received.mu);
  return impl_->received.messages;
}

std::optional<WampEvent> parseWampEvent(const std::string& message) {
  // With exceptions off, text that is not JSON gives a discarded value, which fails the array
  // check below.
  json frame = json::parse(message, nullptr, false);
  if (!frame.is_array() || frame.size() != 3 || frame[0] != 8 || !frame[1].is_string() || !frame[2].is_object()) {
    return std::nullopt;
  }
  const json& event = frame[2];
  return WampEvent{frame[1].get<std::string>(), event.value("eventType", ""), event.value("uri", ""),
                   event.value("data", json()), message};
}

std::vector<WampEvent> WampClient::events(std::size_t from) {
  std::lock_guard lock(impl_->received.mu);
  const auto& events = impl_->received.events;
  // Clamped so that a `from` past the end, such as 5 with 3 events, gives an empty list.
  return {events.begin() + static_cast<std::ptrdiff_t>(std::min(from, events.size())), events.end()};
}

std::size_t WampClient::eventCount() {
  std::lock_guard lock(impl_->received.mu);
  return impl_->received.events.size();
}

bool WampClient::waitForEvents(const std::function<bool(const std::vector<WampEvent>&)>& done,
                               std::chrono::milliseconds limit) {
  auto& received = impl_->received;
  std::unique_lock lock(received.mu);
  // Once the stream has ended nothing more can come.
  return received.changed.wait_for(lock, limit, [&] { return done(received.events) || received.closed; }) &&
         done(received.events);
}

std::optional<WampEvent> WampClient::waitForEvent(const std::function<bool(const WampEvent&)>& match,
                                                  std::size_t from, std::chrono::milliseconds limit) {
  std::optional<WampEvent> found;
  waitForEvents(
      [&](const std::vector<WampEvent>& events) {
        // Events are only ever appended, so an index stays valid between calls: a test can take
        // eventCount() first and pass it as `from` to skip older events.
        for (std::size_t index = from; index < events.size(); ++index) {
          if (match(events[index])) {
            found = events[index];
            return true;
          }
        }
        return false;
      },
      limit);
  return found;
}

std::optional<std::string> WampClient::firstMessage(std::chrono::milliseconds limit) {
  auto& received = impl_->received;
  std::unique_lock lock(received.mu);
  if (!received.changed.wait_for(lock, limit, [&] { return !received.messages.empty(); })) return std::nullopt;
  return received.messages.front();
}

bool WampClient::waitClosed(std::chrono::milliseconds limit) {
  auto& received = impl_->received;
  std::unique_lock lock(received.mu);
  // Only a failed read sets `closed`, so a client that does not read, or was refused, waits out
  // the limit and gets false.
  return received.changed.wait_for(lock, limit, [&] { return received.closed; });
}

bool WampClient::closedWithCloseFrame() {
  std::lock_guard lock(impl_->received.mu);
  return impl_->received.closeFrame;
}
