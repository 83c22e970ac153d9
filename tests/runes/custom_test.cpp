/*
 * Checks a hand-picked rune page from validation through to the write. checkCustomPage compares
 * the two tree ids and the nine choices with a catalogue and throws the first refusal that
 * applies. apiRuneCustom gets the catalogue from a RuneDataSource, runs the check and only then
 * talks to the client. The tests cover the refusal sentences, the body that is written, and how
 * failures of the source, the check and the writer reach the caller.
 */
#include "runes/custom.h"

#include <gtest/gtest.h>

#include "common/fake_league.h"
#include "league/paths.h"

namespace paths = league::paths;

namespace {
using namespace runes;
using nlohmann::json;
using Ids = std::vector<std::int64_t>;

std::vector<perkT> row(const Ids& ids) {
  std::vector<perkT> perks;
  for (auto id : ids) perks.push_back(perkT{id, std::to_string(id), ""});
  return perks;
}

// Every row gets the same type, the keystone row included. The valid page still passes, so the
// check goes by a row's position, not its type.
styleT tree(std::int64_t id, const std::vector<Ids>& rows) {
  styleT style{id, "Tree", "", {}};
  for (const auto& ids : rows) style.Slots.push_back(slotT{"kMixedRegularSplashable", row(ids)});
  return style;
}

// 5008 is in the first two shard rows and 5001 in the last two, which the cases that repeat a
// shard rely on.
const runeDataT catalogue{
    {tree(8000, {{8005, 8008, 8021, 8010}, {9101, 9111, 8009}, {9104, 9105, 9103}, {8014, 8017, 8299}}),
     tree(8100, {{8112, 8128}, {8126, 8139}, {8136, 8120}, {8135, 8105}})},
    {row({5008, 5005, 5007}), row({5008, 5010, 5001}), row({5011, 5013, 5001})}};

// By position: one rune for each of the four main tree rows, two second tree runes (8126 from row
// 1 and 8136 from row 2, with the keystone row as 0), then one shard for each shard row.
const Ids valid{8005, 9111, 9104, 8014, 8126, 8136, 5008, 5010, 5011};

// The valid page with one choice changed.
Ids with(std::size_t index, std::int64_t id) {
  Ids perks = valid;
  perks[index] = id;
  return perks;
}

// The cases also fix the order of the checks: an unknown tree or two equal trees are reported
// before the choices are counted, even when the list is too short. The second tree's keystone row
// is never allowed. A shard is judged by the row of its own position: 5001 at index 6 is refused
// because the first shard row lacks it, although the other two offer it.
TEST(CheckCustomPage, EachWrongChoiceHasItsSentence) {
  const char* trees = "400 Pick a main tree and a second tree.";
  const char* sameTree = "400 The main and second tree must be different.";
  const char* count = "400 A rune page needs 9 choices. Finish every row first.";
  const char* mainRow = "400 One of your main tree runes does not belong in that row.";
  const char* secondRune = "400 One of your second tree runes is not valid.";
  const char* rows = "400 Pick your two second tree runes from different rows.";
  const char* shard = "400 One of your stat shards is not valid.";
  struct Case {
    const char* name;
    std::int64_t primary, sub;
    Ids perks;
    const char* answer;
  };
  const Case cases[] = {
      {"Valid", 8000, 8100, valid, "no error"},
      {"NoMainTree", 0, 8100, valid, trees},
      {"UnknownSecondTree", 8000, 8300, Ids{}, trees},
      {"SameTreeEvenWithAnIncompleteList", 8000, 8000, Ids{8005}, sameTree},
      {"EightChoices", 8000, 8100, Ids(valid.begin(), valid.end() - 1), count},
      {"TenChoices", 8000, 8100, Ids{8005, 9111, 9104, 8014, 8126, 8136, 5008, 5010, 5011, 5011}, count},
      {"KeystoneOfTheOtherTree", 8000, 8100, with(0, 8112), mainRow},
      {"RuneInTheWrongRow", 8000, 8100, with(2, 9111), mainRow},
      {"LastMainRowChecked", 8000, 8100, with(3, 0), mainRow},
      {"SecondTreeKeystone", 8000, 8100, with(4, 8112), secondRune},
      {"SecondRuneFromTheMainTree", 8000, 8100, with(5, 9111), secondRune},
      {"SecondRuneUnknown", 8000, 8100, with(5, 1), secondRune},
      {"SameSecondRuneTwice", 8000, 8100, with(5, 8126), rows},
      {"TwoFromOneRow", 8000, 8100, with(5, 8139), rows},
      {"SecondRunesEitherOrder", 8000, 8100, Ids{8005, 9111, 9104, 8014, 8136, 8126, 5008, 5010, 5011}, "no error"},
      {"SecondRunesFromRowsOneAndThree", 8000, 8100, with(5, 8105), "no error"},
      {"ShardOfAnotherRow", 8000, 8100, with(6, 5001), shard},
      {"LastShardRowChecked", 8000, 8100, with(8, 5005), shard},
      {"ARuneAsAShard", 8000, 8100, with(7, 8126), shard},
      {"SameShardInTwoRowsThatOfferIt", 8000, 8100, with(7, 5008), "no error"},
      {"SameShardInEveryRowThatOffersIt", 8000, 8100, Ids{8005, 9111, 9104, 8014, 8126, 8136, 5008, 5001, 5001},
       "no error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal([&] { checkCustomPage(catalogue, c.primary, c.sub, c.perks); }), c.answer);
  }
}

class CustomRunes : public testing::Test {
 protected:
  FakeLeague league;
  // Hands out a copy of the catalogue without asking the client, so calls the fake records do not
  // come from loading runes.
  RuneDataSource source = [] { return std::make_shared<const runeDataT>(catalogue); };

  void SetUp() override {
    league.reply(std::string("GET ") + paths::runePages, 200, json::array());
    league.reply(std::string("POST ") + paths::runePages, 200, {{"id", 77}});
  }
};

TEST_F(CustomRunes, WritesThePageAsReceived) {
  // The second tree runes are in reverse row order and 5008 appears twice, so sorting or removing
  // duplicates would show in the written body.
  Ids perks{8005, 9111, 9104, 8014, 8136, 8126, 5008, 5008, 5011};
  EXPECT_EQ(nlohmann::json(apiRuneCustom(league, source, 8000, 8100, perks, 0)),
            json({{"ok", true}, {"message", "Custom runes applied."}}));
  auto writes = league.writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].key(), std::string("POST ") + paths::runePages);
  EXPECT_EQ((*writes[0].body)["selectedPerkIds"], json(perks));
  EXPECT_EQ((*writes[0].body)["primaryStyleId"], 8000);
  EXPECT_EQ((*writes[0].body)["subStyleId"], 8100);
}

