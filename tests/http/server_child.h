#pragma once
// The server in a child process of its own, at a low limit of open files, as
// the program runs it (its limits fitted to that number), so that running
// out of descriptors ends the child and not the tests. It answers "/" with a
// page the size of the phone app, "/events" with a push stream of a piece
// every 100 ms, and anything else with a small JSON document.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

class ServerChild {
 public:
  // Starved: it starts with every descriptor taken but one, as if the rest
  // of the program held them, until feed().
  enum class Start { normal, starved };
  ServerChild(unsigned short port, std::size_t openFiles, Start start = Start::normal);
  ~ServerChild();
  ServerChild(const ServerChild&) = delete;
  ServerChild& operator=(const ServerChild&) = delete;

  // False when the server did not start.
  bool started() const { return started_; }
  // Empty while the child runs; otherwise how it ended.
  std::string ended();
  // The same, after waiting up to `limit` for it to end.
  std::string endedWithin(std::chrono::milliseconds limit);
  // Gives a starved server back the descriptors it was kept from.
  void feed();

 private:
  pid_t pid_ = -1;
  bool started_ = false;
  std::string ended_;
};

// The size of the page the child serves at "/".
inline constexpr std::size_t childPageBytes = 100 * 1024;
