#pragma once
// A keep-alive HTTP/1.1 client on one TCP connection from a chosen loopback
// address (127.x.y.z), for tests and benchmarks that need many client
// addresses on one machine; or from an IPv6 address to another, inside a
// network namespace a test made. Like a browser, it opens a new connection when
// the server has closed the kept one, and retries a request once when a kept
// connection fails before any byte of the answer.
#include <chrono>
#include <string>
#include <vector>

struct LoopbackAnswer {
  int status = 0;  // 0 when no answer came
  std::string body;
  std::string error;
  std::string head;  // the status line and headers
  std::chrono::microseconds latency{0};
  // The value of header `name` (case-insensitive), "" when it is missing.
  std::string header(const std::string& name) const;
};

class LoopbackHttp {
 public:
  // Connects to `to` (an IPv6 address when `from` is one), which the Host
  // header names unless a request gives its own.
  LoopbackHttp(unsigned short port, std::string from = "127.0.0.1", std::string to = "127.0.0.1");
  ~LoopbackHttp();
  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  LoopbackAnswer get(const std::string& target, const std::vector<std::string>& headers = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
  LoopbackAnswer post(const std::string& target, const std::string& body, const std::vector<std::string>& headers = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));
  const std::string& from() const { return from_; }
  int connectionsOpened() const { return opened_; }

 private:
  LoopbackAnswer exchange(const std::string& request, std::chrono::milliseconds timeout);
  // Sends and reads one answer on the open connection; `started` tells whether any answer byte came.
  LoopbackAnswer once(const std::string& request, std::chrono::steady_clock::time_point deadline, bool& started);
  bool open();
  void drop();

  std::string start(const std::string& requestLine, const std::vector<std::string>& headers) const;

  unsigned short port_;
  std::string from_;
  std::string to_;
  int fd_ = -1;
  int opened_ = 0;
  std::string buffer_;
};

// Connects a TCP socket from `from` to `to`:`port` (both IPv4 or both IPv6);
// -1 on failure. The caller owns the descriptor.
int connectFromLoopback(const std::string& from, unsigned short port, const std::string& to = "127.0.0.1");

// Raises this process's limit of open descriptors to at least `wanted` when
// the hard limit allows; returns the limit in force afterwards.
long raiseOpenFileLimit(long wanted);
