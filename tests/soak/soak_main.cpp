// The fault soak: Pickwire as the player runs it, one phone polling every
// 1.5 s and every loop busy, while the simulated League client is killed and
// restarted on new ports, hangs past the 4 s deadline, answers garbage, 500s
// and cut-off bodies, and drops its connections. Bounded in time:
//
//   pickwire-soak [--seconds N] [--seed N]     (default 600 s)
//
// It fails (exit status 1) when Pickwire crashes, when a state poll answers
// wrongly or later than its bound, when a restarted client is not found
// within 3.5 s, or when the threads at the end differ from those after the
// 20 s warm-up, or the open files are more.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/free_port.h"
#include "common/http_client.h"
#include "common/pickwire_process.h"
#include "common/loopback_http.h"
#include "common/process_stats.h"
#include "episodes.h"
#include "league.h"
#include "phone.h"
#include "timeline.h"

using namespace std::chrono_literals;
using namespace soak;

namespace {

struct Holdings {
  long threads = -1, files = -1;
  std::map<std::string, int> kinds;
  bool operator==(const Holdings& other) const { return threads == other.threads && files == other.files; }
};

// The kinds of open files whose count differs, for the failure message.
std::string filesThatDiffer(const Holdings& before, const Holdings& after) {
  std::map<std::string, std::pair<int, int>> both;
  for (const auto& [kind, n] : before.kinds) both[kind].first = n;
  for (const auto& [kind, n] : after.kinds) both[kind].second = n;
  std::string text;
  for (const auto& [kind, n] : both) {
    if (n.first != n.second) text += "\n  " + kind + ": " + std::to_string(n.first) + " -> " + std::to_string(n.second);
  }
  return text;
}

// Twelve calls at once while the client answers half a second late: the
// program's pool of League connections fills to its limit, so two readings
// after it compare like with like (the pool otherwise holds as many
// connections as the busiest moment since the last failure needed). The
// current rune page is always read from the client itself; the state poll
// is not while the event stream is live.
void fillConnectionPool(League& league, unsigned short port, const std::string& pin) {
  const std::string pagePath = "/lol-perks/v1/currentpage";
  league.slowDown(pagePath, 500ms);
  std::vector<std::thread> requests;
  for (int i = 0; i < 12; ++i) {
    requests.emplace_back([&] { LoopbackHttp(port, "127.0.0.3").get("/api/runes/current", {"X-Pin: " + pin}); });
  }
  for (auto& request : requests) request.join();
  league.slowDown(pagePath, 0ms);
}

// Threads and open files once they have stayed the same for a second
// (connections and exchanges come and go); the last reading otherwise. Only
// the phone's connection should be open: the player's other calls hang up first.
Holdings settledHoldings(pid_t pid, Program& program) {
  program.hangUp();
  Holdings last{threadCount(pid), openFileCount(pid), {}};
  int same = 0;
  for (auto until = Clock::now() + 15s; same < 5 && Clock::now() < until;) {
    std::this_thread::sleep_for(200ms);
    Holdings now{threadCount(pid), openFileCount(pid), {}};
    same = now == last ? same + 1 : 0;
    last = now;
  }
  last.kinds = openFileKinds(pid);
  return last;
}

}  // namespace

