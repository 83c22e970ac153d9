/*
 * Checks how the client's rune pages are listed, how one is made active and how the active one is
 * read. runePageViews is called directly with raw JSON, one page at a time, to pin down the
 * filtering and the defaults. The three api functions run through the fixture instead, where
 * FakeLeague answers a "METHOD path" key with the status and body last set for it, so a test
 * scripts the reply first and calls afterwards. Refusals are compared as text made of the status
 * and the message.
 */
#include "runes/pages.h"

#include <gtest/gtest.h>

#include "common/fake_league.h"
#include "league/paths.h"

namespace paths = league::paths;

namespace {
using namespace runes;
using nlohmann::json;

// A page is dropped when both flags are the boolean false, when its id is missing or null, or when
// it is not an object. One absent or wrongly typed flag is enough to keep it: {"isEditable":
// false} alone still gives a view, and so do 0 and "false". Id and name pass through with the type
// the client sent.
TEST(RunePageViews, ListsThePagesThePlayerMayUse) {
  struct Case {
    const char* name;
    json page;
    json view;  // null: left out
  };
  const Case cases[] = {
      {"Plain", {{"id", 7}, {"name", "Mid"}, {"current", true}}, {{"id", 7}, {"name", "Mid"}, {"current", true}}},
      {"Fixed", {{"id", 7}, {"name", "Preset"}, {"isDeletable", false}, {"isEditable", false}}, nullptr},
      {"EditableOnly",
       {{"id", 7}, {"name", "A"}, {"isDeletable", false}, {"isEditable", true}},
       {{"id", 7}, {"name", "A"}, {"current", false}}},
      {"DeletableOnly",
       {{"id", 7}, {"name", "A"}, {"isDeletable", true}, {"isEditable", false}},
       {{"id", 7}, {"name", "A"}, {"current", false}}},
      {"NoDeletableKey", {{"id", 7}, {"name", "A"}, {"isEditable", false}}, {{"id", 7}, {"name", "A"}, {"current", false}}},
      {"FlagsNotBooleans",
       {{"id", 7}, {"name", "A"}, {"isDeletable", 0}, {"isEditable", "false"}},
       {{"id", 7}, {"name", "A"}, {"current", false}}},
      {"NoName", {{"id", 7}}, {{"id", 7}, {"name", nullptr}, {"current", false}}},
      {"NameAndIdAsSent", {{"id", "7a"}, {"name", 12}}, {{"id", "7a"}, {"name", 12}, {"current", false}}},
      {"ActiveCounts",
       {{"id", 7}, {"name", "A"}, {"current", false}, {"isActive", true}},
       {{"id", 7}, {"name", "A"}, {"current", true}}},
      {"CurrentMustBeTrue",
       {{"id", 7}, {"name", "A"}, {"current", "yes"}, {"isActive", 1}},
       {{"id", 7}, {"name", "A"}, {"current", false}}},
      {"NoId", {{"name", "A"}}, nullptr},
      {"NullId", {{"id", nullptr}, {"name", "A"}}, nullptr},
      {"NotAnObject", json::array({7}), nullptr},
      {"TreesAndKeystone",
       {{"id", 7}, {"name", "A"}, {"primaryStyleId", 8100}, {"subStyleId", 8300.0},
        {"selectedPerkIds", {8112, 8126, 8136, 8135, 8304, 8347, 5008, 5010, 5011}}},
       {{"id", 7}, {"name", "A"}, {"current", false}, {"primary", 8100}, {"sub", 8300}, {"keystone", 8112}}},
      {"TreesOfOtherKindsReadAsZero",
       {{"id", 7}, {"name", "A"}, {"primaryStyleId", "8100"}, {"selectedPerkIds", {"8112"}}},
       {{"id", 7}, {"name", "A"}, {"current", false}}},
      {"PerksNotAList", {{"id", 7}, {"name", "A"}, {"selectedPerkIds", 8112}}, {{"id", 7}, {"name", "A"}, {"current", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Members a case leaves out are the zero of a page without trees.
    json view = c.view;
    if (!view.is_null()) {
      for (const char* key : {"primary", "sub", "keystone"}) {
        // Fills gaps without touching what the case states, so TreesAndKeystone keeps 8100, 8300
        // and 8112 while Plain gets three zeros.
        if (!view.contains(key)) view[key] = 0;
      }
    }
    // A null view means the page vanishes from the result; the list becomes empty instead of
    // holding a null.
    json expected = view.is_null() ? json::array() : json::array({view});
    EXPECT_EQ(runePageViews(json::array({c.page})), expected);
  }
  for (const json& notAList : {json(), json::object(), json("pages")}) {
    EXPECT_EQ(runePageViews(notAList), json::array());
  }
  // Ids go in as 2, 1, so finding 1 at index 1 shows that the list was not sorted by id.
  EXPECT_EQ(runePageViews(json::array({{{"id", 2}}, {{"id", 1}}}))[1]["id"], 1) << "in the client's order";
}

// Both keys must match the method, the space and the path exactly, because replies are looked up
// by that text.
class PageHandlers : public testing::Test {
 protected:
  FakeLeague league;
  const std::string pagesCall = std::string("GET ") + paths::runePages;
  const std::string currentCall = std::string("GET ") + paths::currentRunePage;
};

TEST_F(PageHandlers, ListsPagesOrSaysItCannot) {
  league.reply(pagesCall, 200, json::array());
  EXPECT_EQ(nlohmann::json(apiRunes(league)), json({{"pages", json::array()}}));
  league.reply(pagesCall, 200, json::array({{{"id", 3}, {"name", "Top"}}}));
  EXPECT_EQ(nlohmann::json(apiRunes(league)),
            json({{"pages", {{{"id", 3}, {"name", "Top"}, {"current", false}, {"primary", 0}, {"sub", 0}, {"keystone", 0}}}}}));
  // Status and shape must both be right: an object or null fails despite the 200, and the empty
  // list fails because of the 500, although the same list with 200 is a valid answer.
  for (auto [status, body] : {std::pair{200, json::object()}, std::pair{500, json::array()}, std::pair{200, json()}}) {
    league.reply(pagesCall, status, body);
    EXPECT_EQ(refusal([&] { apiRunes(league); }), "400 Could not read your rune pages.");
  }
  // A client that is not running is reported by its own exception and is not folded into the 400
  // used for a bad answer.
  league.setDown(true);
  EXPECT_THROW(apiRunes(league), LeagueNotRunning);
}

TEST_F(PageHandlers, SelectSendsTheIdAsABareNumber) {
  const std::string put = std::string("PUT ") + paths::currentRunePage;
  // The outer values 200 and 299, with 300 refused below, mark the range of statuses taken as
  // success.
  for (int status : {200, 201, 204, 299}) {
    league.reply(put, status);
    EXPECT_EQ(nlohmann::json(apiRuneSelect(league, 12)), json({{"ok", true}})) << status;
  }
  EXPECT_EQ(league.calls().back().body, json(12));
  for (int status : {300, 404, 500}) {
    // The body claims success on purpose: the status alone decides.
    league.reply(put, status, json{{"ok", true}});
    EXPECT_EQ(refusal([&] { apiRuneSelect(league, 12); }), "400 Could not switch to that rune page.") << status;
  }
}

// Unlike the list view, which turns a missing or mistyped tree into 0, this answer hands the tree
// ids on as sent: 8100.5 stays 8100.5 and a missing one becomes null. Perks are the exception,
// since anything but a list becomes an empty list.
TEST_F(PageHandlers, CurrentPageCopiesWhatTheClientSent) {
  league.reply(currentCall, 200,
               {{"primaryStyleId", 8100}, {"subStyleId", 8300}, {"selectedPerkIds", {8112, 8126}}, {"name", "x"}});
  EXPECT_EQ(nlohmann::json(apiRuneCurrent(league)), json({{"primary", 8100}, {"sub", 8300}, {"perks", {8112, 8126}}}));
  league.reply(currentCall, 200, {{"primaryStyleId", 8100.5}, {"selectedPerkIds", "8112"}});
  EXPECT_EQ(nlohmann::json(apiRuneCurrent(league)), json({{"primary", 8100.5}, {"sub", nullptr}, {"perks", json::array()}}));
  league.reply(currentCall, 200, json::object());
  EXPECT_EQ(nlohmann::json(apiRuneCurrent(league)), json({{"primary", nullptr}, {"sub", nullptr}, {"perks", json::array()}}));
  for (auto [status, body] : {std::pair{404, json::object()}, std::pair{200, json::array()}, std::pair{200, json()}}) {
    league.reply(currentCall, status, body);
    EXPECT_EQ(refusal([&] { apiRuneCurrent(league); }), "400 Could not read your active rune page.");
  }
}

}  // namespace
