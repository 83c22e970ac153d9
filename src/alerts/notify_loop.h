#pragma once
// The alerts loop: every pass reads the game-flow phase and, in champion
// select, the session, and sends an alert when a match is found or when the
// player's turn to ban or pick begins. Each alert goes out on a sender of its
// own, so the loop never waits for the ntfy server.
#include <atomic>
#include <set>
#include <string>

#include "alerts/alert_senders.h"
#include "alerts/ntfy.h"
#include "league/api.h"

class NotifyLoop {
 public:
  // One pass. A failed phase reading forgets the previous phase, so a ready
  // check still open afterwards alerts again. Never throws.
  void notifyPass(league::Api& league, const Ntfy& ntfy, const std::atomic<bool>& autoAcceptOn);

  AlertSenders& senders() { return senders_; }

 private:
  void alertTurns(league::Api& league, const Ntfy& ntfy, const settingsT& settings);
  void send(const Ntfy& ntfy, const char* message);

  // Owned by the loop's thread alone.
  std::string previousPhase_;
  // "<type>-<id>" of the turns already handled in this champion select.
  std::set<std::string> alerted_;
  AlertSenders senders_;
};
