/*
 * Checks how the rune catalogue is built from the client's lists of styles and perks, and how long
 * it is kept. The BuildRuneData tests hand JSON straight to buildRuneData, which picks trees, rows
 * and shards and fills in names and icons. The Catalogue tests go through RuneCatalogue, which
 * reads those lists from a fake client, takes icon addresses from a fake CDN and keeps the two
 * results for different lengths of time on a clock the test moves. A failed style list fails the
 * call, while a missing perk list or CDN only costs names or icons.
 */
#include "runes/catalogue.h"

#include <gtest/gtest.h>

#include "common/fake_league.h"
#include "common/fake_web.h"
#include "common/real_capture.h"
#include "league/paths.h"

namespace paths = league::paths;

namespace {
using namespace runes;
using nlohmann::json;
using namespace std::chrono_literals;

const std::string stylesCall = std::string("GET ") + paths::runeStyles;
const std::string perksCall = std::string("GET ") + paths::runePerks;

json slot(const char* type, std::vector<json> perks) { return {{"type", type}, {"perks", perks}}; }
json ordinary(std::vector<json> perks) { return slot("kMixedRegularSplashable", std::move(perks)); }
// The kStatMod type is what sends a row to Shards instead of counting it among a tree's own rows.
json shardRow(std::vector<json> perks) { return slot("kStatMod", std::move(perks)); }

// A tree with a keystone row, `rows` further ordinary rows, and `shardRows`
// shard rows; rune ids are id + 10 * row + column.
json tree(std::int64_t id, int rows, int shardRows, const std::vector<json>& shards = {5008, 5010, 5011}) {
  json slots = json::array({slot("kKeyStone", {id + 1, id + 2})});
  for (int row = 1; row <= rows; ++row) slots.push_back(ordinary({id + 10 * row + 1, id + 10 * row + 2}));
  // Each shard row holds the single shard shards[row], so shardRows must not exceed the length of
  // shards, which is 3 by default.
  for (int row = 0; row < shardRows; ++row) slots.push_back(shardRow({shards[row]}));
  return {{"id", id}, {"name", "Tree " + std::to_string(id)}, {"slots", slots}};
}

std::vector<std::int64_t> treeIds(const runeDataT& data) {
  std::vector<std::int64_t> ids;
  for (const auto& style : data.Styles) ids.push_back(style.ID);
  return ids;
}

std::vector<std::vector<std::int64_t>> shardIds(const runeDataT& data) {
  std::vector<std::vector<std::int64_t>> rows;
  for (const auto& row : data.Shards) {
    rows.emplace_back();
    for (const auto& perk : row) rows.back().push_back(perk.ID);
  }
  return rows;
}

// The built-in shard rows, used when no kept tree brings three of its own.
const std::vector<std::vector<std::int64_t>> fallbackIds{{5008, 5005, 5007}, {5008, 5010, 5001}, {5011, 5013, 5001}};

// A tree needs four rows that are not shard rows, its keystone row included. In
// ShardsFromTheLowestKeptTree, 8000 has three such rows and drops out together with its shards, so
// 8100 supplies 5005, 5007 and 5013 although 8200 stands first in the list. A tree with only two
// shard rows is still kept, but the search for shards moves on to the next tree.
TEST(BuildRuneData, TreesRowsAndShards) {
  struct Case {
    const char* name;
    json styles;
    std::vector<std::int64_t> trees;
    std::vector<std::vector<std::int64_t>> shards;
  };
  const Case cases[] = {
      {"TreesByAscendingId", json::array({tree(8300, 3, 3), tree(8000, 3, 3), tree(8100, 3, 3)}),
       {8000, 8100, 8300}, {{5008}, {5010}, {5011}}},
      {"TreeWithTwoRowsBesideItsKeystoneLeftOut", json::array({tree(8000, 2, 3), tree(8100, 3, 0)}),
       {8100}, fallbackIds},
      {"ShardsFromTheLowestKeptTree",
       json::array({tree(8200, 3, 3, {5001, 5002, 5003}), tree(8100, 3, 3, {5005, 5007, 5013}),
                    tree(8000, 2, 3, {5010, 5010, 5010})}),
       {8100, 8200}, {{5005}, {5007}, {5013}}},
      {"TwoShardRowsAreNotEnough", json::array({tree(8000, 3, 2), tree(8100, 3, 3, {5001, 5002, 5003})}),
       {8000, 8100}, {{5001}, {5002}, {5003}}},
      {"FallbackShardsWhenNoTreeHasThree", json::array({tree(8000, 3, 2)}), {8000}, fallbackIds},
      {"ElementsThatAreNotTreesLeftOut", json::array({nullptr, "8000", 8000, tree(8400, 3, 3)}), {8400},
       {{5008}, {5010}, {5011}}},
      {"NoTreeKept", json::array({tree(8000, 1, 3)}), {}, fallbackIds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = buildRuneData(c.styles, json::array(), {});
    EXPECT_EQ(treeIds(data), c.trees);
    EXPECT_EQ(shardIds(data), c.shards);
    // Shard rows are not among the four: tree(8000, 3, 3) goes in with seven slots and comes out
    // with four.
    for (const auto& style : data.Styles) EXPECT_EQ(style.Slots.size(), 4u);
  }
}

// The keystone row is the first of the five. Row 3, with 8031 and 8032, is the last one kept; row
// 4, with 8041 and 8042, is cut.
TEST(BuildRuneData, FiveOrdinaryRowsKeepTheFirstFour) {
  auto data = buildRuneData(json::array({tree(8000, 4, 3)}), json::array(), {});
  ASSERT_EQ(data.Styles.size(), 1u);
  const auto& slots = data.Styles[0].Slots;
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[0].Type, "kKeyStone");
  EXPECT_EQ(slots[3].Perks, (std::vector<perkT>{{8031, "8031", ""}, {8032, "8032", ""}}));
}

// Fractional ids are cut to whole numbers, so 8000.7 is tree 8000 and 8005.9 finds the name and
// icon of 8005. A name that is absent, empty or not text gives way to the id written out, and of
// the two entries for 8009 the later one wins.
TEST(BuildRuneData, NamesFromThePerkListElseIds) {
  json styles = json::array({{{"id", 8000.7},
                              {"slots", json::array({slot("kKeyStone", {8005.9, 8008}), ordinary({8009}),
                                                     "not a slot", json{{"perks", {8014, "8017"}}}})}}});
  json perks = json::array({{{"id", 8005}, {"name", "Press the Attack"}},
                            {{"id", 8008}, {"name", ""}},
                            {{"id", 8009}, {"name", "Presence"}},
                            {{"id", 8009}, {"name", "Presence of Mind"}},
                            {{"id", 8014}, {"name", 42}},
                            {{"id", 5013}, {"name", "Tenacity"}},
                            "junk"});
  IconMap icons{{8005, "http://cdn/8005.png"}, {8000, "http://cdn/8000.png"}};
  auto data = buildRuneData(styles, perks, icons);
  ASSERT_EQ(data.Styles.size(), 1u);
  const auto& style = data.Styles[0];
  EXPECT_EQ(style.ID, 8000);
  EXPECT_EQ(style.Name, "8000");
  EXPECT_EQ(style.Icon, "http://cdn/8000.png");
  // The string standing in for a slot becomes an empty row instead of vanishing, and that row
  // helps the tree reach its four. The object without a type gets an empty type, and the perk
  // "8017", being text and not a number, reads as id 0.
  EXPECT_EQ(style.Slots, (std::vector<slotT>{
                             {"kKeyStone", {{8005, "Press the Attack", "http://cdn/8005.png"}, {8008, "8008", ""}}},
                             {"kMixedRegularSplashable", {{8009, "Presence of Mind", ""}}},
                             {"", {}},
                             {"", {{8014, "8014", ""}, {0, "0", ""}}},
                         }));
  // Fallback shards take the client's name when it has one.
  EXPECT_EQ(data.Shards[2][1], (perkT{5013, "Tenacity", ""}));
  // 5011 is not in the perk list, so it keeps its built-in name.
  EXPECT_EQ(data.Shards[2][0], (perkT{5011, "Health", ""}));
}

TEST(BuildRuneData, WrittenWithTheKeysThePhoneReads) {
  auto data = buildRuneData(json::array({tree(8000, 3, 3)}), json::array(), {{8000, "i"}});
  // An emptied row must still be written as [], not as null and not left out.
  data.Styles[0].Slots[1].Perks.clear();
  // ordered_json keeps the keys in the order they are written, which makes the text comparisons
  // below possible; plain json would sort them.
  nlohmann::ordered_json written = data;
  EXPECT_TRUE(written.dump().starts_with(
      R"({"styles":[{"id":8000,"name":"Tree 8000","icon":"i","slots":[{"type":"kKeyStone","perks":[{"id":8001,)"))
      << written.dump();
  EXPECT_EQ(written["styles"][0]["slots"][1].dump(), R"({"type":"kMixedRegularSplashable","perks":[]})");
  // This 5008 comes from the tree's own shard row, so without a perk list its name is the bare id.
  // Built-in names belong to the fallback rows.
  EXPECT_EQ(written["shards"][0][0].dump(), R"({"id":5008,"name":"5008","icon":""})");
}

// The client starts with two trees and one named perk, and the CDN serves nothing until a test
// calls serveCdn. Time passes only when a test moves the clock, so each lifetime can be tried
// right at its edge.
class Catalogue : public testing::Test {
 protected:
  FakeLeague league;
  FakeWeb web;
  ManualClock clock;
  // Takes its time from clock, which must stay declared above it because members are initialised
  // in order of declaration.
  RuneCatalogue catalogue{clock.function()};
  const std::string base = "http://127.0.0.1:9";
  const std::string versionsURL = base + "/api/versions.json";
  // The version in this path must match the first entry of the versions list in serveCdn, or the
  // catalogue would ask for a document that is not served.
  const std::string runesURL = base + "/cdn/15.24.1/data/en_US/runesReforged.json";

