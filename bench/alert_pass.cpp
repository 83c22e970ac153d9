// What one pass of the alerts loop costs: against the simulated League client
// over HTTPS (the lobby: one phase reading; champion select with the
// player's turn already alerted: the phase and the session), and against an
// in-process client holding the same session, which leaves the program's own
// work (settings copy, session scan) alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "alerts/notify_loop.h"
#include "figures.h"
#include "common/fake_league.h"
#include "client/league_client.h"
#include "common/sim_process.h"

using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
  double p50, p99, mean;
};

Figures timePasses(int passes, const std::function<void()>& pass) {
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(passes));
  for (int i = 0; i < passes; ++i) {
    auto start = Clock::now();
    pass();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  double sum = 0;
  for (double m : micros) sum += m;
  std::sort(micros.begin(), micros.end());
  auto at = [&](double share) {
    return micros[static_cast<std::size_t>(share * static_cast<double>(micros.size() - 1))];
  };
  return {at(0.50), at(0.99), sum / static_cast<double>(micros.size())};
}

void print(const char* what, int passes, Figures f) {
  std::printf("alert-loop pass, %s, %d passes: p50 %.0f us, p99 %.0f us, mean %.0f us\n", what, passes, f.p50, f.p99,
              f.mean);
  figure(std::string("alert-loop pass, ") + what + ", p50", format(f.p50, 0, "us"));
}

}  // namespace

int main() {
  SimProcess sim;
  sim.requireReady();
  TempDir data;
  SettingsStore store([&data] { return data.path(); });
  std::atomic<bool> autoAcceptOn{false};
  NotifyLoop loop;
  Ntfy ntfy(client::makeWebHttpClient(), sim.webURL(), store);
  auto league = client::makeLeagueClient("", [folder = sim.folder()] { return folder; });

  sim.control("POST", "/sim/phase", {{"phase", "Lobby"}});
  loop.notifyPass(*league, ntfy, autoAcceptOn);  // finds the client and loads the settings
  auto pass = [&] { loop.notifyPass(*league, ntfy, autoAcceptOn); };
  print("lobby, simulated client over HTTPS", 300, timePasses(300, pass));

  sim.control("POST", "/sim/phase", {{"phase", "ChampSelect"}});
  nlohmann::json session = sim.post("/sim/advance");  // the bans run, the player's among them
  loop.notifyPass(*league, ntfy, autoAcceptOn);       // its alert goes out once
  loop.senders().waitUntilIdle();
  if (sim.control("GET", "/sim/ntfy").size() != 1) {
    std::fprintf(stderr, "expected exactly one ban alert\n");
    return 1;
  }
  print("champion select, simulated client over HTTPS", 300, timePasses(300, pass));

  FakeLeague fake;
  fake.reply("GET /lol-gameflow/v1/gameflow-phase", 200, "ChampSelect");
  fake.reply("GET /lol-champ-select/v1/session", 200, session);
  NotifyLoop inProcess;
  inProcess.notifyPass(fake, ntfy, autoAcceptOn);
  inProcess.senders().waitUntilIdle();
  print("champion select, in-process client", 20000,
        timePasses(20000, [&] { inProcess.notifyPass(fake, ntfy, autoAcceptOn); }));
  return 0;
}
