// One exchange on a connection, read from and written to a stream in memory:
// what reaches the wire for the two steps of the handler, extra headers and
// streamed bodies. No socket.
#include "http/exchange.h"

#include <gtest/gtest.h>

#include <boost/beast/_experimental/test/stream.hpp>

#include "common/memory_steps.h"

namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;

// What one exchange leaves behind: the raw bytes the peer received, and the verdict on the
// connection that serveOne returned. Tests check both, since a correct answer with the wrong
// verdict would still break the next request.
struct Exchanged {
  std::string wire;  // everything the server wrote
  http_exchange::Next next = http_exchange::Next::closeNow;
};

// Runs a single request through an Exchange over two joined in-memory streams. serveOne is called
// once, so bytes after the first request are never served here; whether they would be is read from
// `next`. Most tests leave `writing` out, so serveOne then gets an empty function.
Exchanged exchangeOnce(const std::string& requestBytes, const RequestHandler& handler,
                       const std::function<void(Writing)>& writing = {}) {
  asio::io_context context;
  beast::test::stream server(context), peer(context);
  // Joins the two streams, so that what `server` writes collects in the buffer of `peer`.
  server.connect(peer);
  // The whole request is in place before the exchange starts, so no second thread has to feed it.
  server.append(requestBytes);
  // Reads past the request bytes now meet the end of the stream instead of waiting for more. A
  // request that promises more body than it brings depends on this to finish.
  server.close_remote();
  MemorySteps steps{context};
  beast::flat_buffer buffer;
  ServerLimits limits;
  http_exchange::Exchange exchange(server, buffer, steps, handler, limits);
  Exchanged result;
  result.next = exchange.serveOne("192.168.1.30:50000", [] { return true; }, writing);
  // str() is only a view into the peer's buffer, so it is copied before the streams go out of
  // scope.
  result.wire = std::string(peer.str());
  return result;
}

Response text(std::string body) {
  Response response;
  response.contentType = "text/plain";
  response.body = std::move(body);
  return response;
}

// The first step answers, so the second must not run. The five bytes of "hello" stay unread on the
// connection and would be taken for the start of the next request, which is why the verdict has to
// be a close and not serveAnother.
TEST(Exchange, AnAnswerFromTheHeadLeavesTheBodyUnreadAndTheConnectionClosing) {
  int bodies = 0;
  RequestHandler handler{[](const Request& head) -> std::optional<Response> {
                           // The body is already waiting in the stream, yet the first step must
                           // see only the head.
                           EXPECT_TRUE(head.body.empty());
                           return text("refused");
                         },
                         [&](const Request&) {
                           ++bodies;
                           return text("handled");
                         }};
  auto result = exchangeOnce("POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello", handler);
  EXPECT_EQ(bodies, 0);
  // Including the blank line in the match shows that the body is exactly "refused", with nothing
  // before or after it.
  EXPECT_TRUE(result.wire.ends_with("\r\n\r\nrefused")) << result.wire;
  EXPECT_NE(result.wire.find("Connection: close"), std::string::npos) << result.wire;
  EXPECT_EQ(result.next, http_exchange::Next::closeGracefully);
}

// An empty optional from the first step passes the request on to the second. Here the body is
// consumed up to its Content-Length, so the connection stands at a request boundary and can serve
// another.
TEST(Exchange, TheSecondStepGetsTheWholeBody) {
  RequestHandler handler{[](const Request&) { return std::optional<Response>(); },
                         [](const Request& request) { return text(request.method + " " + request.body); }};
  auto result = exchangeOnce("POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello", handler);
  EXPECT_TRUE(result.wire.ends_with("\r\n\r\nPOST hello")) << result.wire;
  EXPECT_EQ(result.next, http_exchange::Next::serveAnother);
}

