#pragma once
// A plain TCP connection for tests that must send what no HTTP client would.
#include <chrono>
#include <string>

class RawSocket {
 public:
  // `from` is the local address to connect from (IPv4 only), such as 127.0.0.2.
  RawSocket(const std::string& host, unsigned short port, const std::string& from = "");
  ~RawSocket();
  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& bytes);
  // Reads until the peer closes or the time is up.
  std::string readAll(std::chrono::milliseconds limit);
  // True when the peer closed the connection within the time.
  bool closedWithin(std::chrono::milliseconds limit);

 private:
  int fd_ = -1;
};
