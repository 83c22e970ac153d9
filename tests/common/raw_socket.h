#pragma once
// A plain TCP connection for tests that must send what no HTTP client would.
#include <chrono>
#include <string>

class RawSocket {
 public:
  RawSocket(const std::string& host, unsigned short port);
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
