/*
 * Follows a recommended rune page from the client's raw answer to the page that gets written. The
 * first tests call the pure helpers: parseRecommended finds a usable page in many JSON shapes,
 * idOf and keyList read ids and field names, and positionsToTry orders the lookups. The fixture
 * tests then run the whole request: read the champion select session, ask position by position,
 * complete a six-rune page with three shards, and pass the result to the page writer or return it
 * as a preview. FakeLeague holds the scripted replies and the call log that these tests share with
 * the code under test.
 */
#include "runes/recommended.h"

#include <gtest/gtest.h>

#include "common/fake_league.h"
#include "league/paths.h"

namespace paths = league::paths;

namespace {
using namespace runes;
using nlohmann::json;
using Ids = std::vector<std::int64_t>;

// Six runes followed by three shards. The order matters, because shards are appended at the end
// and the tests compare whole lists.
const Ids nine{8112, 8126, 8136, 8135, 8304, 8347, 5008, 5010, 5011};
json plainPage(Ids ids) { return {{"primaryStyleId", 8100}, {"subStyleId", 8300}, {"selectedPerkIds", ids}}; }

// The found cases all describe the same page in different shapes, so they share one expected
// result. Where several keys could hold the pages, the first one that holds a list settles it: an
// empty "pages" list ends the search, while the text "none" is passed over. For trees and perks
// the search is more lenient, and a 0, a text such as "8200" or an empty list lets the next key be
// tried.
TEST(ParseRecommended, ReadsEveryAnswerShape) {
  json perkObjects = json::array();
  for (auto id : nine) perkObjects.push_back({{"id", id}, {"name", "x"}});
  json perkIdObjects = json::array();
  for (auto id : nine) perkIdObjects.push_back({{"perkId", id}});
  struct Case {
    const char* name;
    json answer;
    bool found;
    // The defaults are the page built by plainPage(nine), which lets a case state its name, answer
    // and outcome alone.
    std::int64_t primary = 8100, sub = 8300;
    Ids perks = nine;
  };
  const Case cases[] = {
      {"OnePage", plainPage(nine), true},
      {"ListUsesTheFirstWithNineIds",
       json::array({plainPage({1, 2, 3, 4, 5}), plainPage({1, 2, 3, 4, 5, 6}), plainPage({1, 2, 3, 4, 5, 6, 7}),
                    plainPage(nine)}),
       true},
      {"ClientShape",
       json::array({{{"primaryPerkStyleId", 8100}, {"secondaryPerkStyleId", 8300}, {"perks", perkObjects}}}), true},
      {"RecommendedPages", {{"recommendedPages", {plainPage(nine)}}}, true},
      {"Recommendations", {{"recommendations", {plainPage(nine)}}}, true},
      {"FirstKeyHoldingAListWins", {{"pages", json::array()}, {"recommendedPages", {plainPage(nine)}}}, false},
      {"PagesNotAListSkipped", {{"pages", "none"}, {"recommendedPages", {plainPage(nine)}}}, true},
      {"StyleObjectsAndPerkIds",
       json::array({{{"primaryStyle", {{"id", 8100}}}, {"subStyle", 8300}, {"runes", perkIdObjects}}}), true},
      {"StylesByTheirStyleId",
       {{"primaryPerkTreeId", {{"styleId", 8100}}}, {"subPerkStyleId", 8300.6}, {"perkIds", nine}}, true},
      {"ZeroTreeIdsFallThrough",
       {{"primaryStyleId", 0}, {"primaryPerkStyleId", 8100}, {"subStyleId", "8200"}, {"secondaryStyleId", 8300},
        {"runeIds", nine}},
       true},
      {"EmptyListFallsThroughToTheNextKey", {{"selectedPerkIds", json::array()}, {"perks", nine}, {"primaryStyleId", 8100},
                                              {"subStyleId", 8300}},
       true},
      {"IdsReadAsIntegers",
       {{"primaryStyleId", 8100}, {"subStyleId", 8300},
        {"selectedPerkIds", {8112.9, 8126, 8136, 8135, 8304, 8347, 5008, 5010, 5011}}},
       true},
      {"AnElementWithoutAnId",
       {{"primaryStyleId", 8100}, {"subStyleId", 8300},
        {"selectedPerkIds", {8112, "x", 8136, 8135, 8304, 8347, 5008, 5010, 5011}}},
       false},
      {"FiveRunes", plainPage({1, 2, 3, 4, 5}), false},
      {"SixRunesWithoutAShardSource", plainPage({1, 2, 3, 4, 5, 6}), false},
      {"SevenRunes", plainPage({1, 2, 3, 4, 5, 6, 7}), false},
      {"EightRunes", plainPage({1, 2, 3, 4, 5, 6, 7, 8}), false},
      {"TenRunes", plainPage({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), false},
      {"NoSecondTree", json{{"primaryStyleId", 8100}, {"selectedPerkIds", nine}}, false},
      {"EmptyList", json::array(), false},
      {"ListOfNumbers", json::array({8100, 8300}), false},
      {"Text", "pages", false},
      {"ObjectWithoutPages", {{"championId", 157}, {"perkRecommendations", json::array()}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = parseRecommended(c.answer);
    EXPECT_EQ(page.found, c.found);
    // The ids are compared just for a page that was both expected and found; a wrong outcome has
    // already been reported by the line above.
    if (!c.found || !page.found) continue;
    EXPECT_EQ(page.primary, c.primary);
    EXPECT_EQ(page.sub, c.sub);
    EXPECT_EQ(page.perks, c.perks);
  }
}

// A six-rune page is completed with the shard source's three ids, asked only
// for such a page; without shards it is skipped like any other short page.
TEST(ParseRecommended, SixRunesAreCompletedWithShards) {
  // The first six ids of nine, so that adding 5008, 5010 and 5011 must give exactly nine.
  const Ids six{8112, 8126, 8136, 8135, 8304, 8347};
  int asked = 0;
  std::optional<Ids> shards = Ids{5008, 5010, 5011};
  // Captures by reference: the counter shows whether the source was asked, and a later reset of
  // shards changes what it returns.
  ShardSource source = [&] {
    ++asked;
    return shards;
  };
  EXPECT_EQ(parseRecommended(plainPage(six), source).perks, nine);
  EXPECT_EQ(asked, 1);

  // None of these three answers may reach the source. In the first the complete page comes before
  // the six-rune one and ends the search, the second is one rune short, and the third has six
  // entries but one of them is 0.
  asked = 0;
  EXPECT_EQ(parseRecommended(json::array({plainPage(nine), plainPage(six)}), source).perks, nine);
  EXPECT_EQ(parseRecommended(plainPage({1, 2, 3, 4, 5}), source).found, false);
  EXPECT_EQ(parseRecommended(plainPage({1, 0, 3, 4, 5, 6}), source).found, false) << "an id of 0 is no rune";
  EXPECT_EQ(asked, 0);

  shards.reset();
  // The second page holds different ids from nine, so the result shows which of the two pages was
  // taken.
  auto page = parseRecommended(json::array({plainPage(six), plainPage({9, 8, 7, 6, 5, 4, 3, 2, 1})}), source);
  EXPECT_EQ(page.perks, (Ids{9, 8, 7, 6, 5, 4, 3, 2, 1})) << "the six-rune page skipped";
}

// A number is cut to its integer part, so 8112.9 gives 8112. In an object the keys id, perkId and
// styleId are tried in that order until one gives a number other than 0. Texts, lists and null
// give 0, which callers treat as no id.
TEST(IdOf, NumbersAndObjects) {
  EXPECT_EQ(idOf(8112.9), 8112);
  EXPECT_EQ(idOf(json{{"id", 0}, {"perkId", 0}, {"styleId", 8100}}), 8100);
  EXPECT_EQ(idOf(json{{"id", 5}, {"perkId", 6}}), 5);
  EXPECT_EQ(idOf(json{{"id", "5"}, {"perkId", 6}}), 6);
  EXPECT_EQ(idOf("8112"), 0);
  EXPECT_EQ(idOf(json::array({8112})), 0);
  EXPECT_EQ(idOf(nullptr), 0);
}

TEST(KeyList, SortedBytesFirstFourteen) {
  EXPECT_EQ(keyList({{"b", 1}, {"a", 2}}), "a, b");
  EXPECT_EQ(keyList(json::object()), "");
  EXPECT_EQ(keyList(json::array({1})), "");
  // Order is by byte value, not by alphabet: "Z" is 0x5A and comes before "a" at 0x61, while the
  // accented word starts with 0xC3 and lands after "z".
  EXPECT_EQ(keyList({{"a", 1}, {"Z", 1}, {"\xc3\xa9t\xc3\xa9", 1}, {"z", 1}}), "Z, a, z, \xc3\xa9t\xc3\xa9");
  json twenty = json::object();
  // Inserts the twenty letters from t down to a, so the output shows both the sorting and the cut
  // after the fourteenth key, n.
  for (char letter = 't'; letter >= 'a'; --letter) twenty[std::string(1, letter)] = letter;
  EXPECT_EQ(keyList(twenty), "a, b, c, d, e, f, g, h, i, j, k, l, m, n");
}

// The assigned position moves to the front, whatever its letter case, and the others keep the
// order middle, top, jungle, bottom, utility. A name outside these five is not guessed at: "mid"
// and "SUPPORT" give the plain order.
TEST(PositionsToTry, AssignedPositionFirst) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(positionsToTry("utility"), (Names{"utility", "middle", "top", "jungle", "bottom"}));
  EXPECT_EQ(positionsToTry("MIDDLE"), (Names{"middle", "top", "jungle", "bottom", "utility"}));
  EXPECT_EQ(positionsToTry("Jungle"), (Names{"jungle", "middle", "top", "bottom", "utility"}));
  for (const char* unknown : {"", "SUPPORT", "mid", "NONE"}) {
    EXPECT_EQ(positionsToTry(unknown), (Names{"middle", "top", "jungle", "bottom", "utility"})) << unknown;
  }
}

// Stands for a player at cell 2 in champion select, with champion 157 and position top. The page
// list is empty and a create is accepted, so a usable recommendation ends in a POST unless a test
// scripts something else. Tests change the session, the replies, the catalogue or the source
// before they call apply().
class Recommended : public testing::Test {
 protected:
  FakeLeague league;
  int catalogueReads = 0;
  // Three shard rows. The fallback takes the first id of each row, which gives 5005, 5010 and
  // 5013; the second entries in the first and last rows would show up if another one were picked.
  std::shared_ptr<const runeDataT> catalogue = std::make_shared<const runeDataT>(
      runeDataT{{}, {{{5005, "", ""}, {5008, "", ""}}, {{5010, "", ""}}, {{5013, "", ""}, {5011, "", ""}}}});
  // Reads the member through this on each call, so a test can swap the catalogue after the fixture
  // is built. The counter tells whether the fallback was needed.
  RuneDataSource source = [this] {
    ++catalogueReads;
    return catalogue;
  };
  const std::string sessionCall = std::string("GET ") + paths::session;
  const std::string currentCall = std::string("GET ") + paths::currentRunePage;

  void SetUp() override {
    player({{"cellId", 2}, {"championId", 157}, {"assignedPosition", "top"}});
    league.reply(std::string("GET ") + paths::runePages, 200, json::array());
    league.reply(std::string("POST ") + paths::runePages, 200, {{"id", 5}});
  }
  // Another player with champion 99 stands first in the team, so a lookup that ignored the cell id
  // would ask for the wrong champion.
  void player(json me) {
    league.reply(sessionCall, 200,
                 {{"localPlayerCellId", 2}, {"myTeam", {{{"cellId", 1}, {"championId", 99}}, std::move(me)}}});
  }
  std::string recommendedCall(std::int64_t champion, const std::string& position) {
    return "GET " + paths::recommendedRunes(champion, position);
  }
  // Gives "no error" on success, or the status and message of the refusal. LeagueNotRunning is not
  // turned into text and reaches the caller.
  std::string apply(std::int64_t replaceId = 0) {
    return refusal([&] { apiRuneRecommended(league, source, replaceId); });
  }
  // The positions in the order they were asked, taken from the logged paths, so both the order and
  // the stopping point of the search can be checked.
  std::vector<std::string> askedPositions() {
    std::vector<std::string> positions;
    for (const auto& call : league.calls()) {
      if (call.path.find("/recommended-pages/") == std::string::npos) continue;
      // Skips the ten characters of "/position/" and reads up to the next slash:
      // ".../position/top/map/11" gives "top".
      auto start = call.path.find("/position/") + 10;
      positions.push_back(call.path.substr(start, call.path.find('/', start) - start));
    }
    return positions;
  }
  // The rune ids of the first page created, or an empty list when there was no POST. A rewrite
  // goes out as a PUT and is not seen here.
  Ids written() {
    for (const auto& call : league.writes()) {
      if (call.method == "POST") return (*call.body)["selectedPerkIds"].get<Ids>();
    }
    return {};
  }
};

TEST_F(Recommended, AppliesTheAssignedPositionsPageFirst) {
  league.reply(recommendedCall(157, "top"), 200, json::array({plainPage(nine)}));
  EXPECT_EQ(nlohmann::json(apiRuneRecommended(league, source, 0)),
            json({{"ok", true}, {"message", "Applied League's recommended runes."}}));
  EXPECT_EQ(askedPositions(), (std::vector<std::string>{"top"}));
  EXPECT_EQ(written(), nine);
  // Spells the path out once. The scripted replies are built with the same paths function, so they
  // would not notice a change in its format.
  EXPECT_EQ(recommendedCall(157, "top"),
            "GET /lol-perks/v1/recommended-pages/champion/157/position/top/map/11");
}

// With championId 0 the pick intent 64 is used, and with no assigned position the search starts at
// middle. A 200 with a null body at top counts as no page, so the search goes on to jungle and
// stops there, leaving bottom and utility unasked.
TEST_F(Recommended, TriesEveryPositionUntilOneHasAPage) {
  player({{"cellId", 2}, {"championId", 0}, {"championPickIntent", 64}, {"assignedPosition", ""}});
  league.reply(recommendedCall(64, "jungle"), 200, json::array({plainPage(nine)}));
  league.reply(recommendedCall(64, "top"), 200, nullptr);
  EXPECT_EQ(apply(), "no error");
  EXPECT_EQ(askedPositions(), (std::vector<std::string>{"middle", "top", "jungle"}));
}

// Two messages are possible. If field names were collected from a 200 answer that could not be
// used, the message lists them, even when later positions answer 404. Otherwise it gives the
// status of the last position asked, which is utility here because top is the assigned one. Each
// later 200 object replaces the names, so an empty one clears them again.
TEST_F(Recommended, SaysWhyWhenNoPositionHasAPage) {
  struct Case {
    const char* name;
    std::map<std::string, std::pair<int, json>> answers;  // by position; others 404
    std::string message;
  };
  const std::string none = "League has no recommended runes for this champion right now (League answered ";
  const std::string format = "League sent its recommended runes in a format this version cannot read (fields: ";
  const Case cases[] = {
      {"Every404", {}, none + "404). Use Custom or a saved page instead."},
      {"LastStatusCounts", {{"utility", {500, json::object()}}}, none + "500). Use Custom or a saved page instead."},
      {"UnreadableBody", {{"utility", {200, nullptr}}}, none + "200). Use Custom or a saved page instead."},
      {"EmptyList", {{"utility", {200, json::array()}}}, none + "200). Use Custom or a saved page instead."},
      {"FieldNamesKeptThroughLater404s",
       {{"top", {200, {{"b", 1}, {"a", 2}}}}},
       format + "a, b). Use Custom or a saved page for now."},
      {"FieldNamesOfTheFirstListElement",
       {{"top", {200, {{{"style", 1}, {"choices", 2}}, {{"other", 1}}}}}},
       format + "choices, style). Use Custom or a saved page for now."},
      {"LaterNamesReplaceEarlierOnes",
       {{"top", {200, {{"first", 1}}}}, {"bottom", {200, {{"later", 1}}}}},
       format + "later). Use Custom or a saved page for now."},
      {"AnEmptyObjectLeavesNoNames",
       {{"top", {200, {{"first", 1}}}}, {"bottom", {200, json::object()}}},
       none + "404). Use Custom or a saved page instead."},
      {"ErrorBodiesGiveNoNames", {{"top", {500, {{"errorCode", "x"}}}}}, none + "404). Use Custom or a saved page instead."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Scripts all five positions anew for each case, because a reply set for an earlier case would
    // otherwise still be in force.
    for (const char* position : {"top", "middle", "jungle", "bottom", "utility"}) {
      auto found = c.answers.find(position);
      // The default 404 carries an errorCode field, so a message that listed it would reveal that
      // error bodies are being read for names.
      auto [status, body] = found == c.answers.end() ? std::pair{404, json{{"errorCode", "RPC_ERROR"}}} : found->second;
      league.reply(recommendedCall(157, position), status, body);
    }
    league.forgetCalls();
    EXPECT_EQ(apply(), "400 " + c.message);
    EXPECT_EQ(askedPositions(), (std::vector<std::string>{"top", "middle", "jungle", "bottom", "utility"}));
    EXPECT_TRUE(league.writes().empty());
  }
}

// The session alone decides these refusals. An unreadable session means no champion select; a
// session without a usable champion for the player's own cell asks for one. The ban message needs
// a running ban by the player and no pick intent, whereas a running pick without a champion gets
// the ordinary message.
TEST_F(Recommended, RefusesOutsideChampionSelectOrWithoutAChampion) {
  struct Case {
    const char* name;
    int status;
    json session;
    const char* answer;
  };
  const Case cases[] = {
      {"NoSession", 404, {{"errorCode", "RPC_ERROR"}}, "400 You are not in champion select."},
      {"NotAnObject", 200, json::array(), "400 You are not in champion select."},
      {"NoChampion", 200, {{"localPlayerCellId", 2}, {"myTeam", {{{"cellId", 2}, {"championId", 0}}}}},
       "400 Hover or lock a champion first."},
      {"NotInTheTeam", 200, {{"localPlayerCellId", 7}, {"myTeam", {{{"cellId", 2}, {"championId", 157}}}}},
       "400 Hover or lock a champion first."},
      {"TeamNotAList", 200, {{"localPlayerCellId", 2}, {"myTeam", {{"cellId", 2}, {"championId", 157}}}},
       "400 Hover or lock a champion first."},
      // The ban's hover is on the action, never the player's champion.
      {"BanCurrentWithoutPickIntent", 200,
       {{"localPlayerCellId", 2},
        {"myTeam", {{{"cellId", 2}, {"championId", 0}}}},
        {"actions", {{{{"id", 1}, {"actorCellId", 2}, {"type", "ban"}, {"championId", 64}, {"isInProgress", true}}}}}},
       "400 Runes follow your pick, not your ban. Hover the champion you want to play, then try again."},
      {"PickCurrentWithoutAChampion", 200,
       {{"localPlayerCellId", 2},
        {"myTeam", {{{"cellId", 2}, {"championId", 0}}}},
        {"actions", {{{{"id", 1}, {"actorCellId", 2}, {"type", "pick"}, {"isInProgress", true}}}}}},
       "400 Hover or lock a champion first."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    league.reply(sessionCall, c.status, c.session);
    league.forgetCalls();
    EXPECT_EQ(apply(), c.answer);
    // Just the session was read: the request stops before it asks for recommendations, rune pages
    // or the catalogue.
    EXPECT_EQ(league.calls().size(), 1u);
  }
  // A client that cannot be reached must not be mistaken for a player outside champion select.
  league.unreachable(sessionCall);
  EXPECT_THROW(apply(), LeagueNotRunning);
}

// The ban action names champion 157 and the pick intent 64. A page is scripted for 64 alone, so
// taking the banned champion would find nothing and end in a refusal.
TEST_F(Recommended, DuringABanThePickIntentIsUsed) {
  league.reply(sessionCall, 200,
               {{"localPlayerCellId", 2},
                {"myTeam", {{{"cellId", 2}, {"championId", 0}, {"championPickIntent", 64}, {"assignedPosition", "jungle"}}}},
                {"actions", {{{{"id", 1}, {"actorCellId", 2}, {"type", "ban"}, {"championId", 157}, {"isInProgress", true}}}}}});
  league.reply(recommendedCall(64, "jungle"), 200, json::array({plainPage(nine)}));
  EXPECT_EQ(apply(), "no error");
  EXPECT_EQ(askedPositions(), (std::vector<std::string>{"jungle"}));
}

// The preview takes the same path as applying, shards included, but returns the page instead of
// handing it to the writer.
TEST_F(Recommended, PreviewShowsThePageAndWritesNothing) {
  Ids six(nine.begin(), nine.begin() + 6);
  league.reply(recommendedCall(157, "top"), 200, json::array({plainPage(six)}));
  // The active page uses the small ids 1 to 9, so the 7, 8 and 9 at the end of the preview can
  // have come from nowhere else.
  league.reply(currentCall, 200, {{"selectedPerkIds", {1, 2, 3, 4, 5, 6, 7, 8, 9}}});
  json preview = apiRuneRecommendedPreview(league, source);
  Ids completed = six;
  completed.insert(completed.end(), {7, 8, 9});
  EXPECT_EQ(preview, json({{"championId", 157}, {"primary", plainPage(six)["primaryStyleId"]},
                           {"sub", plainPage(six)["subStyleId"]}, {"perks", completed}}));
  EXPECT_TRUE(league.writes().empty());

  // When nothing is found, the preview refuses with the same wording as applying does.
  league.reply(recommendedCall(157, "top"), 404);
  EXPECT_EQ(refusal([&] { apiRuneRecommendedPreview(league, source); }),
            "400 League has no recommended runes for this champion right now (League answered 404). Use Custom or a "
            "saved page instead.");
}

// A later match overrides an earlier one. The first entry gives champion 1 for cell 0, then the
// text entry also reads as cell 0 and has no champion, so the request is refused instead of asking
// for champion 1.
TEST_F(Recommended, TheLastTeamEntryWithThePlayersCellCounts) {
  league.reply(sessionCall, 200,
               {{"localPlayerCellId", 0},
                {"myTeam", {{{"cellId", 0}, {"championId", 1}}, "not a player", {{"cellId", 3}, {"championId", 2}}}}});
  EXPECT_EQ(apply(), "400 Hover or lock a champion first.") << "the non-object entry counts as cell 0";
}

// An unreachable client is not an empty answer: the exception leaves at middle, and jungle, bottom
// and utility are not asked.
TEST_F(Recommended, AClientFailureStopsTheSearch) {
  league.unreachable(recommendedCall(157, "middle"));
  EXPECT_THROW(apply(), LeagueNotRunning);
  EXPECT_EQ(askedPositions(), (std::vector<std::string>{"top", "middle"}));
}

TEST_F(Recommended, ASixRunePageGetsShards) {
  const Ids six(nine.begin(), nine.begin() + 6);
  league.reply(recommendedCall(157, "top"), 200, plainPage(six));
  struct Case {
    const char* name;
    int status;
    json current;
    Ids shards;
    bool catalogueRead;
  };
  const Case cases[] = {
      {"FromTheActivePage", 200, {{"selectedPerkIds", {1, 2, 3, 4, 5, 6, 5007, 5002.5, 5001, 99}}}, {5007, 5002, 5001},
       false},
      {"FromTheCatalogueWhenTheActivePageIsShort", 200, {{"selectedPerkIds", {1, 2, 3, 4, 5, 6, 7, 8}}},
       {5005, 5010, 5013}, true},
      {"FromTheCatalogueWithoutAnActivePage", 404, {{"selectedPerkIds", nine}}, {5005, 5010, 5013}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    league.reply(currentCall, c.status, c.current);
    league.forgetCalls();
    // The counter belongs to the fixture and would carry over from the previous case.
    catalogueReads = 0;
    EXPECT_EQ(apply(), "no error");
    Ids expected = six;
    expected.insert(expected.end(), c.shards.begin(), c.shards.end());
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(catalogueReads > 0, c.catalogueRead);
  }

  // Without shards the page is skipped like any short page: nothing is written.
  const std::string unreadable = "400 League sent its recommended runes in a format this version cannot read (fields: "
                                 "primaryStyleId, selectedPerkIds, subStyleId). Use Custom or a saved page for now.";
  // While looking for shards, an unreachable client does not end the request as it does during the
  // search for pages. The catalogue is tried next.
  league.unreachable(currentCall);
  // The middle row is empty, so no complete set of three can be formed, and the ids of the other
  // two rows are not used by themselves.
  catalogue = std::make_shared<const runeDataT>(runeDataT{{}, {{{5005, "", ""}}, {}, {{5011, "", ""}}}});
  league.forgetCalls();
  EXPECT_EQ(apply(), unreadable) << "an empty shard row gives no shards";
  EXPECT_TRUE(league.writes().empty());

  // An error thrown by the catalogue source also means no shards. Its own message stays hidden,
  // and the player gets the one about the unreadable format.
  source = []() -> std::shared_ptr<const runeDataT> { throw ApiError("League returned no rune trees."); };
  league.forgetCalls();
  EXPECT_EQ(apply(), unreadable);
  EXPECT_TRUE(league.writes().empty());
}

// Four positions offer two six-rune pages each, eight in all, yet the active page and the
// catalogue are read once. The failed lookup has to be remembered as well as a successful one, or
// each of these pages would repeat both reads.
TEST_F(Recommended, TheShardsAreLookedForOnceARequest) {
  const Ids six(nine.begin(), nine.begin() + 6);
  league.reply(currentCall, 404);
  catalogue = std::make_shared<const runeDataT>(runeDataT{{}, {}});
  for (const char* position : {"top", "middle", "jungle", "bottom"}) {
    league.reply(recommendedCall(157, position), 200, json::array({plainPage(six), plainPage(six)}));
  }
  league.reply(recommendedCall(157, "utility"), 200, plainPage(nine));
  EXPECT_EQ(apply(), "no error");
  EXPECT_EQ(written(), nine);
  EXPECT_EQ(catalogueReads, 1);
  int activePageReads = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const auto& key : league.callKeys()) activePageReads += key == currentCall;
  EXPECT_EQ(activePageReads, 1);
}

// The client refuses a page without nine runes, and the player would be
// sent to overwrite a page for nothing: such a page is never written.
TEST_F(Recommended, PagesWithoutNineRunesAreNeverWritten) {
  const Ids seven(nine.begin(), nine.begin() + 7), eight(nine.begin(), nine.begin() + 8);
  Ids ten = nine;
  ten.push_back(5001);
  // Has nine entries, but one is 0 and so no rune: a check of the length alone would let this page
  // through.
  Ids withZero = nine;
  withZero[3] = 0;
  for (const Ids& ids : {seven, eight, ten, withZero}) {
    SCOPED_TRACE(ids.size());
    league.reply(recommendedCall(157, "top"), 200, plainPage(ids));
    league.forgetCalls();
    EXPECT_EQ(apply(), "400 League sent its recommended runes in a format this version cannot read (fields: "
                       "primaryStyleId, selectedPerkIds, subStyleId). Use Custom or a saved page for now.");
    EXPECT_TRUE(league.writes().empty());
    // Shards are looked for when a page has exactly six valid runes, so none of these pages may
    // cause a catalogue read, not even the one with seven.
    EXPECT_EQ(catalogueReads, 0);
  }

  // The search passes over unusable pages inside a list and then moves to the next position. Both
  // pages at top are rejected, and so is the first one at middle.
  league.reply(recommendedCall(157, "top"), 200, json::array({plainPage(seven), plainPage(ten)}));
  league.reply(recommendedCall(157, "middle"), 200, json::array({plainPage(eight), plainPage(nine)}));
  EXPECT_EQ(apply(), "no error");
  EXPECT_EQ(written(), nine) << "the next page, at the next position";
}

// The writer's refusal must keep its status and extra data, because the request for a page to
// overwrite travels in them. Turning it into a plain 400 would lose needsPage.
TEST_F(Recommended, TheWritersAnswerComesBackUnchanged) {
  league.reply(recommendedCall(157, "top"), 200, plainPage(nine));
  league.reply(std::string("POST ") + paths::runePages, 400);
  try {
    apiRuneRecommended(league, source, 0);
    FAIL() << "no error";
  } catch (const ApiError& error) {
    EXPECT_EQ(error.status, 409);
    EXPECT_EQ(error.extra["needsPage"], true);
  }
  // The scripted page list is empty, so the id 12 matches nothing. This shows that replaceId
  // reaches the writer.
  EXPECT_EQ(apply(12), "400 That rune page no longer exists. Try again.");
}

}  // namespace
