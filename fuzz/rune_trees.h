#pragma once
// The client's five rune trees as its styles list has them (keystone row,
// three ordinary rows, three stat-shard rows), for the targets that check
// or write pages against a catalogue.
#include <nlohmann/json.hpp>
#include <vector>

#include "runes/catalogue.h"

namespace fuzz {

inline nlohmann::json runeStyles() {
  using Rows = std::vector<std::vector<int>>;
  const std::vector<std::pair<int, Rows>> trees{
      {8000, {{8005, 8008, 8021, 8010}, {9101, 9111, 8009}, {9104, 9105, 9103}, {8014, 8017, 8299}}},
      {8100, {{8112, 8128, 9923}, {8126, 8139, 8143}, {8137, 8140, 8141}, {8135, 8105, 8106}}},
      {8200, {{8214, 8229, 8230}, {8224, 8226, 8275}, {8210, 8234, 8233}, {8237, 8232, 8236}}},
      {8300, {{8351, 8360, 8369}, {8306, 8304, 8321}, {8313, 8352, 8345}, {8347, 8410, 8316}}},
      {8400, {{8437, 8439, 8465}, {8446, 8463, 8401}, {8429, 8444, 8473}, {8451, 8453, 8242}}},
  };
  const Rows shards{{5008, 5005, 5007}, {5008, 5010, 5001}, {5011, 5013, 5001}};
  nlohmann::json styles = nlohmann::json::array();
  for (const auto& [id, rows] : trees) {
    nlohmann::json slots = nlohmann::json::array();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      slots.push_back({{"type", row == 0 ? "kKeyStone" : "kMixedRegularSplashable"}, {"perks", rows[row]}});
    }
    for (const auto& row : shards) slots.push_back({{"type", "kStatMod"}, {"perks", row}});
    styles.push_back({{"id", id}, {"slots", slots}});
  }
  return styles;
}

inline const runes::runeDataT& runeTrees() {
  static const runes::runeDataT catalogue = runes::buildRuneData(runeStyles(), nlohmann::json::array(), {});
  return catalogue;
}

}  // namespace fuzz