// The head promises 50 bytes, 5 arrive and then the stream ends. The handler must not be given the
// partial body, and nothing at all is written back.
TEST(Exchange, ABodyCutShortGetsNoAnswer) {
  bool handled = false;
  RequestHandler handler{[](const Request&) { return std::optional<Response>(); },
                         [&](const Request&) {
                           handled = true;
                           return text("handled");
                         }};
  auto result = exchangeOnce("POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 50\r\n\r\nhello", handler);
  EXPECT_FALSE(handled);
  EXPECT_EQ(result.wire, "");
  EXPECT_EQ(result.next, http_exchange::Next::closeNow);
}

// The second step can be left empty, because the first answers every request in this test.
TEST(Exchange, ExtraHeadersFollowTheServersOwnInOrder) {
  RequestHandler handler{[](const Request&) -> std::optional<Response> {
                           Response response = text("ok");
                           response.headers = {{"X-Frame-Options", "DENY"}, {"X-Second", "2"}};
                           return response;
                         },
                         {}};
  auto wire = exchangeOnce("GET / HTTP/1.1\r\nHost: a\r\n\r\n", handler).wire;
  auto own = wire.find("Cache-Control: no-store");
  auto first = wire.find("X-Frame-Options: DENY\r\n");
  auto second = wire.find("X-Second: 2\r\n");
  // All three must be found before their positions are compared: npos is the largest value, so a
  // missing header would otherwise pass as coming last.
  ASSERT_NE(own, std::string::npos) << wire;
  ASSERT_NE(first, std::string::npos) << wire;
  ASSERT_NE(second, std::string::npos) << wire;
  EXPECT_LT(own, first);
  EXPECT_LT(first, second);
}

// Counts matches that don't overlap, by exact case and anywhere in the wire text. `line` must not
// be empty, since the search moves on by its length and would never end.
std::size_t countOf(const std::string& wire, const std::string& line) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = wire.find(line, at)) != std::string::npos; at += line.size()) ++count;
  return count;
}

// A header sent twice is read by some clients as a list, by others as an error.
TEST(Exchange, AHandlersCacheControlReplacesTheServersOwn) {
  // Whole and streamed answers are both tried, as the replacement has to hold for either kind of
  // body.
  for (bool streamed : {false, true}) {
    RequestHandler handler{[&](const Request&) -> std::optional<Response> {
                             Response response = text("ok");
                             response.headers = {{"Cache-Control", "no-cache"}, {"X-Second", "2"}};
                             if (streamed) response.stream = [](const ChunkWriter& write) { write("data: 1\n\n"); };
                             return response;
                           },
                           {}};
    auto wire = exchangeOnce("GET / HTTP/1.1\r\nHost: a\r\n\r\n", handler).wire;
    // Matching the name alone catches a second header with any value; the next check then pins the
    // value that was kept.
    EXPECT_EQ(countOf(wire, "Cache-Control:"), 1u) << wire;
    EXPECT_EQ(countOf(wire, "Cache-Control: no-cache\r\n"), 1u) << wire;
    EXPECT_EQ(countOf(wire, "X-Second: 2\r\n"), 1u) << wire;
  }
}

