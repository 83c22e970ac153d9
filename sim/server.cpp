#include "server.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <condition_variable>
#include <list>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "websocket_session.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace sim {
namespace {

// Long enough that a client's pooled keep-alive connection survives a whole test.
constexpr auto idleTimeout = std::chrono::seconds(300);
constexpr auto stepTimeout = std::chrono::seconds(30);
constexpr std::uint64_t maxBodyBytes = 16 * 1024 * 1024;

// Runs one asynchronous step on the connection's own io_context, bounded by
// the stream's timer, so that a blocked peer cannot hold a thread forever.
template <class Start>
beast::error_code runStep(asio::io_context& context, Start start) {
  beast::error_code result = asio::error::would_block;
  start([&](beast::error_code error, auto&&...) { result = error; });
  context.restart();
  context.run();
  return result;
}

SimRequest toSimRequest(http::request<http::string_body>& message) {
  SimRequest request;
  request.method = std::string(message.method_string());
  std::string target(message.target());
  auto question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string::npos) request.query = target.substr(question + 1);
  for (const auto& field : message) {
    std::string name(field.name_string());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    request.headers[name] = std::string(field.value());
  }
  request.body = std::move(message.body());
  request.upgrade = beast::websocket::is_upgrade(message);
  return request;
}

}  // namespace

struct SimServer::Impl {
  asio::io_context acceptContext;
  tcp::acceptor acceptor{acceptContext};
  std::optional<ssl::context> tls;
  Handler handler;
  ServerEvents events;
  std::thread acceptThread;
  std::atomic<bool> stopping{false};

  std::mutex connectionsMu;
  std::condition_variable connectionsDone;
  std::set<int> openSockets;  // native handles of live connections
  std::size_t running = 0;    // connection threads still running
  // Connection threads are joined, not detached: a thread's last work (the
  // TLS library's per-thread cleanup) happens after its function returns,
  // and must be over before the process exits.
  std::list<std::thread> threads;
  std::vector<std::thread::id> finished;

  // Joins the threads that have finished serving.
  void reapFinished() {
    std::list<std::thread> done;
    {
      std::lock_guard lock(connectionsMu);
      for (auto id : finished) {
        auto found =
            std::find_if(threads.begin(), threads.end(), [&](const std::thread& t) { return t.get_id() == id; });
        if (found != threads.end()) done.splice(done.end(), threads, found);
      }
      finished.clear();
    }
    for (auto& thread : done) thread.join();
  }

  void acceptLoop(const std::shared_ptr<Impl>& self) {
    while (!stopping) {
      // The socket lives on the heap beside its context and goes before it:
      // no moved-from socket outlives the context it belongs to.
      auto context = std::make_unique<asio::io_context>();
      auto socket = std::make_unique<tcp::socket>(*context);
      beast::error_code error;
      acceptor.accept(*socket, error);
      if (error) {
        if (stopping) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      // Answers go out at once: with Nagle's algorithm the last part of an
      // answer of several TLS records waited for the peer's delayed
      // acknowledgement, some 40 ms on every large answer.
      socket->set_option(tcp::no_delay(true), error);
      if (events.connectionAccepted) events.connectionAccepted();
      reapFinished();
      std::lock_guard lock(connectionsMu);
      ++running;
      threads.emplace_back([self, context = std::move(context), socket = std::move(socket)]() mutable {
        self->serveConnection(*context, std::move(*socket));
        socket.reset();
        std::lock_guard lock(self->connectionsMu);
        self->finished.push_back(std::this_thread::get_id());
        --self->running;
        self->connectionsDone.notify_all();
      });
    }
  }

  // Keeps a connection's socket in the drop list for as long as it is open.
  struct Registration {
    Impl& impl;
    int handle;
    Registration(Impl& owner, int fd) : impl(owner), handle(fd) {
      std::lock_guard lock(impl.connectionsMu);
      impl.openSockets.insert(handle);
    }
    ~Registration() {
      std::lock_guard lock(impl.connectionsMu);
      impl.openSockets.erase(handle);
    }
  };

  void serveConnection(asio::io_context& context, tcp::socket socket) {
    int handle = socket.native_handle();
    if (tls) {
      beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls);
      Registration registration(*this, handle);
      if (stopping) return;
      beast::get_lowest_layer(stream).expires_after(stepTimeout);
      auto error = runStep(context, [&](auto done) { stream.async_handshake(ssl::stream_base::server, done); });
      if (error) return;
      if (events.handshakeCompleted) events.handshakeCompleted();
      serveRequests(context, stream, handle);
      beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(1));
      runStep(context, [&](auto done) { stream.async_shutdown(done); });
    } else {
      beast::tcp_stream stream(std::move(socket));
      Registration registration(*this, handle);
      if (stopping) return;
      serveRequests(context, stream, handle);
      beast::error_code ignored;
      stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }
  }

  template <class Stream>
  void serveRequests(asio::io_context& context, Stream& stream, int handle) {
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.header_limit(64 * 1024);
      parser.body_limit(maxBodyBytes);
      beast::get_lowest_layer(stream).expires_after(idleTimeout);
      auto error = runStep(context, [&](auto done) { http::async_read(stream, buffer, parser, done); });
      if (error) return;
      auto message = parser.release();
      bool keepAlive = message.keep_alive();
      unsigned version = message.version();
      SimRequest request = toSimRequest(message);
      SimResponse answer = handler(request);
      if (answer.closeWithoutAnswer || stopping) return;
      if (answer.openStream && request.upgrade) {
        // The connection is the event stream from now on, until it closes.
        serveWebSocket(context, stream, message, answer.subprotocol, events.streams, handle);
        return;
      }
      if (answer.cutBody) {
        writeCutOff(context, stream, answer);
        return;
      }

      http::response<http::string_body> response;
      response.version(version);
      response.result(static_cast<unsigned>(answer.status));
      if (answer.status != 204 && answer.status != 304) {
        response.set(http::field::content_type, answer.contentType);
        response.body() = std::move(answer.body);
      }
      response.keep_alive(keepAlive);
      response.prepare_payload();
      beast::get_lowest_layer(stream).expires_after(stepTimeout);
      error = runStep(context, [&](auto done) { http::async_write(stream, response, done); });
      if (error || !keepAlive) return;
    }
  }

  // An answer whose body ends early: the head promises the whole body, half
  // of it follows, and the connection closes.
  template <class Stream>
  void writeCutOff(asio::io_context& context, Stream& stream, const SimResponse& answer) {
    std::string bytes = "HTTP/1.1 " + std::to_string(answer.status) + " Cut\r\nContent-Type: " + answer.contentType +
                        "\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n" +
                        answer.body.substr(0, answer.body.size() / 2);
    beast::get_lowest_layer(stream).expires_after(stepTimeout);
    runStep(context, [&](auto done) { asio::async_write(stream, asio::buffer(bytes), done); });
  }

  void dropAll() {
    std::lock_guard lock(connectionsMu);
    // shutdown() wakes the connection's pending read from any thread; the
    // connection thread then closes its own socket.
    for (int handle : openSockets) ::shutdown(handle, SHUT_RDWR);
  }
};

