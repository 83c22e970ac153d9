/*
 * Checks lower-casing, sorting, and how the champion list is loaded, kept and turned into an API
 * answer. The list comes from the CDN (a versions document, then that version's champion document)
 * or, when that fails, from the League client's own summary. The fixture hands a scripted client,
 * a scripted web and a hand-moved clock to one catalogue, so a test arranges replies, loads, then
 * reads the listing and the calls that were made. The catalogue keeps its list between loads, so
 * the order of serving, loading and moving the clock matters within a test.
 */
#include "champselect/catalogue.h"

#include <gtest/gtest.h>

#include "league/paths.h"
#include "champselect/lower_case.h"
#include "common/real_capture.h"
#include "common/fake_league.h"
#include "common/fake_web.h"

namespace paths = league::paths;

namespace {
using namespace champselect;
using nlohmann::json;
using namespace std::chrono_literals;

TEST(LowerCase, TurnsEveryScriptToLowerCase) {
  struct Case {
    const char* text;
    const char* lower;
  };
  // The last two cases hold bytes that are not valid UTF-8: they must come through unchanged while
  // the letters around them are still lowered. Their literals are split because a hex escape takes
  // in every hex digit after it, so an unsplit "\xffA" would read the A as part of the number.
  for (auto c : {Case{"Kai'Sa & Nunu", "kai'sa & nunu"}, Case{"ÀÉÎÕÜÞ ×", "àéîõüþ ×"}, Case{"ŁŹĲŸĶ", "łźĳÿķ"},
                 Case{"ΑΒΓΣΩΆ", "αβγσωά"}, Case{"ЖЁЯЀ", "жёяѐ"}, Case{"İ", "i"}, Case{"ǅǄ", "ǆǆ"},
                 Case{"ＡＢ", "ａｂ"}, Case{"\xff" "A\xc3", "\xff" "a\xc3"}, Case{"\xc0\x80" "B", "\xc0\x80" "b"}}) {
    EXPECT_EQ(lowerCase(c.text), c.lower) << c.text;
  }
}

std::vector<std::string> names(const std::vector<champ>& champions) {
  std::vector<std::string> found;
  for (const auto& entry : champions) found.push_back(entry.Name);
  return found;
}

// "bram" lands between "Axe" and "Zed" because case is ignored. "Émile" follows "Zed" because its
// first UTF-8 byte, 0xC3, is above every ASCII letter, and "Ωmega", starting with 0xCE, comes
// after that.
TEST(SortChamps, IgnoresCaseAndComparesBytes) {
  std::vector<champ> champions{{1, "bram", ""}, {2, "Émile", ""}, {3, "Alda", ""},
                               {4, "Zed", ""},  {5, "Ωmega", ""}, {6, "Axe", ""}};
  sortChamps(champions);
  EXPECT_EQ(names(champions), (std::vector<std::string>{"Alda", "Axe", "bram", "Zed", "Émile", "Ωmega"}));
}

class Catalogue : public testing::Test {
 protected:
  FakeLeague league;
  FakeWeb web;
  ManualClock clock;
  ChampionCatalogue catalogue{clock.function()};
  const std::string base = "http://127.0.0.1:9";
  const std::string summary = std::string("GET ") + paths::championSummary;

