#pragma once
// Connection abuse from the LAN, played on loopback: hundreds of connections
// that never send a request and hundreds that trickle their headers one byte
// a second, from one address or spread over many, reopened whenever the
// server closes them; meanwhile one phone polls the state from an address of
// its own. Shared by the test (what must hold) and the benchmark (how fast
// the phone is served meanwhile).
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct AbuseOptions {
  unsigned short port = 0;
  std::string pin;
  pid_t program = -1;  // watched for memory and threads
  std::vector<std::string> abuserAddresses;
  int idle = 500;
  int tricklers = 200;
  std::chrono::seconds length{15};
  std::string phoneAddress = "127.0.0.1";
  std::chrono::milliseconds phoneEvery{250};
};

struct AbuseReport {
  int phonePolls = 0;
  std::vector<std::string> phoneRefusals;  // what went wrong, per refused poll
  std::vector<double> phoneMs;              // latency of each poll that was answered
  long connectsMade = 0, connectsFailed = 0;
  // Seconds from connecting to being closed by the server, per trickler connection it closed.
  std::vector<double> tricklerLifetimes;
  // The longest a trickler stayed open, counting those still open at the end.
  double longestTrickler = 0;
  long memoryBeforeKiB = -1, memoryPeakKiB = -1, memoryAfterKiB = -1;
  long threadsBefore = -1, threadsPeak = -1, threadsAfter = -1;
  // The program's threads every 250 ms after the abuse ended, until they were back or stopped falling.
  std::vector<long> threadsLettingGo;
};

// Runs the abuse for `length`, then closes every abusing connection and
// gives the program a few seconds to let go of them.
AbuseReport runAbuse(const AbuseOptions& options);

// The value below which `share` of the values lie (share 0.99: p99).
double percentile(std::vector<double> values, double share);
