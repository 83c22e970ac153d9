/*
 * Builds the JSON document of a champion select and moves it forward; all state lives in that
 * document. newSession lays out seats, action groups and timer, advanceDraft plays a step out when
 * its time is over, and patchAction and completeAction apply the local player's own choices. Both
 * routes end an action through finishAction and open the next group through startNextGroup. Which
 * champions are gone is worked out afresh from the document by takenChampions, so no separate list
 * has to be kept in step. The caller supplies the clock and decides when a step is over.
 */
#include "draft.h"

#include <algorithm>
#include <set>

#include "catalog.h"
#include "static_data.h"

namespace sim {
namespace {

// Indexed by cell % 5, as is spellsByPosition below, so the two must keep the same order.
const char* const positions[] = {"top", "jungle", "middle", "bottom", "utility"};
const std::int64_t spellsByPosition[][2] = {{4, 12}, {11, 4}, {4, 14}, {4, 7}, {4, 3}};
// What the client shows as a bot's summoner spells: 2^64-1, above the signed 64-bit range.
constexpr std::uint64_t botSpell = 18446744073709551615ull;

// Cells 0 to 4 are one side and 5 to 9 the other. A negative cell would count with the first side,
// which is why action() tests for actor >= 0 before it asks.
bool sameTeam(std::int64_t a, std::int64_t b) { return (a < 5) == (b < 5); }

json member(int cell, int localCell, QueueKind kind) {
  bool ally = sameTeam(cell, localCell);
  // In a custom game every seat but the local one is a bot. Bots on the local side get botSpell,
  // while enemies of any kind keep the zeros set above.
  bool bot = kind == QueueKind::Custom && cell != localCell;
  bool visible = ally && !bot;
  // Seats five apart share a position: cells 1 and 6 both give 1, "jungle".
  int position = cell % 5;
  json entry = {{"cellId", cell},
                {"championId", 0},
                {"championPickIntent", 0},
                {"assignedPosition", kind == QueueKind::Draft && ally ? positions[position] : ""},
                {"nameVisibilityType", kind == QueueKind::Custom ? "" : (ally ? "VISIBLE" : "HIDDEN")},
                {"obfuscatedPuuid", ""},
                {"obfuscatedSummonerId", 0},
                {"puuid", visible ? "5f1d0c2a-0000-4000-8000-00000000000" + std::to_string(cell) : ""},
                {"summonerId", visible ? 24519215 + 1000003 * cell : 0},
                {"gameName", visible ? "Summoner" + std::to_string(cell) : ""},
                {"tagLine", visible ? "SIM" : ""},
                {"selectedSkinId", 0},
                {"spell1Id", 0},
                {"spell2Id", 0},
                {"team", cell < 5 ? 1 : 2},
                {"wardSkinId", -1}};
  if (bot && ally) {
    entry["spell1Id"] = botSpell;
    entry["spell2Id"] = botSpell;
  } else if (visible) {
    entry["spell1Id"] = spellsByPosition[position][0];
    entry["spell2Id"] = spellsByPosition[position][1];
  }
  return entry;
}

// An actor of -1 marks an action that belongs to no seat; it is never an ally's.
json action(std::int64_t id, std::int64_t actor, int localCell, const char* type, bool inProgress, int pickTurn) {
  return {{"id", id},
          {"actorCellId", actor},
          {"championId", 0},
          {"completed", false},
          {"isAllyAction", actor >= 0 && sameTeam(actor, localCell)},
          {"isInProgress", inProgress},
          {"pickTurn", pickTurn},
          {"type", type}};
}

// Time left starts equal to the total, and nowMs records when that was true. liveView needs both
// to work out the time left later.
void startTimer(json& session, const char* phase, std::int64_t total, std::int64_t nowMs) {
  session["timer"] = {{"adjustedTimeLeftInPhase", total},
                      {"internalNowInEpochMs", nowMs},
                      {"isInfinite", false},
                      {"phase", phase},
                      {"totalTimeInPhase", total}};
}

void bumpCounter(json& session) {
  if (session.is_object()) session["counter"] = intAt(session, "counter") + 1;
}

// A list member to walk through; an empty list (never changed) when missing.
json& listMember(json& object, const char* key) {
  static json empty = json::array();
  if (!object.is_object()) return empty;
  auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : empty;
}

const json& listMember(const json& object, const char* key) {
  static const json empty = json::array();
  if (!object.is_object()) return empty;
  auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : empty;
}

// The pointer leads into the session itself, so writes through it change the document. It must not
// be kept once the action lists are rebuilt or grow.
json* findAction(json& session, std::int64_t id) {
  for (auto& group : listMember(session, "actions")) {
    if (!group.is_array()) continue;
    for (auto& entry : group) {
      if (entry.is_object() && intAt(entry, "id") == id) return &entry;
    }
  }
  return nullptr;
}

// Compares addresses, not ids, so `wanted` must point into this same session; a copy of the action
// would not be found.
json* findGroupOf(json& session, const json* wanted) {
  for (auto& group : listMember(session, "actions")) {
    if (!group.is_array()) continue;
    for (auto& entry : group) {
      if (&entry == wanted) return &group;
    }
  }
  return nullptr;
}

json* memberAt(json& session, std::int64_t cell) {
  for (const char* team : {"myTeam", "theirTeam"}) {
    for (auto& entry : listMember(session, team)) {
      if (entry.is_object() && intAt(entry, "cellId") == cell) return &entry;
    }
  }
  return nullptr;
}

// Both flags are read because a session put in place by a test may have an action marked completed
// and still in progress.
bool running(const json& entry) { return flagAt(entry, "isInProgress") && !flagAt(entry, "completed"); }

// Gathers from completed actions, the ban lists and the seats, since no single one is complete:
// finishAction leaves the ban lists alone, and an ARAM session has no actions. Hovers do not count
// as taken.
std::set<std::int64_t> takenChampions(const json& session) {
  std::set<std::int64_t> taken;
  for (const auto& group : listMember(session, "actions")) {
    if (!group.is_array()) continue;
    for (const auto& entry : group) {
      std::string type = textAt(entry, "type");
      if (flagAt(entry, "completed") && (type == "pick" || type == "ban") && intAt(entry, "championId") > 0) {
        taken.insert(intAt(entry, "championId"));
      }
    }
  }
  // Without a "bans" member this binds to a temporary null, which lives as long as the reference
  // and makes listMember return its empty list.
  const json& bans = session.is_object() && session.contains("bans") ? session["bans"] : json();
  for (const char* side : {"myTeamBans", "theirTeamBans"}) {
    for (const auto& id : listMember(bans, side)) taken.insert(intOf(id));
  }
  for (const char* team : {"myTeam", "theirTeam"}) {
    for (const auto& entry : listMember(session, team)) {
      if (intAt(entry, "championId") > 0) taken.insert(intAt(entry, "championId"));
    }
  }
  return taken;
}

// Also false for an id that the catalog does not know, 0 included if it has no such champion.
bool isFree(const json& session, std::int64_t champion) {
  return findChampion(champion) && !takenChampions(session).count(champion);
}

// A free champion for a player's pick or ban: for a pick their hover when it
// is free, else one taken in turn from the set, skipping what others hover
// (and, for a ban, what anyone hovers).
std::int64_t chooseFor(json& session, std::int64_t cell, bool forBan = false) {
  // A local copy, so the hovers added below steer this one choice without marking those champions
  // as taken for anyone else.
  auto taken = takenChampions(session);
  if (json* player = memberAt(session, cell); player && !forBan) {
    std::int64_t intent = intAt(*player, "championPickIntent");
    if (intent > 0 && findChampion(intent) && !taken.count(intent)) return intent;
  }
  for (const char* team : {"myTeam", "theirTeam"}) {
    for (const auto& entry : listMember(session, team)) {
      // For a pick the player's own hover is left out, as it was already looked at above; for a
      // ban it is kept out of reach like everyone else's.
      if ((forBan || intAt(entry, "cellId") != cell) && intAt(entry, "championPickIntent") > 0) {
        taken.insert(intAt(entry, "championPickIntent"));
      }
    }
  }
  const auto& all = champions();
  // Spreads the seats over the catalog, and gives the same result for the same session: cell 0
  // starts at index 3, cell 1 at 10, cell 5 at 38, each wrapped to the catalog's size. A negative
  // cell counts as 0.
  std::size_t start = static_cast<std::size_t>((cell < 0 ? 0 : cell) * 7 + 3) % all.size();
  for (std::size_t step = 0; step < all.size(); ++step) {
    const auto& candidate = all[(start + step) % all.size()];
    if (!taken.count(candidate.id)) return candidate.id;
  }
  // Every champion is taken or hovered; callers store the 0 as no champion.
  return 0;
}

// Closes an action and, for a pick, copies the result to the player's seat. The skin becomes
// champion * 1000, so champion 22 gets 22000, and the hover is cleared because the champion is now
// held.
void finishAction(json& session, json& entry, std::int64_t champion) {
  entry["championId"] = champion;
  entry["completed"] = true;
  entry["isInProgress"] = false;
  // A ban stays on its action alone, where takenChampions finds it.
  if (textAt(entry, "type") != "pick") return;
  if (json* player = memberAt(session, intAt(entry, "actorCellId"))) {
    (*player)["championId"] = champion;
    (*player)["championPickIntent"] = 0;
    (*player)["selectedSkinId"] = champion * 1000;
  }
}

// Opens the earliest group that still has an action to complete and restarts the timer for it.
// Groups run in list order, so the order in which newSession adds them is the order of play.
void startNextGroup(json& session, const DraftTimes& times, std::int64_t nowMs) {
  std::int64_t local = intAt(session, "localPlayerCellId");
  for (auto& group : listMember(session, "actions")) {
    if (!group.is_array()) continue;
    bool open = std::any_of(group.begin(), group.end(), [](const json& e) { return !flagAt(e, "completed"); });
    if (!open) continue;
    bool mine = false;
    for (auto& entry : group) {
      if (!entry.is_object() || flagAt(entry, "completed")) continue;
      entry["isInProgress"] = true;
      // One action of the local player is enough to give the whole group the localTurn length.
      if (intAt(entry, "actorCellId") == local) mine = true;
    }
    startTimer(session, "BAN_PICK", mine ? times.localTurn : times.banPick, nowMs);
    return;
  }
  // Reached when no group is open, and so also for a session without actions.
  startTimer(session, "FINALIZATION", times.finalization, nowMs);
}

// After the local player completed an action: the next group starts once
// nobody in this one is still acting, as in the real client.
void continueAfter(json& session, json& entry, const DraftTimes& times, std::int64_t nowMs) {
  // In a custom game the bots are done from the start, so the local lock leads straight to
  // FINALIZATION. In the ten bans the others are still acting, and the group waits for
  // advanceDraft.
  json* group = findGroupOf(session, &entry);
  if (group && std::none_of(group->begin(), group->end(), running)) startNextGroup(session, times, nowMs);
}

std::string timerPhase(const json& session) {
  return session.is_object() && session.contains("timer") ? textAt(session["timer"], "phase") : "";
}

// Refusals are told from success by status alone: callers go on only when it is 204, the default
// of DraftAnswer.
DraftAnswer refuse(int status, std::string message) { return {status, std::move(message)}; }

// The checks shared by the lock through PATCH and through /complete.
DraftAnswer lockCheck(const json& session, const json& entry, std::int64_t champion) {
  if (!running(entry)) return refuse(400, "It is not this action's turn.");
  // Needed beside running(), because a ranked draft marks its bans as in progress while the timer
  // still shows PLANNING.
  if (timerPhase(session) == "PLANNING") return refuse(400, "Banning and picking have not started yet.");
  // Only a pick needs a champion; a ban may be locked with 0, which bans nobody.
  if (textAt(entry, "type") == "pick" && champion <= 0) return refuse(400, "A pick needs a champion.");
  return {};
}

// Finds the action and makes sure the local player may still change it. On a 204 `entry` points
// into the session; after a 404 it is null.
DraftAnswer ownAction(json& session, std::int64_t actionId, json*& entry) {
  entry = findAction(session, actionId);
  if (!entry) return refuse(404, "No action with id " + std::to_string(actionId) + ".");
  if (intAt(*entry, "actorCellId") != intAt(session, "localPlayerCellId")) {
    return refuse(400, "The action belongs to another player.");
  }
  if (flagAt(*entry, "completed")) return refuse(400, "The action is already completed.");
  return {};
}

}  // namespace

json newSession(QueueKind kind, int localCell, const DraftTimes& times, std::int64_t nowMs) {
  // Keeps the seat within the ten cells, so a local player exists whatever number comes in: -3
  // becomes 0 and 12 becomes 9.
  localCell = std::clamp(localCell, 0, 9);
  json myTeam = json::array(), theirTeam = json::array();
  for (int cell = 0; cell < 10; ++cell) {
    (sameTeam(cell, localCell) ? myTeam : theirTeam).push_back(member(cell, localCell, kind));
  }
  // The clock's last eight digits make the id, so it lies between 4000000000 and 4099999999: a
  // clock of 1700000123456 gives 4000123456. A custom game has id 0.
  std::int64_t gameId = kind == QueueKind::Custom ? 0 : 4000000000 + nowMs % 100000000;
  json session = {
      {"actions", json::array()},
      {"allowBattleBoost", kind == QueueKind::Aram},
      {"allowDuplicatePicks", false},
      {"allowLockedEvents", false},
      {"allowRerolling", kind == QueueKind::Aram},
      {"allowSkinSelection", true},
      {"bans", {{"myTeamBans", json::array()}, {"numBans", 0}, {"theirTeamBans", json::array()}}},
      {"benchChampions", json::array()},
      {"benchEnabled", kind == QueueKind::Aram},
      {"boostableSkinCount", 0},
      {"chatDetails",
       {{"mucJwtDto", {{"channelClaim", ""}, {"domain", "lol-champ-select"}, {"jwt", ""}, {"targetRegion", "sim"}}},
        {"multiUserChatId", "sim-" + std::to_string(gameId)},
        {"multiUserChatPassword", ""}}},
      {"counter", 1},
      {"gameId", gameId},
      {"hasSimultaneousBans", kind != QueueKind::Custom},
      {"hasSimultaneousPicks", kind != QueueKind::Draft},
      {"isCustomGame", kind == QueueKind::Custom},
      {"isSpectating", false},
      {"localPlayerCellId", localCell},
      {"lockedEventIndex", -1},
      {"myTeam", myTeam},
      {"pickOrderSwaps", json::array()},
      {"recoveryCounter", 0},
      {"rerollsRemaining", kind == QueueKind::Aram ? 2 : 0},
      {"skipChampionSelect", false},
      {"theirTeam", theirTeam},
      {"trades", json::array()}};

  if (kind == QueueKind::Draft) {
    json bans = json::array();
    // A ban's id equals its cell, 0 to 9, and all ten share one group and run together.
    for (int cell = 0; cell < 10; ++cell) bans.push_back(action(cell, cell, localCell, "ban", true, 1));
    // The reveal has a group of its own between bans and picks, so it takes one step of the timer.
    // Its id of 100 stays clear of the bans' and picks' ids.
    json groups = json::array({bans, json::array({action(100, -1, localCell, "ten_bans_reveal", false, 2)})});
    // Each inner list is one turn, and ids count up from 10 in this order, not by cell: cell 0 has
    // id 10, cells 5 and 6 have 11 and 12, cell 1 has 13, and cell 9 ends with 19. Turns run from
    // 3 to 8.
    const std::vector<std::vector<int>> pickOrder = {{0}, {5, 6}, {1, 2}, {7, 8}, {3, 4}, {9}};
    std::int64_t id = 10;
    int turn = 3;
    for (const auto& cells : pickOrder) {
      json group = json::array();
      for (int cell : cells) group.push_back(action(id++, cell, localCell, "pick", false, turn));
      groups.push_back(group);
      ++turn;
    }
    session["actions"] = groups;
    startTimer(session, "PLANNING", times.planning, nowMs);
  } else if (kind == QueueKind::Aram) {
    // Everyone on the local side has a random champion from the start.
    for (auto& player : session["myTeam"]) {
      // Each seat is filled before the next one chooses, so takenChampions already counts it and
      // no two allies get the same champion.
      std::int64_t champion = chooseFor(session, intAt(player, "cellId"));
      player["championId"] = champion;
      player["selectedSkinId"] = champion * 1000;
      player["spell1Id"] = intAt(player, "cellId") == localCell ? 32 : 4;
      player["spell2Id"] = intAt(player, "cellId") == localCell ? 4 : 7;
    }
    startTimer(session, "FINALIZATION", times.aram, nowMs);
  } else {
    json group = json::array();
    // Ids are cell + 1 here, 1 to 10, unlike the bans of a ranked draft.
    for (int cell = 0; cell < 10; ++cell) group.push_back(action(cell + 1, cell, localCell, "pick", true, 1));
    session["actions"] = json::array({group});
    for (auto& entry : session["actions"][0]) {
      std::int64_t actor = intAt(entry, "actorCellId");
      // The local pick is the one left in progress, which keeps the group open until the player
      // locks or time runs out.
      if (actor == localCell) continue;
      // Bots lock at once; the enemy's blind picks stay hidden.
      finishAction(session, entry, sameTeam(actor, localCell) ? chooseFor(session, actor) : 0);
    }
    startTimer(session, "BAN_PICK", times.custom, nowMs);
  }
  return session;
}

// Plays out the current step as if its time had run out. FINALIZATION is the last stage: nothing
// changes there, the counter included.
void advanceDraft(json& session, const DraftTimes& times, std::int64_t nowMs) {
  if (!session.is_object()) return;
  std::string phase = timerPhase(session);
  if (phase == "PLANNING") {
    // The bans already carry their in-progress flag from newSession, so only the timer has to
    // change and no group is started.
    startTimer(session, "BAN_PICK", localActionInProgress(session) ? times.localTurn : times.banPick, nowMs);
    bumpCounter(session);
    return;
  }
  if (phase == "FINALIZATION") return;
  std::int64_t local = intAt(session, "localPlayerCellId");
  for (auto& group : listMember(session, "actions")) {
    if (!group.is_array()) continue;
    for (auto& entry : group) {
      // Actions are completed one after another, so each choice sees those made just before it in
      // the same group.
      if (!entry.is_object() || !running(entry)) continue;
      std::string type = textAt(entry, "type");
      std::int64_t actor = intAt(entry, "actorCellId");
      std::int64_t champion = 0;
      if (type == "pick" || type == "ban") {
        if (actor == local) {
          champion = intAt(entry, "championId");
          bool usable = champion > 0 && isFree(session, champion);
          // The hovered champion may have gone to someone earlier in this loop. A pick then falls
          // back to another free champion, while a ban is spent on nobody. An action of any other
          // type, such as the reveal, keeps champion 0.
          if (!usable) champion = type == "pick" ? chooseFor(session, actor) : 0;
        } else {
          champion = chooseFor(session, actor, type == "ban");
        }
      }
      finishAction(session, entry, champion);
    }
  }
  startNextGroup(session, times, nowMs);
  bumpCounter(session);
}

// Every check comes before the first write, so a refused request leaves the session and its
// counter as they were.
DraftAnswer patchAction(json& session, std::int64_t actionId, const json& body, const DraftTimes& times,
                        std::int64_t nowMs) {
  json* entry = nullptr;
  if (auto refusal = ownAction(session, actionId, entry); refusal.status != 204) return refusal;
  if (!body.is_object() || !body.contains("championId") || !body["championId"].is_number()) {
    return refuse(400, "championId is required.");
  }
  std::int64_t champion = intOf(body["championId"]);
  // 0 passes without a lookup, so a player can clear a hover.
  if (champion != 0 && !isFree(session, champion)) {
    return refuse(400, "Champion " + std::to_string(champion) + " is not available.");
  }
  if (flagAt(body, "completed")) {
    if (auto refusal = lockCheck(session, *entry, champion); refusal.status != 204) return refusal;
    finishAction(session, *entry, champion);
    continueAfter(session, *entry, times, nowMs);
  } else {
    (*entry)["championId"] = champion;
    // A pick's hover is copied to the seat, where chooseFor reads it to keep others away from that
    // champion. A ban's hover stays on the action.
    if (textAt(*entry, "type") == "pick") {
      if (json* player = memberAt(session, intAt(*entry, "actorCellId"))) (*player)["championPickIntent"] = champion;
    }
  }
  bumpCounter(session);
  return {};
}

DraftAnswer completeAction(json& session, std::int64_t actionId, const DraftTimes& times, std::int64_t nowMs) {
  json* entry = nullptr;
  if (auto refusal = ownAction(session, actionId, entry); refusal.status != 204) return refusal;
  std::int64_t champion = intAt(*entry, "championId");
  if (auto refusal = lockCheck(session, *entry, champion); refusal.status != 204) return refusal;
  // Checked again because the champion was stored when it was hovered, and another player may have
  // taken it since.
  if (champion != 0 && !isFree(session, champion)) {
    return refuse(400, "Champion " + std::to_string(champion) + " is not available.");
  }
  finishAction(session, *entry, champion);
  continueAfter(session, *entry, times, nowMs);
  bumpCounter(session);
  return {};
}

DraftAnswer patchMySelection(json& session, const json& body) {
  if (!body.is_object()) return refuse(400, "The selection must be an object.");
  json* player = memberAt(session, intAt(session, "localPlayerCellId"));
  if (!player) return refuse(404, "The local player has no seat.");
  if (body.contains("selectedSkinId")) {
    std::int64_t skin = intOf(body["selectedSkinId"]);
    std::int64_t champion = intAt(*player, "championId");
    // The skin is judged against the champion the seat holds, not one that is only hovered.
    if (!isCarouselSkin(champion, skin)) return refuse(400, "Skin " + std::to_string(skin) + " is not available.");
    (*player)["selectedSkinId"] = skin;
  }
  for (const char* key : {"spell1Id", "spell2Id"}) {
    if (body.contains(key)) {
      if (!body[key].is_number()) return refuse(400, std::string(key) + " must be a number.");
      (*player)[key] = body[key];
    }
  }
  bumpCounter(session);
  return {};
}

json freeChampions(const json& session) {
  auto taken = takenChampions(session);
  json list = json::array();
  for (const auto& champion : champions()) {
    if (!taken.count(champion.id)) list.push_back(champion.id);
  }
  return list;
}

// A held champion goes before a hovered one. The search covers myTeam only, and a session without
// the local seat gives 0.
std::int64_t localChampion(const json& session) {
  std::int64_t local = intAt(session, "localPlayerCellId");
  for (const auto& entry : listMember(session, "myTeam")) {
    if (intAt(entry, "cellId") != local) continue;
    std::int64_t champion = intAt(entry, "championId");
    return champion > 0 ? champion : intAt(entry, "championPickIntent");
  }
  return 0;
}

bool localActionInProgress(const json& session) {
  std::int64_t local = intAt(session, "localPlayerCellId");
  for (const auto& group : listMember(session, "actions")) {
    if (!group.is_array()) continue;
    for (const auto& entry : group) {
      if (intAt(entry, "actorCellId") == local && running(entry)) return true;
    }
  }
  return false;
}

// Gives a hover to each ally with an open pick who neither hovers nor holds a champion, so a
// repeated call leaves earlier hovers alone. The counter is not raised here.
void hoverTeammates(json& session) {
  std::int64_t local = intAt(session, "localPlayerCellId");
  for (auto& group : listMember(session, "actions")) {
    if (!group.is_array()) continue;
    for (auto& entry : group) {
      std::int64_t actor = intAt(entry, "actorCellId");
      if (textAt(entry, "type") != "pick" || flagAt(entry, "completed") || actor == local) continue;
      if (!flagAt(entry, "isAllyAction")) continue;
      json* player = memberAt(session, actor);
      if (!player || intAt(*player, "championPickIntent") > 0 || intAt(*player, "championId") > 0) continue;
      // chooseFor skips the hovers already set in this loop, so teammates do not settle on the
      // same champion while others are free.
      std::int64_t champion = chooseFor(session, actor);
      (*player)["championPickIntent"] = champion;
      entry["championId"] = champion;
    }
  }
}

json liveView(const json& session, std::int64_t nowMs) {
  // Works on a copy, so the stored snapshot keeps its stamp and repeated calls do not subtract the
  // same time twice.
  json view = session;
  if (!view.is_object() || !view.contains("timer") || !view["timer"].is_object()) return view;
  json& timer = view["timer"];
  std::int64_t since = intAt(timer, "internalNowInEpochMs");
  // With 30000 left at stamp 1000, a call at 11000 gives 20000, and one at 41000 gives -10000,
  // which is raised to 0.
  std::int64_t left = intAt(timer, "adjustedTimeLeftInPhase") - (nowMs - since);
  timer["adjustedTimeLeftInPhase"] = std::max<std::int64_t>(0, left);
  timer["internalNowInEpochMs"] = nowMs;
  return view;
}

}  // namespace sim
