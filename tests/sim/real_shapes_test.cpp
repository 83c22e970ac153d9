// The simulator's answers beside captures of the real client and CDN: every
// member the real answer has, the simulator's has too, and the data it shares
// with them is the same.
#include <gtest/gtest.h>

#include "common/real_capture.h"
#include "common/sim_process.h"

using nlohmann::json;

namespace {

// Names of members of `real` that `ours` lacks.
std::vector<std::string> missingKeys(const json& real, const json& ours) {
  // Only one direction is checked: a name that ours has and the real answer lacks goes unreported.
  // Values and nested members are not looked at, so a nested object needs a call of its own. If
  // ours is not an object, every name of the real one comes back.
  std::vector<std::string> missing;
  for (const auto& [key, value] : real.items()) {
    if (!ours.contains(key)) missing.push_back(key);
  }
  return missing;
}

// GoogleTest builds a new fixture for each test, so each has a simulator process of its own and no
// phase carries over. The ASSERT in SetUp keeps the test body from running when no proper ready
// line came.
class SimRealShapes : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
  }
  SimProcess sim;
};

TEST_F(SimRealShapes, SessionsHaveTheMembersOfTheRealOnesInEachQueue) {
  struct Case {
    const char* file;
    const char* queue;
  };
  const Case cases[] = {
      {"champselect-session-ranked-draft-planning-1.json", "draft"},
      {"champselect-session-aram-1.json", "aram"},
      {"champselect-session-custom-blind-pick.json", "custom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    json real = realCapture(c.file);
    // One simulator serves all three cases, so the session has to be read after the post that
    // switches the queue.
    sim.post("/sim/phase", {{"phase", "ChampSelect"}, {"queue", c.queue}});
    json ours = sim.lcuJson("/lol-champ-select/v1/session");
    // Fields that come and go between client versions.
    std::vector<std::string> missing = missingKeys(real, ours);
    // These names are taken out of the result, not out of the capture, so ours may have them or
    // not; any other missing name still fails.
    std::erase_if(missing, [](const std::string& key) {
      return key == "chatDetails" || key == "benchChampionIds" || key == "entitledFeatureState";
    });
    EXPECT_EQ(missing, std::vector<std::string>{});
    json realTimer = real["timer"];
    for (const char* key : {"adjustedTimeLeftInPhaseInSec", "timeLeftInPhase", "timeLeftInPhaseInSec"}) {
      realTimer.erase(key);  // extras of the 2020 client
    }
    EXPECT_EQ(missingKeys(realTimer, ours["timer"]), std::vector<std::string>{});
    EXPECT_EQ(missingKeys(real["bans"], ours["bans"]), std::vector<std::string>{});
    EXPECT_EQ(real["timer"]["phase"], ours["timer"]["phase"]);
    // Sizes are compared in order: groups of one, two and two actions give {1, 2, 2}, so another
    // split fails even if the total is five again.
    std::vector<std::size_t> realGroups, ourGroups;
    for (const auto& group : real["actions"]) realGroups.push_back(group.size());
    for (const auto& group : ours["actions"]) ourGroups.push_back(group.size());
    EXPECT_EQ(ourGroups, realGroups);
    // A capture may have no actions at all. Indexing an empty non-const json array would add a
    // null element, and erasing a key from null throws.
    if (!real["actions"].empty()) {
      json realAction = real["actions"][0][0];
      realAction.erase("pickTurn");  // not in every version
      EXPECT_EQ(missingKeys(realAction, ours["actions"][0][0]), std::vector<std::string>{});
    }
    for (const char* team : {"myTeam", "theirTeam"}) {
      json realMember = real[team][0];
      for (const char* key : {"entitledFeatureType", "playerType", "nameVisibilityType", "obfuscatedPuuid",
                              "obfuscatedSummonerId", "puuid"}) {
        // Because a key leaves the real member only where ours lacks it, none of these names can
        // be reported, while the other members stay required.
        if (!ours[team][0].contains(key)) realMember.erase(key);  // only in some versions
      }
      EXPECT_EQ(missingKeys(realMember, ours[team][0]), std::vector<std::string>{}) << team;
    }
  }
}

TEST_F(SimRealShapes, SmallAnswersMatchTheRealOnes) {
  json notFound = realCapture("champselect-session-error-404-no-active-delegate.json");
  // Has to come before the first phase is posted, while the simulator is still outside champion
  // select. lcuJson gives the body whatever the status, so the body alone is compared.
  json ours404 = sim.lcuJson("/lol-champ-select/v1/session");
  EXPECT_EQ(ours404, notFound);

  sim.post("/sim/phase", {{"phase", "ReadyCheck"}});
  json check = realCapture("matchmaking-ready-check-inprogress-none.json");
  // Compared whole, so an extra member or another value fails here too, unlike with missingKeys.
  EXPECT_EQ(sim.lcuJson("/lol-matchmaking/v1/ready-check"), check);

  json page = realCapture("perks-currentpage-2020.json");
  EXPECT_EQ(missingKeys(page, sim.lcuJson("/lol-perks/v1/currentpage")), std::vector<std::string>{});

  json flow = realCapture("gameflow-session-champselect-aram-2020.json");
  sim.post("/sim/phase", {{"phase", "ChampSelect"}, {"queue", "aram"}});
  json ourFlow = sim.lcuJson("/lol-gameflow/v1/session");
  EXPECT_EQ(missingKeys(flow, ourFlow), std::vector<std::string>{});
  EXPECT_EQ(missingKeys(flow["gameData"], ourFlow["gameData"]), std::vector<std::string>{});
  EXPECT_EQ(ourFlow["gameData"]["queue"]["id"], flow["gameData"]["queue"]["id"]);
  EXPECT_EQ(ourFlow["gameData"]["queue"]["description"], flow["gameData"]["queue"]["description"]);

  json versions = realCapture("ddragon-versions-16.13.1.json");
  // Only the last entry has to agree, which leaves the front of the list, where the newest
  // versions stand, free to differ from the capture.
  EXPECT_EQ(sim.web("GET", "/api/versions.json").json().back(), versions.back());
}

TEST_F(SimRealShapes, ChampionsAndRunesAreTheRealOnes) {
  json summary = realCapture("game-data-champion-summary-2023-08.json");
  json cdn = realCapture("ddragon-champion-13.22.1-en_US.json");
  json runes = realCapture("ddragon-runesReforged-en_US-2025.json");

  json ours = sim.lcuJson("/lol-game-data/assets/v1/champion-summary.json");
  EXPECT_EQ(ours[0], summary[0]);
  std::map<int, std::string> realNames;
  for (const auto& entry : summary) realNames[entry["id"]] = entry["name"];
  // An id the capture lacks gets an empty name from operator[] and so fails. Champions that only
  // the capture has are not noticed, so ours may be a selection.
  for (const auto& entry : ours) EXPECT_EQ(realNames[entry["id"]], entry["name"]) << entry["id"];

  std::string version = sim.web("GET", "/api/versions.json").json()[0];
  json ourCdn = sim.web("GET", "/cdn/" + version + "/data/en_US/champion.json").json();
  EXPECT_EQ(missingKeys(json{{"type", 1}, {"format", 1}, {"version", 1}, {"data", 1}}, ourCdn),
            std::vector<std::string>{});
  for (const auto& [cdnId, entry] : ourCdn["data"].items()) {
    // Ends the test here, since operator[] would otherwise add a null entry to the capture and the
    // lookups below would index that.
    ASSERT_TRUE(cdn["data"].contains(cdnId)) << cdnId;
    const json& real = cdn["data"][cdnId];
    for (const char* key : {"id", "key", "name", "title"}) EXPECT_EQ(entry[key], real[key]) << cdnId << " " << key;
  }

  json ourRunes = sim.web("GET", "/cdn/" + version + "/data/en_US/runesReforged.json").json();
  // Trees, slots and runes are matched by position, so their order counts as well. Each size is
  // asserted before the loop that indexes by it, to keep every index in range.
  ASSERT_EQ(ourRunes.size(), runes.size());
  for (std::size_t tree = 0; tree < runes.size(); ++tree) {
    const json& real = runes[tree];
    EXPECT_EQ(ourRunes[tree]["id"], real["id"]);
    EXPECT_EQ(ourRunes[tree]["icon"], real["icon"]);
    ASSERT_EQ(ourRunes[tree]["slots"].size(), real["slots"].size());
    for (std::size_t slot = 0; slot < real["slots"].size(); ++slot) {
      const json& realRunes = real["slots"][slot]["runes"];
      const json& ourSlot = ourRunes[tree]["slots"][slot]["runes"];
      ASSERT_EQ(ourSlot.size(), realRunes.size());
      for (std::size_t rune = 0; rune < realRunes.size(); ++rune) {
        for (const char* key : {"id", "key", "icon", "name"}) EXPECT_EQ(ourSlot[rune][key], realRunes[rune][key]);
      }
    }
  }
}

}  // namespace
