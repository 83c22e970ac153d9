#pragma once
// Edits of the simulator's ranked draft, as the client would show them, for
// the tests that change the draft under the program.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>

namespace draft_edits {
using json = nlohmann::json;

// Edits of the simulator's ranked draft, as the client would show them. Its
// groups: the ten bans (ids 0-9), the reveal (100), then picks 10 (cell 0),
// 11-12 (cells 5, 6), 13-14 (cells 1, 2), 15-16, 17-18, 19.
inline json& actionById(json& session, std::int64_t id) {
  for (auto& group : session["actions"]) {
    for (auto& action : group) {
      if (action["id"] == id) return action;
    }
  }
  throw std::runtime_error("no action " + std::to_string(id));
}

inline std::size_t groupOf(json& session, std::int64_t id) {
  for (std::size_t index = 0; index < session["actions"].size(); ++index) {
    for (auto& action : session["actions"][index]) {
      if (action["id"] == id) return index;
    }
  }
  throw std::runtime_error("no action " + std::to_string(id));
}

// Every ban done, the first pick running.
inline json bansDone(json session) {
  std::int64_t banned = 500;
  for (auto& action : session["actions"][0]) {
    action["completed"] = true;
    action["isInProgress"] = false;
    action["championId"] = banned++;
  }
  actionById(session, 100)["completed"] = true;
  actionById(session, 10)["isInProgress"] = true;
  session["timer"]["phase"] = "BAN_PICK";
  return session;
}

// The groups before the one of action `id` done, that one running.
inline void startPick(json& session, std::int64_t id) {
  const std::size_t target = groupOf(session, id);
  for (std::size_t index = 0; index < session["actions"].size(); ++index) {
    for (auto& action : session["actions"][index]) {
      if (action["completed"] == true) continue;
      action["isInProgress"] = index == target;
      if (index < target) action["completed"] = true;
    }
  }
}

// Another player locks action `id` with `champion`; an enemy's shows on their seat.
inline void completePick(json& session, std::int64_t id, std::int64_t champion) {
  json& action = actionById(session, id);
  action["completed"] = true;
  action["isInProgress"] = false;
  action["championId"] = champion;
  for (auto& seat : session["theirTeam"]) {
    if (seat["cellId"] == action["actorCellId"]) seat["championId"] = champion;
  }
}

// Two teammates swap their places in the pick order.
inline void swapPicks(json& session, std::int64_t first, std::int64_t second) {
  json& a = actionById(session, first);
  json& b = actionById(session, second);
  std::swap(a["actorCellId"], b["actorCellId"]);
}

}  // namespace draft_edits