// The answer to a request that cannot be read is the server's own, but a
// browser shows it like any other: it gets what the handler gives every answer.
TEST(Exchange, TheBadRequestAnswerIsFinishedByTheHandler) {
  RequestHandler handler{[](const Request&) -> std::optional<Response> { return text("handled"); }, {},
                         [](Response& answer) { answer.headers.emplace_back("X-Frame-Options", "DENY"); }};
  auto result = exchangeOnce("THIS IS NOT HTTP\r\n\r\n", handler);
  // rfind from position 0 can only match at the very start, so a result of 0 means the wire begins
  // with this status line.
  EXPECT_EQ(result.wire.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << result.wire;
  EXPECT_EQ(countOf(result.wire, "X-Frame-Options: DENY\r\n"), 1u) << result.wire;
  EXPECT_EQ(countOf(result.wire, "Cache-Control: no-store\r\n"), 1u) << result.wire;
  EXPECT_NE(result.wire.find("Connection: close\r\n"), std::string::npos) << result.wire;
  EXPECT_TRUE(result.wire.ends_with("\r\n\r\n400 Bad Request")) << result.wire;
}

// A body framed by anything but "chunked" alone would be read as no body, and
// the body as the next request: it is refused and the connection closed.
TEST(Exchange, ATransferCodingOtherThanChunkedIsRefused) {
  // A complete request sent in the place of a body: if the framing were ignored, it would be read
  // as the next request on the connection.
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: a\r\n\r\n";
  // The rows cover unknown and single codings, "chunked" before or after another, an empty value,
  // codings split over two headers, and a Content-Length that matches the body exactly yet must
  // not rescue the request.
  for (const std::string& framing : std::vector<std::string>{
           "Transfer-Encoding: xchunked\r\n", "Transfer-Encoding: gzip\r\n", "Transfer-Encoding: chunked, gzip\r\n",
        "Transfer-Encoding: gzip, chunked\r\n", "Transfer-Encoding: identity\r\n", "Transfer-Encoding: \r\n",
        "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
        "Transfer-Encoding: gzip\r\nContent-Length: " + std::to_string(smuggled.size()) + "\r\n"}) {
    int handled = 0;
    RequestHandler handler{[&](const Request&) -> std::optional<Response> {
                             ++handled;
                             return text("handled");
                           },
                           {}};
    // Each `framing` ends its own header line, so the extra line break here is the blank line that
    // ends the head.
    auto result = exchangeOnce("POST /x HTTP/1.1\r\nHost: a\r\n" + framing + "\r\n" + smuggled, handler);
    EXPECT_EQ(result.wire.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << framing << result.wire;
    EXPECT_NE(result.wire.find("Connection: close"), std::string::npos) << framing;
    EXPECT_EQ(handled, 0) << framing;
    // The close is what keeps the embedded request from being served: with serveAnother, the next
    // read would start at it.
    EXPECT_EQ(result.next, http_exchange::Next::closeGracefully) << framing;
  }
}

// Chunks of 5 and 6 bytes join into the 11 of "hello world", and the zero chunk ends the body,
// leaving the connection ready for another request. The coding's name counts in either case.
TEST(Exchange, AChunkedBodyIsReadWhole) {
  RequestHandler handler{[](const Request&) { return std::optional<Response>(); },
                         [](const Request& request) { return text(request.body); }};
  for (const char* framing : {"chunked", "Chunked"}) {
    auto result = exchangeOnce(std::string("POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: ") + framing +
                                   "\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
                               handler);
    EXPECT_TRUE(result.wire.ends_with("\r\n\r\nhello world")) << framing << result.wire;
    EXPECT_EQ(result.next, http_exchange::Next::serveAnother) << framing;
  }
}

// Builds an answer whose body is written piece by piece when the exchange runs the stream. The
// pieces are copied into the function because it runs after this one returns; `accepted` is only
// pointed to and must outlive the exchange. It goes on writing even after a piece is turned down.
Response streamed(std::vector<std::string> pieces, std::vector<bool>* accepted = nullptr) {
  Response response;
  response.contentType = "text/event-stream";
  response.stream = [pieces, accepted](const ChunkWriter& write) {
    for (const auto& piece : pieces) {
      bool ok = write(piece);
      if (accepted) accepted->push_back(ok);
    }
  };
  return response;
}

TEST(Exchange, AStreamedBodyGoesOutInChunksAndEndsTheConnection) {
  std::vector<bool> accepted;
  RequestHandler handler{[&](const Request&) -> std::optional<Response> {
                           return streamed({"data: 1\n\n", "", "data: 2\n\n"}, &accepted);
                         },
                         {}};
  auto result = exchangeOnce("GET /events HTTP/1.1\r\nHost: a\r\n\r\n", handler);
  EXPECT_NE(result.wire.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << result.wire;
  EXPECT_NE(result.wire.find("Connection: close\r\n"), std::string::npos) << result.wire;
  // The empty piece is no chunk: it would end the body early.
  EXPECT_TRUE(result.wire.ends_with("\r\n\r\n9\r\ndata: 1\n\n\r\n9\r\ndata: 2\n\n\r\n0\r\n\r\n")) << result.wire;
  // The empty piece puts nothing on the wire, but its write still reports success, so a handler
  // does not take it for a lost peer.
  EXPECT_EQ(accepted, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(result.next, http_exchange::Next::closeGracefully);
}

// The server learns what the connection writes, so that a peer that does
// not read its answers can be told from one that waits between pieces of a
// stream.
TEST(Exchange, WhatIsWrittenIsReportedAndNothingBetweenPieces) {
  using enum Writing;
  struct Case {
    const char* name;
    std::string request;
    Response response;
    std::vector<Writing> reports;
  };
  Writing now = nothing;
  std::vector<Writing> reports;
  auto watch = [&](Writing what) {
    now = what;
    reports.push_back(what);
  };
  Response stream = streamed({});
  // Replaces the writer from streamed() with one that checks, before each piece, that the previous
  // write has been reported as over.
  stream.stream = [&](const ChunkWriter& write) {
    for (const char* piece : {"one", "two"}) {
      EXPECT_EQ(now, nothing) << "waiting for the next piece";
      write(piece);
    }
  };
  Response malformed;  // never reached: the request is refused
  // The stream makes four writes: the head counts as `answer`, the two pieces and the closing
  // chunk as `piece`. Each is followed by `nothing`, which gives eight reports.
  std::vector<Case> cases = {
      {"answer", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", text("ok"), {answer, nothing}},
      // The head, each piece, the last chunk.
      {"stream",
       "GET /events HTTP/1.1\r\nHost: a\r\n\r\n",
       stream,
       {answer, nothing, piece, nothing, piece, nothing, piece, nothing}},
      {"refusal", "GET / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: gzip\r\n\r\n", malformed, {answer, nothing}},
  };
  for (const auto& c : cases) {
    // The watcher fills one shared list, so it is emptied before each case.
    reports.clear();
    RequestHandler handler{[&](const Request&) -> std::optional<Response> { return c.response; }, {}};
    exchangeOnce(c.request, handler, watch);
    EXPECT_EQ(reports, c.reports) << c.name;
    EXPECT_EQ(now, nothing) << c.name;
  }
}

// HTTP/1.0 has no chunked coding, so the pieces go out unframed, as "one two", and only the close
// marks the end of the body.
TEST(Exchange, AStreamToAnHttp10PeerIsPlainBytesUntilTheClose) {
  RequestHandler handler{[](const Request&) -> std::optional<Response> { return streamed({"one ", "two"}); }, {}};
  auto wire = exchangeOnce("GET /events HTTP/1.0\r\n\r\n", handler).wire;
  EXPECT_EQ(wire.find("chunked"), std::string::npos) << wire;
  EXPECT_TRUE(wire.ends_with("\r\n\r\none two")) << wire;
}

TEST(Exchange, AHeadRequestGetsOnlyTheHeadOfAStream) {
  bool ran = false;
  RequestHandler handler{[&](const Request&) -> std::optional<Response> {
                           Response response = streamed({"body"});
                           // The writer is swapped for one that only records that it ran: a HEAD
                           // answer must stop at the blank line without starting the stream.
                           response.stream = [&ran](const ChunkWriter&) { ran = true; };
                           return response;
                         },
                         {}};
  auto wire = exchangeOnce("HEAD /events HTTP/1.1\r\nHost: a\r\n\r\n", handler).wire;
  EXPECT_TRUE(wire.ends_with("\r\n\r\n")) << wire;
  EXPECT_FALSE(ran);
}

}  // namespace