TEST_F(CustomRunes, NothingReachesTheClientUnlessEveryCheckPasses) {
  EXPECT_EQ(refusal([&] { apiRuneCustom(league, source, 8000, 8100, with(5, 8126), 0); }),
            "400 Pick your two second tree runes from different rows.");
  // Not even a read is made: the check comes before the client's pages are looked up.
  EXPECT_TRUE(league.calls().empty());
}

TEST_F(CustomRunes, CatalogueAndWriterFailuresComeBackUnchanged) {
  // The return type is spelled out because the body only throws; deduced, it would be void and
  // would not convert to RuneDataSource.
  RuneDataSource broken = []() -> std::shared_ptr<const runeDataT> {
    throw ApiError("Could not read the rune list from League.");
  };
  // Both tree ids are 0 and the list is empty, yet the source's error comes out, because the
  // catalogue is fetched before the page is judged.
  EXPECT_EQ(refusal([&] { apiRuneCustom(league, broken, 0, 0, {}, 0); }),
            "400 Could not read the rune list from League.");
  RuneDataSource gone = []() -> std::shared_ptr<const runeDataT> { throw LeagueNotRunning(); };
  EXPECT_THROW(apiRuneCustom(league, gone, 8000, 8100, valid, 0), LeagueNotRunning);

  // The choices are valid, so it is the page lookup that fails: the client's list is empty and has
  // no page 5. With 0, as in WritesThePageAsReceived, a new page is posted instead.
  EXPECT_EQ(refusal([&] { apiRuneCustom(league, source, 8000, 8100, valid, 5); }),
            "400 That rune page no longer exists. Try again.");
}

}  // namespace
