/*
 * Answers HTTP requests on a loopback port with scripted heads and bodies, and records how each
 * exchange ended. One thread accepts, and each connection thread reads a request head, copies the
 * answer for its path, sends the head and then pulls body pieces until an empty one. The filler
 * and gzip generators make roughly 64 KiB at a time, so huge bodies need little memory. The mutex
 * guards the answers, the open descriptors and the finished records, and finish wakes tests
 * waiting for those records.
 */
#include "hostile_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <utility>

#include "common/raw_socket.h"

namespace {

using namespace std::chrono_literals;


// stuck covers send failures other than a departed peer, including the send timeout set in
// acceptLoop.
enum class Sent { all, peerLeft, stuck };

// Sends all of `data`, counting what the kernel took into `sent`.
Sent sendAll(int fd, const std::string& data, std::uint64_t& sent) {
  std::size_t at = 0;
  while (at < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; without it SIGPIPE would end
    // the test process.
    ssize_t n = send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EPIPE || errno == ECONNRESET ? Sent::peerLeft : Sent::stuck;
    at += static_cast<std::size_t>(n);
    sent += static_cast<std::uint64_t>(n);
  }
  return Sent::all;
}

constexpr std::size_t pieceSize = 64 * 1024;

std::string hex(std::uint64_t value) {
  const char* digits = "0123456789abcdef";
  std::string text;
  // Runs at least once so that 0 gives "0"; 65536 gives "10000".
  do {
    text.insert(text.begin(), digits[value % 16]);
    value /= 16;
  } while (value);
  return text;
}

// Deflate writes fields from the lowest bit up, and Huffman codes from their
// highest bit.
class BitWriter {
 public:
  // Fewer than 8 bits are left over between calls, so a field of up to 32 bits fits into bits_.
  // Putting 1 in one bit and then 1 in two bits leaves binary 011 pending.
  void put(std::uint32_t value, int count) {
    bits_ |= static_cast<std::uint64_t>(value) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_ += static_cast<char>(bits_ & 0xff);
      bits_ >>= 8;
      filled_ -= 8;
    }
  }
  void putCode(std::uint32_t code, int count) {
    std::uint32_t reversed = 0;
    // Mirrors the code so that put sends its highest bit first: 0xC5 (11000101) goes in as 0xA3
    // (10100011).
    for (int i = 0; i < count; ++i) reversed |= ((code >> i) & 1u) << (count - 1 - i);
    put(reversed, count);
  }
  // Pads with zero bits, since the gzip trailer has to start on a whole byte.
  void flushByte() {
    if (filled_ > 0) put(0, 8 - filled_);
  }
  std::string& out() { return out_; }

 private:
  std::uint64_t bits_ = 0;
  int filled_ = 0;
  std::string out_;
};

// Computes the CRC-32 gzip requires without holding the data, one table step per byte, so the time
// grows with count. The table is built once, on first use.
std::uint32_t crcOfSpaces(std::uint64_t count) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint64_t i = 0; i < count; ++i) crc = table[(crc ^ ' ') & 0xff] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void putLittleEndian(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// One fixed-Huffman deflate block: a space, then copies of 258 bytes from
// one back (13 bits each), then single spaces for the rest.
class GzipSpaces {
 public:
  explicit GzipSpaces(std::uint64_t length) : length_(length) {}

  std::string next() {
    if (ended_) return {};
    if (!started_) {
      // The length is explicit because the header contains zero bytes that would end a plain C
      // string.
      bits_.out() = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
      bits_.put(1, 1);  // the last block
      bits_.put(1, 2);  // fixed Huffman codes
      started_ = true;
    }
    // Stops once a piece is full. Bits short of a byte stay in bits_ and open the next piece, so
    // the stream runs on without a seam.
    while (bits_.out().size() < pieceSize && covered_ < length_) {
      // A copy from one back needs a byte already written, hence the single space first. For
      // length 600 that is 1 + 258 + 258 = 517, and the remaining 83 go out as single spaces.
      if (covered_ > 0 && length_ - covered_ >= 258) {
        bits_.putCode(0xC5, 8);  // length 258 (symbol 285)
        bits_.putCode(0, 5);     // distance 1
        covered_ += 258;
      } else {
        bits_.putCode(0x30 + ' ', 8);
        covered_ += 1;
      }
    }
    // Also reached at once for length 0, which gives an empty but complete stream.
    if (covered_ == length_) {
      bits_.putCode(0, 7);  // end of block
      bits_.flushByte();
      putLittleEndian(bits_.out(), crcOfSpaces(length_));
      // The gzip trailer holds the length modulo 2^32, so the narrowing matches the format.
      putLittleEndian(bits_.out(), static_cast<std::uint32_t>(length_));
      ended_ = true;
    }
    return std::exchange(bits_.out(), std::string());
  }

 private:
  std::uint64_t length_;
  std::uint64_t covered_ = 0;
  bool started_ = false;
  bool ended_ = false;
  BitWriter bits_;
};

}  // namespace

HostileServer::HostileServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is left at 0, so the kernel picks a free one and getsockname reads it back. Listening
  // starts before the constructor returns, so a client can connect straight away.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("hostile server: cannot listen on the loopback address");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

HostileServer::~HostileServer() {
  stopping_ = true;
  // Joined first: afterwards no descriptor is added to open_ and no thread to connections_, so
  // both can be walked.
  acceptor_.join();
  {
    std::lock_guard lock(mu_);
    // Wakes threads blocked in send or recv. The lock keeps finish from closing a descriptor
    // during the walk, and it is released before the joins because finish needs it.
    for (int fd : open_) shutdown(fd, SHUT_RDWR);
  }
  for (auto& connection : connections_) connection.join();
  close(listener_);
}

