#pragma once
// Clients that ask and never read the answers, played on loopback: each
// connection has a 1 KiB receive window, sends a pipeline of page requests at
// once and then only waits, so the server's writes to it block. A connection
// the server ends or refuses is opened again soon.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

struct NonReaderOptions {
  unsigned short port = 0;
  std::vector<std::string> from;  // loopback addresses, 127.x.y.z
  int connectionsPerAddress = 10;
  int pipelined = 60;
  // Each connection is closed by its client after this long and opened
  // again (never, when longer than the attack).
  std::chrono::milliseconds holdFor{std::chrono::hours(1)};
  // How soon a connection that ended is opened again.
  std::chrono::milliseconds reopenAfter{20};
};

struct NonReaderCounts {
  long opened = 0;  // connections started
  long ended = 0;   // seen closed or refused by the server
};

// Runs until `stop` is set, then closes every connection.
NonReaderCounts runNonReaders(const NonReaderOptions& options, const std::atomic<bool>& stop);
