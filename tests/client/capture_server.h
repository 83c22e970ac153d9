#pragma once
// A plain-HTTP loopback server for tests that need to see the exact bytes a
// request carried, or an answer no real server would give (a body that
// stops halfway). One connection at a time.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CaptureServer {
 public:
  // Writes `reply` as it is after each request; with `holdOpen` the
  // connection then stays open, silent, until the server stops.
  explicit CaptureServer(std::string reply, bool holdOpen = false);
  ~CaptureServer();
  CaptureServer(const CaptureServer&) = delete;
  CaptureServer& operator=(const CaptureServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Every request received so far, head and body, as sent.
  std::vector<std::string> requests();

 private:
  void serve();
  void serveConnection(int fd);

  std::string reply_;
  bool holdOpen_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
