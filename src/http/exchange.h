#pragma once
// One request and its answer on a connection: the headers read within their
// limits, the handler's judgement of the head, the body read only when the
// handler needs it, and the answer written. A template over the stream, so the server runs
// it on its sockets and the fuzz target on bytes in memory. Only translation
// units that speak Beast include this header.
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <string>

#include "http/limits.h"
#include "http/types.h"
#include "support/text.h"

namespace http_exchange {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// What the connection does after one exchange.
enum class Next { serveAnother, closeGracefully, closeNow };

inline bool expectsContinue(const http::request_header<>& header) {
  auto expect = header[http::field::expect];
  return header.version() >= 11 && equalsIgnoringCase({expect.data(), expect.size()}, "100-continue");
}

// No Transfer-Encoding, or "chunked" alone: the only framing the server reads.
// Beast reads any other as a request without a body, and its body as the
// next request.
inline bool knownTransferCoding(const http::request_header<>& header) {
  auto [first, last] = header.equal_range(http::field::transfer_encoding);
  if (first == last) return true;
  std::size_t codings = 0;
  bool chunked = false;
  for (auto field = first; field != last; ++field) {
    for (auto coding : http::token_list(field->value())) {
      ++codings;
      chunked = equalsIgnoringCase({coding.data(), coding.size()}, "chunked");
    }
  }
  return codings == 1 && chunked;
}

// `Steps` runs one asynchronous operation on the stream to its end, bounded
// by a deadline: `beast::error_code runStep(steady_clock::time_point, Start)`,
// where `Start` begins the operation with the completion handler it is given.
// It may also offer `bool tryNow(Attempt, beast::error_code&)`, which runs
// synchronous calls on a stream that never waits, so that a step that can be
// done at once costs no timer and no event loop.
template <class Stream, class Steps>
class Exchange {
 public:
  Exchange(Stream& stream, beast::flat_buffer& buffer, Steps& steps, const RequestHandler& handler,
           const ServerLimits& limits)
      : stream_(stream), buffer_(buffer), steps_(steps), handler_(handler), limits_(limits) {}

  // Serves the next request from `remote`. `stillWanted` is asked once its
  // headers are in: false when the connection was closed meanwhile to make
  // room. `writing` is told what the connection writes to the peer from now.
  Next serveOne(const std::string& remote, const std::function<bool()>& stillWanted,
                const std::function<void(Writing)>& writing = {}) {
    writing_ = &writing;
    http::request_parser<http::buffer_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(limits_.maxHeaderBytes));
    // No parser limit: readBody keeps the first maxBodyBytes and never reads past them.
    // (A "none" limit compares wrongly in this Beast version, so use the largest number.)
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    // A request that is already in is read at once; only one still on its
    // way is waited for, with the timer, from where the first read stopped.
    beast::error_code error;
    if (!doneNow([&](auto& sync, beast::error_code& failed) { http::read_header(sync, buffer_, parser, failed); },
                 error)) {
      error = steps_.runStep(std::chrono::steady_clock::now() + limits_.headerTimeout,
                             [&](auto done) { http::async_read_header(stream_, buffer_, parser, done); });
    }
    if (error) {
      if (error != http::error::end_of_stream && error != beast::error::timeout &&
          error.category() == beast::error_code(http::error::bad_method).category()) {
        sendBadRequest();
      }
      return Next::closeGracefully;
    }
    if (!stillWanted()) return Next::closeNow;

    const auto& header = parser.get();
    if (!knownTransferCoding(header)) {
      sendBadRequest();
      return Next::closeGracefully;
    }
    Request request = requestOf(header, remote);
    std::optional<Response> response = handler_.fromHead(request);
    if (!response) {
      auto body = readBody(parser);
      // The body did not arrive whole in its time, or the peer went away:
      // no answer, and the connection ends.
      if (!body) return Next::closeNow;
      request.body = std::move(*body);
      response = handler_.withBody(request);
    }
    // A body left unread (the request was answered from its head, or the body
    // is longer than the limit) ends the connection after the answer, and so
    // does a streamed answer.
    bool keepAlive = parser.is_done() && header.keep_alive() && !response->stream;
    bool head = request.method == "HEAD";
    bool written = response->stream ? writeStream(*response, head, header.version())
                                    : write(*response, head, header.version(), keepAlive);
    return written && keepAlive ? Next::serveAnother : Next::closeGracefully;
  }

 private:
  static Request requestOf(const http::request_header<>& header, const std::string& remote) {
    Request request;
    request.method = std::string(header.method_string());
    std::string target(header.target());
    std::size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    for (const auto& field : header) request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    request.remoteAddress = remote;
    return request;
  }

