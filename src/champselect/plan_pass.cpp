#include "champselect/plan_pass.h"

#include <algorithm>

#include "champselect/pick_ban.h"
#include "champselect/plan_reasons.h"
#include "league/paths.h"
#include "league/resources.h"
#include "league/session.h"
#include "league/timer_clock.h"
#include "support/json_read.h"

namespace paths = league::paths;

namespace champselect {
using namespace json_read;
using nlohmann::json;
using Side = PlanRecord::Side;
using std::chrono::milliseconds;

namespace {

const char* typeOf(PlanKind kind) { return kind == PlanKind::pick ? "pick" : "ban"; }

// The player's first action of the kind still to be completed.
std::optional<json> playerAction(const json& session, PlanKind kind) {
  for (auto& action : league::myActions(session)) {
    if (text(action, "type") == typeOf(kind)) return action;
  }
  return std::nullopt;
}

// The client's pickable or bannable list; nothing when it cannot be read.
std::optional<std::set<std::int64_t>> allowedNow(league::Api& league, PlanKind kind) {
  try {
    auto reply = league.lcu("GET", kind == PlanKind::ban ? paths::bannable : paths::pickable);
    if (reply.status != 200 || !reply.value.is_array()) return std::nullopt;
    std::set<std::int64_t> allowed;
    for (const auto& id : reply.value) allowed.insert(toInt(id));
    return allowed;
  } catch (const std::exception&) {
    return std::nullopt;  // the session's own record still rules out bans and picks
  }
}

bool lasting(Block block) { return block != Block::teammateWants && block != Block::notAllowed; }

class SidePass {
 public:
  SidePass(league::Api& league, PlanRecord& plan, const NameOf& nameOf, PlanKind kind, Side copy)
      : league_(league), plan_(plan), nameOf_(nameOf), kind_(kind), copy_(std::move(copy)) {}

  std::optional<milliseconds> run(const json& session) {
    const auto action = playerAction(session, kind_);
    if (!action) {
      // Completed by hand on the PC, or the draft went past it.
      write([](Side& side) { side.active = false; });
      return std::nullopt;
    }
    const std::int64_t actionId = toInt(*action, "id");
    if (actionId != copy_.actionId) {
      // A pick order swap or a trade moved the player's action.
      if (!write([&](Side& side) {
            side.actionId = actionId;
            side.started = false;
            side.hovered.clear();
            side.refused.clear();
          })) {
        return std::nullopt;
      }
      copy_ = plan_.copy(kind_);
    }
    if (!league::isRunning(*action, session)) {
      // Only what lasts is worth a reason before the turn: a hover may end.
      explain(firstTakeable(session, kind_, copy_.championIds, std::nullopt, copy_.refused), true);
      return std::nullopt;
    }
    return running(session, *action);
  }

 private:
  league::Api& league_;
  PlanRecord& plan_;
  const NameOf& nameOf_;
  const PlanKind kind_;
  Side copy_;

  bool write(const std::function<void(Side&)>& change) { return plan_.update(kind_, copy_.generation, change); }
  void reason(const std::string& text) {
    write([&](Side& side) {
      if (std::find(side.reasons.begin(), side.reasons.end(), text) == side.reasons.end()) side.reasons.push_back(text);
    });
  }
  void end(PlanRecord::Outcome outcome, const std::string& text) {
    write([&](Side& side) {
      side.active = false;
      side.outcome = outcome;
      side.reasons.push_back(text);
    });
  }

  // One reason for each passed-over choice that has none yet.
  void explain(const Choice& choice, bool lastingOnly) {
    const std::optional<std::string> next =
        choice.championId ? std::optional(nameOf_(*choice.championId)) : std::nullopt;
    for (const auto& passed : choice.passedOver) {
      if (copy_.explained.contains(passed.championId) || (lastingOnly && !lasting(passed.block))) continue;
      const std::string text = passedOverReason(passed.block, nameOf_(passed.championId), next);
      write([&](Side& side) {
        side.explained.insert(passed.championId);
        side.reasons.push_back(text);
      });
      copy_.explained.insert(passed.championId);
    }
  }

