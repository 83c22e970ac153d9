// The page writer's steps, call by call, against a scripted client. The
// same paths run against the simulated client in tests/app/runes_test.cpp.
#include "runes/writer.h"

#include <gtest/gtest.h>

#include "common/fake_league.h"
#include "league/paths.h"

namespace {
using namespace runes;
using nlohmann::json;
using Keys = std::vector<std::string>;

const std::vector<std::int64_t> perks{8005, 9111, 9104, 8014, 8126, 8136, 5008, 5010, 5011};
// These keys are written out in full instead of being built from league::paths, so a changed path
// constant makes the tests fail.
const std::string readPages = "GET /lol-perks/v1/pages";
const std::string create = "POST /lol-perks/v1/pages";
const std::string activate = "PUT /lol-perks/v1/currentpage";
const std::string readInventory = "GET /lol-perks/v1/inventory";
const char* notSaved = "400 League would not save the runes. Try again.";
std::string rewrite(int id) { return "PUT /lol-perks/v1/pages/" + std::to_string(id); }
std::string remove(int id) { return "DELETE /lol-perks/v1/pages/" + std::to_string(id); }

// With fixed set, both flags are false and the writer may not use the page. Otherwise the flags
// are absent, which counts as both deletable and editable.
json page(int id, const char* name, bool fixed = false) {
  json entry = {{"id", id}, {"name", name}};
  if (fixed) entry.update({{"isDeletable", false}, {"isEditable", false}});
  return entry;
}

// Scripts every write step to succeed for pages 1 to 4, so a test overrides just the step it wants
// to fail. The order of calls is then read from the log with callKeys().
class Writer : public testing::Test {
 protected:
  FakeLeague league;

