#include "non_readers.h"

#include "common/raw_socket.h"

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
        // A 1 KiB receive window: the client takes almost nothing of its answers.
        client.fd = startConnect(client.from, options.port, 1024);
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
