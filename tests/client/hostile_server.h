#pragma once
// A plain-HTTP loopback server that gives answers no honest server gives: a
// body far larger than anything a test should keep (made piece by piece as
// it goes out), a length it never sends, a compressed bomb, a redirect.
// Each request path has its answer; each connection has a thread of its own
// and ends after one answer. It notes how much of each body went out before
// the peer hung up, so a test can tell a client that stopped reading early
// from one that took everything.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class HostileServer {
 public:
  // The next piece of a body; empty when the body is over.
  using Pieces = std::function<std::string()>;

  struct Answer {
    std::string head;               // status line and headers, with the blank line
    std::function<Pieces()> body;   // a fresh body for each request; none: no body
    bool holdOpen = false;          // after the body, wait until the peer closes
  };

  struct Served {
    std::string path;
    std::uint64_t bodySent = 0;  // body bytes handed to the kernel
    bool whole = false;          // the whole body went out
    bool peerLeft = false;       // the peer closed or reset the connection first
  };

  HostileServer();
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  // Paths without an answer get an empty 404.
  void answer(const std::string& path, Answer answer);
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The requests finished so far, once `count` have (or `limit` passed).
  std::vector<Served> served(std::size_t count, std::chrono::milliseconds limit);
  // The one finished request for `path`, waiting up to `limit` for it.
  Served servedFor(const std::string& path, std::chrono::milliseconds limit);

 private:
  void acceptLoop();
  void serveConnection(int fd);
  void finish(int fd, Served served);

  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::condition_variable changed_;
  std::map<std::string, Answer> answers_;
  std::vector<Served> served_;
  std::set<int> open_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// Heads of a 200 answer: with a stated length, chunked, or ending with the connection.
std::string headWithLength(std::uint64_t length, const std::string& extraHeaders = "");
std::string chunkedHead(const std::string& extraHeaders = "");
std::string untilCloseHead(const std::string& extraHeaders = "");

// `text` as it is.
std::function<HostileServer::Pieces()> fixedBody(std::string text);
// `length` bytes of 'x', made as they are sent.
std::function<HostileServer::Pieces()> filler(std::uint64_t length);
// The same in chunked framing, ending with the last chunk.
std::function<HostileServer::Pieces()> chunkedFiller(std::uint64_t length);
// A gzip stream that decodes to `length` spaces, about 1/160 of that on the
// wire. Its checksum is worked out only when the stream gets that far.
std::function<HostileServer::Pieces()> gzipSpaces(std::uint64_t length);
