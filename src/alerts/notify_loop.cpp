#include "alerts/notify_loop.h"

#include "league/paths.h"
#include "league/resources.h"
#include "league/session.h"
#include "support/json_read.h"

using namespace json_read;

void NotifyLoop::notifyPass(league::Api& league, const Ntfy& ntfy, const std::atomic<bool>& autoAcceptOn,
                            const ArmingOf& arming) {
  std::string phase;
  try {
    auto reading = league::readPhase(league);
    if (reading.status != 200) return;
    phase = reading.name.value_or("");
  } catch (const std::exception&) {
    return;
  }
  settingsT settings = ntfy.settings().getSettings();
  alertReadyCheck(league, ntfy, settings, phase == "ReadyCheck", autoAcceptOn.load());
  if (phase == "ChampSelect") {
    alertTurns(league, ntfy, settings, arming);
  } else if (!turnKeys_.empty()) {
    forgetTurnsWithoutSession(league);
  }
}

void NotifyLoop::alertReadyCheck(league::Api& league, const Ntfy& ntfy, const settingsT& settings,
                                 bool phaseReadyCheck, bool autoAccept) {
  if (!readyCheckOpen_ && !phaseReadyCheck) return;
  league::Reply check;
  try {
    check = league.lcu("GET", league::paths::readyCheck);
  } catch (const std::exception&) {
    return;  // unknown: an open check stays open, a new one waits for the next pass
  }
  // 404: no ready check at all. Any other failure tells nothing.
  if (check.status != 200 && check.status != 404) return;
  const bool inProgress = check.status == 200 && text(check.value, "state") == "InProgress";
  // Only the ready check says when it is over: a phase that flickers while
  // it is in progress is the same ready check.
  if (!inProgress) {
    readyCheckOpen_ = false;
    return;
  }
  if (readyCheckOpen_ || !phaseReadyCheck) return;
  readyCheckOpen_ = true;
  // Marked announced even with the switch off, so turning it on mid-check brings no alert.
  send(ntfy, settings.NotifyMatch, autoAccept ? Alert::matchFoundAutoAccept : Alert::matchFound);
}

void NotifyLoop::alertTurns(league::Api& league, const Ntfy& ntfy, const settingsT& settings,
                            const ArmingOf& arming) {
  std::optional<nlohmann::json> session;
  try {
    session = league::readSession(league);
  } catch (const std::exception&) {
    return;
  }
  if (!session) return;
  for (const auto& action : league::myActions(*session)) {
    // The same rule as the rest of champion select: the ten bans are marked
    // in progress during planning, before anyone may ban.
    if (!league::isRunning(action, *session)) continue;
    const std::string type = text(action, "type");
    if (type != "ban" && type != "pick") continue;
    const bool ban = type == "ban";
    const std::int64_t id = toInt(action, "id");
    const TurnArming armed = arming ? arming(id) : TurnArming::none;
    const std::string key = type + "-" + std::to_string(id);
    const bool switchOn = ban ? settings.NotifyBan : settings.NotifyPick;
    const Alert failed = ban ? Alert::banArmedFailed : Alert::pickArmedFailed;
    // Marked handled even with the switch off, so turning it on mid-turn brings no alert.
    if (turnKeys_.insert(key).second) {
      if (armed == TurnArming::failed) {
        // Refused before the turn's first alert: one alert says both.
        turnKeys_.insert(key + "-failed");
        send(ntfy, switchOn, failed);
      } else if (armed == TurnArming::none) {
        send(ntfy, switchOn, ban ? Alert::banTurn : Alert::pickTurn);
      } else {
        send(ntfy, switchOn, ban ? Alert::banTurnArmed : Alert::pickTurnArmed);
      }
    } else if (armed == TurnArming::failed && turnKeys_.insert(key + "-failed").second) {
      send(ntfy, switchOn, failed);
    }
  }
}

void NotifyLoop::forgetTurnsWithoutSession(league::Api& league) {
  try {
    if (league.lcu("GET", league::paths::session).status == 404) turnKeys_.clear();
  } catch (const std::exception&) {
    // Unknown: the turns stay handled.
  }
}

void NotifyLoop::send(const Ntfy& ntfy, bool switchOn, Alert alert) {
  if (!switchOn || !rate_.take()) return;
  const AlertWords& words = wordsOf(alert);
  senders_.start([ntfy, words] { ntfy.sendNtfy(alertTitle, words.message, words.priority); });
}
