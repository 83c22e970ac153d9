// Static data, rune pages, recommended pages and the web port's documents.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/sim_process.h"

using nlohmann::json;

namespace {

// Compares the simulator's static data and rune pages with each other and with the rules a program
// relies on. The champion and rune tests read the same facts from the client's port and from the
// CDN paths of the web port and require them to agree. The page tests create, change and delete
// pages through the client's calls, while the /sim/ controls set limits, strictness and the shape
// of recommendations. Every test has its own simulator, so pages and settings left behind by one
// do not reach another.
class SimData : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.ready()) << sim.readyLine(); }
  SimProcess sim;
};

TEST_F(SimData, ChampionsAndRunesAgreeBetweenTheClientAndTheCdn) {
  json summary = sim.lcuJson("/lol-game-data/assets/v1/champion-summary.json");
  ASSERT_GE(summary.size(), 21u);
  EXPECT_EQ(summary[0]["id"], -1);
  EXPECT_EQ(summary[0]["name"], "None");
  std::map<std::string, std::string> namesById;
  // Starts at 1 to skip the "None" entry with id -1. The ids become text because the CDN gives the
  // numeric id as a string, such as "62".
  for (std::size_t i = 1; i < summary.size(); ++i)
    namesById[std::to_string(summary[i]["id"].get<int>())] = summary[i]["name"];

  json versions = sim.web("GET", "/api/versions.json").json();
  // Two entries are needed at least: the first is the version used in the CDN paths below, and the
  // last is an old name in another format that a reader of the list must cope with.
  ASSERT_TRUE(versions.is_array() && versions.size() >= 2);
  EXPECT_EQ(versions.back(), "lolpatch_3.7");
  std::string version = versions[0];
  json champions = sim.web("GET", "/cdn/" + version + "/data/en_US/champion.json").json();
  EXPECT_EQ(champions["type"], "champion");
  EXPECT_EQ(champions["version"], version);
  std::map<std::string, std::string> cdnNamesByKey;
  for (const auto& [cdnId, entry] : champions["data"].items()) {
    EXPECT_EQ(entry["id"], cdnId);
    // The CDN's `key` is the client's numeric id, while its `id` is a word. Comparing the two maps
    // then checks at once that both sides have the same champions under the same names.
    cdnNamesByKey[entry["key"]] = entry["name"];
  }
  EXPECT_EQ(cdnNamesByKey, namesById);
  EXPECT_EQ(champions["data"]["MonkeyKing"]["key"], "62") << "the CDN id differs from the name";
  EXPECT_EQ(sim.web("GET", "/cdn/0.0.1/data/en_US/champion.json").status, 404);

  // Every tree: a keystone row, three rows, the three shard rows; the same
  // runes in the same rows as the CDN's document.
  json cdnTrees = sim.web("GET", "/cdn/" + version + "/data/en_US/runesReforged.json").json();
  // Maps a tree's id to its rows of rune ids, with the order of rows and runes kept, so that the
  // comparison below also fails on a rune in the wrong row.
  std::map<int, std::vector<std::vector<int>>> cdnRows;
  for (const auto& tree : cdnTrees) {
    for (const auto& slot : tree["slots"]) {
      std::vector<int> ids;
      for (const auto& rune : slot["runes"]) {
        ids.push_back(rune["id"]);
        EXPECT_TRUE(rune["icon"].is_string() && rune["name"].is_string());
      }
      cdnRows[tree["id"]].push_back(ids);
    }
  }
  json styles = sim.lcuJson("/lol-perks/v1/styles");
  // Keeps the loop over the styles from passing on an empty or short list.
  ASSERT_EQ(styles.size(), 5u);
  std::set<int> perkIds;
  for (const auto& perk : sim.lcuJson("/lol-perks/v1/perks")) {
    EXPECT_FALSE(perk["name"].get<std::string>().empty());
    perkIds.insert(perk["id"].get<int>());
  }
  // The CDN's trees have no shard rows, so these are checked against fixed ones, the same for
  // every tree. 5008 stands in the first two rows and 5001 in the last two, so rows must be
  // compared one by one and not as a single set.
  const std::vector<std::vector<int>> shardRows = {{5008, 5005, 5007}, {5008, 5010, 5001}, {5011, 5013, 5001}};
  for (const auto& style : styles) {
    SCOPED_TRACE(style["name"].get<std::string>());
    std::vector<std::vector<int>> rows, shards;
    std::vector<std::string> types;
    // One pass sorts each slot's perks into shard rows or rune rows by its type, and records the
    // types themselves to check their order.
    for (const auto& slot : style["slots"]) {
      types.push_back(slot["type"]);
      (slot["type"] == "kStatMod" ? shards : rows).push_back(slot["perks"].get<std::vector<int>>());
      for (int id : slot["perks"]) EXPECT_TRUE(perkIds.count(id)) << id;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"kKeyStone", "kMixedRegularSplashable", "kMixedRegularSplashable",
                                               "kMixedRegularSplashable", "kStatMod", "kStatMod", "kStatMod"}));
    EXPECT_EQ(rows, cdnRows[style["id"]]);
    EXPECT_EQ(shards, shardRows);
  }
}

