#pragma once
// The plain request and answer that handlers work with; the server
// translates them to and from the wire.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CaseInsensitiveLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

// The most of a request body the server reads; a longer body is cut there,
// and its connection closed after the answer.
inline constexpr std::size_t maxBodyBytes = 1 << 20;

struct Request {
  std::string method;
  std::string path;   // without the query
  std::string query;  // after "?", without it
  std::map<std::string, std::string, CaseInsensitiveLess> headers;  // first value of each name
  std::string remoteAddress;  // "host:port", IPv6 hosts in brackets
  // Empty while the head is judged; afterwards at most maxBodyBytes of it.
  std::string body;

  std::string header(std::string_view name) const;
};

// Sends one piece of a streamed body; false once the peer is gone or stopped
// reading, and then the stream should end.
using ChunkWriter = std::function<bool(std::string_view chunk)>;

struct Response {
  int status = 200;
  std::string contentType;
  std::string body;
  // Sent after the server's own headers, in this order.
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the body is what this writes instead of `body`: sent in chunks
  // as it comes, until the function returns. The connection is not reused.
  std::function<void(const ChunkWriter& write)> stream;
};

// What the server runs for each request, in two steps, so a request that
// can be answered from its head alone, above all every refusal, never has
// its body read or held.
struct RequestHandler {
  // Judges the head (the request's body still empty): an answer, or nothing
  // when the request needs its body; the server then reads it and calls
  // `withBody`.
  std::function<std::optional<Response>(const Request& head)> fromHead;
  std::function<Response(const Request& request)> withBody;
  // Finishes the answers the server makes up itself (the 400 of a request it
  // cannot read), so they carry what every other answer carries.
  std::function<void(Response& answer)> finish = {};
};
