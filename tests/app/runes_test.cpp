// The rune routes against the simulated League client over TLS: the
// catalogue, the page list, custom pages through every path of the page
// writer, and recommended pages.
#include <algorithm>

#include "runes/catalogue.h"
#include "runes_fixture.h"

namespace {
using json = nlohmann::json;
using namespace std::chrono_literals;

const char* full = "Your rune pages are full. Choose one for Pickwire to use.";
const char* notSaved = "League would not save the runes. Try again.";
const char* gonePage = "That rune page no longer exists. Try again.";

class RunePages : public RunesFlow {
 protected:
  // A complete page from the catalogue: main tree 8100, second tree 8200.
  json customBody(std::int64_t replaceId = 0) {
    json styles = server->get("/api/runes/styles").json();
    json main, second;
    for (const auto& style : styles["styles"]) {
      if (style["id"] == 8100) main = style;
      if (style["id"] == 8200) second = style;
    }
    json perks = json::array();
    for (int row = 0; row < 4; ++row) perks.push_back(main["slots"][row]["perks"][0]["id"]);
    perks.push_back(second["slots"][1]["perks"][0]["id"]);
    perks.push_back(second["slots"][3]["perks"][1]["id"]);
    for (int row = 0; row < 3; ++row) perks.push_back(styles["shards"][row][0]["id"]);
    json body = {{"primary", 8100}, {"sub", 8200}, {"perks", perks}};
    if (replaceId != 0) body["replaceId"] = replaceId;
    return body;
  }
  TestResponse custom(std::int64_t replaceId = 0) { return post("/api/runes/custom", customBody(replaceId)); }
  static void expectApplied(const TestResponse& reply) {
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json(), json({{"ok", true}, {"message", "Custom runes applied."}}));
  }
  static void expectRefused(const TestResponse& reply, int status, const std::string& message) {
    EXPECT_EQ(reply.status, status) << reply.body;
    EXPECT_EQ(reply.json().value("error", ""), message) << reply.body;
  }
  // The one active page of the client.
  json activePage() { return sim->lcuJson("/lol-perks/v1/currentpage"); }
};

TEST_F(RunePages, StylesFromTheClientWithIconsFromTheCdn) {
  auto reply = server->get("/api/runes/styles");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_TRUE(reply.body.starts_with(R"({"styles":[{"id":8000,"name":"Precision","icon":")")) << reply.body;
  json answer = reply.json();
  ASSERT_EQ(answer["styles"].size(), 5u);
  for (const auto& style : answer["styles"]) {
    ASSERT_EQ(style["slots"].size(), 4u);
    EXPECT_TRUE(style["icon"].get<std::string>().starts_with(sim->webURL() + "/cdn/img/perk-images/Styles/"));
    for (const auto& slot : style["slots"]) {
      for (const auto& perk : slot["perks"]) {
        EXPECT_TRUE(perk["icon"].get<std::string>().starts_with(sim->webURL() + "/cdn/img/")) << perk;
        EXPECT_NE(perk["name"], std::to_string(perk["id"].get<int>())) << "named by the client";
      }
    }
  }
  EXPECT_EQ(answer["shards"][0][0],
            json({{"id", 5008},
                  {"name", "Adaptive Force"},
                  {"icon", sim->webURL() + "/cdn/img/perk-images/StatMods/StatModsAdaptiveForceIcon.png"}}));

  long requests = sim->requests();
  EXPECT_EQ(server->get("/api/runes/styles").json(), answer);
  EXPECT_EQ(sim->requests(), requests) << "the second request is served from the cache";
}

// The app's own catalogue cannot be aged from a test; one on a hand-moved clock can.
TEST_F(RunePages, CatalogueRebuiltAfterFiveMinutesAndIconsRetriedAfterTheCdnWasDown) {
  auto now = std::chrono::steady_clock::now();
  runes::RuneCatalogue catalogue([&] { return now; });
  sim->override({{"path", "/api/versions.json"}, {"status", 503}, {"times", 1}});
  auto first = catalogue.runeData(app->forLoops().league(), app->forLoops().web(), sim->webURL());
  EXPECT_EQ(first->Styles[0].Icon, "");
  EXPECT_FALSE(first->Shards[0][0].Icon.empty());

  long requests = sim->requests();
  now += 299s;
  EXPECT_EQ(catalogue.runeData(app->forLoops().league(), app->forLoops().web(), sim->webURL()), first);
  EXPECT_EQ(sim->requests(), requests);

  now += 1s;
  auto second = catalogue.runeData(app->forLoops().league(), app->forLoops().web(), sim->webURL());
  EXPECT_EQ(sim->requests(), requests + 2) << "styles and perks again";
  EXPECT_EQ(second->Styles[0].Icon, sim->webURL() + "/cdn/img/perk-images/Styles/7201_Precision.png");
}

TEST_F(RunePages, ListSelectAndReadTheActivePage) {
  json pages = server->get("/api/runes").json()["pages"];
  ASSERT_EQ(pages.size(), 2u) << "the two presets are left out: " << pages;
  EXPECT_EQ(pages[0]["current"], true);
  EXPECT_EQ(pages[1]["current"], false);
  EXPECT_EQ(pages[1].size(), 6u);

  std::int64_t second = pages[1]["id"];
  auto selected = post("/api/runes/select", {{"pageId", second + 0.7}});
  EXPECT_EQ(selected.json(), json({{"ok", true}})) << selected.body;
  json page = clientPage(second);
  EXPECT_EQ(server->get("/api/runes/current").json(), json({{"primary", page["primaryStyleId"]},
                                                            {"sub", page["subStyleId"]},
                                                            {"perks", page["selectedPerkIds"]}}));
  EXPECT_EQ(server->get("/api/runes").json()["pages"][1]["current"], true);

  expectRefused(post("/api/runes/select", {{"pageId", "12"}}), 400, "Missing pageId");
  expectRefused(post("/api/runes/select", {{"pageId", 12}}), 400, "Could not switch to that rune page.");
}

TEST_F(RunePages, CustomPageCreatedOnceThenRewritten) {
  expectApplied(custom());
  json own = pagesNamed("Pickwire");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0]["selectedPerkIds"], customBody()["perks"]);
  EXPECT_EQ(own[0]["isValid"], true) << "a complete page for the client";
  EXPECT_EQ(activePage()["id"], own[0]["id"]);

  json other = customBody();
  std::swap(other["perks"][4], other["perks"][5]);
  expectApplied(post("/api/runes/custom", other));
  json after = pagesNamed("Pickwire");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["id"], own[0]["id"]) << "the same page, rewritten";
  EXPECT_EQ(after[0]["selectedPerkIds"], other["perks"]) << "the second tree's runes in the order sent";
}

