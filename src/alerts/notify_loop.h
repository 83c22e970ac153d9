#pragma once
// The alerts loop: every pass reads the game-flow phase, the ready check and,
// in champion select, the session, and alerts when a match is found or when
// the player's turn to ban or pick begins. Each alert goes out on a sender of
// its own, so the loop never waits for the ntfy server.
//
// An alert is keyed by what it announces, and goes out once per key whatever
// the client's events say: a ready check from its opening (phase ReadyCheck,
// state InProgress) until the ready check itself reads over; a turn by its
// action id until the champion-select session is gone. A turn's only second
// alert is the failure of the action armed for the player. AlertRate caps
// them all on top.
#include <atomic>
#include <set>
#include <string>

#include "alerts/alert_senders.h"
#include "alerts/alert_table.h"
#include "alerts/ntfy.h"
#include "league/api.h"

// Threads: the alerts loop's own, alone; its senders run beside it and are
// waited for when it ends.
class NotifyLoop {
 public:
  explicit NotifyLoop(AlertRate::Clock clock = [] { return std::chrono::steady_clock::now(); }) : rate_(clock) {}

  // One pass; `arming` tells what became of an arming for one of the
  // player's actions (none when not given). A failed reading changes
  // nothing: no key is forgotten, so a reading that fails now and then never
  // repeats an alert. Never throws.
  void notifyPass(league::Api& league, const Ntfy& ntfy, const std::atomic<bool>& autoAcceptOn,
                  const ArmingOf& arming = {});

  AlertSenders& senders() { return senders_; }

 private:
  void alertReadyCheck(league::Api& league, const Ntfy& ntfy, const settingsT& settings, bool phaseReadyCheck,
                       bool autoAccept);
  void alertTurns(league::Api& league, const Ntfy& ntfy, const settingsT& settings, const ArmingOf& arming);
  // Outside champion select, forgets the turns once the client says there is
  // no session (404): action ids repeat from one game to the next.
  void forgetTurnsWithoutSession(league::Api& league);
  // Sends when the switch is on and the rate allows.
  void send(const Ntfy& ntfy, bool switchOn, Alert alert);

  // Owned by the loop's thread alone.
  bool readyCheckOpen_ = false;
  // "<type>-<id>" of the turns announced in this champion select, and
  // "<type>-<id>-failed" of the armed actions whose failure was.
  std::set<std::string> turnKeys_;
  AlertRate rate_;
  AlertSenders senders_;
};
