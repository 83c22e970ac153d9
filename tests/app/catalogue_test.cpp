/*
 * Checks where the champion list comes from as its sources fail: the client when the CDN is
 * unreachable, and the earlier list when the client fails too. The first test asks the program's
 * own catalogue over HTTP; the second drives a separate one with a clock it controls.
 */
#include "match_flow_fixture.h"

#include "champselect/lower_case.h"

namespace {
using json = nlohmann::json;
using namespace std::chrono_literals;

// The program's catalogue points at an unreachable CDN, so the list comes from the client.
TEST_F(MatchFlow, CatalogueFromTheClientWhenTheCdnIsDown) {
  json answer = server->get("/api/champions").json();
  EXPECT_EQ(answer["ver"], "");
  EXPECT_EQ(answer["spells"].size(), 10u);
  json champions = answer["champions"];
  ASSERT_GT(champions.size(), 10u);
  EXPECT_NE(std::find(champions.begin(), champions.end(), json({{"id", 157}, {"name", "Yasuo"}, {"img", ""}})),
            champions.end());
  for (std::size_t i = 1; i < champions.size(); ++i) {
    // Lower-cased so that case does not affect the order; equal names pass.
    EXPECT_LE(champselect::lowerCase(champions[i - 1]["name"].get<std::string>()),
              champselect::lowerCase(champions[i]["name"].get<std::string>()));
  }
}

TEST_F(MatchFlow, StaleCatalogueWhenBothSourcesFail) {
  auto now = std::chrono::steady_clock::now();
  champselect::ChampionCatalogue catalogue([&] { return now; });
  auto fresh = catalogue.loadChamps(app->forLoops().league(), app->forLoops().web(), sim->webURL());
  ASSERT_FALSE(fresh.version.empty());
  ASSERT_FALSE(fresh.champions->empty());
  EXPECT_TRUE(fresh.champions->front().Img.ends_with(".png"));

  // The catalogue's clock captures `now` by reference, so this ages the first load by seven hours.
  now += 7h;
  sim->override({{"method", "GET"}, {"path", "/lol-game-data/assets/v1/champion-summary.json"}, {"status", 500}});
  auto stale = catalogue.loadChamps(app->forLoops().league(), app->forLoops().web(), unreachableURL);
  EXPECT_EQ(stale.version, fresh.version);
  EXPECT_EQ(*stale.champions, *fresh.champions);
}

}  // namespace