TEST_F(RunePages, TwoOwnPagesKeepTheFirst) {
  setPages({page(11, "Mid"), page(12, "Pickwire"), page(13, "Pickwire")});
  expectApplied(custom(999));
  EXPECT_EQ(writes(), (std::vector<std::string>{"DELETE /lol-perks/v1/pages/13", "PUT /lol-perks/v1/pages/12",
                                                "PUT /lol-perks/v1/currentpage"}));
  EXPECT_EQ(pagesNamed("Pickwire").size(), 1u);
  EXPECT_EQ(activePage()["id"], 12);
  EXPECT_EQ(activePage()["primaryStyleId"], 8100);
}

TEST_F(RunePages, AQuillstepPageIsTakenOverAndRenamed) {
  setPages({page(11, "Mid"), page(12, "Quillstep")});
  expectApplied(custom());
  EXPECT_EQ(clientPage(12)["name"], "Pickwire");
  EXPECT_TRUE(pagesNamed("Quillstep").empty());
  EXPECT_EQ(clientPages().size(), 2u);
}

TEST_F(RunePages, ARefusedRewriteOfTheOwnPageIsReplacedByANewPage) {
  setPages({page(11, "Mid"), page(12, "Pickwire", true, false)});
  expectApplied(custom());
  EXPECT_TRUE(clientPage(12).is_null());
  json own = pagesNamed("Pickwire");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(activePage()["id"], own[0]["id"]);
}

TEST_F(RunePages, ARefusedCreateAfterTheOwnPageWasRemoved) {
  setPages({page(11, "Mid"), page(12, "Pickwire", true, false)});
  sim->override({{"method", "POST"}, {"path", "/lol-perks/v1/pages"}, {"status", 500}});
  expectRefused(custom(), 400, notSaved);
  EXPECT_TRUE(clientPage(12).is_null()) << "deleted before the create was tried";
  EXPECT_FALSE(clientPage(11).is_null());
}

// The view of a page made by `page`: its trees and keystone come along, so
// the player can tell which page they give up.
json view(std::int64_t id, const std::string& name) {
  return {{"id", id}, {"name", name}, {"current", false}, {"primary", 8100}, {"sub", 8300}, {"keystone", 8112}};
}

