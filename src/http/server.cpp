#include "http/server.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>

#include "http/connection_rate.h"
#include "http/exchange.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

unsigned short parsePort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
    throw ListenError("invalid port " + text);
  }
  unsigned long value = std::stoul(text);
  if (value > 65535) throw ListenError("invalid port " + text);
  return static_cast<unsigned short>(value);
}

// The peer's address, IPv4 written as such also when it came in IPv6-mapped form.
asio::ip::address peerAddress(const tcp::endpoint& endpoint) {
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address;
}

std::string remoteText(const tcp::endpoint& endpoint) {
  auto address = peerAddress(endpoint);
  std::string host = address.to_string();
  if (address.is_v6()) host = "[" + host + "]";
  return host + ":" + std::to_string(endpoint.port());
}

class Connection {
 public:
  Connection(const RequestHandler& handler, const ServerLimits& limits, ConnectionTable& table)
      : slot_{table, std::nullopt}, handler_(handler), limits_(limits) {}

  // The socket to accept into, so that no socket is ever moved out of another.
  tcp::socket& socket() { return stream_.socket(); }

  // Safe from any thread: the connection's own thread closes the socket at
  // its next step, which ends a wait for a request at once.
  void closeSoon() {
    asio::post(context_, [this] {
      beast::error_code ignored;
      stream_.socket().close(ignored);
    });
  }

  // From now on the connection holds slot `id`, until it is destroyed.
  void holdSlot(ConnectionTable::Id id) { slot_.id = id; }

  void serve(std::string remote) {
    remote_ = std::move(remote);
    beast::error_code error;
    stream_.socket().non_blocking(true, error);
    nonBlocking_ = !error;
    Next next;
    // Bytes already read past the answered request are the next one, sent
    // before the answer was read.
    while ((next = serveOne()) == Next::serveAnother) table().idle(id(), buffer_.size() != 0);
    if (next == Next::closeGracefully) {
      closeGracefully();
    } else {
      stream_.close();
    }
  }

  // Runs `attempt` on the socket, which never waits: false when it would
  // have had to, and the exchange then goes on with a step from there.
  template <class Attempt>
  bool tryNow(Attempt& attempt, beast::error_code& error) {
    if (!nonBlocking_) return false;
    error = {};
    attempt(stream_.socket(), error);
    if (error != asio::error::would_block && error != asio::error::try_again) return true;
    error = {};
    return false;
  }

  // Runs one asynchronous step on the connection's own io_context, bounded by
  // `deadline`; the exchange runs its reads and writes through it.
  template <class Start>
  beast::error_code runStep(std::chrono::steady_clock::time_point deadline, Start start) {
    beast::error_code result = asio::error::would_block;
    stream_.expires_at(deadline);
    start([&](beast::error_code error, std::size_t) { result = error; });
    context_.restart();
    context_.run();
    return result;
  }

 private:
  using Next = http_exchange::Next;

  Next serveOne() {
    http_exchange::Exchange exchange(stream_, buffer_, *this, handler_, limits_);
    // Closed to make room (or the server is stopping) while the request came in.
    return exchange.serveOne(
        remote_, [this] { return table().busy(id()); }, [this](Writing what) { table().writing(id(), what); });
  }

  // Stops sending, then reads and drops what the peer still sends for a
  // moment, so that an unread request body does not turn into a reset that
  // destroys the answer before the peer has read it.
  void closeGracefully() {
    beast::error_code error;
    stream_.socket().shutdown(tcp::socket::shutdown_send, error);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    char sink[16 * 1024];
    while (!error && std::chrono::steady_clock::now() < deadline) {
      error = runStep(deadline, [&](auto done) { stream_.async_read_some(asio::buffer(sink), done); });
    }
    stream_.close();
  }

  ConnectionTable& table() { return slot_.table; }
  ConnectionTable::Id id() const { return *slot_.id; }

