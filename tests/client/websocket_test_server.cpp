/*
 * Serves WebSocket clients on a loopback port, plain or over TLS, and runs a test's script against
 * each one. An acceptor thread starts one thread per connection, which reads the upgrade request,
 * refuses it or accepts it and passes the script a Peer, and notes what the client did in a Visit.
 * When the connection ends, the Visit moves to the shared list, where visits() waits for it. One
 * mutex guards the open descriptors, the finished visits and the adding of connection threads.
 */
#include "websocket_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <stdexcept>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Visit = WebSocketServer::Visit;

// A self-signed RSA certificate for 127.0.0.1, made once per test program.
struct Identity {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
};

const Identity& identity() {
  // A function-local static is made once even when several threads ask together. The key and
  // certificate are kept until the program ends, for every TLS server in it.
  static const Identity made = [] {
    Identity id;
    id.key = EVP_RSA_gen(2048);
    id.cert = X509_new();
    if (!id.key || !id.cert) throw std::runtime_error("cannot make the test certificate");
    // X.509 versions count from zero, so 2 means version 3.
    X509_set_version(id.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(id.cert), 1);
    // Valid from an hour ago, so a small step of the clock does not make it "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(id.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(id.cert), 24L * 3600);
    X509_set_pubkey(id.cert, id.key);
    X509_NAME* name = X509_get_subject_name(id.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // The issuer equals the subject, which makes it self-signed. This needs the finished name, and
    // the signature comes last because it covers all the fields set above.
    X509_set_issuer_name(id.cert, name);
    if (!X509_sign(id.cert, id.key, EVP_sha256())) throw std::runtime_error("cannot sign the test certificate");
    return id;
  }();
  return made;
}

// `Next` is the layer below the WebSocket, TLS or plain TCP, so one class serves both. It borrows
// the stream and the visit from the connection's thread and must not outlive them.
template <class Next>
class BeastPeer final : public WebSocketServer::Peer {
 public:
  BeastPeer(websocket::stream<Next>& ws, Visit& visit) : ws_(ws), visit_(visit) {}

  void sendText(const std::string& text, std::size_t frameSize) override {
    ws_.text(true);
    if (frameSize == 0) {
      ws_.write(asio::buffer(text));
      return;
    }
    // One frame per piece: the client sees the message in fragments.
    ws_.auto_fragment(false);
    // With 10 bytes and a frameSize of 4 the pieces are 4, 4 and 2, and only the last, where 8 + 2
    // == 10, is marked final. An empty text sends no frame on this path.
    for (std::size_t at = 0; at < text.size(); at += frameSize) {
      std::size_t size = std::min(frameSize, text.size() - at);
      ws_.write_some(at + size == text.size(), asio::buffer(text.data() + at, size));
    }
  }

  void sendBinary(const std::string& bytes) override {
    ws_.binary(true);
    ws_.write(asio::buffer(bytes));
  }

  void ping() override { ws_.ping({}); }

  // Skips binary messages and gives nullopt once the connection is closed or broken. Control
  // frames are handled inside read(), so a pong or the client's close frame is noted while the
  // script waits here.
  std::optional<std::string> readText() override {
    while (true) {
      beast::flat_buffer buffer;
      beast::error_code error;
      ws_.read(buffer, error);
      if (error) return std::nullopt;
      if (!ws_.got_text()) continue;
      visit_.received.push_back(beast::buffers_to_string(buffer.data()));
      return visit_.received.back();
    }
  }

  void close() override {
    // The client may already be gone, and that must not end the script with an exception.
    beast::error_code ignored;
    ws_.close(websocket::close_code::normal, ignored);
  }

 private:
  websocket::stream<Next>& ws_;
  Visit& visit_;
};

// The upgrade (or its refusal), then the script.
template <class Next>
void converse(websocket::stream<Next>& ws, Visit& visit, const WebSocketServer::Script& script, int refuseWith) {
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  // Read by hand rather than by the stream, so the target and headers are noted even when the
  // upgrade is refused.
  http::read(ws.next_layer(), buffer, request);
  visit.target = std::string(request.target());
  visit.authorization = std::string(request[http::field::authorization]);
  visit.protocol = std::string(request[http::field::sec_websocket_protocol]);
  // A nonzero refuseWith turns down every client with that status. With zero, only a request that
  // is no upgrade is refused, with 400.
  if (refuseWith || !websocket::is_upgrade(request)) {
    http::response<http::string_body> answer{static_cast<http::status>(refuseWith ? refuseWith : 400),
                                             request.version()};
    answer.set(http::field::connection, "close");
    answer.body() = "no stream here";
    answer.prepare_payload();
    http::write(ws.next_layer(), answer);
    return;
  }
  // Has to be set before accept(), which sends the response that the decorator changes.
  ws.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& answer) { answer.set(http::field::sec_websocket_protocol, "wamp"); }));
  ws.control_callback([&visit](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::pong) visit.pong = true;
    if (kind == websocket::frame_type::close) visit.closeFrame = true;
  });
  // Zero lifts the size limit on incoming messages.
  ws.read_message_max(0);
  ws.accept(request);
  BeastPeer<Next> peer(ws, visit);
  script(peer);
}

}  // namespace

