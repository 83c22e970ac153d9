#include "alerts/notify_loop.h"

#include "champselect/lcu_paths.h"
#include "champselect/session.h"
#include "support/json_read.h"

using namespace json_read;
namespace paths = champselect::paths;

void NotifyLoop::notifyPass(client::LeagueApi& league, const Ntfy& ntfy, const std::atomic<bool>& autoAcceptOn) {
  std::string phase;
  try {
    auto reply = league.lcu("GET", paths::gameflowPhase);
    if (reply.status != 200) {
      previousPhase_.clear();
      return;
    }
    phase = text(reply.value);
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

void NotifyLoop::alertTurns(client::LeagueApi& league, const Ntfy& ntfy, const settingsT& settings) {
  client::LcuReply reply;
  try {
    reply = league.lcu("GET", paths::session);
  } catch (const std::exception&) {
    return;
  }
  if (reply.status != 200) return;
  const auto& session = asObject(reply.value);
  if (!session.contains("localPlayerCellId")) return;
  const auto localCell = toInt(session, "localPlayerCellId");
  for (const auto& group : listAt(session, "actions")) {
    for (const auto& action : asList(group)) {
      // The same rule as the rest of champion select: the ten bans are marked
      // in progress during planning, before anyone may ban.
      if (toInt(action, "actorCellId") != localCell || flag(action, "completed") ||
          !champselect::isRunning(action, session)) {
        continue;
      }
      const std::string type = text(action, "type");
      if (type != "ban" && type != "pick") continue;
      // Marked handled even with the switch off, so turning it on mid-turn brings no alert.
      if (!alerted_.insert(type + "-" + std::to_string(toInt(action, "id"))).second) continue;
      if (type == "ban" && settings.NotifyBan) send(ntfy, "Your turn to ban.");
      if (type == "pick" && settings.NotifyPick) send(ntfy, "Your turn to pick.");
    }
  }
}

void NotifyLoop::send(const Ntfy& ntfy, const char* message) {
  senders_.start([ntfy, message] { ntfy.sendNtfy("Pickwire", message, "high"); });
}