int soakMain(int argc, char** argv) {
  long seconds = 600;
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--seconds") seconds = std::atol(argv[i + 1]);
    if (option == "--seed") seed = static_cast<unsigned>(std::atol(argv[i + 1]));
  }
  const auto warmUp = 20s;
  std::printf("fault soak: %ld s, seed %u\n", seconds, seed);
  std::fflush(stdout);

  TempDir temp;
  Timeline timeline;
  std::mt19937 random(seed);
  League league(temp.file("league"), freeLoopbackPort(), timeline, random);
  league.start();
  league.setPhase("Lobby");

  unsigned short port = freeLoopbackPort();
  ChildProcess pickwire(buildPath("pickwire"), {},
                        pickwireEnvironment(port, temp.file("data"), temp.file("league"), league.webURL()));
  std::string pin = pinFromBanner(pickwire.readUntil("Keep this window open", 20s));
  if (pin.empty()) {
    std::printf("FAILED: no banner from Pickwire: %s\n", pickwire.output().c_str());
    return 1;
  }
  const pid_t pid = pickwire.pid();
  Program program{port, pin};
  program.post("/api/auto", R"({"enabled":true})");

  Phone phone(port, pin, timeline);
  Episodes episodes(league, program, phone, random);
  const auto start = Clock::now(), end = start + std::chrono::seconds(seconds);

  // Warm-up: a match's phases without faults.
  episodes.calm(start + warmUp);
  fillConnectionPool(league, port, pin);
  Holdings warm = settledHoldings(pid, program);
  long warmMemory = anonymousKiB(pid);
  std::printf("after the warm-up: %ld threads, %ld open files, private (anonymous) memory %ld KiB\n", warm.threads,
              warm.files, warmMemory);
  std::fflush(stdout);

  // Room at the end for the program to settle after the last fault.
  const auto settle = 15s;
  while (Clock::now() + settle + 12s < end && processRunning(pid)) episodes.next();

  episodes.settle();
  fillConnectionPool(league, port, pin);
  Holdings last = settledHoldings(pid, program);
  long lastMemory = anonymousKiB(pid);
  bool alive = processRunning(pid);

  auto verdict = timeline.judge(start);
  const auto& found = episodes.rediscoveries();
  double slowestFind = 0;
  for (double s : found) slowestFind = std::max(slowestFind, s);

  std::printf("%s\n", episodes.summary().c_str());
  std::printf("phone: %d state polls, %d not connected, %d in steady stretches, longest %.1f s\n", verdict.polls,
              verdict.offline, verdict.steady, verdict.longestPoll.count() / 1000.0);
  std::printf("restarted client found by the program: %zu times, slowest %.2f s after it was ready (bound 3.5 s)\n",
              found.size(), slowestFind);
  std::printf("at the end: %ld threads, %ld open files (after the warm-up: %ld, %ld)\n", last.threads, last.files,
              warm.threads, warm.files);
  std::printf("private (anonymous) memory: %ld KiB after the warm-up, %ld KiB at the end\n", warmMemory, lastMemory);

  bool failed = false;
  auto fail = [&failed](const std::string& why) {
    std::printf("FAILED: %s\n", why.c_str());
    failed = true;
  };
  if (!alive) fail("Pickwire ended during the soak (exit status " + std::to_string(pickwire.wait(0ms).value_or(-1)) + ")");
  for (std::size_t i = 0; i < verdict.problems.size() && i < 40; ++i) fail(verdict.problems[i]);
  if (verdict.problems.size() > 40) fail(std::to_string(verdict.problems.size() - 40) + " more problems");
  if (slowestFind > 3.5) fail("a restarted client took longer than 3.5 s to be found");
  if (found.size() < episodes.restarts()) fail("a restarted client was never found");
  if (last.threads != warm.threads) fail("threads changed from " + std::to_string(warm.threads) + " to " + std::to_string(last.threads));
  // The League client's connections come and go with its restarts (the
  // event stream's among them): fewer at the end is no leak, more is.
  if (last.files > warm.files) {
    fail("open files grew from " + std::to_string(warm.files) + " to " + std::to_string(last.files) +
         filesThatDiffer(warm, last));
  }
  std::printf(failed ? "soak FAILED\n" : "soak passed\n");
  return failed ? 1 : 0;
}

int main(int argc, char** argv) {
  try {
    return soakMain(argc, argv);
  } catch (const std::exception& error) {
    // Unwound, so the program and the simulated client are ended too.
    std::printf("FAILED: the soak itself stopped: %s\n", error.what());
    return 1;
  }
}
