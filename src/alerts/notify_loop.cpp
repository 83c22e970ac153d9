#include "alerts/notify_loop.h"

#include "league/resources.h"
#include "league/session.h"
#include "support/json_read.h"

using namespace json_read;

void NotifyLoop::notifyPass(league::Api& league, const Ntfy& ntfy, const std::atomic<bool>& autoAcceptOn) {
  std::string phase;
  try {
    auto reading = league::readPhase(league);
    if (reading.status != 200) {
      previousPhase_.clear();
      return;
    }
    phase = reading.name.value_or("");
  } catch (const std::exception&) {
    previousPhase_.clear();
    return;
  }

  settingsT settings = ntfy.settings().getSettings();
  if (phase == "ReadyCheck" && previousPhase_ != "ReadyCheck" && settings.NotifyMatch) {
    send(ntfy, autoAcceptOn.load() ? "Match found. Auto-accept is on." : "Match found. Open Pickwire to accept.");
  }
  if (phase == "ChampSelect") {
    alertTurns(league, ntfy, settings);
  } else {
    // Action ids repeat from one game to the next, so the keys of a finished
    // champion select must go at the first good reading outside it, even when
    // a failed reading came in between.
    alerted_.clear();
  }
  previousPhase_ = phase;
}

void NotifyLoop::alertTurns(league::Api& league, const Ntfy& ntfy, const settingsT& settings) {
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
    // Marked handled even with the switch off, so turning it on mid-turn brings no alert.
    if (!alerted_.insert(type + "-" + std::to_string(toInt(action, "id"))).second) continue;
    if (type == "ban" && settings.NotifyBan) send(ntfy, "Your turn to ban.");
    if (type == "pick" && settings.NotifyPick) send(ntfy, "Your turn to pick.");
  }
}

void NotifyLoop::send(const Ntfy& ntfy, const char* message) {
  senders_.start([ntfy, message] { ntfy.sendNtfy("Pickwire", message, "high"); });
}