  void SetUp() override {
    // The created page gets an id outside 1 to 4, so the body of the activating call tells a
    // created page from a rewritten one.
    league.reply(create, 200, {{"id", 90}});
    league.reply(activate, 204);
    for (int id : {1, 2, 3, 4}) {
      league.reply(rewrite(id), 204);
      league.reply(remove(id), 204);
    }
  }
  // A vector, so that one page is a list of one too ({x} alone is a copy of x
  // with some compilers).
  void pages(std::vector<json> list) { league.reply(readPages, 200, json(std::move(list))); }
  std::string write(std::int64_t replaceId = 0) {
    return refusal([&] { writeRunePage(league, 8000, 8100, perks, replaceId); });
  }
  // Gives the body of the first call with this key. The result is null both when that call had no
  // body and when no such call was made, so it should be read together with the call order.
  json bodyOf(const std::string& key) {
    for (const auto& call : league.calls()) {
      if (call.key() == key) return call.body.value_or(json());
    }
    return nullptr;
  }
};

// The writer knows its own pages by their exact name, of which two are accepted. The first match,
// page 2, becomes the target and takes the current name, and the other match, page 3, is removed
// before the rewrite. Page 4 differs in letter case and belongs to the player, so it stays even
// though replaceId points at it.
TEST_F(Writer, RewritesTheFirstOwnPageAndRemovesTheOthers) {
  pages({page(1, "Mid"), page(2, "Quillstep"), page(3, "Pickwire"), page(4, "pickwire")});
  EXPECT_EQ(write(4), "no error") << "replaceId is not looked at";
  EXPECT_EQ(league.callKeys(), (Keys{readPages, remove(3), rewrite(2), activate}));
  EXPECT_EQ(bodyOf(rewrite(2)), json({{"name", "Pickwire"},
                                      {"primaryStyleId", 8000},
                                      {"subStyleId", 8100},
                                      {"selectedPerkIds", perks},
                                      {"current", true}}));
  // Activation sends the id as a bare number, the same form that apiRuneSelect uses.
  EXPECT_EQ(bodyOf(activate), json(2));
}

// Removing spare pages and activating the result are extras: neither an error status nor an
// unreachable client in these steps may fail a write whose page was saved. The second removal is
// still tried after the first one fails.
TEST_F(Writer, FailedRemovalsAndActivationAreIgnored) {
  pages({page(1, "Pickwire"), page(2, "Pickwire"), page(3, "Pickwire")});
  league.reply(remove(2), 500);
  league.unreachable(remove(3));
  league.unreachable(activate);
  EXPECT_EQ(write(), "no error");
  EXPECT_EQ(league.callKeys(), (Keys{readPages, remove(2), remove(3), rewrite(1), activate}));
}

// An own page may be deleted, so a refused rewrite leads to its removal and a new page. The
// activating call must then carry the new id, 90, and not the old one.
TEST_F(Writer, ARefusedRewriteOfTheOwnPageCreatesItAfresh) {
  pages({page(1, "Pickwire")});
  league.reply(rewrite(1), 400);
  EXPECT_EQ(write(), "no error");
  EXPECT_EQ(league.callKeys(), (Keys{readPages, rewrite(1), remove(1), create, activate}));
  EXPECT_EQ(bodyOf(activate), json(90));

  league.forgetCalls();
  // With the creation refused too, the answer is the plain 400. The pages are not read again and
  // no overwrite is offered, because this write already had a target.
  league.reply(create, 400);
  EXPECT_EQ(write(), "400 League would not save the runes. Try again.");
  EXPECT_EQ(league.callKeys(), (Keys{readPages, rewrite(1), remove(1), create}));
}

// A page picked through replaceId belongs to the player. When its rewrite is refused there is no
// removal and no creation, so the player keeps the page as it was.
TEST_F(Writer, APlayersPageIsLeftAloneWhenItsRewriteIsRefused) {
  pages({page(1, "Mid"), page(2, "Top")});
  league.reply(rewrite(2), 400);
  EXPECT_EQ(write(2), "400 League would not save the runes. Try again.");
  EXPECT_EQ(league.callKeys(), (Keys{readPages, rewrite(2)}));

  league.forgetCalls();
  EXPECT_EQ(write(1), "no error");
  EXPECT_EQ(league.callKeys(), (Keys{readPages, rewrite(1), activate}));
}

// The id must match a page from a successful read that the player may use. Fixed pages, entries
// with a null id and entries that are not objects do not count, and the null entry is not taken as
// an own page despite its name.
TEST_F(Writer, AReplaceIdMustBeAUsablePage) {
  pages({page(1, "Mid"), page(2, "Preset", true), {{"id", nullptr}, {"name", "Pickwire"}}, "Pickwire"});
  EXPECT_EQ(write(2), "400 That rune page no longer exists. Try again.");
  EXPECT_EQ(write(5), "400 That rune page no longer exists. Try again.");
  // The body does contain page 1, but with status 500 it is not used, so the id is treated as
  // unknown.
  league.reply(readPages, 500, json::array({page(1, "Mid")}));
  EXPECT_EQ(write(1), "400 That rune page no longer exists. Try again.");
  // An unknown replaceId ends the write; it does not fall back to creating a page.
  EXPECT_TRUE(league.writes().empty());
}

TEST_F(Writer, CreatesWhenThereIsNoTarget) {
  pages({page(1, "Mid")});
  league.reply(create, 200, {{"name", "Pickwire"}});
  EXPECT_EQ(write(), "no error");
  EXPECT_EQ(league.callKeys(), (Keys{readPages, create})) << "no id in the answer: no activating call";

  league.forgetCalls();
  // The id is cut to an integer before it is sent back, so 90.8 activates page 90.
  league.reply(create, 200, {{"id", 90.8}});
  EXPECT_EQ(write(), "no error");
  EXPECT_EQ(bodyOf(activate), json(90));
}

// After the refused creation the pages are read a second time and compared with the inventory.
// Pages 1 and 3 fill the two owned slots, so the error carries both as choices, in the same form
// as the page list. The fixed page 2 is neither counted nor offered.
TEST_F(Writer, ARefusedCreateWithoutTargetAsksForAPage) {
  json list = json::array({page(1, "Mid"), page(2, "Preset", true), page(3, "Top")});
  pages(list);
  league.reply(create, 400);
  league.reply(readInventory, 200, {{"ownedPageCount", 2}});
  try {
    // Called directly, because write() reduces an error to its text and the extra data is needed
    // here.
    writeRunePage(league, 8000, 8100, perks, 0);
    FAIL() << "no error";
  } catch (const ApiError& error) {
    EXPECT_EQ(error.status, 409);
    EXPECT_STREQ(error.what(), "Your rune pages are full. Choose one for Pickwire to use.");
    EXPECT_EQ(error.extra, json({{"needsPage", true},
                                 {"pages",
                                  {{{"id", 1}, {"name", "Mid"}, {"current", false}, {"primary", 0}, {"sub", 0}, {"keystone", 0}},
                                   {{"id", 3}, {"name", "Top"}, {"current", false}, {"primary", 0}, {"sub", 0}, {"keystone", 0}}}}}));
  }
  EXPECT_EQ(league.callKeys(), (Keys{readPages, create, readPages, readInventory}));
}

// The overwrite is offered only when the pages the player may delete fill
// every slot they own; a create refused with slots to spare was refused for
// the page itself. When either count is unknown, the overwrite is offered.
TEST_F(Writer, ARefusedCreateAsksForAPageOnlyWhenThePagesAreFull) {
  // Differ in one flag each, to show that the count of used slots follows isDeletable and pays no
  // regard to isEditable.
  json deletableButFixed = {{"id", 4}, {"name", "Locked"}, {"isDeletable", true}, {"isEditable", false}};
  json editableKept = {{"id", 5}, {"name", "Kept"}, {"isDeletable", false}, {"isEditable", true}};
  struct Case {
    const char* name;
    std::vector<json> pages;
    int inventoryStatus;
    json inventory;
    std::string answer;
  };
  const std::string full = "409 Your rune pages are full. Choose one for Pickwire to use.";
  // Full means that the deletable pages number at least ownedPageCount. AsManyAsOwned has pages 1
  // and 3 against 2 slots and is full; with 3 slots, as in ASlotFree, the same pages leave one
  // free and the answer is the plain refusal. A page without the isDeletable flag counts as
  // deletable.
  const Case cases[] = {
      {"AsManyAsOwned", {page(1, "Mid"), page(2, "Preset", true), page(3, "Top")}, 200, {{"ownedPageCount", 2}}, full},
      {"MoreThanOwned", {page(1, "Mid"), page(3, "Top")}, 200, {{"ownedPageCount", 1}}, full},
      {"NoneOwned", {page(2, "Preset", true)}, 200, {{"ownedPageCount", 0}}, full},
      {"ASlotFree", {page(1, "Mid"), page(2, "Preset", true), page(3, "Top")}, 200, {{"ownedPageCount", 3}}, notSaved},
      {"NoPageYet", {}, 200, {{"ownedPageCount", 2}, {"customPageCount", 5}}, notSaved},
      {"DeletableCountsEvenIfNotEditable", {page(1, "Mid"), deletableButFixed}, 200, {{"ownedPageCount", 2}}, full},
      {"NotDeletableDoesNotCount", {page(1, "Mid"), editableKept}, 200, {{"ownedPageCount", 2}}, notSaved},
      {"UnknownDeletabilityCounts", {{{"id", 6}, {"name", "Old"}}}, 200, {{"ownedPageCount", 1}}, full},
      {"InventoryMissing", {page(1, "Mid")}, 404, {{"errorCode", "RPC_ERROR"}}, full},
      {"InventoryFailed", {page(1, "Mid")}, 500, {{"ownedPageCount", 5}}, full},
      {"InventoryNotAnObject", {page(1, "Mid")}, 200, json::array({5}), full},
      {"CountNotANumber", {page(1, "Mid")}, 200, {{"ownedPageCount", "5"}}, full},
      {"CountMissing", {page(1, "Mid")}, 200, json::object(), full},
  };
  league.reply(create, 400);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pages(c.pages);
    league.reply(readInventory, c.inventoryStatus, c.inventory);
    league.forgetCalls();
    EXPECT_EQ(write(), c.answer);
    EXPECT_EQ(league.callKeys(), (Keys{readPages, create, readPages, readInventory}));
  }

