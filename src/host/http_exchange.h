#pragma once
// One request and its answer on a connection: the headers read within their
// limits, a plain Request for the handler with its body read only when asked
// for, and the answer written. A template over the stream, so the server runs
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
#include <string>

#include "host/http_server.h"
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

// `Steps` runs one asynchronous operation on the stream to its end, bounded
// by a deadline: `beast::error_code runStep(steady_clock::time_point, Start)`,
// where `Start` begins the operation with the completion handler it is given.
template <class Stream, class Steps>
class Exchange {
 public:
  Exchange(Stream& stream, beast::flat_buffer& buffer, Steps& steps, const HttpServer::Handler& handler,
           const ServerLimits& limits)
      : stream_(stream), buffer_(buffer), steps_(steps), handler_(handler), limits_(limits) {}

  // Serves the next request from `remote`. `stillWanted` is asked once its
  // headers are in: false when the connection was closed meanwhile to make room.
  Next serveOne(const std::string& remote, const std::function<bool()>& stillWanted) {
    http::request_parser<http::buffer_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(limits_.maxHeaderBytes));
    // No parser limit: readBody keeps the first 1 MiB and never reads past it.
    // (A "none" limit compares wrongly in this Beast version, so use the largest number.)
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    auto error = steps_.runStep(std::chrono::steady_clock::now() + limits_.headerTimeout,
                                [&](auto done) { http::async_read_header(stream_, buffer_, parser, done); });
    if (error) {
      if (error != http::error::end_of_stream && error != beast::error::timeout &&
          error.category() == beast::error_code(http::error::bad_method).category()) {
        sendBadRequest();
      }
      return Next::closeGracefully;
    }
    if (!stillWanted()) return Next::closeNow;

    const auto& header = parser.get();
    Request request;
    request.method = std::string(header.method_string());
    std::string target(header.target());
    std::size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    for (const auto& field : header) request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    request.remoteAddress = remote;
    std::optional<std::string> body;
    request.bodyReader = [&] {
      if (!body) body = readBody(parser);
      return *body;
    };

    Response response;
    try {
      response = handler_(request);
    } catch (const BodyUnreadable&) {
      return Next::closeNow;
    }
    // A body left unread (the request was refused before it was wanted, or
    // it is longer than the limit) ends the connection after the answer.
    bool keepAlive = parser.is_done() && header.keep_alive();
    bool written = write(response, request.method == "HEAD", header.version(), keepAlive);
    return written && keepAlive ? Next::serveAnother : Next::closeGracefully;
  }

 private:
  // Reads at most maxBodyBytes of the body, all of it within one deadline.
  std::string readBody(http::request_parser<http::buffer_body>& parser) {
    auto deadline = std::chrono::steady_clock::now() + limits_.bodyTimeout;
    std::string body;
    if (!parser.is_done() && expectsContinue(parser.get())) {
      static const std::string goAhead = "HTTP/1.1 100 Continue\r\n\r\n";
      auto error =
          steps_.runStep(deadline, [&](auto done) { asio::async_write(stream_, asio::buffer(goAhead), done); });
      if (error) throw BodyUnreadable(error.message());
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
      if (error) throw BodyUnreadable(error.message());
    }
    return body;
  }

  bool write(const Response& response, bool head, unsigned version, bool keepAlive) {
    http::response<http::string_body> answer;
    answer.version(version);
    answer.result(static_cast<unsigned>(response.status));
    answer.set(http::field::content_type, response.contentType);
    answer.set(http::field::cache_control, "no-store");
    answer.keep_alive(keepAlive);
    answer.body() = response.body;
    answer.prepare_payload();
    http::response_serializer<http::string_body> serializer(answer);
    auto error = steps_.runStep(std::chrono::steady_clock::now() + limits_.writeTimeout, [&](auto done) {
      // A HEAD answer carries the headers of the GET answer and no body.
      if (head) {
        http::async_write_header(stream_, serializer, done);
      } else {
        http::async_write(stream_, serializer, done);
      }
    });
    return !error;
  }

  void sendBadRequest() {
    static const std::string text = "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                    "Connection: close\r\nCache-Control: no-store\r\n\r\n400 Bad Request";
    steps_.runStep(std::chrono::steady_clock::now() + limits_.writeTimeout,
                   [&](auto done) { asio::async_write(stream_, asio::buffer(text), done); });
  }

  Stream& stream_;
  beast::flat_buffer& buffer_;
  Steps& steps_;
  const HttpServer::Handler& handler_;
  const ServerLimits& limits_;
};

}  // namespace http_exchange
