/*
 * Accepts connections in one blocking loop and serves each on its own detached thread. The loop in
 * serve() gives every new socket a private io_context; the thread then runs its reads and writes
 * as single steps with a time limit, from headers through body and handler to the answer, and
 * repeats while the connection is kept alive. The server object and its threads share one Impl,
 * whose atomics carry the connection count and the stop flag. The constructor already listens,
 * serve() accepts until stop() wakes it, and the destructor stops first and then waits for the
 * threads up to a deadline.
 */
#include "host/http_server.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

unsigned short parsePort(const std::string& text) {
  // Five digits at most keep stoul from overflowing, and the digit check refuses the signs and
  // spaces it would accept. "65535" passes, "65536" fails below, and "0" passes and lets the
  // system choose the port.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
    throw ListenError("invalid port " + text);
  }
  unsigned long value = std::stoul(text);
  if (value > 65535) throw ListenError("invalid port " + text);
  return static_cast<unsigned short>(value);
}

std::string remoteText(const tcp::endpoint& endpoint) {
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  std::string host = address.to_string();
  if (address.is_v6()) host = "[" + host + "]";
  return host + ":" + std::to_string(endpoint.port());
}

// Runs one asynchronous step on the connection's own io_context, bounded by `timeout`.
template <class Start>
beast::error_code runStep(asio::io_context& context, beast::tcp_stream& stream, std::chrono::milliseconds timeout,
                          Start start) {
  beast::error_code result = asio::error::would_block;
  // The limit covers the operation started next; when it runs out, the stream cancels that
  // operation, which then completes with beast::error::timeout.
  stream.expires_after(timeout);
  start([&](beast::error_code error, std::size_t) { result = error; });
  // A context whose run() has returned counts as stopped, and without restart() the next run()
  // would return at once. run() blocks until the handler has been called, so the operation may
  // refer to the caller's locals.
  context.restart();
  context.run();
  return result;
}

// Owns one accepted socket for the life of its thread. The handler and limits are references into
// Impl, so the thread has to hold Impl for longer than the Connection exists.
class Connection {
 public:
  Connection(std::unique_ptr<asio::io_context> context, tcp::socket socket, const HttpServer::Handler& handler,
             const ServerLimits& limits)
      : context_(std::move(context)), stream_(std::move(socket)), handler_(handler), limits_(limits) {}

  void serve() {
    beast::error_code error;
    remote_ = remoteText(stream_.socket().remote_endpoint(error));
    // The peer may already be gone; without its address there is no request to serve.
    if (error) return;
    while (serveOne()) {
    }
    closeGracefully();
  }

 private:
  // Serves one request; false when the connection is to be closed.
  bool serveOne() {
    http::request_parser<http::buffer_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(limits_.maxHeaderBytes));
    // No parser limit: readBody keeps the first 1 MiB and never reads past it.
    // (A "none" limit compares wrongly in this Beast version, so use the largest number.)
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    auto error = runStep(*context_, stream_, limits_.headerTimeout,
                         [&](auto done) { http::async_read_header(stream_, buffer_, parser, done); });
    if (error) {
      // Only errors of the HTTP parser, such as a malformed request line or too large a header,
      // are answered with 400. end_of_stream belongs to the same category but merely means that
      // the peer closed between requests, so it is excluded by name.
      if (error != http::error::end_of_stream && error != beast::error::timeout &&
          error.category() == beast::error_code(http::error::bad_method).category()) {
        sendBadRequest();
      }
      return false;
    }

    Request request;
    bool bodyComplete = readBody(parser, request.body);
    const auto& header = parser.get();
    request.method = std::string(header.method_string());
    std::string target(header.target());
    std::size_t question = target.find('?');
    // "/a?x=1" gives path "/a" and query "x=1"; without a "?" question is npos and substr takes
    // the whole target.
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    // emplace leaves an existing entry alone, so of repeated headers, compared without case, the
    // first one stays.
    for (const auto& field : header) request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    request.remoteAddress = remote_;