  // The version under test is put first in the versions document, with another entry after it, so
  // a catalogue that took the last entry would ask for a champion document that is not served.
  void serveCdn(const std::string& version, json data) {
    web.serve(base + "/api/versions.json", json::array({version, "lolpatch_3.7"}));
    web.serve(base + "/cdn/" + version + "/data/en_US/champion.json", {{"type", "champion"}, {"data", data}});
  }
  void dropCdn() { web.remove(base + "/api/versions.json"); }
  ChampionCatalogue::Listing load() { return catalogue.loadChamps(league, web, base); }
};

// The key is text in the CDN document: "62" becomes 62, while "x1" is no number and gives 0
// without dropping the champion. The image name is the id plus ".png". The client is not asked at
// all when the CDN answers.
TEST_F(Catalogue, ReadsTheCdn) {
  serveCdn("13.22.1", {{"Gorm", {{"id", "Gorm"}, {"key", "62"}, {"name", "Gorm the Tall"}}},
                       {"Odd", {{"id", "Odd"}, {"key", "x1"}, {"name", "odd"}}}});
  auto listing = load();
  EXPECT_EQ(listing.version, "13.22.1");
  EXPECT_EQ(*listing.champions, (std::vector<champ>{{62, "Gorm the Tall", "Gorm.png"}, {0, "odd", "Odd.png"}}));
  EXPECT_TRUE(league.calls().empty());
}

// At 5 h the kept list is returned without a single download, although the CDN has a newer
// version. The further hour makes the age exactly 6 h, which already counts as too old.
TEST_F(Catalogue, KeepsAListSixHours) {
  serveCdn("13.22.1", {{"Gorm", {{"id", "Gorm"}, {"key", "62"}, {"name", "Gorm"}}}});
  load();
  auto downloads = web.fetched().size();
  clock.now += 5h;
  serveCdn("14.1.1", {{"Alda", {{"id", "Alda"}, {"key", "1"}, {"name", "Alda"}}}});
  EXPECT_EQ(load().version, "13.22.1");
  EXPECT_EQ(web.fetched().size(), downloads);
  clock.now += 1h;
  EXPECT_EQ(load().version, "14.1.1");
}

TEST_F(Catalogue, FallsBackToTheClientsSummary) {
  struct Outage {
    const char* name;
    std::function<void()> arrange;
  };
  for (const auto& outage : std::vector<Outage>{
           {"NoVersionsDocument", [&] { dropCdn(); }},
           {"EmptyVersions", [&] { web.serve(base + "/api/versions.json", json::array()); }},
           {"NoChampionDocument",
            [&] { web.serve(base + "/api/versions.json", json::array({"9.9.9"})); }},
       }) {
    // Each outage gets its own catalogue, since a list kept from the round before would hide
    // whether this outage reached the fallback.
    ChampionCatalogue fresh{clock.function()};
    outage.arrange();
    // Only two rows survive: id -1 and the text id "1" are left out, and 103.7 is cut to 103. The
    // summary gives neither a version nor image names, so both stay empty.
    league.reply(summary, 200,
                 json::array({{{"id", -1}, {"name", "None"}}, {{"id", 266}, {"name", "Aatrox"}},
                              {{"id", "1"}, {"name", "Annie"}}, {{"id", 103.7}, {"name", "Ahri"}}}));
    auto listing = fresh.loadChamps(league, web, base);
    EXPECT_EQ(listing.version, "") << outage.name;
    EXPECT_EQ(*listing.champions, (std::vector<champ>{{266, "Aatrox", ""}, {103, "Ahri", ""}})) << outage.name;
  }
}

TEST_F(Catalogue, BothSourcesDown) {
  league.setDown(true);
  auto listing = load();
  EXPECT_EQ(listing.version, "");
  EXPECT_TRUE(listing.champions->empty());

  // The same catalogue now gets a good list, which is then made 7 h old, past the six hours, so
  // that the last load has to try both sources again and finds neither.
  league.setDown(false);
  serveCdn("13.22.1", {{"Gorm", {{"id", "Gorm"}, {"key", "62"}, {"name", "Gorm"}}}});
  load();
  clock.now += 7h;
  dropCdn();
  league.reply(summary, 500);
  listing = load();
  EXPECT_EQ(listing.version, "13.22.1") << "the stale list is better than none";
  EXPECT_EQ(listing.champions->size(), 1u);
}

// The clock does not move between the loads, so only the emptiness of the first list can cause the
// second request.
TEST_F(Catalogue, EmptyListIsNeverFresh) {
  league.reply(summary, 200, json::array());
  load();
  league.forgetCalls();
  load();
  EXPECT_EQ(league.callKeys(), std::vector<std::string>{summary});
}

TEST_F(Catalogue, AnswerListsMembersInOrder) {
  serveCdn("13.22.1", {{"Gorm", {{"id", "Gorm"}, {"key", "62"}, {"name", "Gorm"}}}});
  // Compared as text, because comparing parsed objects would not notice a change in the order of
  // their members.
  std::string body = apiChampions(catalogue, league, web, base).dump();
  EXPECT_TRUE(body.starts_with(R"({"champions":[{"id":62,"name":"Gorm","img":"Gorm.png"}],"spells":[{"id":4,"key":"SummonerFlash","name":"Flash"},)"))
      << body;
  EXPECT_TRUE(body.ends_with(R"({"id":13,"key":"SummonerMana","name":"Clarity"}],"ver":"13.22.1"})")) << body;
  EXPECT_EQ(spellTable().size(), 10u);
}

TEST_F(Catalogue, RealCdnDocument) {
  json document = realCapture("ddragon-champion-13.22.1-en_US.json");
  web.serve(base + "/api/versions.json", json::array({"13.22.1"}));
  web.serve(base + "/cdn/13.22.1/data/en_US/champion.json", document);
  auto listing = load();
  ASSERT_EQ(listing.champions->size(), 165u);
  EXPECT_EQ(listing.champions->front(), (champ{266, "Aatrox", "Aatrox.png"}));
  auto wukong = std::find_if(listing.champions->begin(), listing.champions->end(),
                             [](const champ& c) { return c.ID == 62; });
  // Stops the test here if nothing was found, as the next line reads through the iterator.
  // Champion 62 shows that the image follows the document's id, not the displayed name.
  ASSERT_NE(wukong, listing.champions->end());
  EXPECT_EQ(wukong->Img, "MonkeyKing.png");
}

}  // namespace