TEST_F(SimData, RunePagesKeepALimitFixedPresetsAndOneActivePage) {
  json pages = sim.lcuJson("/lol-perks/v1/pages");
  json fixed, current;
  int editable = 0;
  for (const auto& page : pages) {
    if (page["isDeletable"] == false && page["isEditable"] == false)
      fixed = page;
    else
      ++editable;
    if (page["current"] == true) current = page;
  }
  ASSERT_FALSE(fixed.is_null()) << "a preset page";
  ASSERT_FALSE(current.is_null());
  EXPECT_EQ(sim.lcuJson("/lol-perks/v1/currentpage")["id"], current["id"]);
  const std::string fixedPath = "/lol-perks/v1/pages/" + std::to_string(fixed["id"].get<long long>());
  EXPECT_EQ(sim.lcu("DELETE", fixedPath).status, 400);
  // The body is an existing page's own content, so the refusal comes from the preset being the
  // target.
  EXPECT_EQ(sim.lcu("PUT", fixedPath, &current).status, 400);

  int limit = sim.web("GET", "/sim/pages").json()["limit"];
  // Nine perks make a complete page: four from the primary tree, two from the second, then one
  // from each shard row. 5008 may appear twice because both of the first two rows offer it.
  json record = {{"name", "Pickwire"},
                 {"primaryStyleId", 8200},
                 {"subStyleId", 8300},
                 {"selectedPerkIds", {8229, 8226, 8210, 8237, 8304, 8347, 5008, 5008, 5001}},
                 {"current", true}};
  json created;
  // Fills whatever room the default pages leave. `created` ends up as the last page made, and the
  // checks below need at least one to have been made.
  for (; editable < limit; ++editable) {
    TestResponse response = sim.lcu("POST", "/lol-perks/v1/pages", &record);
    ASSERT_EQ(response.status, 200) << response.body;
    created = response.json();
  }
  EXPECT_EQ(created["isValid"], true);
  EXPECT_EQ(sim.lcuJson("/lol-perks/v1/currentpage")["id"], created["id"]) << "created with current: true";
  TestResponse full = sim.lcu("POST", "/lol-perks/v1/pages", &record);
  EXPECT_EQ(full.status, 400);
  EXPECT_EQ(full.json()["errorCode"], "RPC_ERROR");

  const std::string createdPath = "/lol-perks/v1/pages/" + std::to_string(created["id"].get<long long>());
  json changed = record;
  // Only the four primary runes are left. By default such a page is stored and marked as not
  // valid, and the write itself still succeeds.
  changed["selectedPerkIds"] = {8229, 8226, 8210, 8237};
  EXPECT_EQ(sim.lcu("PUT", createdPath, &changed).status, 204);
  EXPECT_EQ(sim.lcuJson(createdPath)["isValid"], false);
  EXPECT_EQ(sim.lcu("DELETE", createdPath).status, 204);
  EXPECT_EQ(sim.lcu("POST", "/lol-perks/v1/pages", &record).status, 200) << "a slot is free again";

  json id = current["id"];
  // An id that no page has. The body of this call is the bare number, not an object.
  json missing = 123;
  EXPECT_EQ(sim.lcu("PUT", "/lol-perks/v1/currentpage", &id).status, 204);
  EXPECT_EQ(sim.lcuJson("/lol-perks/v1/currentpage")["id"], id);
  EXPECT_EQ(sim.lcu("PUT", "/lol-perks/v1/currentpage", &missing).status, 404);
}