    Response response = handler_(request);
    // Unread body bytes would be parsed as the start of the next request, so the connection can
    // only be reused after a complete body.
    bool keepAlive = bodyComplete && header.keep_alive();
    return write(response, request.method == "HEAD", header.version(), keepAlive) && keepAlive;
  }

  // Reads at most maxBodyBytes of the body; false when the rest was left unread.
  bool readBody(http::request_parser<http::buffer_body>& parser, std::string& body) {
    char chunk[16 * 1024];
    while (!parser.is_done()) {
      // buffer_body writes into memory the caller supplies and moves data and size forward as it
      // fills, so both are set anew before each read.
      parser.get().body().data = chunk;
      parser.get().body().size = sizeof chunk;
      auto error = runStep(*context_, stream_, limits_.bodyTimeout,
                           [&](auto done) { http::async_read(stream_, buffer_, parser, done); });
      // need_buffer only says that the chunk is full and more is to come; the loop goes on with an
      // empty one.
      if (error == http::error::need_buffer) error = {};
      // size now holds the space still free: 16384 offered and 6384 left means 10000 bytes
      // arrived.
      std::size_t got = sizeof chunk - parser.get().body().size;
      std::size_t room = maxBodyBytes - body.size();
      body.append(chunk, std::min(got, room));
      if (error || got > room) return false;
      // A body of exactly 1 MiB counts as complete if the parser is done; otherwise stop here,
      // before reading bytes that could not be kept.
      if (body.size() == maxBodyBytes && !parser.is_done()) return false;
    }
    return true;
  }

  bool write(const Response& response, bool head, unsigned version, bool keepAlive) {
    http::response<http::string_body> answer;
    answer.version(version);
    answer.result(static_cast<unsigned>(response.status));
    answer.set(http::field::content_type, response.contentType);
    answer.set(http::field::cache_control, "no-store");
    answer.keep_alive(keepAlive);
    answer.body() = response.body;
    // Derives Content-Length from the body, so it has to follow the body's assignment. The body is
    // set for HEAD as well, which makes the length match that of the GET answer.
    answer.prepare_payload();
    http::response_serializer<http::string_body> serializer(answer);
    auto error = runStep(*context_, stream_, limits_.writeTimeout, [&](auto done) {
      // A HEAD answer carries the headers of the GET answer and no body.
      if (head) {
        http::async_write_header(stream_, serializer, done);
      } else {
        http::async_write(stream_, serializer, done);
      }
    });
    return !error;
  }

  // Stops sending, then reads and drops what the peer still sends for a
  // moment, so that an unread request body does not turn into a reset that
  // destroys the answer before the peer has read it.
  void closeGracefully() {
    beast::error_code error;
    stream_.socket().shutdown(tcp::socket::shutdown_send, error);
    // One deadline for all the reads: each gets only the time left, so a peer that keeps sending
    // cannot prolong the close. The loop ends earlier when the peer closes or a read fails.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    char sink[16 * 1024];
    while (!error) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      error = runStep(*context_, stream_, left,
                      [&](auto done) { stream_.async_read_some(asio::buffer(sink), done); });
    }
    stream_.close();
  }

  void sendBadRequest() {
    // Written as raw text because no request was parsed that an answer could be built on. It has
    // no Content-Length; the closing of the connection marks its end.
    static const std::string text = "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                    "Connection: close\r\nCache-Control: no-store\r\n\r\n400 Bad Request";
    runStep(*context_, stream_, limits_.writeTimeout,
            [&](auto done) { asio::async_write(stream_, asio::buffer(text), done); });
  }

  // Declared before stream_ so that it is destroyed after it: the socket must not outlive its
  // io_context.
  std::unique_ptr<asio::io_context> context_;
  beast::tcp_stream stream_;
  // Kept across requests, since a read may already have taken in bytes of the next one.
  beast::flat_buffer buffer_;
  const HttpServer::Handler& handler_;
  const ServerLimits& limits_;
  std::string remote_;
};

}  // namespace

// Held by shared_ptr in the server and in each connection thread, so the handler and limits last
// until the last thread has ended, even past the server object.
struct HttpServer::Impl {
  asio::io_context context;
  tcp::acceptor acceptor{context};
  Handler handler;
  ServerLimits limits;
  std::atomic<std::size_t> active{0};
  std::atomic<bool> stopping{false};
  std::atomic<bool> serving{false};
};

