#include "champselect/state.h"

#include "champselect/catalogue.h"
#include "champselect/lcu_paths.h"
#include "champselect/summary.h"
#include "support/product.h"
#include "support/json_read.h"

namespace champselect {
using namespace json_read;
using nlohmann::json;

namespace {

json readyCheckRecord(const json& check) {
  return {{"state", member(check, "state")},
          {"response", member(check, "playerResponse")},
          {"timer", member(check, "timer")}};
}

// The queue's description, or its game mode when the description is empty.
std::string gameMode(const json& gameflowSession) {
  const auto& queue = objectAt(objectAt(gameflowSession, "gameData"), "queue");
  auto description = text(queue, "description");
  return description.empty() ? text(queue, "gameMode") : description;
}

}  // namespace

json apiState(client::LeagueApi& league, const std::atomic<bool>& autoAcceptOn, const ArmedRecord& armed,
              const UpdateChecker& update) {
  json answer = {{"connected", false},         {"phase", "Offline"}, {"autoAccept", autoAcceptOn.load()},
                 {"spells", spellTable()},     {"version", appVersion}, {"update", update.updateView()}};
  client::LcuReply phaseReply;
  try {
    phaseReply = league.lcu("GET", paths::gameflowPhase);
  } catch (const std::exception&) {
    return answer;
  }
  // Any status counts: an error answer of the client is not a phase, so it reads "None".
  const std::string phase = phaseReply.value.is_string() ? phaseReply.value.get<std::string>() : "None";
  answer["connected"] = true;
  answer["phase"] = phase;

  try {
    if (phase == "ReadyCheck") {
      auto check = league.lcu("GET", paths::readyCheck);
      if (check.status == 200) answer["readyCheck"] = readyCheckRecord(check.value);
    } else if (phase == "ChampSelect") {
      auto session = league.lcu("GET", paths::session);
      if (session.status == 200 && session.value.is_object()) {
        json summary = summarizeSession(session.value, league, armed);
        try {
          auto gameflow = league.lcu("GET", paths::gameflowSession);
          if (gameflow.status == 200) summary["mode"] = gameMode(gameflow.value);
        } catch (const std::exception&) {
          // The summary stands without the mode.
        }
        answer["champSelect"] = std::move(summary);
      }
    }
  } catch (const std::exception&) {
    answer["connected"] = false;  // the client went away after the phase was read
  }
  return answer;
}

}  // namespace champselect
