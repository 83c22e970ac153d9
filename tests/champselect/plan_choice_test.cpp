/*
 * Checks the two decisions behind a plan: blockOf says what, if anything, stops one champion from
 * being picked or banned, and firstTakeable walks a list of choices and returns the first one
 * free, with the reason for each one passed over. Both are given the session and an optional set
 * of allowed champions, so nothing is shared between tests. Most cases start from one made-up
 * draft and change a single thing in it; one uses a captured ARAM session.
 */
#include "champselect/plan_choice.h"

#include <gtest/gtest.h>

#include "common/real_capture.h"

namespace plan_choice_cases {
using namespace champselect;
using nlohmann::json;

// The player in cell 2 of a ranked draft: teammates 0-4, enemies 5-9. Each
// case edits it.
json draft() {
  // Cases reach actions by group and index: (0, 0) is a teammate's ban, (0, 1) an enemy's ban, (1,
  // 0) a teammate's pick, (1, 1) an enemy's pick, and (2, 0) the player's own pick 14. Moving an
  // action here changes what those cases mean.
  json session = {{"localPlayerCellId", 2},
                  {"bans", {{"myTeamBans", json::array()}, {"theirTeamBans", json::array()}}},
                  {"myTeam", json::array()},
                  {"theirTeam", json::array()},
                  {"actions",
                   {{{{"id", 1}, {"actorCellId", 1}, {"type", "ban"}, {"completed", false}, {"championId", 0}},
                     {{"id", 6}, {"actorCellId", 6}, {"type", "ban"}, {"completed", false}, {"championId", 0}}},
                    {{{"id", 10}, {"actorCellId", 0}, {"type", "pick"}, {"completed", false}, {"championId", 0}},
                     {{"id", 11}, {"actorCellId", 5}, {"type", "pick"}, {"completed", false}, {"championId", 0}}},
                    {{{"id", 14}, {"actorCellId", 2}, {"type", "pick"}, {"completed", false}, {"championId", 0}}}}}};
  // Own seat n is cell n and enemy seat n is cell n + 5, so myTeam[2] is the player and
  // theirTeam[2] is cell 7.
  for (int cell = 0; cell < 5; ++cell) {
    session["myTeam"].push_back({{"cellId", cell}, {"championId", 0}, {"championPickIntent", 0}});
    session["theirTeam"].push_back({{"cellId", cell + 5}, {"championId", 0}});
  }
  return session;
}

// Changes the action only and leaves the seats and ban lists as they were, so a case built on it
// shows that the action alone is enough to block a champion.
void complete(json& session, std::size_t group, std::size_t index, std::int64_t champion) {
  session["actions"][group][index]["completed"] = true;
  session["actions"][group][index]["championId"] = champion;
}

constexpr std::int64_t lux = 99;

struct BlockCase {
  const char* name;
  PlanKind kind;
  // A plain function pointer, so the lambdas in the table cannot capture; they can still use lux
  // because it is a constant at namespace scope.
  void (*edit)(json& session);
  // No value means the client's list was not read, which is different from an empty set: without a
  // list, only the session can block a champion.
  std::optional<std::set<std::int64_t>> allowed;
  Block expected;
};

class ChoiceBlocks : public testing::TestWithParam<BlockCase> {};

TEST_P(ChoiceBlocks, NamesWhatStandsInTheWay) {
  json session = draft();
  GetParam().edit(session);
  EXPECT_EQ(blockOf(session, GetParam().kind, lux, GetParam().allowed), GetParam().expected);
}

const std::set<std::int64_t> withLux{lux, 103};
const std::set<std::int64_t> withoutLux{103};

// Where a case expects a block from the session, its list either contains Lux or is absent, so the
// list cannot be the cause. A teammate's seat counts differently for the two kinds: a champion
// shown there is still free for a pick but is kept from a ban. The player's own seat, index 2,
// does not hold back their own ban.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ChoiceBlocks,
    testing::Values(
        BlockCase{"FreePick", PlanKind::pick, [](json&) {}, withLux, Block::none},
        BlockCase{"FreeBan", PlanKind::ban, [](json&) {}, withLux, Block::none},
        BlockCase{"BannedByAnEnemyBan", PlanKind::pick, [](json& s) { complete(s, 0, 1, lux); }, withLux,
                  Block::banned},
        BlockCase{"BannedOnTheBanList", PlanKind::pick,
                  [](json& s) { s["bans"]["theirTeamBans"] = {lux}; }, std::nullopt, Block::banned},
        BlockCase{"AlreadyBannedCannotBeBannedAgain", PlanKind::ban, [](json& s) { complete(s, 0, 0, lux); },
                  std::nullopt, Block::banned},
        BlockCase{"PickedByAnEnemy", PlanKind::pick, [](json& s) { complete(s, 1, 1, lux); }, withLux,
                  Block::takenByEnemy},
        BlockCase{"OnAnEnemySeatOnly", PlanKind::pick, [](json& s) { s["theirTeam"][2]["championId"] = lux; },
                  std::nullopt, Block::takenByEnemy},
        BlockCase{"PickedByATeammate", PlanKind::pick, [](json& s) { complete(s, 1, 0, lux); }, withLux,
                  Block::takenByTeammate},
        BlockCase{"TeammateHoverTakesNothingFromAPick", PlanKind::pick,
                  [](json& s) { s["myTeam"][1]["championId"] = lux; }, std::nullopt, Block::none},
        BlockCase{"TeammateHoverKeepsItFromTheBan", PlanKind::ban,
                  [](json& s) { s["myTeam"][1]["championId"] = lux; }, withLux, Block::teammateWants},
        BlockCase{"TeammateIntentKeepsItFromTheBan", PlanKind::ban,
                  [](json& s) { s["myTeam"][4]["championPickIntent"] = lux; }, withLux, Block::teammateWants},
        BlockCase{"ThePlayersOwnIntentDoesNotKeepItFromTheirBan", PlanKind::ban,
                  [](json& s) { s["myTeam"][2]["championPickIntent"] = lux; }, withLux, Block::none},
        BlockCase{"NotPickable", PlanKind::pick, [](json&) {}, withoutLux, Block::notAllowed},
        BlockCase{"NotBannable", PlanKind::ban, [](json&) {}, withoutLux, Block::notAllowed},
        BlockCase{"NoListReadChecksTheSessionOnly", PlanKind::pick, [](json&) {}, std::nullopt, Block::none},
        // No bans, no positions, no actions: only the seats and the list say anything.
        BlockCase{"BareSessionFree", PlanKind::pick,
                  [](json& s) {
                    // The seats stay, all with champion 0, so the result rests on the allowed list
                    // alone: Lux is free when the list has her and notAllowed when it does not.
                    s.erase("bans");
                    s["actions"] = json::array();
                  },
                  withLux, Block::none},
        BlockCase{"BareSessionNotPickable", PlanKind::pick,
                  [](json& s) {
                    s.erase("bans");
                    s["actions"] = json::array();
                  },
                  withoutLux, Block::notAllowed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChoiceBlocksAram, TeammatesChampionsAreNotPickableButTheRestIs) {
  // A real ARAM session: no actions, no positions; the player holds 121,
  // teammates 61, 39, 80, ...; the client's list leaves out what is held.
  const json session = realCapture("champselect-session-aram-1.json");
  const std::set<std::int64_t> pickable{lux, 103};
  // The teammate's 61 is reported as notAllowed, not takenByTeammate: with no completed pick
  // action in the session, it is the missing list entry that blocks it.
  EXPECT_EQ(blockOf(session, PlanKind::pick, 61, pickable), Block::notAllowed);
  EXPECT_EQ(blockOf(session, PlanKind::pick, lux, pickable), Block::none);
  EXPECT_EQ(blockOf(session, PlanKind::pick, 61, std::nullopt), Block::none) << "a teammate's seat takes nothing";
}

TEST(FirstTakeable, SkipsWhatIsTakenAndSaysWhy) {
  json session = draft();
  complete(session, 0, 1, 103);  // an enemy banned Ahri
  complete(session, 1, 1, 238);  // an enemy picked Zed
  // The list is in order of preference and the walk stops at the first free champion: 103 and 238
  // are passed over, Lux is taken, and 1 is never reported because it was not needed.
  const Choice choice = firstTakeable(session, PlanKind::pick, {103, 238, lux, 1}, std::nullopt, {});
  EXPECT_EQ(choice.championId, lux);
  EXPECT_EQ(choice.passedOver, (std::vector<PassedOver>{{103, Block::banned}, {238, Block::takenByEnemy}}));
}

// The last argument holds champions the client has already turned down. Nothing in this draft
// blocks Lux, so only that set can make the choice move on to 1.
TEST(FirstTakeable, SkipsWhatTheClientRefusedForThisAction) {
  const Choice choice = firstTakeable(draft(), PlanKind::pick, {lux, 1}, std::nullopt, {lux});
  EXPECT_EQ(choice.championId, 1);
  EXPECT_EQ(choice.passedOver, (std::vector<PassedOver>{{lux, Block::refused}}));
}

TEST(FirstTakeable, NothingLeftIsNoChoice) {
  json session = draft();
  complete(session, 0, 0, lux);
  // The allowed set {1} leaves out both choices, yet Lux is reported as banned and only 103 as
  // notAllowed: what the session says comes before the list.
  const Choice choice = firstTakeable(session, PlanKind::pick, {lux, 103}, std::set<std::int64_t>{1}, {});
  EXPECT_FALSE(choice.championId.has_value());
  EXPECT_EQ(choice.passedOver, (std::vector<PassedOver>{{lux, Block::banned}, {103, Block::notAllowed}}));
}

}  // namespace plan_choice_cases
