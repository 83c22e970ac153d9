/*
 * Sends HTTP/1.1 requests over a plain socket bound to a chosen source address and parses the
 * answers by hand. get and post build the request text, exchange makes sure there is a connection
 * and decides on a retry, and once sends the text and reads until a whole answer is buffered. fd_
 * and buffer_ belong together: drop() resets both, and bytes beyond one answer stay in the buffer
 * for the next. The state has no lock, so an object serves one thread at a time.
 */
#include "common/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using Clock = std::chrono::steady_clock;

int connectFromLoopback(const std::string& from, unsigned short port, const std::string& to) {
  // A colon occurs only in IPv6 text, so `from` alone picks the family; a `to` of the other family
  // fails in inet_pton and gives -1.
  const bool v6 = from.find(':') != std::string::npos;
  sockaddr_storage local{}, remote{};
  socklen_t length = 0;
  if (v6) {
    auto& here = reinterpret_cast<sockaddr_in6&>(local);
    auto& there = reinterpret_cast<sockaddr_in6&>(remote);
    here.sin6_family = there.sin6_family = AF_INET6;
    there.sin6_port = htons(port);
    if (inet_pton(AF_INET6, from.c_str(), &here.sin6_addr) != 1 || inet_pton(AF_INET6, to.c_str(), &there.sin6_addr) != 1) {
      return -1;
    }
    length = sizeof(sockaddr_in6);
  } else {
    auto& here = reinterpret_cast<sockaddr_in&>(local);
    auto& there = reinterpret_cast<sockaddr_in&>(remote);
    here.sin_family = there.sin_family = AF_INET;
    there.sin_port = htons(port);
    if (inet_pton(AF_INET, from.c_str(), &here.sin_addr) != 1 || inet_pton(AF_INET, to.c_str(), &there.sin_addr) != 1) {
      return -1;
    }
    length = sizeof(sockaddr_in);
  }
  int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The local port stays 0, so the kernel picks a free one and only the source address is fixed.
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), length) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&remote), length) != 0) {
    close(fd);
    return -1;
  }
  int one = 1;
  // Sends small writes at once rather than holding them back for an acknowledgement, which would
  // distort measured latencies.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

namespace {
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}
}  // namespace

std::string LoopbackAnswer::header(const std::string& name) const {
  // The leading line break and trailing colon make the whole name match, so "length" does not find
  // "Content-Length". Lowering keeps every offset, so positions found in `lower` also hold in
  // `head`.
  const std::string lower = lowered(head), wanted = "\r\n" + lowered(name) + ":";
  auto at = lower.find(wanted);
  if (at == std::string::npos) return "";
  at += wanted.size();
  auto end = head.find("\r\n", at);
  std::string value = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
  value.erase(0, value.find_first_not_of(' '));
  return value;
}

long raiseOpenFileLimit(long wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  if (limit.rlim_cur < static_cast<rlim_t>(wanted)) {
    // An unprivileged process may raise its soft limit only up to the hard one. The limit is read
    // again afterwards, so the result is what is in force even if the change was refused.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(wanted));
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return static_cast<long>(limit.rlim_cur);
}

LoopbackHttp::LoopbackHttp(unsigned short port, std::string from, std::string to)
    : port_(port), from_(std::move(from)), to_(std::move(to)) {}

LoopbackHttp::~LoopbackHttp() { drop(); }

bool LoopbackHttp::open() {
  fd_ = connectFromLoopback(from_, port_, to_);
  if (fd_ >= 0) ++opened_;
  return fd_ >= 0;
}

void LoopbackHttp::drop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // Leftover bytes of the old connection would otherwise be read as the start of the next answer.
  buffer_.clear();
}

LoopbackAnswer LoopbackHttp::get(const std::string& target, const std::vector<std::string>& headers,
                                 std::chrono::milliseconds timeout) {
  return exchange(start("GET " + target, headers) + "\r\n", timeout);
}