TEST_F(RunePages, FullPagesAskWhichToUseThenTakeThePlayersChoice) {
  setPages({page(11, "Mid"), page(101, "Preset", false, false), page(12, "Top"), page(13, "Bot"), page(14, "Jungle")});
  auto reply = custom();
  ASSERT_EQ(reply.status, 409) << reply.body;
  EXPECT_EQ(reply.json(), json({{"error", full},
                                {"needsPage", true},
                                {"pages",
                                 {view(11, "Mid"), view(12, "Top"), view(13, "Bot"), view(14, "Jungle")}}}));

  expectRefused(custom(101), 400, gonePage);
  expectApplied(custom(13));
  EXPECT_EQ(clientPage(13)["name"], "Pickwire");
  EXPECT_EQ(clientPages().size(), 5u);
  EXPECT_EQ(activePage()["id"], 13);
}

// A create the client refuses while the player has a page to spare was
// refused for the page itself: overwriting a page would not help.
TEST_F(RunePages, ARefusedCreateOffersPagesOnlyWhenTheyAreFull) {
  customBody();  // the catalogue is read before the overrides
  sim->override({{"method", "POST"}, {"path", "/lol-perks/v1/pages"}, {"status", 400},
                 {"body", {{"errorCode", "RPC_ERROR"}, {"httpStatus", 400}, {"message", "The page is not valid."}}}});
  expectRefused(custom(), 400, notSaved);
  EXPECT_EQ(writes(), (std::vector<std::string>{"POST /lol-perks/v1/pages"}));

  sim->override({{"method", "GET"}, {"path", "/lol-perks/v1/inventory"}, {"status", 500}});
  auto reply = custom();
  EXPECT_EQ(reply.status, 409) << "the owned pages unknown: the overwrite is offered " << reply.body;
  EXPECT_EQ(reply.json()["needsPage"], true);
}

TEST_F(RunePages, TheOfferedListIsEmptyWhenTheSecondReadFails) {
  customBody();  // the catalogue is read before the overrides
  setPages({page(11, "Mid")}, 1);
  // The first page read passes; the second gets a 500.
  sim->override({{"method", "GET"}, {"path", "/lol-perks/v1/pages"}, {"times", 1}});
  sim->override({{"method", "GET"}, {"path", "/lol-perks/v1/pages"}, {"status", 500}});
  auto reply = custom();
  EXPECT_EQ(reply.status, 409) << reply.body;
  EXPECT_EQ(reply.json()["pages"], json::array());
}

TEST_F(RunePages, APlayersPageWhoseRewriteIsRefusedIsLeftAlone) {
  setPages({page(11, "Mid"), page(12, "Locked build", true, false)}, 2);
  expectRefused(custom(12), 400, notSaved);
  EXPECT_EQ(clientPage(12)["name"], "Locked build");
  EXPECT_EQ(writes(), (std::vector<std::string>{"PUT /lol-perks/v1/pages/12"}));
}

TEST_F(RunePages, AReplaceIdThatIsNotAPageChangesNothing) {
  setPages({page(11, "Mid"), page(101, "Preset", false, false)}, 1);
  for (std::int64_t replaceId : {101, 5}) {
    expectRefused(custom(replaceId), 400, gonePage);
  }
  EXPECT_TRUE(writes().empty());
}

TEST_F(RunePages, BadCustomChoicesWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    const char* error;
  };
  const Case cases[] = {
      {"NoPrimary", [](json& b) { b.erase("primary"); b["perks"] = "x"; }, "Missing primary"},
      {"PerkAsText", [](json& b) { b["perks"][2] = "8139"; }, "Bad rune list."},
      {"UnknownTree", [](json& b) { b["sub"] = 8600; }, "Pick a main tree and a second tree."},
      {"SameTree", [](json& b) { b["sub"] = 8100; }, "The main and second tree must be different."},
      {"EightChoices", [](json& b) { b["perks"].erase(8); }, "A rune page needs 9 choices. Finish every row first."},
      {"RuneOfTheWrongTree", [](json& b) { b["perks"][1] = b["perks"][4]; },
       "One of your main tree runes does not belong in that row."},
      {"SecondTreeKeystone", [](json& b) { b["perks"][5] = 8214; }, "One of your second tree runes is not valid."},
      {"SameRuneTwice", [](json& b) { b["perks"][5] = b["perks"][4]; },
       "Pick your two second tree runes from different rows."},
      {"ShardOfTheWrongRow", [](json& b) { b["perks"][6] = 5013; }, "One of your stat shards is not valid."},
  };
  json valid = customBody();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json body = valid;
    c.change(body);
    expectRefused(post("/api/runes/custom", body), 400, c.error);
  }
  EXPECT_TRUE(writes().empty());
}

