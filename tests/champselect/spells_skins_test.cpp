/*
 * Runs apiSpells, apiSkins and apiSkin against a FakeLeague whose replies are set before the call.
 * Spell and skin choices both go out as a PATCH on the player's selection, with different members
 * in the body, while owned skins are read from the carousel. A bad spell pair is turned down
 * before the PATCH, after the session had its say on spells the player already holds. On a write,
 * an error status becomes a 400 refusal with a readable text.
 */
#include "champselect/spells_skins.h"

#include <gtest/gtest.h>

#include "league/paths.h"
#include "common/real_capture.h"
#include "common/fake_league.h"

namespace paths = league::paths;

namespace {
using namespace champselect;
using nlohmann::json;

const std::string selection = std::string("PATCH ") + paths::mySelection;
const std::string carousel = std::string("GET ") + paths::skinCarousel;

TEST(Spells, SendsTwoDifferentKnownSpells) {
  FakeLeague league;
  league.reply(selection, 204);
  EXPECT_EQ(nlohmann::json(apiSpells(league, 4, 14)), json({{"ok", true}}));
  // Both spells are known, so the PATCH is the only call and the session is not read first. The
  // ASSERT stops the test before calls()[0] is used on an empty list.
  ASSERT_EQ(league.calls().size(), 1u);
  EXPECT_EQ(league.calls()[0].key(), selection);
  EXPECT_EQ(league.calls()[0].body, json({{"spell1Id", 4}, {"spell2Id", 14}}));
}

TEST(Spells, RefusesWithoutAWrite) {
  FakeLeague league;
  // One pair repeats a spell; the others hold an id outside the spell table (32, 0 or -1) that no
  // session vouches for.
  for (auto spells : {std::pair{4, 4}, std::pair{4, 32}, std::pair{0, 4}, std::pair{13, -1}}) {
    int a = spells.first, b = spells.second;  // clang 14 lambdas cannot capture structured bindings
    EXPECT_EQ(refusal([&] { apiSpells(league, a, b); }), "400 Pick two different summoner spells.") << a << "," << b;
  }
  EXPECT_TRUE(league.writes().empty());
}

// The real ARAM session: the player (cell 2) holds Mark (32) and Flash (4).
// Mark is outside the spell table, yet sending it back in its own slot is
// no refusal; in the other slot, or twice, it still is.
TEST(Spells, TheSpellThePlayerHoldsInThatSlotCounts) {
  const json aram = realCapture("champselect-session-aram-1.json");
  const std::string sessionCall = std::string("GET ") + paths::session;
  struct Case {
    std::int64_t spell1, spell2;
    const char* refusal;  // "" when sent
  };
  // The player holds 32 in slot 1 and 4 in slot 2. 32 with 7 or 4 keeps it in slot 1 and is sent;
  // 7 with 32 moves it to slot 2, and 31 is neither known nor held, so both are refused.
  for (const auto& c : {Case{32, 7, ""}, Case{32, 4, ""}, Case{7, 32, "400 Pick two different summoner spells."},
                        Case{32, 32, "400 Pick two different summoner spells."},
                        Case{31, 7, "400 Pick two different summoner spells."}}) {
    FakeLeague league;
    league.reply(sessionCall, 200, aram);
    league.reply(selection, 204);
    if (*c.refusal) {
      EXPECT_EQ(refusal([&] { apiSpells(league, c.spell1, c.spell2); }), c.refusal) << c.spell1 << "," << c.spell2;
      EXPECT_TRUE(league.writes().empty());
      continue;
    }
    EXPECT_EQ(nlohmann::json(apiSpells(league, c.spell1, c.spell2)), json({{"ok", true}})) << c.spell1 << "," << c.spell2;
    ASSERT_EQ(league.writes().size(), 1u);
    EXPECT_EQ(league.writes()[0].body, json({{"spell1Id", c.spell1}, {"spell2Id", c.spell2}}));
  }
  // Outside champion select nobody holds anything.
  FakeLeague league;
  EXPECT_EQ(refusal([&] { apiSpells(league, 32, 7); }), "400 Pick two different summoner spells.");
}

// A session that lists the player's seat twice: the last entry is the seat,
// as everywhere else the session is read.
TEST(Spells, TheLastEntryOfThePlayersSeatHoldsTheSpells) {
  const json session = json::parse(R"({"localPlayerCellId":2,"myTeam":[
      {"cellId":2,"spell1Id":32,"spell2Id":4},{"cellId":2,"spell1Id":39,"spell2Id":4}]})");
  FakeLeague league;
  league.reply(std::string("GET ") + paths::session, 200, session);
  league.reply(selection, 204);
  // 32 stands only in the first entry and is refused; 39 comes from the last entry and goes
  // through.
  EXPECT_EQ(refusal([&] { apiSpells(league, 32, 7); }), "400 Pick two different summoner spells.");
  EXPECT_EQ(nlohmann::json(apiSpells(league, 39, 7)), json({{"ok", true}}));
}