// Binds and listens before returning, so port() tells the real port, also for "0", before serve()
// is called.
HttpServer::HttpServer(const std::string& port, Handler handler, ServerLimits limits) : impl_(std::make_shared<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->limits = limits;
  unsigned short number = parsePort(port);
  auto& acceptor = impl_->acceptor;
  beast::error_code error;
  // One IPv6 socket that also takes IPv4; plain IPv4 where IPv6 is missing.
  acceptor.open(tcp::v6(), error);
  if (!error) {
    acceptor.set_option(asio::ip::v6_only(false), error);
    // Failing to switch on IPv4 is tolerated and leaves an IPv6 socket; from here on an error
    // means that the IPv6 socket could not be opened.
    error = {};
  }
  tcp::endpoint endpoint = error ? tcp::endpoint(tcp::v4(), number) : tcp::endpoint(tcp::v6(), number);
  if (error) {
    error = {};
    acceptor.open(tcp::v4(), error);
    if (error) throw ListenError(error.message());
  }
#ifndef _WIN32
  // Lets a restarted server bind while old connections of the port are still in TIME_WAIT. On
  // Windows the same option would let another socket share the port, hence the condition.
  acceptor.set_option(tcp::acceptor::reuse_address(true), error);
#endif
  acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) throw ListenError(error.message());
}

HttpServer::~HttpServer() {
  stop();
  // Connection threads use the handler; give them the time an idle one needs to end.
  auto deadline = std::chrono::steady_clock::now() + impl_->limits.headerTimeout + std::chrono::seconds(1);
  while (impl_->active.load() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

unsigned short HttpServer::port() const {
  beast::error_code error;
  return impl_->acceptor.local_endpoint(error).port();
}

std::size_t HttpServer::activeConnections() const { return impl_->active.load(); }

std::string HttpServer::serve() {
  impl_->serving = true;
  auto backoff = std::chrono::milliseconds(5);
  for (;;) {
    // The socket is accepted straight onto the context that its thread will run; the hint 1 says
    // that a single thread does so.
    auto context = std::make_unique<asio::io_context>(1);
    beast::error_code error;
    tcp::socket socket = impl_->acceptor.accept(*context, error);
    // Checked before the error, because after stop() both the waking connection and a failed
    // accept mean the end.
    if (impl_->stopping) {
      impl_->acceptor.close(error);
      impl_->serving = false;
      return "server closed";
    }
    if (error) {
      // Shortages and aborted connections can pass, so these are retried after 5, 10, 20 ms and so
      // on up to 1 s; the pause keeps the loop from spinning. Other errors end serve().
      bool temporary = error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
                       error == asio::error::connection_aborted || error == asio::error::no_memory;
      if (!temporary) {
        impl_->serving = false;
        return error.message();
      }
      std::this_thread::sleep_for(backoff);
      backoff = std::min(backoff * 2, std::chrono::milliseconds(1000));
      continue;
    }
    backoff = std::chrono::milliseconds(5);
    // At the limit the newcomer is closed without an answer. Only this loop raises the count, so
    // it cannot pass the limit between check and increment.
    if (impl_->active.load() >= impl_->limits.maxConnections) {
      socket.close(error);
      continue;
    }
    // Counted before the thread starts, so the next check and the destructor see it at once.
    ++impl_->active;
    std::thread([impl = impl_, context = std::move(context), socket = std::move(socket)]() mutable {
      Connection(std::move(context), std::move(socket), impl->handler, impl->limits).serve();
      // The Connection is a temporary of the statement above, so its socket is already gone when
      // the count drops.
      --impl->active;
    }).detach();
  }
}

void HttpServer::stop() {
  // exchange lets only the first call go on; the destructor's call after an explicit stop() does
  // nothing.
  if (impl_->stopping.exchange(true)) return;
  // A blocking accept does not notice its socket closing from another thread,
  // so wake it with a connection of our own; serve() then closes the acceptor.
  asio::io_context context;
  tcp::socket waker(context);
  beast::error_code error;
  waker.connect({asio::ip::make_address("127.0.0.1"), port()}, error);
  if (error) waker.connect({asio::ip::make_address("::1"), port()}, error);
  // With no serve() running, nobody else would close the acceptor.
  if (!impl_->serving) impl_->acceptor.close(error);
}