LoopbackAnswer LoopbackHttp::post(const std::string& target, const std::string& body,
                                  const std::vector<std::string>& headers, std::chrono::milliseconds timeout) {
  std::string request = start("POST " + target, headers) + "Content-Type: application/json\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return exchange(request, timeout);
}

// The request line and headers, with a Host header naming the server unless one is given.
std::string LoopbackHttp::start(const std::string& requestLine, const std::vector<std::string>& headers) const {
  std::string request = requestLine + " HTTP/1.1\r\n";
  const bool ownHost = std::any_of(headers.begin(), headers.end(), [](const std::string& header) {
    return lowered(header.substr(0, 5)) == "host:";
  });
  // An IPv6 address needs brackets in Host, as in [fd00:5::1], to keep its colons apart from a
  // port's.
  if (!ownHost) request += "Host: " + (to_.find(':') != std::string::npos ? "[" + to_ + "]" : to_) + "\r\n";
  for (const auto& header : headers) request += header + "\r\n";
  return request;
}

// Both attempts share one deadline, and the latency covers connecting and any retry. On a fresh
// connection a failure ends the loop at once. On a kept one that fails before any answer byte, the
// second pass opens a new connection and sends the request again.
LoopbackAnswer LoopbackHttp::exchange(const std::string& request, std::chrono::milliseconds timeout) {
  auto start = Clock::now();
  auto deadline = start + timeout;
  bool reused = fd_ >= 0;
  LoopbackAnswer answer;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (fd_ < 0 && !open()) {
      answer.error = std::string("connect: ") + std::strerror(errno);
      break;
    }
    bool started = false;
    answer = once(request, deadline, started);
    if (answer.status != 0) break;
    drop();
    // Only a kept connection that the server had already closed earns a retry.
    if (!reused || started) break;
    // The second attempt runs on a fresh connection, so its failure is final.
    reused = false;
  }
  answer.latency = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  return answer;
}

LoopbackAnswer LoopbackHttp::once(const std::string& request, Clock::time_point deadline, bool& started) {
  LoopbackAnswer answer;
  // send may take only part of the request, so the loop goes on from what was accepted.
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
  // process.
  for (std::size_t done = 0; done < request.size();) {
    ssize_t n = send(fd_, request.data() + done, request.size() - done, MSG_NOSIGNAL);
    if (n <= 0) {
      answer.error = std::string("send: ") + std::strerror(errno);
      return answer;
    }
    done += static_cast<std::size_t>(n);
  }
  for (;;) {
    // The buffer is checked before waiting, since it may already hold a full answer.
    auto headEnd = buffer_.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      std::string head = buffer_.substr(0, headEnd);
      std::string lower = lowered(head);
      auto lengthAt = lower.find("\r\ncontent-length:");
      // 17 is the length of the searched text, line break and colon included; stoul skips the
      // blank after it. Without the header the body counts as empty.
      std::size_t length = lengthAt == std::string::npos ? 0 : std::stoul(head.substr(lengthAt + 17));
      // With the head ending at 40 and a length of 5, the answer is complete at 49 bytes: 40, the
      // 4 of the blank line, and the body.
      if (buffer_.size() >= headEnd + 4 + length) {
        // "HTTP/1.1 200 OK" has its first blank at 8, so atoi starts at "200" and stops at the
        // next blank.
        answer.status = std::atoi(head.c_str() + head.find(' ') + 1);
        answer.body = buffer_.substr(headEnd + 4, length);
        answer.head = std::move(head);
        buffer_.erase(0, headEnd + 4 + length);
        // The answer is already copied out, so dropping here only makes the next request connect
        // anew.
        if (lower.find("\r\nconnection: close") != std::string::npos) drop();
        return answer;
      }
    }
    // Rounded down to whole milliseconds, so less than one left counts as timed out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{fd_, POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
      answer.error = "no answer in time";
      return answer;
    }
    char chunk[16 * 1024];
    ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      answer.error = n == 0 ? "closed by the server" : std::string("recv: ") + std::strerror(errno);
      return answer;
    }
    // From here on the server has begun to answer, so exchange must not send the request again.
    started = true;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}