TEST(Spells, ClientRefusal) {
  FakeLeague league;
  league.reply(selection, 404);
  EXPECT_EQ(refusal([&] { apiSpells(league, 1, 13); }), "400 League did not accept the spell change.");
  league.setDown(true);
  EXPECT_THROW(apiSpells(league, 1, 13), LeagueNotRunning);
}

TEST(Skins, ListsOwnedSkinsInOrder) {
  FakeLeague league;
  // A boolean unlocked decides alone, so 64001 is left out although it is owned. When unlocked is
  // null or missing, ownership.owned decides: 64002 and 64003 stay, 64005 goes. The text "true" of
  // 64004 does not count as unlocked, and the bare 7 is skipped. A missing name reads "Skin", a
  // missing id becomes null and a text id is passed on unchanged.
  league.reply(carousel, 200, json::parse(R"([
      {"id":64000,"name":"Lee Sin","unlocked":true},
      {"id":64001,"name":"Traditional","unlocked":false,"ownership":{"owned":true}},
      {"id":64002,"name":"Acolyte","unlocked":null,"ownership":{"owned":true}},
      {"id":64003,"ownership":{"owned":true}},
      {"id":64004,"name":"","unlocked":"true"},
      {"id":64005,"name":"Dragon Fist","ownership":{"owned":false}},
      {"name":"No id","unlocked":true},
      7,
      {"id":"64008","name":"Text id","ownership":{"owned":true}}])"));
  EXPECT_EQ(nlohmann::json(apiSkins(league)), json::parse(R"({"skins":[
      {"id":64000,"name":"Lee Sin"},{"id":64002,"name":"Acolyte"},{"id":64003,"name":"Skin"},
      {"id":null,"name":"No id"},{"id":"64008","name":"Text id"}]})"));
}

TEST(Skins, UnreadableCarouselIsEmpty) {
  FakeLeague league;
  // No carousel reply is set here, and the next one is an object instead of a list; both give an
  // empty list, not an error.
  EXPECT_EQ(nlohmann::json(apiSkins(league)), json({{"skins", json::array()}}));
  league.reply(carousel, 200, json{{"id", 1}});
  EXPECT_EQ(nlohmann::json(apiSkins(league)), json({{"skins", json::array()}}));
  league.setDown(true);
  EXPECT_THROW(apiSkins(league), LeagueNotRunning);
}

TEST(Skin, SelectsOrRefuses) {
  FakeLeague league;
  league.replyOnce(selection, 204);
  EXPECT_EQ(nlohmann::json(apiSkin(league, 64002)), json({{"ok", true}}));
  EXPECT_EQ(league.calls()[0].body, json({{"selectedSkinId", 64002}}));
  league.replyOnce(selection, 500);
  EXPECT_EQ(refusal([&] { apiSkin(league, 64002); }), "400 Could not change the skin.");
}

}  // namespace
