#pragma once
// The plain request and answer that the router works with; the HTTP server
// translates them to and from the wire.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

struct CaseInsensitiveLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

inline constexpr std::size_t maxBodyBytes = 1 << 20;

// The body did not arrive whole (its time ran out or the peer went away); the
// request gets no answer and its connection is closed.
struct BodyUnreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Request {
  std::string method;
  std::string path;   // without the query
  std::string query;  // after "?", without it
  std::map<std::string, std::string, CaseInsensitiveLess> headers;  // first value of each name
  std::string remoteAddress;  // "host:port", IPv6 hosts in brackets
  // Reads the body when it is first asked for, through the maxBodyBytes limit
  // (bytes past it are never read); throws BodyUnreadable. Empty: no body.
  // The server reads nothing of a body until then, so a request refused
  // before it costs neither the memory nor the time of its body.
  std::function<std::string()> bodyReader;

  std::string header(std::string_view name) const;
  std::string readBody() const { return bodyReader ? bodyReader() : std::string(); }
};

struct Response {
  int status = 200;
  std::string contentType;
  std::string body;
};
