/*
 * Owns the simulated client's process and turns each fault into a control call to it, with a mark
 * on the timeline. start() and end() create and drop the process; in between, the phase last set
 * is remembered here, to choose the paths worth disturbing and to build answers. Setting a phase
 * or a fault needs a running client, while clearing faults and counting requests also work without
 * one.
 */
#include "league.h"

#include <signal.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "common/free_port.h"

using namespace std::chrono_literals;

namespace soak {

League::League(std::string folder, unsigned short webPort, Timeline& timeline, std::mt19937& random)
    : folder_(std::move(folder)), webPort_(webPort), webURL_("http://127.0.0.1:" + std::to_string(webPort)),
      timeline_(timeline), random_(random) {}

void League::start() {
  unsigned short port = 0;
  // Draws again until the port is new, so that a program still calling an old port cannot reach
  // this client by chance.
  do {
    port = freeLoopbackPort();
  } while (std::find(portsUsed_.begin(), portsUsed_.end(), port) != portsUsed_.end());
  portsUsed_.push_back(port);
  // Marked first: the program may find the client before this call returns.
  timeline_.mark(Event::clientUp, std::to_string(port));
  // The web port may still be held by the ended process's last connections for a moment.
  for (int attempt = 0; attempt < 50 && !sim_; ++attempt) {
    auto sim = std::make_unique<SimProcess>(
        folder_, std::vector<std::string>{"--port", std::to_string(port), "--web-port", std::to_string(webPort_)});
    // A process that is not ready is destroyed at the end of its round. The 50 rounds add up to 5
    // s of pauses before the start counts as failed.
    if (sim->ready()) {
      sim_ = std::move(sim);
    } else {
      std::this_thread::sleep_for(100ms);
    }
  }
  if (!sim_) throw std::runtime_error("the simulated client did not start again");
  readyAt_ = Clock::now();
  phase_ = "None";
}

void League::end(int signal) {
  if (!sim_) return;
  // Marked before the signal, so that no poll failing because of it can predate the mark.
  timeline_.mark(Event::clientDown);
  ::kill(sim_->process().pid(), signal);
  sim_->process().wait(5s);
  sim_.reset();
}

void League::setPhase(const std::string& phase) {
  control("POST", "/sim/phase", {{"phase", phase}});
  // Reached only when the control call did not throw, so a failed change leaves the old phase
  // remembered.
  phase_ = phase;
  timeline_.mark(Event::phaseSet, phase);
}

std::vector<std::string> League::pathsOfPhase() const {
  // Present in every phase, so the list is never empty; Episodes relies on that when it draws from
  // it.
  std::vector<std::string> paths{"/lol-gameflow/v1/gameflow-phase"};
  if (phase_ == "ReadyCheck") paths.push_back("/lol-matchmaking/v1/ready-check");
  if (phase_ == "ChampSelect") {
    paths.insert(paths.end(), {"/lol-champ-select/v1/session", "/lol-champ-select/v1/pickable-champion-ids",
                               "/lol-champ-select/v1/bannable-champion-ids", "/lol-gameflow/v1/session"});
  }
  return paths;
}

void League::stall(const std::string& path) {
  // Marked first, as the fault may take effect before the control call returns.
  timeline_.mark(Event::stallOn, path);
  control("POST", "/sim/override", {{"path", path}, {"delayMs", 5000}});
}

void League::answerBadly(const std::string& path) {
  timeline_.mark(Event::badAnswersOn, path);
  static const char* garbage[] = {"<html><body>502 Bad Gateway</body></html>", "{\"phase\":", "[1,2,", "nul",
                                  "\u00ff\u00fe not text", ""};
  switch (random_() % 3) {
    case 0:
      // With status 200, only the body shows that the answer is bad.
      control("POST", "/sim/override", {{"path", path}, {"status", 200}, {"rawBody", garbage[random_() % 6]}});
      break;
    case 1:
      control("POST", "/sim/override",
              {{"path", path},
               {"status", 500},
               {"body", {{"errorCode", "RPC_ERROR"}, {"httpStatus", 500}, {"message", "Internal error"}}}});
      break;
    // The phase is a JSON string, so its quotes are added here: Lobby becomes "Lobby" before the
    // cut.
    default: {
      // The real answer, cut off halfway.
      std::string body = path == "/lol-gameflow/v1/gameflow-phase" ? "\"" + phase_ + "\"" : control("GET", "/sim/session").dump();
      control("POST", "/sim/override", {{"path", path}, {"status", 200}, {"rawBody", body}, {"cutBody", true}});
    }
  }
}

void League::dropConnections() {
  timeline_.mark(Event::drops);
  control("POST", "/sim/drop");
}

void League::slowDown(const std::string& path, std::chrono::milliseconds delay) {
  // Zero removes the override instead of setting one without delay. Neither case is marked, since
  // this is no fault.
  if (delay.count() == 0) {
    control("POST", "/sim/override/clear");
  } else {
    control("POST", "/sim/override", {{"path", path}, {"delayMs", delay.count()}});
  }
}

void League::clearFaults() {
  // With the client down there is nothing to clear, but the mark is still made.
  if (sim_) control("POST", "/sim/override/clear");
  timeline_.mark(Event::faultsCleared);
}

// -1 stands for no client or no count, apart from 0 for a client not called yet, which restart()
// waits on.
long League::requests() { return sim_ ? control("GET", "/sim/stats").value("requests", -1L) : -1; }

nlohmann::json League::control(const std::string& method, const std::string& path, const nlohmann::json& body) {
  if (!sim_) throw std::runtime_error("the simulated client is down");
  return sim_->control(method, path, body);
}

}  // namespace soak