class Recommended : public RunePages {
 protected:
  // A champion-select session in which the player hovers `championId`.
  void hover(std::int64_t championId, const std::string& position) {
    sim->post("/sim/session", {{"localPlayerCellId", 3},
                               {"myTeam",
                                {{{"cellId", 2}, {"championId", 99}, {"assignedPosition", "top"}},
                                 {{"cellId", 3},
                                  {"championId", 0},
                                  {"championPickIntent", championId},
                                  {"assignedPosition", position}}}}});
  }
  json recommendation(std::int64_t championId, const std::string& position) {
    sim->post("/sim/recommended", {{"shape", "page"}});
    json page = sim->lcuJson("/lol-perks/v1/recommended-pages/champion/" + std::to_string(championId) +
                             "/position/" + position + "/map/11");
    sim->post("/sim/recommended", {{"shape", "list"}});
    return page;
  }
  TestResponse apply(const json& body = json::object()) { return post("/api/runes/recommended", body); }
  json written() { return pagesNamed("Pickwire").at(0); }
};

TEST_F(Recommended, TheAssignedPositionIsTriedFirst) {
  json utility = recommendation(157, "utility");
  ASSERT_NE(utility, recommendation(157, "middle")) << "the simulator recommends differently per position";
  hover(157, "utility");
  auto reply = apply();
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json(), json({{"ok", true}, {"message", "Applied League's recommended runes."}}));
  EXPECT_EQ(written()["primaryStyleId"], utility["primaryStyleId"]);
  EXPECT_EQ(written()["selectedPerkIds"], utility["selectedPerkIds"]);
  EXPECT_EQ(written()["isValid"], true);
  EXPECT_EQ(activePage()["id"], written()["id"]);
}

TEST_F(Recommended, ASixRunePageIsCompletedFromTheActivePage) {
  hover(157, "middle");
  json active = activePage()["selectedPerkIds"];
  sim->post("/sim/recommended", {{"shape", "list6"}});
  ASSERT_EQ(apply().status, 200);
  json ids = written()["selectedPerkIds"];
  ASSERT_EQ(ids.size(), 9u) << ids;
  EXPECT_EQ(json(std::vector<json>(ids.begin() + 6, ids.end())), json({active[6], active[7], active[8]}));
  json recommended = recommendation(157, "middle")["selectedPerkIds"];
  EXPECT_EQ(json(std::vector<json>(ids.begin(), ids.begin() + 6)),
            json(std::vector<json>(recommended.begin(), recommended.begin() + 6)));
}

TEST_F(Recommended, ASixRunePageIsCompletedFromTheCatalogue) {
  json short_ = page(11, "Mid");
  short_["selectedPerkIds"] = {8112, 8126};
  short_["current"] = true;
  setPages({short_});
  hover(157, "middle");
  sim->post("/sim/recommended", {{"shape", "list6"}});
  ASSERT_EQ(apply().status, 200);
  json ids = written()["selectedPerkIds"];
  ASSERT_EQ(ids.size(), 9u) << ids;
  EXPECT_EQ(json(std::vector<json>(ids.begin() + 6, ids.end())), json({5008, 5008, 5011}));
}

TEST_F(Recommended, SaysWhyWhenThereIsNothingToApply) {
  struct Case {
    const char* shape;
    std::string error;
  };
  const std::string none = "League has no recommended runes for this champion right now (League answered ";
  const Case cases[] = {
      {"notFound", none + "404). Use Custom or a saved page instead."},
      {"serverError", none + "500). Use Custom or a saved page instead."},
      {"unreadable", none + "200). Use Custom or a saved page instead."},
      {"empty", none + "200). Use Custom or a saved page instead."},
      {"unknown", "League sent its recommended runes in a format this version cannot read (fields: championId, mapId, "
                  "perkRecommendations, position). Use Custom or a saved page for now."},
  };
  hover(157, "jungle");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    sim->post("/sim/recommended", {{"shape", c.shape}});
    expectRefused(apply(), 400, c.error);
  }
  EXPECT_TRUE(writes().empty());

  sim->post("/sim/phase", {{"phase", "Lobby"}});
  expectRefused(apply(), 400, "You are not in champion select.");
  // A fresh draft opens with the player's ban: its champion is not the one they play.
  sim->post("/sim/phase", {{"phase", "ChampSelect"}});
  expectRefused(apply(), 400,
                "Runes follow your pick, not your ban. Hover the champion you want to play, then try again.");
}

