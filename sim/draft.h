#pragma once
// Champion select: building the session documents of a ranked draft, an ARAM
// and a custom game with bots, and moving a session on. Every operation works
// on the session document itself, so a session that a test put in place
// verbatim moves the same way as one the simulator made.
#include <cstdint>
#include <string>

#include "json_util.h"

namespace sim {

enum class QueueKind { Draft, Aram, Custom };

// Lengths of the timer's stages, in milliseconds.
struct DraftTimes {
  std::int64_t planning = 24000;
  std::int64_t banPick = 30000;    // a step of other players
  std::int64_t localTurn = 30000;  // a step in which the local player acts
  std::int64_t finalization = 30000;
  std::int64_t aram = 70000;
  std::int64_t custom = 93000;
};

// A fresh session. Draft: PLANNING with the ten bans already in progress.
// ARAM: no actions, FINALIZATION. Custom: one group of ten blind picks, the
// bots' done and the local player's in progress. `nowMs` is the wall clock.
json newSession(QueueKind kind, int localCell, const DraftTimes& times, std::int64_t nowMs);

// The next step: from PLANNING only the timer moves to BAN_PICK; otherwise
// every action in progress is completed (other players take a free champion,
// the local player whatever they hover) and the next group starts, or the
// timer moves to FINALIZATION after the last one.
void advanceDraft(json& session, const DraftTimes& times, std::int64_t nowMs);

// The outcome of a request from the local player: 204, or a refusal.
struct DraftAnswer {
  int status = 204;
  std::string message;
};

// PATCH actions/<id>: {"championId"} hovers, with "completed": true it locks.
DraftAnswer patchAction(json& session, std::int64_t actionId, const json& body, const DraftTimes& times,
                        std::int64_t nowMs);
// POST actions/<id>/complete: locks what the action holds.
DraftAnswer completeAction(json& session, std::int64_t actionId, const DraftTimes& times, std::int64_t nowMs);
// PATCH my-selection: {"spell1Id", "spell2Id"} and/or {"selectedSkinId"}.
DraftAnswer patchMySelection(json& session, const json& body);

// Champions of the simulator's set that nobody has banned or picked yet.
json freeChampions(const json& session);
// The champion the local player holds or hovers; 0 for none.
std::int64_t localChampion(const json& session);
// True when the local player has an action in progress.
bool localActionInProgress(const json& session);
// Teammates whose pick is still to come hover a champion (the demo's liveliness).
void hoverTeammates(json& session);

// The session with its timer as it truly stands at `nowMs`: the time left
// counted down from the snapshot, and the snapshot's stamp `nowMs`. The
// League client port does not answer this: like the real client, it keeps
// the snapshot made at the session's last change (see ResourceWatch).
json liveView(const json& session, std::int64_t nowMs);

}  // namespace sim
