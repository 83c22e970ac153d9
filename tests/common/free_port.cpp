#include "common/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace {

// The lowest port the kernel hands out for outgoing connections. A port
// taken from that range can be in use as the local end of some connection by
// the time the program binds it (tests open thousands of them), so ports are
// picked below it.
int firstEphemeralPort() {
  int low = 32768, high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  return low;
}

bool bindable(int fd, unsigned short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

unsigned short freeLoopbackPort() {
  static thread_local std::mt19937 random{std::random_device{}()};
  int below = firstEphemeralPort();
  constexpr int lowest = 10000;
  if (below - lowest >= 1000) {
    std::uniform_int_distribution<int> pick(lowest, below - 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
      auto port = static_cast<unsigned short>(pick(random));
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      bool free = bindable(fd, port);
      close(fd);
      if (free) return port;
    }
  }
  // No room below the kernel's range: let the kernel choose.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  bindable(fd, 0);
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}
