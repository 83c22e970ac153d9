#pragma once
// The plain request and answer that the router works with; the HTTP server
// translates them to and from the wire.
#include <map>
#include <string>
#include <string_view>

struct CaseInsensitiveLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

struct Request {
  std::string method;
  std::string path;   // without the query
  std::string query;  // after "?", without it
  std::map<std::string, std::string, CaseInsensitiveLess> headers;  // first value of each name
  std::string body;   // at most the first 1 MiB
  std::string remoteAddress;  // "host:port", IPv6 hosts in brackets

  std::string header(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::string contentType;
  std::string body;
};

inline constexpr std::size_t maxBodyBytes = 1 << 20;