  // First, so it is destroyed last: the slot is given back once every
  // descriptor of the connection is closed, whoever lets go of it last.
  struct Slot {
    ConnectionTable& table;
    std::optional<ConnectionTable::Id> id;
    ~Slot() {
      if (id) table.remove(*id);
    }
  } slot_;
  // Destroyed after the rest: every asio object below belongs to it, and on
  // Windows even a closed socket reaches into its context when it goes.
  asio::io_context context_{1};
  beast::tcp_stream stream_{context_};
  beast::flat_buffer buffer_;
  const RequestHandler& handler_;
  const ServerLimits& limits_;
  std::string remote_;
  bool nonBlocking_ = false;  // the socket's own calls never wait
};

}  // namespace

struct HttpServer::Impl {
  Impl(RequestHandler h, ServerLimits l, ThreadStarter starter)
      : handler(std::move(h)),
        limits(l),
        startThread(std::move(starter)),
        table(l.connections),
        rate(l.newConnections) {
    if (!startThread) startThread = [](std::function<void()> run) { return std::thread(std::move(run)); };
  }

  // First, so it is destroyed after the acceptor.
  asio::io_context context;
  tcp::acceptor acceptor{context};
  RequestHandler handler;
  ServerLimits limits;
  ThreadStarter startThread;
  ConnectionTable table;
  ConnectionRate rate;  // the accept thread's alone
  std::atomic<bool> stopping{false};

  mutable std::mutex mu;  // guards `serving` and `workers`
  std::condition_variable changed;
  bool serving = false;
  // A connection's thread; joined once it has finished, never detached.
  struct Worker {
    std::thread thread;
    bool finished = false;
  };
  std::list<Worker> workers;

  std::string acceptLoop();
  void refuseNext();
  void admit(std::shared_ptr<Connection> connection, const tcp::endpoint& peer);
  void joinFinished();
};

std::string HttpServer::Impl::acceptLoop() {
  auto backoff = std::chrono::milliseconds(5);
  std::shared_ptr<Connection> connection;
  for (;;) {
    if (stopping) return "server closed";
    try {
      // Not make_shared: a constructor that throws there leaves a half-made
      // control block behind for the sanitizers to trip on. One closed at
      // the door leaves its connection (and event loop) for the next.
      if (!connection) connection = std::make_unique<Connection>(handler, limits, table);
    } catch (const std::exception&) {
      // Its event loop needs descriptors (or memory) the process does not have
      // now: a shortage like any other, so the connection waiting is refused.
      refuseNext();
      continue;
    }
    beast::error_code error;
    acceptor.accept(connection->socket(), error);
    if (stopping) {
      acceptor.close(error);
      return "server closed";
    }
    if (error) {
      bool temporary = error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
                       error == asio::error::connection_aborted || error == asio::error::no_memory;
      if (!temporary) return error.message();
      std::this_thread::sleep_for(backoff);
      backoff = std::min(backoff * 2, std::chrono::milliseconds(1000));
      continue;
    }
    backoff = std::chrono::milliseconds(5);
    joinFinished();
    tcp::endpoint peer = connection->socket().remote_endpoint(error);
    // Gone already, or opening connections faster than any client of ours:
    // closed before it costs a thread.
    if (error || !rate.allow(peerAddress(peer).to_string())) {
      connection->socket().close(error);
      continue;
    }
    admit(std::move(connection), peer);
  }
}

// Takes the next connection waiting and closes it at once; when even that
// fails, waits a moment as for any failed accept.
void HttpServer::Impl::refuseNext() {
  tcp::socket refused(context);
  beast::error_code error;
  acceptor.accept(refused, error);
  if (error) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  refused.close(error);
}

