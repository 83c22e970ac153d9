// The rune catalogue built from whatever the client and the CDN send. The
// input is one JSON list: the client's styles list, its perk list, the CDN's
// version list and its rune document.
#include <algorithm>
#include <string>

#include "common/fake_league.h"
#include "check.h"
#include "runes/catalogue.h"
#include "league/paths.h"
#include "support/answer.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace {
using nlohmann::json;
using namespace json_read;

const std::string cdn = "https://cdn.test";

// Stands in for the CDN without traffic. The version list has one fixed address; any other request
// must be for the rune document of the list's first entry, so ["2.0","1.0"] allows only the path
// with 2.0, and another URL aborts.
class Cdn : public client::WebJson {
 public:
  Cdn(json versions, json document) : versions_(std::move(versions)), document_(std::move(document)) {}
  json fetchJSON(const std::string& url, std::size_t /*maxBytes*/) override {
    if (url == cdn + "/api/versions.json") return versions_;
    FUZZ_CHECK(url == cdn + "/cdn/" + text(versions_[0]) + "/data/en_US/runesReforged.json");
    return document_;
  }

 private:
  json versions_, document_;
};

// No icon is acceptable, but an address copied from the input that points outside the CDN's image
// folder is not.
bool iconOk(const std::string& icon) { return icon.empty() || icon.starts_with(cdn + "/cdn/img/"); }

// An empty list passes, so a row may have no runes; each rune that is there needs a name.
bool perksOk(const std::vector<runes::perkT>& perks) {
  return std::all_of(perks.begin(), perks.end(),
                     [](const runes::perkT& perk) { return !perk.Name.empty() && iconOk(perk.Icon); });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const json input = decodeWhole(fuzz::bytes(data, size));
  const json& parts = asList(input);
  // Parts past the end read as null: an input of [[]] gives an empty styles list and null for the
  // other three.
  auto part = [&](std::size_t index) { return index < parts.size() ? parts[index] : json(); };

  FakeLeague league;
  league.reply("GET " + std::string(league::paths::runeStyles), 200, part(0));
  league.reply("GET " + std::string(league::paths::runePerks), 200, part(1));
  Cdn web(part(2), part(3));
  runes::RuneCatalogue catalogue;

  std::shared_ptr<const runes::runeDataT> built;
  // Both accepted refusals concern the styles list: {} there gives the first message, [] can only
  // give the second. A bad perk list or CDN answer must therefore still end in a catalogue.
  try {
    built = catalogue.runeData(league, web, cdn);
  } catch (const ApiError& error) {
    FUZZ_CHECK(error.status == 400);
    if (!part(0).is_array()) {
      FUZZ_CHECK(std::string(error.what()) == "Could not read the rune list from League.");
    } else {
      FUZZ_CHECK(std::string(error.what()) == "League returned no rune trees.");
    }
    return 0;
  }
  const auto& styles = built->Styles;
  // Trees may be dropped but not invented: three entries sent can give at most three styles.
  FUZZ_CHECK(part(0).is_array() && !styles.empty() && styles.size() <= part(0).size());
  // Order is by ID, and equal IDs next to each other still count as sorted.
  FUZZ_CHECK(std::is_sorted(styles.begin(), styles.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; }));
  for (const auto& style : styles) {
    FUZZ_CHECK(style.Slots.size() == 4 && !style.Name.empty() && iconOk(style.Icon));
    for (const auto& slot : style.Slots) FUZZ_CHECK(perksOk(slot.Perks));
  }
  FUZZ_CHECK(built->Shards.size() == 3);
  for (const auto& row : built->Shards) FUZZ_CHECK(perksOk(row));
  // The phone gets it as JSON whatever text the client sent.
  FUZZ_CHECK(!Answer(*built).dump(-1, ' ', false, json::error_handler_t::replace).empty());
  return 0;
}