  // Reads at most maxBodyBytes of the body, all of it within one deadline;
  // nothing when it cannot be read whole.
  std::optional<std::string> readBody(http::request_parser<http::buffer_body>& parser) {
    auto deadline = std::chrono::steady_clock::now() + limits_.bodyTimeout;
    std::string body;
    if (!parser.is_done() && expectsContinue(parser.get())) {
      static const std::string goAhead = "HTTP/1.1 100 Continue\r\n\r\n";
      auto error =
          steps_.runStep(deadline, [&](auto done) { asio::async_write(stream_, asio::buffer(goAhead), done); });
      if (error) return std::nullopt;
    }
    char chunk[16 * 1024];
    while (!parser.is_done()) {
      std::size_t room = std::min(sizeof chunk, maxBodyBytes - body.size());
      if (room == 0) break;  // the rest stays unread; the connection closes after the answer
      parser.get().body().data = chunk;
      parser.get().body().size = room;
      auto error = steps_.runStep(deadline, [&](auto done) { http::async_read(stream_, buffer_, parser, done); });
      if (error == http::error::need_buffer) error = {};
      body.append(chunk, room - parser.get().body().size);
      if (error) return std::nullopt;
    }
    return body;
  }

  // Runs `attempt` (synchronous calls on the stream) when the steps offer a
  // stream that never waits; false when they do not, or when it would have
  // had to wait, and then the step is to be run from where it stopped.
  template <class Attempt>
  bool doneNow(Attempt attempt, beast::error_code& error) {
    if constexpr (requires { steps_.tryNow(attempt, error); }) {
      return steps_.tryNow(attempt, error);
    } else {
      return false;
    }
  }

  // Tells whoever watches the connection what it writes, for one scope.
  class WriteScope {
   public:
    WriteScope(const std::function<void(Writing)>& tell, Writing what) : tell_(tell) {
      if (tell_) tell_(what);
    }
    ~WriteScope() {
      if (tell_) tell_(Writing::nothing);
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

   private:
    const std::function<void(Writing)>& tell_;
  };

  template <class Body>
  static void setHeaders(http::response<Body>& answer, const Response& response, unsigned version) {
    answer.version(version);
    answer.result(static_cast<unsigned>(response.status));
    answer.set(http::field::content_type, response.contentType);
    answer.set(http::field::cache_control, "no-store");
    for (const auto& [name, value] : response.headers) {
      // The server's own headers are sent once: a handler's value replaces them.
      if (beast::iequals(name, "Cache-Control") || beast::iequals(name, "Content-Type")) {
        answer.set(name, value);
      } else {
        answer.insert(name, value);
      }
    }
  }

  bool write(const Response& response, bool head, unsigned version, bool keepAlive) {
    http::response<http::string_body> answer;
    setHeaders(answer, response, version);
    answer.keep_alive(keepAlive);
    answer.body() = response.body;
    answer.prepare_payload();
    http::response_serializer<http::string_body> serializer(answer);
    // Most answers fit the socket's buffer whole: written at once, they never
    // owe the peer anything. The rest, from where that stopped, with the timer.
    beast::error_code error;
    if (!head && doneNow([&](auto& sync, beast::error_code& failed) { http::write(sync, serializer, failed); }, error)) {
      return !error;
    }
    WriteScope writing(*writing_, Writing::answer);
    error = steps_.runStep(std::chrono::steady_clock::now() + limits_.writeTimeout, [&](auto done) {
      // A HEAD answer carries the headers of the GET answer and no body.
      if (head) {
        http::async_write_header(stream_, serializer, done);
      } else {
        http::async_write(stream_, serializer, done);
      }
    });
    return !error;
  }

  // A body that is written as it comes: in chunks to an HTTP/1.1 peer, up to
  // the closing of the connection to an HTTP/1.0 one. The connection ends
  // with it, so false always.
  bool writeStream(const Response& response, bool head, unsigned version) {
    const bool chunked = version >= 11;
    http::response<http::empty_body> answer;
    setHeaders(answer, response, version);
    answer.keep_alive(false);
    if (chunked) answer.chunked(true);
    http::response_serializer<http::empty_body> serializer(answer);
    auto error = [&] {
      WriteScope writing(*writing_, Writing::answer);
      return steps_.runStep(std::chrono::steady_clock::now() + limits_.writeTimeout,
                            [&](auto done) { http::async_write_header(stream_, serializer, done); });
    }();
    if (error || head) return false;
    bool open = true;
    // Only while a piece goes out: waiting for the next one is not writing.
    auto send = [&](auto buffers) {
      WriteScope writing(*writing_, Writing::piece);
      open = !steps_.runStep(std::chrono::steady_clock::now() + limits_.writeTimeout,
                             [&](auto done) { asio::async_write(stream_, buffers, done); });
      return open;
    };
    response.stream([&](std::string_view piece) {
      if (!open) return false;
      if (piece.empty()) return true;  // an empty chunk would end the body
      asio::const_buffer bytes(piece.data(), piece.size());
      return chunked ? send(http::make_chunk(bytes)) : send(bytes);
    });
    if (open && chunked) send(http::make_chunk_last());
    return false;
  }

  void sendBadRequest() {
    Response bad;
    bad.status = 400;
    bad.contentType = "text/plain; charset=utf-8";
    bad.body = "400 Bad Request";
    if (handler_.finish) handler_.finish(bad);
    write(bad, false, 11, false);
  }

  Stream& stream_;
  beast::flat_buffer& buffer_;
  Steps& steps_;
  const RequestHandler& handler_;
  const ServerLimits& limits_;
  const std::function<void(Writing)>* writing_ = nullptr;
};

}  // namespace http_exchange