// Gives the connection a slot and a thread of its own, or closes it.
void HttpServer::Impl::admit(std::shared_ptr<Connection> connection, const tcp::endpoint& peer) {
  auto id = table.admit(peerAddress(peer).to_string(), [raw = connection.get()] { raw->closeSoon(); });
  if (!id) return;
  connection->holdSlot(*id);
  std::list<Worker>::iterator worker;
  {
    std::lock_guard lock(mu);
    worker = workers.emplace(workers.end());
  }
  try {
    std::thread thread = startThread([this, worker, id = *id, remote = remoteText(peer), connection]() mutable {
      connection->serve(remote);
      // No longer to be closed from elsewhere: it is about to go.
      table.ending(id);
      connection.reset();
      std::lock_guard lock(mu);
      worker->finished = true;
      changed.notify_all();
    });
    std::lock_guard lock(mu);
    worker->thread = std::move(thread);
  } catch (const std::exception&) {
    // No thread to be had (the system is out of them for now): refuse this
    // one connection (its slot goes with it) and go on serving the others.
    std::lock_guard lock(mu);
    workers.erase(worker);
  }
}

void HttpServer::Impl::joinFinished() {
  std::list<Worker> done;
  {
    std::lock_guard lock(mu);
    for (auto it = workers.begin(); it != workers.end();) {
      auto next = std::next(it);
      if (it->finished) done.splice(done.end(), workers, it);
      it = next;
    }
  }
  for (auto& worker : done) worker.thread.join();
}

HttpServer::HttpServer(const std::string& port, RequestHandler handler, ServerLimits limits, ThreadStarter startThread)
    : impl_(std::make_unique<Impl>(std::move(handler), limits, std::move(startThread))) {
  unsigned short number = parsePort(port);
  auto& acceptor = impl_->acceptor;
  beast::error_code error;
  // One IPv6 socket that also takes IPv4; plain IPv4 where IPv6 is missing.
  acceptor.open(tcp::v6(), error);
  if (!error) {
    acceptor.set_option(asio::ip::v6_only(false), error);
    error = {};
  }
  tcp::endpoint endpoint = error ? tcp::endpoint(tcp::v4(), number) : tcp::endpoint(tcp::v6(), number);
  if (error) {
    error = {};
    acceptor.open(tcp::v4(), error);
    if (error) throw ListenError(error.message());
  }
#ifndef _WIN32
  acceptor.set_option(tcp::acceptor::reuse_address(true), error);
#endif
  acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) throw ListenError(error.message());
}

HttpServer::~HttpServer() {
  stop();
  std::unique_lock lock(impl_->mu);
  impl_->changed.wait(lock, [&] { return !impl_->serving; });
  lock.unlock();
  // No more workers come now; end the open connections and wait for each.
  // A thread in a handler finishes that request first.
  impl_->table.closeAll();
  for (auto& worker : impl_->workers) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

unsigned short HttpServer::port() const {
  beast::error_code error;
  return impl_->acceptor.local_endpoint(error).port();
}

std::size_t HttpServer::activeConnections() const {
  std::lock_guard lock(impl_->mu);
  std::size_t running = 0;
  for (const auto& worker : impl_->workers) running += worker.finished ? 0 : 1;
  return running;
}

std::string HttpServer::serve() {
  {
    std::lock_guard lock(impl_->mu);
    impl_->serving = true;
  }
  std::string result;
  try {
    result = impl_->acceptLoop();
  } catch (const std::exception& error) {
    // Whatever it was, the server stops as it would on a failed accept, and
    // the destructor does not wait for a loop that is gone.
    result = error.what();
  }
  {
    std::lock_guard lock(impl_->mu);
    impl_->serving = false;
  }
  impl_->changed.notify_all();
  return result;
}

void HttpServer::stop() {
  if (impl_->stopping.exchange(true)) return;
  // A blocking accept does not notice its socket closing from another thread,
  // so wake it with a connection of our own; serve() then closes the acceptor.
  asio::io_context context;
  tcp::socket waker(context);
  beast::error_code error;
  waker.connect({asio::ip::make_address("127.0.0.1"), port()}, error);
  if (error) waker.connect({asio::ip::make_address("::1"), port()}, error);
  std::lock_guard lock(impl_->mu);
  if (!impl_->serving) impl_->acceptor.close(error);
}
