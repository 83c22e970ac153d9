#pragma once
// A loopback WebSocket server that plays the League client's event stream
// for the event socket's tests: Beast over OpenSSL with a fresh self-signed
// certificate (or over plain TCP). Each connection runs the test's script in
// a thread of its own, which decides frame by frame what the client gets;
// what the client's upgrade request carried and what it sent are noted.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class WebSocketServer {
 public:
  // The script's end of one connection.
  class Peer {
   public:
    virtual ~Peer() = default;
    // One text message, in frames of `frameSize` bytes (one frame when 0).
    virtual void sendText(const std::string& text, std::size_t frameSize = 0) = 0;
    virtual void sendBinary(const std::string& bytes) = 0;
    virtual void ping() = 0;
    // The client's next text message; nothing once it has closed or left.
    virtual std::optional<std::string> readText() = 0;
    // Sends a close frame (normal closure) and waits for the client to answer or leave.
    virtual void close() = 0;
    // Reads until the client closes or leaves.
    void untilClientLeaves() {
      while (readText()) {
      }
    }
  };
  using Script = std::function<void(Peer&)>;

  // What one connection saw.
  struct Visit {
    std::string target;         // the upgrade request's target
    std::string authorization;  // its Authorization header
    std::string protocol;       // its Sec-WebSocket-Protocol header
    std::vector<std::string> received;  // the client's text messages
    bool pong = false;                  // the client answered a ping
    bool closeFrame = false;            // the client sent a close frame
  };

  enum class Transport { tls, plain };
  // With `refuseWith` set, every upgrade request gets that HTTP status instead.
  WebSocketServer(Transport transport, Script script, int refuseWith = 0);
  ~WebSocketServer();
  WebSocketServer(const WebSocketServer&) = delete;
  WebSocketServer& operator=(const WebSocketServer&) = delete;

  // "https://127.0.0.1:<port>" (or "http://..."), as discovery gives a base URL.
  std::string url() const;
  // The connections ended so far, once `count` have (or `limit` passed).
  std::vector<Visit> visits(std::size_t count, std::chrono::milliseconds limit);

 private:
  struct Impl;
  void serve(int fd);

  std::unique_ptr<Impl> impl_;
  const Transport transport_;
  const Script script_;
  const int refuseWith_;
  std::thread acceptor_;
  std::mutex mu_;
  std::condition_variable ended_;
  std::set<int> open_;  // the connections' sockets, shut down if the server goes first
  std::vector<std::thread> connections_;
  std::vector<Visit> visits_;
};
