#include "capture_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

#include "common/raw_socket.h"

namespace {
// The Content-Length of a request head, 0 when it has none.
std::size_t contentLength(const std::string& head) {
  std::string lower;
  for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::stoul(lower.substr(at + 17));
}

}  // namespace

CaptureServer::CaptureServer(std::string reply, bool holdOpen) : reply_(std::move(reply)), holdOpen_(holdOpen) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("capture server: cannot listen on the loopback address");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

CaptureServer::~CaptureServer() {
  stopping_ = true;
  thread_.join();
  close(listener_);
}

std::vector<std::string> CaptureServer::requests() {
  std::lock_guard lock(mu_);
  return requests_;
}

void CaptureServer::serve() {
  while (!stopping_) {
    if (!readable(listener_)) continue;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serveConnection(fd);
    close(fd);
  }
}

void CaptureServer::serveConnection(int fd) {
  std::string pending;
  while (!stopping_) {
    auto headEnd = pending.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      std::size_t total = headEnd + 4 + contentLength(pending.substr(0, headEnd + 2));
      if (pending.size() >= total) {
        {
          std::lock_guard lock(mu_);
          requests_.push_back(pending.substr(0, total));
        }
        pending.erase(0, total);
        if (send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL) < 0) return;
        if (holdOpen_) {
          while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
          return;
        }
        continue;
      }
    }
    if (!readable(fd)) continue;
    char chunk[4096];
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    pending.append(chunk, static_cast<std::size_t>(n));
  }
}
