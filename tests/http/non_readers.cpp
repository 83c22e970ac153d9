#include "non_readers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using Clock = std::chrono::steady_clock;

namespace {

struct NonReader {
  std::string from;
  int fd = -1;
  std::size_t sent = 0;
  Clock::time_point openedAt{}, reopenAt{};
};

// Starts a connection without waiting for it; -1 when none could be made.
int startConnect(const std::string& from, unsigned short port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Before connecting, so the window offered to the server is small from the start.
  int window = 1024;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

NonReaderCounts runNonReaders(const NonReaderOptions& options, const std::atomic<bool>& stop) {
  std::string pipeline;
  for (int i = 0; i < options.pipelined; ++i) pipeline += "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::vector<NonReader> clients;
  for (const auto& from : options.from) {
    for (int i = 0; i < options.connectionsPerAddress; ++i) clients.push_back({from});
  }
  NonReaderCounts counts;
  std::vector<pollfd> fds;
  std::vector<NonReader*> owners;
  while (!stop) {
    auto now = Clock::now();
    fds.clear();
    owners.clear();
    for (auto& client : clients) {
      if (client.fd >= 0 && now - client.openedAt >= options.holdFor) {
        close(client.fd);
        client.fd = -1;
        client.reopenAt = now + options.reopenAfter;
      }
      if (client.fd < 0) {
        if (now < client.reopenAt) continue;
        client.fd = startConnect(client.from, options.port);
        if (client.fd < 0) continue;
        ++counts.opened;
        client.sent = 0;
        client.openedAt = now;
      }
      short events = POLLRDHUP | (client.sent < pipeline.size() ? POLLOUT : 0);
      fds.push_back({client.fd, events, 0});
      owners.push_back(&client);
    }
    poll(fds.data(), fds.size(), 10);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      NonReader& client = *owners[i];
      bool gone = fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR);
      if (!gone && (fds[i].revents & POLLOUT)) {
        ssize_t n = send(client.fd, pipeline.data() + client.sent, pipeline.size() - client.sent, MSG_NOSIGNAL);
        if (n > 0) client.sent += static_cast<std::size_t>(n);
        gone = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
      }
      if (gone) {
        ++counts.ended;
        close(client.fd);
        client.fd = -1;
        client.reopenAt = Clock::now() + options.reopenAfter;
      }
    }
  }
  for (auto& client : clients) {
    if (client.fd >= 0) close(client.fd);
  }
  return counts;
}