  std::optional<milliseconds> running(const json& session, const json& action) {
    const std::int64_t onAction = toInt(action, "championId");
    if (!copy_.started) {
      write([&](Side& side) {
        side.started = true;
        side.startChampion = onAction;
      });
      copy_.startChampion = onAction;
    } else if (onAction != 0 && onAction != copy_.startChampion && !copy_.hovered.contains(onAction)) {
      end(PlanRecord::Outcome::byHand, stoppedByHand);
      return std::nullopt;
    }

    const auto timer = league::timerOf(session);
    const bool trusted = league::timeLeftTrusted(session);
    const bool ban = kind_ == PlanKind::ban;
    if (!copy_.refused.empty() && trusted && timer.msLeft < lastSafeMs) {
      end(PlanRecord::Outcome::failed, ban ? banTooLate : pickTooLate);
      return std::nullopt;
    }

    const Choice choice = firstTakeable(session, kind_, copy_.championIds, allowedNow(league_, kind_), copy_.refused);
    explain(choice, false);
    const PlayerTurn turn{session, action};
    if (!choice.championId) {
      // Nothing the player did not choose is ever locked. A ban completed
      // with no champion still counts as the player's ban, not a dodge.
      if (!ban) {
        end(PlanRecord::Outcome::failed, noPickLeft);
      } else {
        const bool done = tryLock(turn, 0);
        end(done ? PlanRecord::Outcome::locked : PlanRecord::Outcome::failed, done ? noBanLeft : noBanLeftRefused);
      }
      return std::nullopt;
    }

    const std::int64_t champion = *choice.championId;
    const std::int64_t dueMs = std::max<std::int64_t>(copy_.lockWithSecondsLeft * 1000LL, lastSafeMs);
    const bool late = copy_.lockWithSecondsLeft > 0 && trusted;
    if (late && timer.msLeft > dueMs + lateLockSlackMs) {
      if (onAction != champion) {
        write([&](Side& side) { side.hovered.insert(champion); });
        int status = 500;
        try {
          status = league_.lcu("PATCH", paths::action(toInt(action, "id")), json{{"championId", champion}}).status;
        } catch (const std::exception&) {
          return std::nullopt;  // the client may be back on the next pass
        }
        if (status >= 300) return refusedNow(champion);
        reason(lockingReason(kind_, nameOf_(champion), copy_.lockWithSecondsLeft));
      }
      return milliseconds(timer.msLeft - dueMs);
    }

    write([&](Side& side) { side.hovered.insert(champion); });
    if (tryLock(turn, champion)) {
      end(PlanRecord::Outcome::locked, lockedReason(kind_, nameOf_(champion)));
      return std::nullopt;
    }
    return refusedNow(champion);
  }

  bool tryLock(const PlayerTurn& turn, std::int64_t champion) {
    try {
      return lockIn(league_, turn, champion) == LockIn::locked;
    } catch (const std::exception&) {
      return false;  // the client went away between the read and the lock
    }
  }

  // The client would not take the champion: the next pass, at once, reads
  // the session afresh and goes on with the next choice while time allows.
  std::optional<milliseconds> refusedNow(std::int64_t champion) {
    write([&](Side& side) { side.refused.insert(champion); });
    return milliseconds(0);
  }
};

}  // namespace

std::optional<milliseconds> planPass(league::Api& league, PlanRecord& plan, const NameOf& nameOf) {
  const Side sides[] = {plan.copy(PlanKind::ban), plan.copy(PlanKind::pick)};
  // A plan that acted is still shown until champion select ends.
  if (sides[0].championIds.empty() && sides[1].championIds.empty()) return std::nullopt;
  std::optional<json> session;
  try {
    session = league::readSession(league);
  } catch (const std::exception&) {
    return std::nullopt;  // keep the plan; the client may be back on the next pass
  }
  std::optional<milliseconds> next;
  for (const Side& copy : sides) {
    if (copy.championIds.empty()) continue;
    const PlanKind kind = &copy == &sides[0] ? PlanKind::ban : PlanKind::pick;
    if (!session || toInt(*session, "gameId") != copy.gameId) {
      plan.endIfUnchanged(kind, copy.generation);
      continue;
    }
    if (!copy.active) continue;
    const auto wanted = SidePass(league, plan, nameOf, kind, copy).run(*session);
    if (wanted && (!next || *wanted < *next)) next = wanted;
  }
  return next;
}

}  // namespace champselect
