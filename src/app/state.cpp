#include "app/state.h"

#include <algorithm>
#include <functional>
#include <future>
#include <optional>

#include "champselect/catalogue.h"
#include "league/paths.h"
#include "league/resources.h"
#include "champselect/plan_api.h"
#include "champselect/summary.h"
#include "support/product.h"
#include "support/json_read.h"

namespace paths = league::paths;

using namespace json_read;
using nlohmann::json;

namespace {

json readyCheckRecord(const json& check) {
  return {{"state", member(check, "state")},
          {"response", member(check, "playerResponse")},
          {"timer", member(check, "timer")}};
}

// Whole seconds in the queue and the client's estimate (null when it gives
// none); nothing for a search without a time.
std::optional<json> queueRecord(const json& search) {
  const json& inQueue = member(search, "timeInQueue");
  if (!inQueue.is_number()) return std::nullopt;
  const json& estimate = member(search, "estimatedQueueTime");
  json record = {{"seconds", static_cast<std::int64_t>(std::max(0.0, inQueue.get<double>()))}, {"estimate", nullptr}};
  // An estimate of no time at all is no estimate.
  if (estimate.is_number() && estimate.get<double>() > 0) {
    record["estimate"] = static_cast<std::int64_t>(estimate.get<double>());
  }
  return record;
}

std::optional<json> readQueue(league::Api& league) {
  try {
    auto search = league::readSearch(league);
    return search ? queueRecord(*search) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // the phase stands without the time in queue
  }
}

// The queue's description, or its game mode when the description is empty;
// nothing when the client does not tell.
std::optional<std::string> readGameMode(league::Api& league) {
  try {
    auto gameflow = league.lcu("GET", paths::gameflowSession);
    if (gameflow.status != 200) return std::nullopt;
    const auto& queue = objectAt(objectAt(gameflow.value, "gameData"), "queue");
    auto description = text(queue, "description");
    return description.empty() ? text(queue, "gameMode") : description;
  } catch (const std::exception&) {
    return std::nullopt;  // the summary stands without the mode
  }
}

}  // namespace

Answer apiState(league::Api& league, const std::atomic<bool>& autoAcceptOn, const champselect::ArmedRecord& armed,
                const UpdateChecker& update, bool live, const champselect::PlanRecord* plan) {
  json answer = {{"connected", false},
                 {"live", live},
                 {"phase", "Offline"},
                 {"autoAccept", autoAcceptOn.load()},
                 {"spells", champselect::spellTable()},
                 {"version", appVersion},
                 {"update", update.updateView()}};
  if (plan) answer["plan"] = champselect::planView(*plan, armed, nullptr);
  league::Phase reading;
  try {
    reading = league::readPhase(league);
  } catch (const std::exception&) {
    return answer;
  }
  // Any status counts: an error answer of the client is not a phase, so it reads "None".
  const std::string phase = reading.name.value_or("None");
  answer["connected"] = true;
  answer["phase"] = phase;

  try {
    if (phase == "Matchmaking") {
      if (auto record = readQueue(league)) answer["queue"] = std::move(*record);
    } else if (phase == "ReadyCheck") {
      if (auto check = league::readReadyCheck(league)) answer["readyCheck"] = readyCheckRecord(*check);
    } else if (phase == "ChampSelect") {
      // Over REST the mode's call runs beside the session and its
      // allowed-champions call, so the poll waits only for the slower of the
      // two; from memory a thread would cost more than the read.
      auto mode = std::async(live ? std::launch::deferred : std::launch::async, readGameMode, std::ref(league));
      if (auto session = league::readSession(league)) {
        json summary = champselect::summarizeSession(*session, league, armed);
        if (plan) answer["plan"] = champselect::planView(*plan, armed, *session);
        if (auto text = mode.get()) summary["mode"] = *text;
        answer["champSelect"] = std::move(summary);
      }
    }
  } catch (const std::exception&) {
    answer["connected"] = false;  // the client went away after the phase was read
  }
  return answer;
}
