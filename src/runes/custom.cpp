/*
 * Checks a rune page put together by the player against the catalogue and passes it on to be
 * written to the client. checkCustomPage throws at the first mismatch, so apiRuneCustom reaches
 * writeRunePage only with a page that passed every check.
 */
#include "runes/custom.h"

#include <algorithm>
#include <optional>

#include "runes/writer.h"
#include "support/errors.h"

namespace runes {

namespace {

// The result points into `catalogue` and is valid only as long as that lives; null when no tree
// has the id.
const styleT* findTree(const runeDataT& catalogue, std::int64_t id) {
  for (const auto& style : catalogue.Styles) {
    if (style.ID == id) return &style;
  }
  return nullptr;
}

bool holds(const std::vector<perkT>& row, std::int64_t id) {
  return std::any_of(row.begin(), row.end(), [id](const perkT& perk) { return perk.ID == id; });
}

// The first of the tree's ordinary rows (1 to 3) that holds the rune.
std::optional<std::size_t> ordinaryRowOf(const styleT& tree, std::int64_t id) {
  // Row 0 holds the keystones, which a second tree cannot supply, so the search starts at 1.
  for (std::size_t row = 1; row < tree.Slots.size() && row <= 3; ++row) {
    if (holds(tree.Slots[row].Perks, id)) return row;
  }
  return std::nullopt;
}

}  // namespace

void checkCustomPage(const runeDataT& catalogue, std::int64_t primary, std::int64_t sub,
                     const std::vector<std::int64_t>& perks) {
  const styleT* main = findTree(catalogue, primary);
  const styleT* second = findTree(catalogue, sub);
  if (!main || !second) throw ApiError("Pick a main tree and a second tree.");
  if (primary == sub) throw ApiError("The main and second tree must be different.");
  // Must come before the row checks, which index `perks` from 0 to 8 without looking at its size.
  if (perks.size() != 9) throw ApiError("A rune page needs 9 choices. Finish every row first.");
  for (std::size_t row = 0; row < 4; ++row) {
    if (row >= main->Slots.size() || !holds(main->Slots[row].Perks, perks[row])) {
      throw ApiError("One of your main tree runes does not belong in that row.");
    }
  }
  auto firstRow = ordinaryRowOf(*second, perks[4]);
  // Runes from rows 3 and 1 pass in that order too; two from row 2 are both valid but fail the
  // next check.
  auto secondRow = firstRow ? ordinaryRowOf(*second, perks[5]) : std::nullopt;
  if (!firstRow || !secondRow) throw ApiError("One of your second tree runes is not valid.");
  if (*firstRow == *secondRow) throw ApiError("Pick your two second tree runes from different rows.");
  for (std::size_t row = 0; row < 3; ++row) {
    if (row >= catalogue.Shards.size() || !holds(catalogue.Shards[row], perks[6 + row])) {
      throw ApiError("One of your stat shards is not valid.");
    }
  }
}

Answer apiRuneCustom(league::Api& league, const RuneDataSource& runeData, std::int64_t primary,
                             std::int64_t sub, const std::vector<std::int64_t>& perks, std::int64_t replaceId) {
  // Held in a local so that the catalogue outlives the tree pointers used during the check, even
  // if a newer one replaces it meanwhile.
  auto catalogue = runeData();
  checkCustomPage(*catalogue, primary, sub, perks);
  writeRunePage(league, primary, sub, perks, replaceId);
  return {{"message", "Custom runes applied."}, {"ok", true}};
}

}  // namespace runes