void HostileServer::answer(const std::string& path, Answer answer) {
  std::lock_guard lock(mu_);
  answers_[path] = std::move(answer);
}

std::vector<HostileServer::Served> HostileServer::served(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  // On a timeout the caller gets the records there are, possibly fewer than count.
  changed_.wait_for(lock, limit, [&] { return served_.size() >= count; });
  return served_;
}

HostileServer::Served HostileServer::servedFor(const std::string& path, std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  Served found;
  // Takes the earliest finished match; if none comes in time, the result is a default record with
  // an empty path.
  changed_.wait_for(lock, limit, [&] {
    for (const auto& s : served_) {
      if (s.path == path) {
        found = s;
        return true;
      }
    }
    return false;
  });
  return found;
}

void HostileServer::acceptLoop() {
  while (!stopping_) {
    if (!readable(listener_)) continue;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // A small send buffer keeps what is in flight small, so a client that
    // hangs up early shows as a body cut short.
    int sendBuffer = 64 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    // A peer that stays connected but stops reading makes send fail after ten seconds, which
    // sendAll reports as stuck.
    timeval stuckAfter{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &stuckAfter, sizeof stuckAfter);
    {
      std::lock_guard lock(mu_);
      // Registered before the thread starts, so that finish cannot erase the descriptor before it
      // was inserted.
      open_.insert(fd);
    }
    connections_.emplace_back([this, fd] { serveConnection(fd); });
  }
}

void HostileServer::finish(int fd, Served served) {
  {
    std::lock_guard lock(mu_);
    // Erased before close: once closed, the number may be reused by a new connection, whose entry
    // would then be removed instead.
    open_.erase(fd);
    served_.push_back(std::move(served));
  }
  close(fd);
  changed_.notify_all();
}

void HostileServer::serveConnection(int fd) {
  Served served;
  std::string request;
  // A head may arrive in several reads. A peer that leaves before the blank line still yields a
  // record, with an empty path.
  while (request.find("\r\n\r\n") == std::string::npos) {
    if (stopping_) return finish(fd, served);
    if (!readable(fd)) continue;
    char chunk[4096];
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      served.peerLeft = true;
      return finish(fd, served);
    }
    request.append(chunk, static_cast<std::size_t>(n));
  }
  std::size_t start = request.find(' ') + 1;
  // For "GET /doc HTTP/1.1" start is 4 and the next space is at 8, so the path is "/doc".
  served.path = request.substr(start, request.find(' ', start) - start);

  Answer answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", {}, false};
  {
    std::lock_guard lock(mu_);
    // Copied under the lock, so a slow send holds up nobody and a later change to the answer does
    // not affect this connection.
    if (auto found = answers_.find(served.path); found != answers_.end()) answer = found->second;
  }
  // Counted apart so that bodySent covers the body alone, including any chunk framing or
  // compressed bytes.
  std::uint64_t headSent = 0;
  Sent sent = sendAll(fd, answer.head, headSent);
  if (sent == Sent::all && answer.body) {
    Pieces pieces = answer.body();
    for (std::string piece = pieces(); !piece.empty() && sent == Sent::all; piece = pieces()) {
      sent = sendAll(fd, piece, served.bodySent);
    }
  }
  // True as well for an answer without a body. When sending got stuck, both whole and peerLeft
  // stay false.
  served.whole = sent == Sent::all;
  served.peerLeft = sent == Sent::peerLeft;
  if (sent == Sent::all && answer.holdOpen) {
    while (!stopping_) {
      if (!readable(fd)) continue;
      char chunk[4096];
      // Whatever the peer still sends is dropped; only its close or an error ends the wait, or the
      // server stopping.
      if (recv(fd, chunk, sizeof chunk, 0) <= 0) {
        served.peerLeft = true;
        break;
      }
    }
  }
  finish(fd, served);
}

// The length is not compared with the body, so a test can promise more than it sends. Extra
// headers are pasted in as they are and each must end with its own line break.
std::string headWithLength(std::uint64_t length, const std::string& extraHeaders) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n" + extraHeaders +
         "Connection: close\r\n\r\n";
}

std::string chunkedHead(const std::string& extraHeaders) {
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + extraHeaders + "Connection: close\r\n\r\n";
}

std::string untilCloseHead(const std::string& extraHeaders) {
  return "HTTP/1.1 200 OK\r\n" + extraHeaders + "Connection: close\r\n\r\n";
}

std::function<HostileServer::Pieces()> fixedBody(std::string text) {
  return [text] {
    // The first call hands out the whole text and leaves an empty string, which ends the body on
    // the second.
    return [left = text]() mutable { return std::exchange(left, std::string()); };
  };
}

std::function<HostileServer::Pieces()> filler(std::uint64_t length) {
  return [length] {
    return [left = length]() mutable {
      // A length of 100000 gives pieces of 65536 and 34464 bytes, then an empty one that ends the
      // body.
      std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, pieceSize));
      left -= size;
      return std::string(size, 'x');
    };
  };
}

std::function<HostileServer::Pieces()> chunkedFiller(std::uint64_t length) {
  return [length] {
    return [left = length, ended = false]() mutable {
      if (ended) return std::string();
      std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, pieceSize));
      left -= size;
      // The closing chunk is itself a non-empty piece, so ended is needed to return the empty one
      // on the call after it.
      if (size == 0) {
        ended = true;
        return std::string("0\r\n\r\n");
      }
      return hex(size) + "\r\n" + std::string(size, 'x') + "\r\n";
    };
  };
}

std::function<HostileServer::Pieces()> gzipSpaces(std::uint64_t length) {
  return [length] {
    // Shared, so copies of the returned callable continue one stream instead of each restarting
    // from its own position.
    auto stream = std::make_shared<GzipSpaces>(length);
    return [stream] { return stream->next(); };
  };
}
