// Connections the League client link opens for 1,000 lcu calls made by 8
// threads at once, counted by the simulated client; a pool that reuses its
// warm handles needs no more than one per thread.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "client/league_client.h"
#include "figures.h"
#include "common/sim_process.h"

int main() {
  SimProcess sim;
  sim.requireReady();
  auto league = client::makeLeagueClient("", [folder = sim.folder()] { return folder; });

  const int threads = 8, callsPerThread = 125;
  long before = sim.connections();
  std::atomic<int> failed{0};
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> callers;
  for (int t = 0; t < threads; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < callsPerThread; ++i) {
        try {
          if (league->lcu("GET", "/lol-gameflow/v1/gameflow-phase").status != 200) ++failed;
        } catch (const std::exception&) {
          ++failed;
        }
      }
    });
  }
  for (auto& caller : callers) caller.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long opened = sim.connections() - before;

  const int calls = threads * callsPerThread;
  std::printf("%d lcu GETs from %d threads: %d failed, %.0f calls/s\n", calls, threads, failed.load(),
              calls / seconds);
  std::printf("  connections opened: %ld (target <= %d)\n", opened, threads);
  figure("lcu: connections opened for 1,000 calls from 8 threads", std::to_string(opened), "<= 8",
         verdict(opened <= threads));
  return failed == 0 ? 0 : 1;
}
