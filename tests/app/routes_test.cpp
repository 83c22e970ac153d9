// Every route of match flow and champion select, with no League client to
// reach: the field rules of each route's adapter, and what each answers then.
#include <gtest/gtest.h>

#include "client/league_client.h"
#include "match_flow_fixture.h"

namespace {
using json = nlohmann::json;

// One request and its expected reply. answer is parsed before comparing, so its spacing and key
// order do not matter; body is ignored for GET.
struct RouteCase {
  const char* name;
  const char* method;
  const char* path;
  const char* body;
  int status;
  const char* answer;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the struct's bytes.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

// One app and server serve the whole suite, so a setting made by one case, such as AutoOn, lasts
// into the next; expected answers must hold in whatever order the cases run.
class RoutesWithoutClient : public testing::TestWithParam<RouteCase> {
 protected:
  static inline TestApp* testApp = nullptr;
  static inline App* app = nullptr;
  static inline PickwireServer* server = nullptr;

  static void SetUpTestSuite() {
    testApp = new TestApp(PickwireServer::pin, [](Config& config) {
      // Nothing answers at either address, so a route that needs the client gets as far as its
      // field checks and then ends in a 503.
      config.mockURL = unreachableURL;
      config.championCdnURL = unreachableURL;
    });
    app = testApp->app.get();
    server = new PickwireServer(*app);
  }
  static void TearDownTestSuite() {
    // The server goes first: its destructor stops and joins the thread that calls into the App,
    // which testApp owns.
    delete server;
    delete testApp;
  }
};

TEST_P(RoutesWithoutClient, Answer) {
  const auto& c = GetParam();
  // Wrapping method in std::string compares the text; two const char pointers would compare
  // addresses.
  auto reply = std::string(c.method) == "GET" ? server->get(c.path) : server->post(c.path, c.body);
  EXPECT_EQ(reply.status, c.status) << reply.body;
  EXPECT_EQ(reply.json(), json::parse(c.answer));
}

const char* offline = R"({"error":"League is not running on the PC."})";

// The status shows the order of checks: 400 means a field was refused before the client was
// needed, 503 means the fields passed. So 4.9 passes as a number while "14" as text counts as
// missing, and an empty object is blamed on spell1Id, the first of two missing fields. An array
// body has no named fields: [157] lacks championId, yet [1] does for the recommended runes, which
// require none. perks may be left out, but one text entry spoils the list.
INSTANTIATE_TEST_SUITE_P(
    Routes, RoutesWithoutClient,
    testing::Values(
        RouteCase{"SpellsFirstFieldFirst", "POST", "/api/spells", "{}", 400, R"({"error":"Missing spell1Id"})"},
        RouteCase{"SpellsSecondField", "POST", "/api/spells", R"({"spell1Id":4,"spell2Id":"14"})", 400,
                  R"({"error":"Missing spell2Id"})"},
        RouteCase{"SpellsCheckedBeforeTheClient", "POST", "/api/spells", R"({"spell1Id":4,"spell2Id":4})", 400,
                  R"({"error":"Pick two different summoner spells."})"},
        RouteCase{"SpellsNeedTheClient", "POST", "/api/spells", R"({"spell1Id":4.9,"spell2Id":14})", 503, offline},
        RouteCase{"ChampionNeedsItsId", "POST", "/api/champion", R"({"championId":"157","lock":true})", 400,
                  R"({"error":"Missing championId"})"},
        RouteCase{"ChampionNeedsTheClient", "POST", "/api/champion", R"({"championId":157})", 503, offline},
        RouteCase{"ArmNeedsItsId", "POST", "/api/champion/arm", "[157]", 400, R"({"error":"Missing championId"})"},
        RouteCase{"ArmNeedsTheClient", "POST", "/api/champion/arm", R"({"championId":157})", 503, offline},
        RouteCase{"DisarmAlwaysAnswers", "POST", "/api/champion/disarm", "", 200,
                  R"({"ok":true,"armed":false,"message":"Cancelled."})"},
        RouteCase{"AutoOn", "POST", "/api/auto", R"({"enabled":true})", 200, R"({"ok":true,"autoAccept":true})"},
        RouteCase{"AutoOffUnlessTrue", "POST", "/api/auto", R"({"enabled":"yes"})", 200,
                  R"({"ok":true,"autoAccept":false})"},
        RouteCase{"AcceptNeedsTheClient", "POST", "/api/accept", "", 503, offline},
        RouteCase{"DeclineNeedsTheClient", "POST", "/api/decline", "", 503, offline},
        RouteCase{"SkinNeedsItsId", "POST", "/api/skin", "{}", 400, R"({"error":"Missing skinId"})"},
        RouteCase{"SkinNeedsTheClient", "POST", "/api/skin", R"({"skinId":64001})", 503, offline},
        RouteCase{"SkinsNeedTheClient", "GET", "/api/skins", "", 503, offline},
        RouteCase{"RunePagesNeedTheClient", "GET", "/api/runes", "", 503, offline},
        RouteCase{"RuneStylesNeedTheClient", "GET", "/api/runes/styles", "", 503, offline},
        RouteCase{"ActiveRunePageNeedsTheClient", "GET", "/api/runes/current", "", 503, offline},
        RouteCase{"RuneSelectNeedsItsId", "POST", "/api/runes/select", R"({"pageId":"12"})", 400,
                  R"({"error":"Missing pageId"})"},
        RouteCase{"RuneSelectNeedsTheClient", "POST", "/api/runes/select", R"({"pageId":12.7})", 503, offline},
        RouteCase{"CustomRunesFirstFieldFirst", "POST", "/api/runes/custom", R"({"sub":8200,"perks":["x"]})", 400,
                  R"({"error":"Missing primary"})"},
        RouteCase{"CustomRunesSecondField", "POST", "/api/runes/custom", R"({"primary":8100,"sub":"8200"})", 400,
                  R"({"error":"Missing sub"})"},
        RouteCase{"CustomRunesListBeforeTheCatalogue", "POST", "/api/runes/custom",
                  R"({"primary":8100,"sub":8200,"perks":[8112,"8126"]})", 400, R"({"error":"Bad rune list."})"},
        RouteCase{"CustomRunesNeedTheCatalogue", "POST", "/api/runes/custom", R"({"primary":8100,"sub":8200})", 503,
                  offline},
        RouteCase{"RecommendedRunesNeedTheClient", "POST", "/api/runes/recommended", "[1]", 503, offline},
        RouteCase{"RecommendedPreviewNeedsTheClient", "GET", "/api/runes/recommended", "", 503, offline}),
    [](const auto& info) { return info.param.name; });

// Not a parameterised test, so GetParam must not be called here. GoogleTest counts it as a suite
// apart from Routes/RoutesWithoutClient, and the suite setup runs again for it.
TEST_F(RoutesWithoutClient, CatalogueWithNoSourceIsEmpty) {
  auto reply = server->get("/api/champions");
  ASSERT_EQ(reply.status, 200);
  json answer = reply.json();
  EXPECT_EQ(answer["ver"], "");
  EXPECT_EQ(answer["champions"], json::array());
  // The ten spells are there with no source reachable, unlike the champions, whose list is empty.
  EXPECT_EQ(answer["spells"].size(), 10u);
}

}  // namespace
