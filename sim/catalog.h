#pragma once
// The simulator's fixed game data: a small set of real champions and the
// real rune trees, rows and stat shards. Every document the simulator serves
// (champion summary, Data Dragon files, perks, styles) is built from these.
#include <array>
#include <string>
#include <vector>

namespace sim {

struct Champion {
  int id;
  const char* cdnId;  // Data Dragon id and picture name, e.g. "MonkeyKing"
  const char* name;
  const char* title;
  const char* role;  // the champion summary's role, lower case
};

struct Rune {
  int id;
  const char* key;
  const char* name;
  const char* icon;  // path under the CDN's img/ folder
};

struct RuneTree {
  int id;
  const char* key;
  const char* name;
  const char* icon;
  std::array<std::vector<Rune>, 4> rows;  // keystones first
};

struct StatShard {
  int id;
  const char* name;
  const char* iconFile;  // file under perk-images/StatMods/
};

const std::vector<Champion>& champions();
const Champion* findChampion(long long id);

// In the CDN's order (which is not by id).
const std::vector<RuneTree>& runeTrees();
const RuneTree* findTree(long long id);
const Rune* findRune(long long id);

// Every stat shard the client knows, including the retired armour and magic
// resist shards that no row offers any more.
const std::vector<StatShard>& statShards();
const StatShard* findShard(long long id);
// The three rows of stat shards every tree offers (offense, flex, defense).
const std::array<std::array<int, 3>, 3>& shardRows();

// True when the nine ids make a complete page for these two trees: a keystone
// and one rune of each row of the main tree, two runes from two different
// non-keystone rows of the second tree, and one shard of each shard row.
bool isCompletePage(long long primary, long long sub, const std::vector<long long>& perks);
// A complete page for the two trees; `seed` varies the choices.
std::vector<long long> samplePage(long long primary, long long sub, unsigned seed);

}  // namespace sim
