#pragma once
// The simulated League client as the soak treats it: killed and restarted
// on a new port, made to hang, to answer garbage, 500s and cut-off bodies,
// and to drop its connections. Every change is marked on the timeline.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/sim_process.h"
#include "timeline.h"

namespace soak {

class League {
 public:
  // The client writes its lockfile into `folder`; its web port (the CDN, ntfy
  // and the control calls) stays the same across restarts.
  League(std::string folder, unsigned short webPort, Timeline& timeline, std::mt19937& random);

  // Starts it on a port it has not used before; returns when its lockfile is written.
  void start();
  // SIGKILL leaves its lockfile behind, as a crash does; SIGTERM removes it.
  void end(int signal);
  bool up() const { return sim_ != nullptr; }
  Clock::time_point readyAt() const { return readyAt_; }
  const std::string& webURL() const { return webURL_; }

  // Sets the phase (a fresh ready check or session with it).
  void setPhase(const std::string& phase);
  const std::string& phase() const { return phase_; }
  // The client calls the state poll makes in the current phase.
  std::vector<std::string> pathsOfPhase() const;

  void stall(const std::string& path);     // answers past the 4 s deadline
  void answerBadly(const std::string& path);  // garbage, a 500 or a cut-off body
  void dropConnections();
  void clearFaults();
  // Answers on `path` come `delay` late, well within the deadline (no fault); nothing: on time again.
  void slowDown(const std::string& path, std::chrono::milliseconds delay);

  // League client requests served since the last start (control calls not counted).
  long requests();

 private:
  nlohmann::json control(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr);

  std::string folder_;
  unsigned short webPort_;
  std::string webURL_;
  Timeline& timeline_;
  std::mt19937& random_;
  std::unique_ptr<SimProcess> sim_;
  std::vector<unsigned short> portsUsed_;
  Clock::time_point readyAt_{};
  std::string phase_ = "None";
};

}  // namespace soak
