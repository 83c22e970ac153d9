/*
 * Holds fixed tables of champions, rune trees and stat shards, and builds and checks nine-id rune
 * pages against them. Each table is a const static inside its accessor, filled on the first call
 * and kept until the program ends, so the references and pointers handed out stay valid and are
 * not the caller's to free. The find functions scan a table from the front and answer null for an
 * unknown id. isCompletePage and samplePage share one page layout: four main-tree runes by row,
 * two from the second tree, three shards by row. A change to that order has to be made in both.
 */
#include "catalog.h"

#include <algorithm>

namespace sim {

const std::vector<Champion>& champions() {
  // Fields go in by position and four of the five are plain strings, so two swapped strings still
  // compile. The second is the picture name and the third the shown name, which can differ: 62 is
  // MonkeyKing in one and Wukong in the other.
  static const std::vector<Champion> list = {
      {1, "Annie", "Annie", "the Dark Child", "mage"},
      {11, "MasterYi", "Master Yi", "the Wuju Bladesman", "assassin"},
      {20, "Nunu", "Nunu & Willump", "the Boy and His Yeti", "tank"},
      {21, "MissFortune", "Miss Fortune", "the Bounty Hunter", "marksman"},
      {22, "Ashe", "Ashe", "the Frost Archer", "marksman"},
      {31, "Chogath", "Cho'Gath", "the Terror of the Void", "tank"},
      {36, "DrMundo", "Dr. Mundo", "the Madman of Zaun", "fighter"},
      {54, "Malphite", "Malphite", "Shard of the Monolith", "tank"},
      {59, "JarvanIV", "Jarvan IV", "the Exemplar of Demacia", "tank"},
      {61, "Orianna", "Orianna", "the Lady of Clockwork", "mage"},
      {62, "MonkeyKing", "Wukong", "the Monkey King", "fighter"},
      {64, "LeeSin", "Lee Sin", "the Blind Monk", "fighter"},
      {81, "Ezreal", "Ezreal", "the Prodigal Explorer", "marksman"},
      {86, "Garen", "Garen", "The Might of Demacia", "fighter"},
      {89, "Leona", "Leona", "the Radiant Dawn", "support"},
      {99, "Lux", "Lux", "the Lady of Luminosity", "mage"},
      {103, "Ahri", "Ahri", "the Nine-Tailed Fox", "mage"},
      {117, "Lulu", "Lulu", "the Fae Sorceress", "support"},
      {121, "Khazix", "Kha'Zix", "the Voidreaver", "assassin"},
      {122, "Darius", "Darius", "the Hand of Noxus", "fighter"},
      {145, "Kaisa", "Kai'Sa", "Daughter of the Void", "marksman"},
      {157, "Yasuo", "Yasuo", "the Unforgiven", "fighter"},
      {161, "Velkoz", "Vel'Koz", "the Eye of the Void", "mage"},
      {200, "Belveth", "Bel'Veth", "the Empress of the Void", "fighter"},
      {222, "Jinx", "Jinx", "the Loose Cannon", "marksman"},
      {238, "Zed", "Zed", "the Master of Shadows", "assassin"},
      {412, "Thresh", "Thresh", "the Chain Warden", "support"},
      {875, "Sett", "Sett", "the Boss", "fighter"},
      {888, "Renata", "Renata Glasc", "the Chem-Baroness", "support"},
      {897, "KSante", "K'Sante", "the Pride of Nazumah", "tank"},
  };
  return list;
}

// The wide parameter lets an oversized id be compared whole. Narrowed to int, 4294967297 would
// typically become 1 and find Annie; here it matches nothing and gives null.
const Champion* findChampion(long long id) {
  for (const auto& champion : champions()) {
    // The loop binds by reference, so this address lies in the static table and outlives the call.
    if (champion.id == id) return &champion;
  }
  return nullptr;
}

const std::vector<RuneTree>& runeTrees() {
  // Trees stand in alphabetical order of their key, and the rows inside a tree are found by
  // position: index 0 is the keystones, 1 to 3 the ordinary rows. No row may be empty, because
  // samplePage takes a remainder by the row's size. Key and shown name can differ (8313 is
  // PerfectTiming but Triple Tonic), and an icon may sit in another tree's folder (8410 is an
  // Inspiration rune with a Resolve path), so neither tells which tree a rune belongs to.
  static const std::vector<RuneTree> trees = {
      {8100,
       "Domination",
       "Domination",
       "perk-images/Styles/7200_Domination.png",
       {{{{8112, "Electrocute", "Electrocute", "perk-images/Styles/Domination/Electrocute/Electrocute.png"},
          {8128, "DarkHarvest", "Dark Harvest", "perk-images/Styles/Domination/DarkHarvest/DarkHarvest.png"},
          {9923, "HailOfBlades", "Hail of Blades", "perk-images/Styles/Domination/HailOfBlades/HailOfBlades.png"}},
         {{8126, "CheapShot", "Cheap Shot", "perk-images/Styles/Domination/CheapShot/CheapShot.png"},
          {8139, "TasteOfBlood", "Taste of Blood",
           "perk-images/Styles/Domination/TasteOfBlood/GreenTerror_TasteOfBlood.png"},
          {8143, "SuddenImpact", "Sudden Impact", "perk-images/Styles/Domination/SuddenImpact/SuddenImpact.png"}},
         {{8137, "SixthSense", "Sixth Sense", "perk-images/Styles/Domination/SixthSense/SixthSense.png"},
          {8140, "GrislyMementos", "Grisly Mementos",
           "perk-images/Styles/Domination/GrislyMementos/GrislyMementos.png"},
          {8141, "DeepWard", "Deep Ward", "perk-images/Styles/Domination/DeepWard/DeepWard.png"}},
         {{8135, "TreasureHunter", "Treasure Hunter",
           "perk-images/Styles/Domination/TreasureHunter/TreasureHunter.png"},
          {8105, "RelentlessHunter", "Relentless Hunter",
           "perk-images/Styles/Domination/RelentlessHunter/RelentlessHunter.png"},
          {8106, "UltimateHunter", "Ultimate Hunter",
           "perk-images/Styles/Domination/UltimateHunter/UltimateHunter.png"}}}}},
      {8300,
       "Inspiration",
       "Inspiration",
       "perk-images/Styles/7203_Whimsy.png",
       {{{{8351, "GlacialAugment", "Glacial Augment",
           "perk-images/Styles/Inspiration/GlacialAugment/GlacialAugment.png"},
          {8360, "UnsealedSpellbook", "Unsealed Spellbook",
           "perk-images/Styles/Inspiration/UnsealedSpellbook/UnsealedSpellbook.png"},
          {8369, "FirstStrike", "First Strike", "perk-images/Styles/Inspiration/FirstStrike/FirstStrike.png"}},
         {{8306, "HextechFlashtraption", "Hextech Flashtraption",
           "perk-images/Styles/Inspiration/HextechFlashtraption/HextechFlashtraption.png"},
          {8304, "MagicalFootwear", "Magical Footwear",
           "perk-images/Styles/Inspiration/MagicalFootwear/MagicalFootwear.png"},
          {8321, "CashBack", "Cash Back", "perk-images/Styles/Inspiration/CashBack/CashBack2.png"}},
         {{8313, "PerfectTiming", "Triple Tonic", "perk-images/Styles/Inspiration/PerfectTiming/AlchemistCabinet.png"},
          {8352, "TimeWarpTonic", "Time Warp Tonic", "perk-images/Styles/Inspiration/TimeWarpTonic/TimeWarpTonic.png"},
          {8345, "BiscuitDelivery", "Biscuit Delivery",
           "perk-images/Styles/Inspiration/BiscuitDelivery/BiscuitDelivery.png"}},
         {{8347, "CosmicInsight", "Cosmic Insight", "perk-images/Styles/Inspiration/CosmicInsight/CosmicInsight.png"},
          {8410, "ApproachVelocity", "Approach Velocity",
           "perk-images/Styles/Resolve/ApproachVelocity/ApproachVelocity.png"},
          {8316, "JackOfAllTrades", "Jack Of All Trades",
           "perk-images/Styles/Inspiration/JackOfAllTrades/JackofAllTrades2.png"}}}}},
      {8000,
       "Precision",
       "Precision",
       "perk-images/Styles/7201_Precision.png",
       {{{{8005, "PressTheAttack", "Press the Attack",
           "perk-images/Styles/Precision/PressTheAttack/PressTheAttack.png"},
          {8008, "LethalTempo", "Lethal Tempo", "perk-images/Styles/Precision/LethalTempo/LethalTempoTemp.png"},
          {8021, "FleetFootwork", "Fleet Footwork", "perk-images/Styles/Precision/FleetFootwork/FleetFootwork.png"},
          {8010, "Conqueror", "Conqueror", "perk-images/Styles/Precision/Conqueror/Conqueror.png"}},
         {{9101, "AbsorbLife", "Absorb Life", "perk-images/Styles/Precision/AbsorbLife/AbsorbLife.png"},
          {9111, "Triumph", "Triumph", "perk-images/Styles/Precision/Triumph.png"},
          {8009, "PresenceOfMind", "Presence of Mind",
           "perk-images/Styles/Precision/PresenceOfMind/PresenceOfMind.png"}},
         {{9104, "LegendAlacrity", "Legend: Alacrity",
           "perk-images/Styles/Precision/LegendAlacrity/LegendAlacrity.png"},
          {9105, "LegendHaste", "Legend: Haste", "perk-images/Styles/Precision/LegendHaste/LegendHaste.png"},
          {9103, "LegendBloodline", "Legend: Bloodline",
           "perk-images/Styles/Precision/LegendBloodline/LegendBloodline.png"}},
         {{8014, "CoupDeGrace", "Coup de Grace", "perk-images/Styles/Precision/CoupDeGrace/CoupDeGrace.png"},
          {8017, "CutDown", "Cut Down", "perk-images/Styles/Precision/CutDown/CutDown.png"},
          {8299, "LastStand", "Last Stand", "perk-images/Styles/Sorcery/LastStand/LastStand.png"}}}}},
      {8400,
       "Resolve",
       "Resolve",
       "perk-images/Styles/7204_Resolve.png",
       {{{{8437, "GraspOfTheUndying", "Grasp of the Undying",
           "perk-images/Styles/Resolve/GraspOfTheUndying/GraspOfTheUndying.png"},
          {8439, "Aftershock", "Aftershock", "perk-images/Styles/Resolve/VeteranAftershock/VeteranAftershock.png"},
          {8465, "Guardian", "Guardian", "perk-images/Styles/Resolve/Guardian/Guardian.png"}},
         {{8446, "Demolish", "Demolish", "perk-images/Styles/Resolve/Demolish/Demolish.png"},
          {8463, "FontOfLife", "Font of Life", "perk-images/Styles/Resolve/FontOfLife/FontOfLife.png"},
          {8401, "ShieldBash", "Shield Bash", "perk-images/Styles/Resolve/MirrorShell/MirrorShell.png"}},
         {{8429, "Conditioning", "Conditioning", "perk-images/Styles/Resolve/Conditioning/Conditioning.png"},
          {8444, "SecondWind", "Second Wind", "perk-images/Styles/Resolve/SecondWind/SecondWind.png"},
          {8473, "BonePlating", "Bone Plating", "perk-images/Styles/Resolve/BonePlating/BonePlating.png"}},
         {{8451, "Overgrowth", "Overgrowth", "perk-images/Styles/Resolve/Overgrowth/Overgrowth.png"},
          {8453, "Revitalize", "Revitalize", "perk-images/Styles/Resolve/Revitalize/Revitalize.png"},
          {8242, "Unflinching", "Unflinching", "perk-images/Styles/Sorcery/Unflinching/Unflinching.png"}}}}},
      {8200,
       "Sorcery",
       "Sorcery",
       "perk-images/Styles/7202_Sorcery.png",
       {{{{8214, "SummonAery", "Summon Aery", "perk-images/Styles/Sorcery/SummonAery/SummonAery.png"},
          {8229, "ArcaneComet", "Arcane Comet", "perk-images/Styles/Sorcery/ArcaneComet/ArcaneComet.png"},
          {8230, "PhaseRush", "Phase Rush", "perk-images/Styles/Sorcery/PhaseRush/PhaseRush.png"}},
         {{8224, "NullifyingOrb", "Axiom Arcanist", "perk-images/Styles/Sorcery/NullifyingOrb/Axiom_Arcanist.png"},
          {8226, "ManaflowBand", "Manaflow Band", "perk-images/Styles/Sorcery/ManaflowBand/ManaflowBand.png"},
          {8275, "NimbusCloak", "Nimbus Cloak", "perk-images/Styles/Sorcery/NimbusCloak/6361.png"}},
         {{8210, "Transcendence", "Transcendence", "perk-images/Styles/Sorcery/Transcendence/Transcendence.png"},
          {8234, "Celerity", "Celerity", "perk-images/Styles/Sorcery/Celerity/CelerityTemp.png"},
          {8233, "AbsoluteFocus", "Absolute Focus", "perk-images/Styles/Sorcery/AbsoluteFocus/AbsoluteFocus.png"}},
         {{8237, "Scorch", "Scorch", "perk-images/Styles/Sorcery/Scorch/Scorch.png"},
          {8232, "Waterwalking", "Waterwalking", "perk-images/Styles/Sorcery/Waterwalking/Waterwalking.png"},
          {8236, "GatheringStorm", "Gathering Storm",
           "perk-images/Styles/Sorcery/GatheringStorm/GatheringStorm.png"}}}}},
  };
  return trees;
}

// Looks up a tree's own id, such as 8100, not the id of a rune in it. The pointer is into the one
// static table, which lets isCompletePage compare two results to see whether they are the same
// tree.
const RuneTree* findTree(long long id) {
  for (const auto& tree : runeTrees()) {
    if (tree.id == id) return &tree;
  }
  return nullptr;
}

// Searches keystones and ordinary rows of every tree, without telling which tree or row matched.
// Stat shards are kept apart, so 5008 gives null here and has to go through findShard.
const Rune* findRune(long long id) {
  for (const auto& tree : runeTrees()) {
    for (const auto& row : tree.rows) {
      for (const auto& rune : row) {
        if (rune.id == id) return &rune;
      }
    }
  }
  return nullptr;
}

const std::vector<StatShard>& statShards() {
  // Each id used in shardRows needs an entry here, or findShard gives null for a shard that a page
  // may hold. The reverse does not hold: 5002 and 5003 are listed but stand in no row.
  static const std::vector<StatShard> shards = {
      {5001, "Health Scaling", "StatModsHealthScalingIcon.png"},
      {5002, "Armor", "StatModsArmorIcon.png"},
      {5003, "Magic Resist", "StatModsMagicResIcon.png"},
      {5005, "Attack Speed", "StatModsAttackSpeedIcon.png"},
      {5007, "Ability Haste", "StatModsCDRScalingIcon.png"},
      {5008, "Adaptive Force", "StatModsAdaptiveForceIcon.png"},
      {5010, "Move Speed", "StatModsMovementSpeedIcon.png"},
      {5011, "Health", "StatModsHealthPlusIcon.png"},
      {5013, "Tenacity and Slow Resist", "StatModsTenacityIcon.png"},
  };
  return shards;
}

// A hit means the shard is known, not that a page may use it: 5002 is found here, yet
// isCompletePage turns it down in all three shard places.
const StatShard* findShard(long long id) {
  for (const auto& shard : statShards()) {
    if (shard.id == id) return &shard;
  }
  return nullptr;
}

const std::array<std::array<int, 3>, 3>& shardRows() {
  // The same shard may stand in two rows, as 5008 does in the first and second and 5001 in the
  // second and third. A shard is therefore checked against its own row, and a page may repeat one.
  static const std::array<std::array<int, 3>, 3> rows = {{{5008, 5005, 5007}, {5008, 5010, 5001}, {5011, 5013, 5001}}};
  return rows;
}

namespace {
// Compares as long long, so an id too large for int fails to match instead of being cut short.
bool rowHolds(const std::vector<Rune>& row, long long id) {
  return std::any_of(row.begin(), row.end(), [&](const Rune& rune) { return rune.id == id; });
}
// The non-keystone row of the tree that holds the rune, or -1.
int minorRowOf(const RuneTree& tree, long long id) {
  // Starts at 1 so that a keystone counts as not found: in Domination 8112 gives -1, while 8139
  // gives 1 and 8106 gives 3.
  for (int row = 1; row < 4; ++row) {
    if (rowHolds(tree.rows[static_cast<std::size_t>(row)], id)) return row;
  }
  return -1;
}
}  // namespace

// Checks by place as well as by membership. The main tree's runes and the shards must come in row
// order, while the two runes of the second tree may come in either order.
bool isCompletePage(long long primary, long long sub, const std::vector<long long>& perks) {
  const RuneTree* main = findTree(primary);
  const RuneTree* second = findTree(sub);
  // Both null tests come before the trees are used, and the size test before any index into perks,
  // so a short list is refused rather than read past its end. Naming one tree twice gives the same
  // pointer twice and is refused too.
  if (!main || !second || main == second || perks.size() != 9) return false;
  for (std::size_t row = 0; row < 4; ++row) {
    if (!rowHolds(main->rows[row], perks[row])) return false;
  }
  // The row numbers, not the runes, are compared below. With Inspiration second, 8306 and 8316
  // give rows 1 and 3 and pass; 8306 and 8304 both give row 1 and fail, as does the same rune
  // given twice.
  int first = minorRowOf(*second, perks[4]);
  int other = minorRowOf(*second, perks[5]);
  if (first < 0 || other < 0 || first == other) return false;
  for (std::size_t row = 0; row < 3; ++row) {
    const auto& offered = shardRows()[row];
    // Shards fill places 6 to 8, one for each row. 5008, 5008, 5001 passes, but 5005 in place 7
    // fails because the second row does not offer it.
    if (std::find(offered.begin(), offered.end(), perks[6 + row]) == offered.end()) return false;
  }
  return true;
}

// The result depends on nothing but the arguments, so a seed gives the same page each time. Seed 7
// with trees 8100 and 8300 gives 8128, 8143, 8137, 8105, then 8306, 8316, then 5005, 5008, 5001.
// The two trees must differ for the page to pass isCompletePage.
std::vector<long long> samplePage(long long primary, long long sub, unsigned seed) {
  std::vector<long long> perks;
  const RuneTree* main = findTree(primary);
  const RuneTree* second = findTree(sub);
  // An unknown tree gives an empty list, which callers can tell from a page by its size.
  if (!main || !second) return perks;
  for (std::size_t row = 0; row < 4; ++row) {
    const auto& runes = main->rows[row];
    // The remainder uses the row's own size because Precision has four keystones where the other
    // rows have three: seed 3 picks index 3, Conqueror, there, but index 0 in Domination. Adding
    // the row moves the pick along from one row to the next.
    perks.push_back(runes[(seed + row) % runes.size()].id);
  }
  // Ranges over 1 to 3, never 0, since the keystone row is not open to the second tree. Seed 7
  // gives 1 + 1 = 2, leaving rows 1 and 3.
  std::size_t skipped = 1 + seed % 3;  // the second tree's row left out
  for (std::size_t row = 1; row < 4; ++row) {
    if (row == skipped) continue;
    const auto& runes = second->rows[row];
    // Dividing by 3 keeps this choice apart from the skipped row, which uses the remainder: seeds
    // 0 to 8 go through all nine pairings of skipped row and starting column. For seed 7 the
    // quotient is 2, so row 1 takes index 0 and row 3 takes index 2.
    perks.push_back(runes[(seed / 3 + row) % runes.size()].id);
  }
  // A step of two columns for each row: seed 7 gives indexes 1, 0 and 2.
  for (std::size_t row = 0; row < 3; ++row) perks.push_back(shardRows()[row][(seed + 2 * row) % 3]);
  return perks;
}

}  // namespace sim
