#pragma once
// A plain TCP connection for tests that must send what no HTTP client would.
#include <chrono>
#include <string>

// Starts a non-blocking connection from `from` (IPv4) to 127.0.0.1:`port`
// without waiting for it; -1 when none could be made. A `receiveWindow` above
// zero is set before connecting, so the server is offered that little room
// from the start.
int startConnect(const std::string& from, unsigned short port, int receiveWindow = 0);

// Waits up to 50 ms for `fd` to be readable.
bool readable(int fd);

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