// The client refuses a page that is not complete, with pages to spare.
// A recommendation of seven runes is passed over for the next position's;
// a complete-looking one that the client refuses is not "pages full".
TEST_F(Recommended, APageTheClientRefusesIsNotFullPages) {
  sim->post("/sim/pages", {{"refuseInvalid", true}});
  json middle = recommendation(157, "middle");
  json top = recommendation(157, "top");
  ASSERT_NE(middle["selectedPerkIds"], top["selectedPerkIds"]);
  hover(157, "middle");
  const std::string middlePath = "/lol-perks/v1/recommended-pages/champion/157/position/middle/map/11";

  json seven = middle;
  seven["selectedPerkIds"].erase(8);
  seven["selectedPerkIds"].erase(7);
  sim->override({{"method", "GET"}, {"path", middlePath}, {"body", seven}, {"times", 1}});
  auto reply = apply();
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(written()["selectedPerkIds"], top["selectedPerkIds"]);
  EXPECT_EQ(writes(), (std::vector<std::string>{"POST /lol-perks/v1/pages", "PUT /lol-perks/v1/currentpage"}));

  sim->post("/sim/reset");
  sim->post("/sim/pages", {{"refuseInvalid", true}});
  hover(157, "middle");
  json wrongShard = middle;
  wrongShard["selectedPerkIds"][6] = 5013;
  sim->override({{"method", "GET"}, {"path", middlePath}, {"body", wrongShard}});
  expectRefused(apply(), 400, notSaved);
  EXPECT_TRUE(pagesNamed("Pickwire").empty());
}

TEST_F(Recommended, FullPagesAskWhichToUse) {
  setPages({page(11, "Mid"), page(12, "Top")}, 2);
  hover(157, "bottom");
  auto reply = apply();
  EXPECT_EQ(reply.status, 409) << reply.body;
  EXPECT_EQ(reply.json()["pages"].size(), 2u);
  ASSERT_EQ(apply({{"replaceId", 12}}).status, 200);
  EXPECT_EQ(clientPage(12)["name"], "Pickwire");
}

// A client that answers garbage, an error or nothing gets the failure answer of the route.
TEST_F(RunePages, BrokenClientAnswers) {
  customBody();  // the catalogue is built before the client breaks
  struct Case {
    const char* name;
    json override;
    const char* method;
    const char* route;
    int status;
    std::string error;
  };
  const std::string offline = "League is not running on the PC.";
  const Case cases[] = {
      {"PagesGarbage", {{"path", "/lol-perks/v1/pages"}, {"rawBody", "<html>"}}, "GET", "/api/runes", 400,
       "Could not read your rune pages."},
      {"PagesError", {{"path", "/lol-perks/v1/pages"}, {"status", 500}}, "GET", "/api/runes", 400,
       "Could not read your rune pages."},
      {"PagesNothing", {{"path", "/lol-perks/v1/pages"}, {"close", true}}, "GET", "/api/runes", 503, offline},
      {"CurrentGarbage", {{"path", "/lol-perks/v1/currentpage"}, {"rawBody", "{\"id\":"}}, "GET", "/api/runes/current",
       400, "Could not read your active rune page."},
      {"CurrentNothing", {{"path", "/lol-perks/v1/currentpage"}, {"close", true}}, "GET", "/api/runes/current", 503,
       offline},
      {"SelectError", {{"path", "/lol-perks/v1/currentpage"}, {"status", 500}}, "POST", "/api/runes/select", 400,
       "Could not switch to that rune page."},
      {"CreateNothing", {{"method", "POST"}, {"path", "/lol-perks/v1/pages"}, {"close", true}}, "POST",
       "/api/runes/custom", 503, offline},
      {"CreateGarbageIsStillACreate",
       {{"method", "POST"}, {"path", "/lol-perks/v1/pages"}, {"status", 200}, {"rawBody", "not json"}}, "POST",
       "/api/runes/custom", 200, ""},
      {"SessionGarbage", {{"path", "/lol-champ-select/v1/session"}, {"rawBody", "[1,"}}, "POST",
       "/api/runes/recommended", 400, "You are not in champion select."},
      {"SessionNothing", {{"path", "/lol-champ-select/v1/session"}, {"close", true}}, "POST", "/api/runes/recommended",
       503, offline},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->post("/sim/override/clear");
    sim->override(c.override);
    json body = std::string(c.route) == "/api/runes/custom" ? customBody() : json{{"pageId", 5}};
    auto reply = std::string(c.method) == "GET" ? server->get(c.route) : post(c.route, body);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (!c.error.empty()) {
      EXPECT_EQ(reply.json().value("error", ""), c.error);
    }
  }
  sim->post("/sim/override/clear");
  EXPECT_EQ(server->get("/api/runes").status, 200) << "the program carries on";
}

}  // namespace