SimServer::SimServer(unsigned short port, std::optional<TlsIdentity> tls, Handler handler, ServerEvents events)
    : impl_(std::make_shared<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->events = std::move(events);
  if (tls) {
    impl_->tls.emplace(ssl::context::tls_server);
    auto& context = *impl_->tls;
    context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3);
    context.use_certificate_chain(asio::buffer(tls->certificatePem));
    context.use_private_key(asio::buffer(tls->privateKeyPem), ssl::context::pem);
  }
  beast::error_code error;
  auto& acceptor = impl_->acceptor;
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  // Bound but not listening: the port is taken, and a connection to it is refused until start().
  if (!error) acceptor.bind(endpoint, error);
  if (error) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error.message());
}

SimServer::~SimServer() { stop(); }

unsigned short SimServer::port() const {
  beast::error_code error;
  return impl_->acceptor.local_endpoint(error).port();
}

void SimServer::start(std::chrono::milliseconds refuseFor) {
  auto self = impl_;
  auto listen = [self] {
    beast::error_code error;
    self->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) throw std::runtime_error("cannot listen: " + error.message());
  };
  if (refuseFor.count() <= 0) {
    listen();
    impl_->acceptThread = std::thread([self] { self->acceptLoop(self); });
    return;
  }
  impl_->acceptThread = std::thread([self, refuseFor, listen] {
    {
      std::unique_lock lock(self->connectionsMu);
      self->connectionsDone.wait_for(lock, refuseFor, [&] { return self->stopping.load(); });
    }
    if (self->stopping) return;
    try {
      listen();
    } catch (const std::exception&) {
      return;
    }
    self->acceptLoop(self);
  });
}

void SimServer::dropConnections() { impl_->dropAll(); }

bool SimServer::stop() {
  if (impl_->stopping.exchange(true)) return true;
  {
    // Wakes a start still waiting to listen.
    std::lock_guard lock(impl_->connectionsMu);
  }
  impl_->connectionsDone.notify_all();
  // Wakes the blocking accept(); the accept thread then sees the flag.
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  if (impl_->acceptThread.joinable()) impl_->acceptThread.join();
  impl_->dropAll();
  std::unique_lock lock(impl_->connectionsMu);
  bool quiet = impl_->connectionsDone.wait_for(lock, std::chrono::seconds(2), [&] { return impl_->running == 0; });
  std::list<std::thread> threads = std::move(impl_->threads);
  impl_->threads.clear();
  lock.unlock();
  for (auto& thread : threads) {
    // A thread still stuck in a handler is left behind; the caller leaves the process then.
    if (quiet) {
      thread.join();
    } else {
      thread.detach();
    }
  }
  return quiet;
}

}  // namespace sim