// The inventory owns as many pages as the limit, which counts every page
// but those that cannot be deleted: what a program reads from both agrees
// with when a create is refused for want of room.
TEST_F(SimData, TheInventoryOwnsAsManyPagesAsTheLimitAllows) {
  EXPECT_EQ(sim.lcuJson("/lol-perks/v1/inventory"), json({{"ownedPageCount", 4}}));
  // Can be edited but not deleted, which shows that being undeletable alone keeps a page out of
  // the count.
  json kept = {{"id", 7}, {"name", "Kept"}, {"isDeletable", false}, {"isEditable", true}};
  json mine = {{"id", 8}, {"name", "Mine"}, {"isDeletable", true}, {"isEditable", true}};
  // Replaces the page list. Of the two pages only "Mine" counts toward the limit of 2, so the
  // first create below brings the count to 2 and the second is refused.
  json control = sim.post("/sim/pages", {{"pages", {kept, mine}}, {"limit", 2}});
  EXPECT_EQ(control["limit"], 2);
  EXPECT_EQ(sim.lcuJson("/lol-perks/v1/inventory"), json({{"ownedPageCount", 2}}));
  json record = {{"name", "Pickwire"}, {"primaryStyleId", 8200}, {"subStyleId", 8300}};
  EXPECT_EQ(sim.lcu("POST", "/lol-perks/v1/pages", &record).status, 200) << "the undeletable page takes no slot";
  TestResponse full = sim.lcu("POST", "/lol-perks/v1/pages", &record);
  EXPECT_EQ(full.status, 400);
  EXPECT_EQ(full.json()["message"], "Max pages reached");
}

// Incomplete pages are refused only when asked, and a refused write changes nothing.
TEST_F(SimData, InvalidPagesAreRefusedWhenAsked) {
  const json nine = {8229, 8226, 8210, 8237, 8304, 8347, 5008, 5008, 5001};
  json record = {{"name", "Pickwire"}, {"primaryStyleId", 8200}, {"subStyleId", 8300}, {"selectedPerkIds", nine}};
  json seven = record;
  // Six runes and only the first of the three shards.
  seven["selectedPerkIds"] = {8229, 8226, 8210, 8237, 8304, 8347, 5008};
  json wrongShard = record;
  // Index 6 is the first shard. 5013 is a real shard, but only the third row offers it, so this
  // page has nine known perks and is still wrong.
  wrongShard["selectedPerkIds"][6] = 5013;

  // A post without settings changes nothing and answers with the current ones.
  EXPECT_EQ(sim.post("/sim/pages")["refuseInvalid"], false);
  EXPECT_EQ(sim.lcu("POST", "/lol-perks/v1/pages", &seven).json()["isValid"], false) << "taken by default";
  EXPECT_EQ(sim.web("POST", "/sim/pages", {{"refuseInvalid", "yes"}}).status, 400);
  EXPECT_EQ(sim.post("/sim/pages", {{"refuseInvalid", true}})["refuseInvalid"], true);

  // Taken after the seven-perk page was accepted, so the list already holds an incomplete page;
  // strictness applies to new writes and leaves stored pages alone.
  json before = sim.lcuJson("/lol-perks/v1/pages");
  for (const json* bad : {&seven, &wrongShard}) {
    TestResponse refused = sim.lcu("POST", "/lol-perks/v1/pages", bad);
    EXPECT_EQ(refused.status, 400) << refused.body;
    EXPECT_EQ(refused.json()["message"], "The page is not valid.");
  }
  EXPECT_EQ(sim.lcuJson("/lol-perks/v1/pages"), before);

  TestResponse created = sim.lcu("POST", "/lol-perks/v1/pages", &record);
  ASSERT_EQ(created.status, 200) << created.body;
  const std::string path = "/lol-perks/v1/pages/" + std::to_string(created.json()["id"].get<long long>());
  // A PUT may name just some members, and the page is judged as it would be after the change. One
  // perk makes it incomplete and is refused, while the new name below leaves the nine perks in
  // place and passes.
  json partial = {{"selectedPerkIds", {8229}}};
  EXPECT_EQ(sim.lcu("PUT", path, &partial).status, 400);
  EXPECT_EQ(sim.lcuJson(path)["selectedPerkIds"], nine);
  json renamed = {{"name", "Renamed"}};
  EXPECT_EQ(sim.lcu("PUT", path, &renamed).status, 204) << "a change that keeps the page complete";

  sim.post("/sim/reset");
  EXPECT_EQ(sim.control("GET", "/sim/pages")["refuseInvalid"], false);
}

