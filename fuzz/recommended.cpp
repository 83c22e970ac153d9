// The client's recommended page, read from any answer it could send, and the
// whole route: what it writes is exactly the page it read, completed with
// the catalogue's shards when the answer had only six runes, and always
// nine runes.
#include <algorithm>
#include <set>
#include <string>

#include "common/fake_league.h"
#include "check.h"
#include "rune_trees.h"
#include "league/paths.h"
#include "runes/recommended.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace {
using nlohmann::json;
using namespace json_read;

// Whatever text the assigned position holds, the result must be five different names from the
// default order: the set catches a repeat, the lookup a name carried over from the input.
void checkPositions(const std::string& assigned) {
  auto positions = runes::positionsToTry(assigned);
  std::set<std::string> distinct(positions.begin(), positions.end());
  FUZZ_CHECK(positions.size() == 5 && distinct.size() == 5);
  for (const auto& position : positions) {
    FUZZ_CHECK(std::find(runes::defaultPositionOrder.begin(), runes::defaultPositionOrder.end(), position) !=
               runes::defaultPositionOrder.end());
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const json answer = decodeWhole(fuzz::bytes(data, size));
  auto catalogue = std::make_shared<const runes::runeDataT>(fuzz::runeTrees());
  // The first shard of each row completes a six-rune answer. The route below gets only the
  // catalogue, so it must choose the same shards for the final comparison to hold.
  std::vector<std::int64_t> shards;
  for (const auto& row : catalogue->Shards) shards.push_back(row.front().ID);
  const auto page = runes::parseRecommended(answer, [&] { return std::optional(shards); });
  if (page.found) {
    // All or nothing: a found page is full, with both trees set and no rune left at 0, and a page
    // not found carries no runes at all.
    FUZZ_CHECK(page.perks.size() == runes::pageSize && page.primary != 0 && page.sub != 0);
    FUZZ_CHECK(std::find(page.perks.begin(), page.perks.end(), 0) == page.perks.end());
  } else {
    FUZZ_CHECK(page.perks.empty());
  }
  checkPositions(text(answer, "assignedPosition"));

  FakeLeague league;
  league.reply("GET " + std::string(league::paths::session), 200,
               json{{"localPlayerCellId", 3}, {"myTeam", {{{"cellId", 3}, {"championId", 157}}}}});
  // Every position gets the same answer, so the outcome depends on that answer and not on which
  // position the route tries first.
  for (const char* position : runes::defaultPositionOrder) {
    league.reply("GET " + league::paths::recommendedRunes(157, position), 200, answer);
  }
  league.reply("GET " + std::string(league::paths::runePages), 200, json::array());
  league.reply("POST " + std::string(league::paths::runePages), 200, json{{"id", 77}});
  league.reply("PUT " + std::string(league::paths::currentRunePage), 204);

  try {
    runes::apiRuneRecommended(league, [&] { return catalogue; }, 0);
  } catch (const ApiError& error) {
    const std::string message = error.what();
    // The route may refuse only where the direct parse above found no page, so the two readings of
    // one answer cannot disagree.
    FUZZ_CHECK(!page.found && error.status == 400);
    FUZZ_CHECK(message.starts_with("League sent its recommended runes in a format this version cannot read") ||
               message == "League has no recommended runes for this champion right now (League answered 200). "
                          "Use Custom or a saved page instead.");
    return 0;
  }
  FUZZ_CHECK(page.found);
  auto writes = league.writes();
  // The scripted client lists no rune pages, so the first write must create one. The body is
  // tested last because the next line dereferences it.
  FUZZ_CHECK(!writes.empty() && writes[0].key() == "POST " + std::string(league::paths::runePages) && writes[0].body);
  const json& written = *writes[0].body;
  FUZZ_CHECK(toInt(written, "primaryStyleId") == page.primary && toInt(written, "subStyleId") == page.sub);
  FUZZ_CHECK(member(written, "selectedPerkIds") == json(page.perks));
  return 0;
}
