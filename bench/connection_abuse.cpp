// The phone's state poll (champion select, the simulated client behind it)
// while the LAN abuses the server: 500 idle and 200 header-trickling
// connections, reopened whenever closed, first from one address, then spread
// over a hundred; beside the same poll with nobody else connected.
#include <cstdio>
#include <map>

#include "common/child_process.h"
#include "common/connection_abuse.h"
#include "common/free_port.h"
#include "common/loopback_http.h"
#include "common/pickwire_process.h"
#include "common/sim_process.h"
#include "figures.h"

using namespace std::chrono_literals;

// One pickwire process and one simulated client serve all the cases in turn, so whatever an
// earlier case leaves in the process carries into the next; the quiet case runs first.
int main() {
  // The abuse cases ask for 500 + 200 = 700 connections at once; with too few descriptors the run
  // would measure this limit rather than the server.
  if (raiseOpenFileLimit(4096) < 4096) {
    std::fprintf(stderr, "needs 4096 open files (ulimit -n)\n");
    return 1;
  }
  SimProcess sim;
  sim.requireReady();
  sim.post("/sim/phase", {{"phase", "ChampSelect"}});
  TempDir data;
  unsigned short port = freeLoopbackPort();
  ChildProcess program(buildPath("pickwire"), {}, pickwireEnvironment(port, data.path(), sim.folder(), sim.webURL()));
  // The phone's polls need the PIN, which is read from the program's own printed banner, so no
  // case starts until that has appeared.
  std::string banner = program.readUntil("Keep this window open", 20s);
  AbuseOptions options;
  options.port = port;
  options.pin = pinFromBanner(banner);
  if (options.pin.empty()) {
    std::fprintf(stderr, "no banner: %s\n", banner.c_str());
    return 1;
  }
  options.program = program.pid();
  options.length = 30s;
  options.phoneEvery = 100ms;

  std::vector<std::string> hundred;
  // Runs from 1 to 100 in the last part, all inside the loopback block.
  for (int i = 1; i <= 100; ++i) hundred.push_back("127.0.1." + std::to_string(i));
  struct Case {
    std::string name;
    std::vector<std::string> from;
    int idle, tricklers;
  };
  const Case cases[] = {{"no abuse", {"127.0.0.2"}, 0, 0},
                        {"abuse from one address", {"127.0.0.2"}, 500, 200},
                        {"abuse from 100 addresses", hundred, 500, 200}};
  bool refused = false;
  for (const auto& c : cases) {
    options.abuserAddresses = c.from;
    options.idle = c.idle;
    options.tricklers = c.tricklers;
    AbuseReport report = runAbuse(options);
    double p50 = percentile(report.phoneMs, 0.5), p99 = percentile(report.phoneMs, 0.99);
    std::printf("%s: %d phone polls, %zu refused; latency p50 %.1f ms, p99 %.1f ms, max %.1f ms; %ld abusing "
                "connections; private memory at most %.1f MB, threads at most %ld\n",
                c.name.c_str(), report.phonePolls, report.phoneRefusals.size(), p50, p99,
                percentile(report.phoneMs, 1.0), report.connectsMade, report.memoryPeakKiB / 1024.0,
                report.threadsPeak);
    // Sticky across the cases: one refused phone poll makes the exit code 1, but the remaining
    // cases still run and print. A missed latency target shows only in its figure.
    refused = refused || !report.phoneRefusals.empty();
    std::string name = "phone's state poll, " + c.name;
    figure(name + ", p50", format(p50, 1, "ms"));
    // Only cases with idle connections are held to the target; the quiet one is the baseline.
    if (c.idle > 0) {
      figure(name + ", p99", format(p99, 1, "ms"), "< 100 ms", verdict(p99 < 100));
    } else {
      figure(name + ", p99", format(p99, 1, "ms"));
    }
  }
  return refused ? 1 : 0;
}