TEST_F(SimData, RecommendedPagesComeInTheChosenShape) {
  const std::string path = "/lol-perks/v1/recommended-pages/champion/103/position/middle/map/11";
  auto is9 = [](const json& ids) { return ids.is_array() && ids.size() == 9; };
  // `fits` looks for the members that set one shape apart from the others, not for the whole
  // answer.
  struct Case {
    const char* shape;
    long status;
    std::function<bool(const json&)> fits;
  };
  const Case cases[] = {
      {"list", 200,
       [&](const json& a) {
         return a.is_array() && a[0].contains("primaryPerkStyleId") && a[0].contains("secondaryPerkStyleId") &&
                is9(a[0]["perks"]) && a[0]["perks"][0].contains("id");
       }},
      {"list6", 200, [](const json& a) { return a.is_array() && a[0]["perks"].size() == 6; }},
      {"pages", 200,
       [&](const json& a) { return is9(a["pages"][0]["selectedPerkIds"]) && a["pages"][0].contains("subStyleId"); }},
      {"recommendedPages", 200, [&](const json& a) { return is9(a["recommendedPages"][0]["selectedPerkIds"]); }},
      {"page", 200,
       [&](const json& a) { return a.is_object() && is9(a["selectedPerkIds"]) && a.contains("primaryStyleId"); }},
      {"objects", 200,
       [](const json& a) { return a[0]["primaryStyle"].contains("id") && a[0]["runes"][0].contains("perkId"); }},
      {"empty", 200, [](const json& a) { return a == json::array(); }},
      {"unknown", 200,
       [](const json& a) { return a.is_object() && !a.contains("pages") && !a.contains("selectedPerkIds"); }},
      {"notFound", 404, [](const json& a) { return a["errorCode"] == "RPC_ERROR"; }},
      {"serverError", 500, [](const json& a) { return a["httpStatus"] == 500; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    sim.post("/sim/recommended", {{"shape", c.shape}});
    TestResponse response = sim.lcu("GET", path);
    EXPECT_EQ(response.status, c.status);
    EXPECT_TRUE(c.fits(response.json())) << response.body;
  }
  EXPECT_EQ(sim.web("POST", "/sim/recommended", {{"shape", "nope"}}).status, 400);

  sim.post("/sim/recommended", {{"shape", "unreadable"}});
  TestResponse unreadable = sim.lcu("GET", path);
  EXPECT_EQ(unreadable.status, 200);
  // With exceptions turned off, the parser returns a discarded value for text that is not JSON, so
  // a 200 with a broken body can be checked without a throw.
  EXPECT_TRUE(nlohmann::json::parse(unreadable.body, nullptr, false).is_discarded()) << unreadable.body;

  sim.post("/sim/recommended", {{"shape", "page"}});
  // Adds nothing but a name before the create, so the recommendation itself must bring the styles
  // and all nine perks.
  json page = sim.lcuJson(path);
  page["name"] = "Pickwire";
  TestResponse written = sim.lcu("POST", "/lol-perks/v1/pages", &page);
  EXPECT_EQ(written.json()["isValid"], true) << "a recommendation is a complete page: " << page.dump();
}

TEST_F(SimData, NtfyPublishesAreAnsweredLikeNtfyAndRecorded) {
  TestHttp http;
  std::string message = "Your turn to pick.";
  TestResponse response = http.request("POST", sim.webURL() + "/pickwire-AbC123",
                                       {"Title: Pickwire", "Priority: high", "Tags: video_game"}, &message);
  ASSERT_EQ(response.status, 200);
  json answer = response.json();
  EXPECT_EQ(answer["event"], "message");
  EXPECT_EQ(answer["topic"], "pickwire-AbC123");
  EXPECT_EQ(answer["message"], message);
  // The sender's word "high" is answered as the number 4, as ntfy does. The record below keeps the
  // word as it was sent.
  EXPECT_EQ(answer["priority"], 4);
  EXPECT_TRUE(answer["id"].is_string() && answer["time"].is_number());

  json records = sim.web("GET", "/sim/ntfy").json();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["topic"], "pickwire-AbC123");
  EXPECT_EQ(records[0]["body"], message);
  // Header names are recorded in lower case: "Title" was sent and "title" is read.
  EXPECT_EQ(records[0]["headers"]["title"], "Pickwire");
  EXPECT_EQ(records[0]["headers"]["priority"], "high");
  EXPECT_EQ(records[0]["headers"]["tags"], "video_game");

  EXPECT_EQ(sim.web("GET", "/version.json").json(), json({{"version", "1.1.1"}}));
  sim.post("/sim/manifest", {{"version", "1.2.0"}});
  EXPECT_EQ(sim.web("GET", "/version.json").json(), json({{"version", "1.2.0"}}));
}

}  // namespace
