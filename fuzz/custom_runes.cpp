// The custom-page checks. Odd first byte: the rest is a request body read by
// the route's field rules, and whatever page passes must have the page's
// shape. Even first byte: the rest chooses a page that follows every rule,
// which must pass.
#include <algorithm>
#include <set>
#include <string>

#include "check.h"
#include "host/fields.h"
#include "rune_trees.h"
#include "runes/custom.h"
#include "support/errors.h"

namespace {
using runes::runeDataT;
using runes::styleT;

bool knownRefusal(const ApiError& error) {
  static const std::set<std::string> texts{
      "Pick a main tree and a second tree.",
      "The main and second tree must be different.",
      "A rune page needs 9 choices. Finish every row first.",
      "One of your main tree runes does not belong in that row.",
      "One of your second tree runes is not valid.",
      "Pick your two second tree runes from different rows.",
      "One of your stat shards is not valid.",
  };
  return error.status == 400 && texts.contains(error.what());
}

const styleT* tree(const runeDataT& catalogue, std::int64_t id) {
  for (const auto& style : catalogue.Styles) {
    if (style.ID == id) return &style;
  }
  return nullptr;
}

// Takes the choices one byte at a time; zeros once the input runs out.
struct Choices {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pick(std::size_t count) {
    if (size == 0) return 0;
    --size;
    return *data++ % count;
  }
};

void checkBody(std::string_view body) {
  const auto& catalogue = fuzz::runeTrees();
  std::int64_t primary, sub;
  std::vector<std::int64_t> perks;
  try {
    Fields fields = readFields(body);
    primary = requiredNumber(fields, "primary");
    sub = requiredNumber(fields, "sub");
    perks = numberList(fields, "perks");
  } catch (const ApiError&) {
    return;  // the field rules' own target covers these refusals
  }
  try {
    runes::checkCustomPage(catalogue, primary, sub, perks);
  } catch (const ApiError& error) {
    FUZZ_CHECK(knownRefusal(error));
    return;
  }
  const styleT* main = tree(catalogue, primary);
  const styleT* second = tree(catalogue, sub);
  FUZZ_CHECK(main && second && primary != sub && perks.size() == 9);
  for (std::size_t row = 0; row < 4; ++row) {
    const auto& runes = main->Slots[row].Perks;
    FUZZ_CHECK(std::any_of(runes.begin(), runes.end(), [&](const auto& perk) { return perk.ID == perks[row]; }));
  }
}

void checkValidPage(Choices choices) {
  const auto& catalogue = fuzz::runeTrees();
  const auto& trees = catalogue.Styles;
  std::size_t mainIndex = choices.pick(trees.size());
  std::size_t secondIndex = (mainIndex + 1 + choices.pick(trees.size() - 1)) % trees.size();
  const styleT& main = trees[mainIndex];
  const styleT& second = trees[secondIndex];
  std::vector<std::int64_t> perks;
  for (const auto& slot : main.Slots) perks.push_back(slot.Perks[choices.pick(slot.Perks.size())].ID);
  std::size_t firstRow = 1 + choices.pick(3);
  std::size_t secondRow = 1 + (firstRow - 1 + 1 + choices.pick(2)) % 3;
  for (std::size_t row : {firstRow, secondRow}) {
    const auto& runes = second.Slots[row].Perks;
    perks.push_back(runes[choices.pick(runes.size())].ID);
  }
  for (const auto& row : catalogue.Shards) perks.push_back(row[choices.pick(row.size())].ID);
  runes::checkCustomPage(catalogue, main.ID, second.ID, perks);  // throws, and so crashes, on a refusal
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    checkBody(fuzz::bytes(data + 1, size - 1));
  } else {
    checkValidPage(Choices{data + 1, size - 1});
  }
  return 0;
}