  // An unreachable client at this late step only makes the owned count unknown, so the overwrite
  // is offered and LeagueNotRunning does not come out.
  pages({page(1, "Mid")});
  league.unreachable(readInventory);
  EXPECT_EQ(write(), full) << "the client gone while its inventory is read";
}

TEST_F(Writer, TheOfferedListIsEmptyWhenTheSecondReadFails) {
  pages({page(1, "Mid")});
  league.reply(create, 400);
  league.reply(readInventory, 200, {{"ownedPageCount", 4}});  // room to spare, but the pages are unknown
  int reads = 0;
  league.onCall = [&](const FakeCall& call) {
    // The key is tested first, so just page reads are counted. The first one succeeds and lets the
    // write start; the second, after the refused creation, fails.
    if (call.key() == readPages && ++reads == 2) throw LeagueNotRunning();
  };
  try {
    writeRunePage(league, 8000, 8100, perks, 0);
    FAIL() << "no error";
  } catch (const ApiError& error) {
    EXPECT_EQ(error.status, 409);
    EXPECT_EQ(error.extra["pages"], json::array());
  }
}

// A client gone during the page read, the rewrite or the creation ends the write there.
TEST_F(Writer, ClientGoneWhileReadingPages) {
  league.unreachable(readPages);
  EXPECT_THROW(writeRunePage(league, 8000, 8100, perks, 0), LeagueNotRunning);
  EXPECT_TRUE(league.writes().empty());
}

// A lost client differs from a refused rewrite: the own page is neither removed nor created again,
// since the outcome of the rewrite is unknown.
TEST_F(Writer, ClientGoneWhileRewriting) {
  pages({page(1, "Pickwire")});
  league.unreachable(rewrite(1));
  EXPECT_THROW(writeRunePage(league, 8000, 8100, perks, 0), LeagueNotRunning);
  EXPECT_EQ(league.callKeys(), (Keys{readPages, rewrite(1)}));
}

// No second page read and no inventory read follow, because those belong to a creation that the
// client answered with a refusal.
TEST_F(Writer, ClientGoneWhileCreating) {
  pages({page(1, "Mid")});
  league.unreachable(create);
  EXPECT_THROW(writeRunePage(league, 8000, 8100, perks, 0), LeagueNotRunning);
  EXPECT_EQ(league.callKeys(), (Keys{readPages, create}));
}

}  // namespace