struct WebSocketServer::Impl {
  int listener = -1;
  unsigned short port = 0;
  // Atomic because the destructor sets it while the acceptor thread reads it.
  std::atomic<bool> stopping{false};
  ssl::context tls{ssl::context::tls_server};
};

WebSocketServer::WebSocketServer(Transport transport, Script script, int refuseWith)
    : impl_(std::make_unique<Impl>()), transport_(transport), script_(std::move(script)), refuseWith_(refuseWith) {
  if (transport_ == Transport::tls) {
    const Identity& id = identity();
    if (SSL_CTX_use_certificate(impl_->tls.native_handle(), id.cert) != 1 ||
        SSL_CTX_use_PrivateKey(impl_->tls.native_handle(), id.key) != 1) {
      throw std::runtime_error("cannot load the test certificate");
    }
  }
  impl_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one, and getsockname() below reads back which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (impl_->listener < 0 || bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(impl_->listener, 16) != 0 ||
      getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  impl_->port = ntohs(address.sin_port);
  acceptor_ = std::thread([this] {
    while (!impl_->stopping) {
      pollfd p{impl_->listener, POLLIN, 0};
      // Wakes at least every 50 ms to look at `stopping`, so the destructor's join does not hang
      // when no client comes.
      if (poll(&p, 1, 50) <= 0) continue;
      int fd = accept4(impl_->listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // The descriptor is added and its thread started under one lock. serve() needs the same lock
      // to erase it, so the erase cannot come before the insert.
      std::lock_guard lock(mu_);
      open_.insert(fd);
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  });
}

WebSocketServer::~WebSocketServer() {
  // The acceptor ends first, so no connection can be added while the rest is torn down.
  impl_->stopping = true;
  acceptor_.join();
  {
    // A script still waiting on its client ends now.
    std::lock_guard lock(mu_);
    for (int fd : open_) shutdown(fd, SHUT_RDWR);
  }
  // Joined without the lock, because each serve() needs it for its last steps.
  for (auto& connection : connections_) connection.join();
  close(impl_->listener);
}

std::string WebSocketServer::url() const {
  return std::string(transport_ == Transport::tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

void WebSocketServer::serve(int fd) {
  // Outside the try block, so what was noted survives an exception. Being declared before the
  // stream, it also outlives the callback that refers to it.
  Visit visit;
  try {
    // Asio owns a copy of the descriptor; `fd` stays open until it is out of
    // the set, so the destructor never shuts down a number in use elsewhere.
    asio::io_context context;
    tcp::socket socket(context, tcp::v4(), dup(fd));
    if (transport_ == Transport::tls) {
      websocket::stream<ssl::stream<tcp::socket>> ws(std::move(socket), impl_->tls);
      ws.next_layer().handshake(ssl::stream_base::server);
      converse(ws, visit, script_, refuseWith_);
    } else {
      websocket::stream<tcp::socket> ws(std::move(socket));
      converse(ws, visit, script_, refuseWith_);
    }
  } catch (const std::exception&) {
    // The client left mid-script; what it did so far is noted.
  }
  std::lock_guard lock(mu_);
  open_.erase(fd);
  close(fd);
  visits_.push_back(std::move(visit));
  ended_.notify_all();
}

// Counts connections that have ended, in the order they ended. After `limit` it returns a copy of
// what there is, possibly fewer than `count`, so the caller checks the size.
std::vector<WebSocketServer::Visit> WebSocketServer::visits(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  ended_.wait_for(lock, limit, [&] { return visits_.size() >= count; });
  return visits_;
}
