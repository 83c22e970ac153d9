/*
 * Drives the simulated client through match phases and puts one fault into each episode. Every
 * episode first enters a phase and waits for the phone to see it, so that the fault strikes a
 * steady state. Restarts also measure how soon the program calls the new process. The random
 * engine is shared with the caller and picks phases, paths and pauses.
 */
#include "episodes.h"

#include <signal.h>

#include <algorithm>
#include <thread>

using namespace std::chrono_literals;

namespace soak {

Episodes::Episodes(League& league, Program& program, Phone& phone, std::mt19937& random)
    : league_(league), program_(program), phone_(phone), random_(random), turn_(static_cast<int>(random() % 5)) {}

void Episodes::enterPhase(const std::string& phase) {
  league_.setPhase(phase);
  // The armed lock-in loop works only while a champion is armed.
  if (phase == "ChampSelect") program_.post("/api/champion/arm", R"({"championId":157})");
  auto set = Clock::now();
  // The answer must also be newer than `set`, since the phone may already show this phase from
  // before. After 12 s the script goes on regardless.
  while (Clock::now() - set < 12s && !(phone_.lastPhase() == phase && phone_.lastAnswerAt() > set)) {
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(3s);  // two polls or more in the steady phase
}

void Episodes::calm(Clock::time_point until) {
  static const char* match[] = {"Lobby", "Matchmaking", "ReadyCheck", "ChampSelect", "InProgress"};
  // The time is checked only between phases, so the last one may run past `until`.
  for (int i = 0; Clock::now() < until; ++i) enterPhase(match[i % 5]);
}

std::vector<std::string> Episodes::somePathsOfPhase() {
  auto paths = league_.pathsOfPhase();
  std::shuffle(paths.begin(), paths.end(), random_);
  // One to three paths: with five the draw is 1 + 0..2, with one it is 1 + 0. The list must not be
  // empty, or the remainder would divide by zero.
  paths.resize(1 + random_() % std::min<std::size_t>(3, paths.size()));
  return paths;
}

void Episodes::restart(int signal, std::chrono::milliseconds down) {
  // Kept now because start() sets the phase back to "None".
  std::string phase = league_.phase();
  league_.end(signal);
  std::this_thread::sleep_for(down);
  league_.start();
  ++restarts_;
  league_.setPhase(phase);
  auto ready = league_.readyAt();
  while (league_.requests() == 0 && Clock::now() - ready < 10s) std::this_thread::sleep_for(20ms);
  // A client not called within 10 s adds no time, so fewer times than restarts means one was never
  // found.
  if (league_.requests() > 0) found_.push_back(std::chrono::duration<double>(Clock::now() - ready).count());
  if (phase == "ChampSelect") program_.post("/api/champion/arm", R"({"championId":157})");
}

void Episodes::next() {
  static const char* phases[] = {"None", "Lobby", "Matchmaking", "ReadyCheck", "ReadyCheck", "ChampSelect",
                                 "ChampSelect", "ChampSelect", "InProgress"};
  // Repeated entries are weights: ChampSelect comes up three times in nine, ReadyCheck twice.
  enterPhase(phases[random_() % std::size(phases)]);
  const auto hold = 5s;
  switch (turn_++ % 5) {
    case 0:
      done_["restarts after SIGKILL"]++;
      restart(SIGKILL, std::chrono::milliseconds(random_() % 2000));
      break;
    case 1:
      done_["stalls past the deadline"]++;
      for (const auto& path : somePathsOfPhase()) league_.stall(path);
      std::this_thread::sleep_for(hold);
      league_.clearFaults();
      break;
    case 2:
      done_["stretches of garbage, 500s and cut-off bodies"]++;
      for (const auto& path : somePathsOfPhase()) league_.answerBadly(path);
      std::this_thread::sleep_for(hold);
      league_.clearFaults();
      break;
    case 3:
      done_["stretches of dropped connections"]++;
      for (auto until = Clock::now() + hold; Clock::now() < until;) {
        league_.dropConnections();
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random_() % 500));
      }
      league_.clearFaults();
      break;
    default:
      done_["restarts after SIGTERM"]++;
      restart(SIGTERM, std::chrono::milliseconds(1000 + random_() % 3000));
      break;
  }
}

void Episodes::settle() {
  // The client must be up before enterPhase(), whose control call throws without one.
  if (!league_.up()) league_.start();
  league_.clearFaults();
  std::this_thread::sleep_for(recoveryAllowance);
  enterPhase("Lobby");
}

std::string Episodes::summary() const {
  std::string text = "faults:";
  for (const auto& [what, count] : done_) text += " " + std::to_string(count) + " " + what + ";";
  if (done_.empty()) text += " none";
  return text;
}

}  // namespace soak