  void SetUp() override {
    league.reply(stylesCall, 200, json::array({tree(8000, 3, 3), tree(8100, 3, 3)}));
    league.reply(perksCall, 200, json::array({{{"id", 8001}, {"name", "Conqueror"}}}));
  }
  void serveCdn(json runes) {
    web.serve(versionsURL, json::array({"15.24.1", "lolpatch_3.7"}));
    web.serve(runesURL, std::move(runes));
  }
  // Gives icons to tree 8000 and rune 8001 only; tree 8100 stays without one.
  json cdnRunes() {
    return json::array({{{"id", 8000},
                         {"icon", "perk-images/Styles/7201_Precision.png"},
                         {"slots", json::array({{{"runes", json::array({{{"id", 8001}, {"icon", "p/8001.png"}}})}}})}}});
  }
  std::shared_ptr<const runeDataT> load() { return catalogue.runeData(league, web, base); }
  std::size_t clientCalls() { return league.calls().size(); }
};

// A list without a usable tree gets one sentence; a body that is not a list, or an error status
// even with a good body, gets the other. The cases share one catalogue while the clock stands
// still, so they also show that a refusal is not kept: each new answer is seen at once. An
// unreachable client surfaces as LeagueNotRunning instead.
TEST_F(Catalogue, RefusesAnswersWithoutTrees) {
  struct Case {
    const char* name;
    int status;
    json styles;
    const char* refusal;
  };
  const Case cases[] = {
      {"EmptyList", 200, json::array(), "400 League returned no rune trees."},
      {"NoTreeWithFourRows", 200, json::array({tree(8000, 2, 3)}), "400 League returned no rune trees."},
      {"Object", 200, json::object(), "400 Could not read the rune list from League."},
      {"Null", 200, nullptr, "400 Could not read the rune list from League."},
      {"ErrorStatus", 500, json::array({tree(8000, 3, 3)}), "400 Could not read the rune list from League."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    league.reply(stylesCall, c.status, c.styles);
    EXPECT_EQ(refusal([&] { load(); }), c.refusal);
  }
  league.unreachable(stylesCall);
  EXPECT_THROW(load(), LeagueNotRunning);
}

// The perk list is optional, unlike the styles. With status 500 its body is ignored, so 8001 is
// named by its id although the body says Conqueror. The tree has no shard rows, which brings in
// the built-in shards with their own names.
TEST_F(Catalogue, WithoutThePerkListNamesAreIdsAndShardsKeepTheirBuiltInNames) {
  league.reply(stylesCall, 200, json::array({tree(8000, 3, 0)}));
  league.reply(perksCall, 500, json::array({{{"id", 8001}, {"name", "Conqueror"}}}));
  auto data = load();
  EXPECT_EQ(data->Styles[0].Slots[0].Perks[0].Name, "8001");
  EXPECT_EQ(data->Shards[2][1].Name, "Tenacity and Slow Resist");

  // Past five minutes the catalogue is built again, this time with the perk call failing outright.
  clock.now += 301s;
  league.unreachable(perksCall);
  EXPECT_EQ(load()->Shards[0][2].Name, "Ability Haste");
}

TEST_F(Catalogue, IconsFromTheCdnAndShardIconsWithout) {
  serveCdn(cdnRunes());
  auto data = load();
  EXPECT_EQ(data->Styles[0].Icon, base + "/cdn/img/perk-images/Styles/7201_Precision.png");
  EXPECT_EQ(data->Styles[0].Slots[0].Perks[0].Icon, base + "/cdn/img/p/8001.png");
  EXPECT_EQ(data->Styles[1].Icon, "") << "not in the CDN's document";
  EXPECT_EQ(data->Shards[0][0].Icon, base + "/cdn/img/perk-images/StatMods/StatModsAdaptiveForceIcon.png");

  // A separate catalogue is needed because the first one still holds its result. Shard icon
  // addresses are put together from the base address passed in, without a download, so they are
  // filled in even where nothing is served.
  RuneCatalogue withoutCdn{clock.function()};
  auto bare = withoutCdn.runeData(league, web, "http://127.0.0.1:1");
  EXPECT_EQ(bare->Styles[0].Icon, "");
  EXPECT_EQ(bare->Styles[0].Slots[0].Perks[0].Icon, "");
  EXPECT_EQ(bare->Shards[0][0].Icon, "http://127.0.0.1:1/cdn/img/perk-images/StatMods/StatModsAdaptiveForceIcon.png");
}

// A catalogue is kept while younger than 300 s: at 299 s the same pointer comes back without a
// client call, and at exactly 300 s both lists are read again. The rebuild makes a new object, so
// a caller still holding the old one can go on reading it.
TEST_F(Catalogue, KeptFiveMinutesThenRebuilt) {
  serveCdn(cdnRunes());
  auto first = load();
  league.forgetCalls();
  clock.now += 299s;
  EXPECT_EQ(load(), first) << "the same shared catalogue";
  EXPECT_EQ(clientCalls(), 0u);

  clock.now += 1s;
  league.reply(stylesCall, 200, json::array({tree(8200, 3, 3)}));
  auto second = load();
  EXPECT_EQ(league.callKeys(), (std::vector<std::string>{stylesCall, perksCall}));
  EXPECT_EQ(treeIds(*second), (std::vector<std::int64_t>{8200}));
  EXPECT_EQ(treeIds(*first), (std::vector<std::int64_t>{8000, 8100})) << "a stored catalogue never changes";
}

// An expired catalogue is not served in place of the error, and the failure is not remembered: the
// clock stands still, yet the next call asks the client again. The last comparison is by content,
// not by pointer.
TEST_F(Catalogue, AFailedRebuildIsReportedAndTheNextCallTriesAgain) {
  auto first = load();
  clock.now += 300s;
  league.reply(stylesCall, 503, nullptr);
  EXPECT_EQ(refusal([&] { load(); }), "400 Could not read the rune list from League.");
  league.reply(stylesCall, 200, json::array({tree(8000, 3, 3), tree(8100, 3, 3)}));
  EXPECT_EQ(*load(), *first);
}

// A complete icon map takes two downloads, versions.json and the runes document. Five rebuilds
// cover 5 * 301 = 1505 s, far short of six hours, so they download nothing; the jump of 6 h then
// takes the map past its limit and both are fetched again.
TEST_F(Catalogue, IconsKeptSixHoursAfterACompleteBuild) {
  serveCdn(cdnRunes());
  load();
  auto downloads = web.fetched().size();
  ASSERT_EQ(downloads, 2u);
  for (int build = 0; build < 5; ++build) {
    clock.now += 301s;
    load();
  }
  EXPECT_EQ(web.fetched().size(), downloads) << "rebuilt catalogues reuse the icons";
  clock.now += 6h;
  load();
  EXPECT_EQ(web.fetched().size(), downloads + 2);
}

TEST_F(Catalogue, IconsRetriedAfterAMinuteWhenTheCdnWasDown) {
  auto first = load();
  EXPECT_EQ(first->Styles[0].Icon, "");
  // The runes address contains the version, so without versions.json there is no second document
  // to ask for.
  ASSERT_EQ(web.fetched().size(), 1u) << "versions.json only";

  // This returns the map that load already made, so the fetch count stays at 1, and 59 s later it
  // is still the same pointer.
  auto icons = catalogue.runeIcons(web, base);
  clock.now += 59s;
  EXPECT_EQ(catalogue.runeIcons(web, base), icons);
  EXPECT_EQ(web.fetched().size(), 1u);

  serveCdn(cdnRunes());
  // 59 + 242 = 301 s since the first build. The icons could be retried after 60 s, but a tree
  // shows them only once the catalogue itself is rebuilt.
  clock.now += 242s;  // the catalogue's five minutes are over too
  auto second = load();
  EXPECT_EQ(second->Styles[0].Icon, base + "/cdn/img/perk-images/Styles/7201_Precision.png");
  EXPECT_EQ(web.fetched().size(), 3u);
}

// The document is used whole or not at all: in RuneIconNotText, tree 8000 has a good icon, yet one
// bad rune keeps it out of the map. Null icons or slots are no such fault and still count as
// complete. In VersionsNotText the first entry is a number, and the text version after it does not
// help.
TEST_F(Catalogue, ACdnDocumentOfTheWrongShapeIsNotUsed) {
  struct Case {
    const char* name;
    json versions;
    json runes;
    bool complete;
    std::size_t fromCdn;  // icons taken from the document
  };
  const Case cases[] = {
      {"Usable", json::array({"15.24.1"}), cdnRunes(), true, 2},
      {"NoVersions", json::array(), cdnRunes(), false, 0},
      {"VersionsNotAList", json::object({{"v", "15.24.1"}}), cdnRunes(), false, 0},
      {"VersionsNotText", json::array({15, "15.24.1"}), cdnRunes(), false, 0},
      {"RunesNotAList", json::array({"15.24.1"}), json::object(), false, 0},
      {"TreeIdAsText", json::array({"15.24.1"}), json::array({{{"id", "8000"}, {"icon", "x.png"}}}), false, 0},
      {"RuneIconNotText", json::array({"15.24.1"}),
       json::array({{{"id", 8000}, {"icon", "x.png"}, {"slots", {{{"runes", {{{"id", 8001}, {"icon", 7}}}}}}}}}),
       false, 0},
      {"NullsReadAsEmpty", json::array({"15.24.1"}), json::array({{{"id", 8000}, {"icon", nullptr}, {"slots", nullptr}}}),
       true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own catalogue, or the map kept from the case before could answer for it.
    RuneCatalogue fresh{clock.function()};
    web.serve(versionsURL, c.versions);
    web.serve(runesURL, c.runes);
    auto icons = fresh.runeIcons(web, base);
    EXPECT_EQ(icons->contains(8000), c.complete);
    // The nine are the stat shard icons, present even when the document is refused.
    EXPECT_EQ(icons->size(), 9u + c.fromCdn);
    auto before = web.fetched().size();
    // 61 s is past the retry delay of an incomplete map but well inside the six hours of a
    // complete one, so a further fetch tells the two apart. The fetch list grows across cases,
    // hence the count taken just before.
    clock.now += 61s;
    fresh.runeIcons(web, base);
    EXPECT_EQ(web.fetched().size() == before, c.complete) << "an incomplete map is retried after a minute";
  }
}

// The real CDN document: every tree and rune it lists gets its icon address.
TEST_F(Catalogue, IconsForEveryTreeAndRuneOfTheRealCdnDocument) {
  json document = realCapture("ddragon-runesReforged-en_US-2025.json");
  serveCdn(document);
  auto icons = catalogue.runeIcons(web, base);
  std::size_t listed = 0;
  for (const auto& tree : document) {
    EXPECT_EQ(icons->at(tree["id"].get<std::int64_t>()), base + "/cdn/img/" + tree["icon"].get<std::string>());
    ++listed;
    for (const auto& slot : tree["slots"]) {
      for (const auto& rune : slot["runes"]) {
        EXPECT_EQ(icons->at(rune["id"].get<std::int64_t>()), base + "/cdn/img/" + rune["icon"].get<std::string>());
        ++listed;
      }
    }
  }
  // Guards against a capture with little or nothing in it, on which the loops above would pass
  // without checking much.
  EXPECT_GT(listed, 60u);
  // Equal sizes also mean that no id is listed twice and none clashes with a shard id.
  EXPECT_EQ(icons->size(), listed + statShardIcons().size());
  EXPECT_EQ(icons->at(5001), base + "/cdn/img/perk-images/StatMods/StatModsHealthScalingIcon.png");
}

}  // namespace
