#include "runes/writer.h"

#include <algorithm>
#include <optional>
#include <set>

#include "league/paths.h"
#include "runes/pages.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace paths = league::paths;

namespace runes {
using namespace json_read;
using nlohmann::json;

namespace {

struct PageList {
  std::set<std::int64_t> usable;  // every page but the fixed ones
  std::vector<std::int64_t> own;  // the program's pages, in the client's order
};

PageList readPageList(const league::Reply& reply) {
  PageList list;
  if (reply.status != 200 || !reply.value.is_array()) return list;
  for (const auto& page : reply.value) {
    if (!page.is_object() || member(page, "id").is_null()) continue;
    std::int64_t id = toInt(page, "id");
    if (!isFixedPage(page)) list.usable.insert(id);
    const auto& name = member(page, "name");
    if (name.is_string() && std::find(ownPageNames.begin(), ownPageNames.end(), name.get<std::string>()) !=
                                ownPageNames.end()) {
      list.own.push_back(id);
    }
  }
  return list;
}

// A call whose result does not change what happens next.
void ignoringFailure(league::Api& league, const std::string& method, const std::string& path,
                     const std::optional<json>& body = std::nullopt) {
  try {
    league.lcu(method, path, body);
  } catch (const std::exception&) {
  }
}

void makeActive(league::Api& league, std::int64_t id) {
  ignoringFailure(league, "PUT", paths::currentRunePage, json(id));
}

const char* notSaved = "League would not save the runes. Try again.";

// How many pages the player owns, from the client's inventory; none when it cannot be read.
std::optional<std::int64_t> ownedPageCount(league::Api& league) {
  try {
    auto reply = league.lcu("GET", paths::runeInventory);
    const auto& count = member(reply.value, "ownedPageCount");
    if (reply.status == 200 && count.is_number()) return toInt(count);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// A page counts against the owned ones unless the client says it cannot be deleted.
std::int64_t deletablePages(const json& pages) {
  return std::count_if(pages.begin(), pages.end(), [](const json& page) {
    const auto& deletable = member(page, "isDeletable");
    return !member(page, "id").is_null() && !(deletable.is_boolean() && !deletable.get<bool>());
  });
}

// A create refused with no target: the player is asked for a page to take
// over, unless the pages are known to leave room, when the client refused
// the page itself and overwriting a page would fail the same way.
[[noreturn]] void askForPage(league::Api& league) {
  json pages;
  try {
    auto reply = league.lcu("GET", paths::runePages);
    if (reply.status == 200 && reply.value.is_array()) pages = std::move(reply.value);
  } catch (const std::exception&) {
  }
  if (pages.is_array()) {
    auto owned = ownedPageCount(league);
    if (owned && deletablePages(pages) < *owned) throw ApiError(notSaved);
  }
  throw ApiError("Your rune pages are full. Choose one for Pickwire to use.", 409,
                 json{{"needsPage", true}, {"pages", runePageViews(pages)}});
}

}  // namespace

void writeRunePage(league::Api& league, std::int64_t primary, std::int64_t sub,
                   const std::vector<std::int64_t>& perks, std::int64_t replaceId) {
  const PageList list = readPageList(league.lcu("GET", paths::runePages));
  const json record = {
      {"name", pageName}, {"primaryStyleId", primary}, {"subStyleId", sub}, {"selectedPerkIds", perks}, {"current", true}};

  std::optional<std::int64_t> target;
  bool ownTarget = false;
  if (!list.own.empty()) {
    // The phone's replaceId is not needed while the program has a page.
    target = list.own.front();
    ownTarget = true;
    for (auto extra = list.own.begin() + 1; extra != list.own.end(); ++extra) {
      ignoringFailure(league, "DELETE", paths::runePage(*extra));
    }
  } else if (replaceId != 0) {
    if (!list.usable.contains(replaceId)) throw ApiError("That rune page no longer exists. Try again.");
    target = replaceId;
  }

  if (target) {
    if (league.lcu("PUT", paths::runePage(*target), record).status < 300) {
      makeActive(league, *target);
      return;
    }
    // The player only allowed their page to be overwritten: deleting it to
    // create one afresh could lose it to a create refused for the same reason.
    if (!ownTarget) throw ApiError(notSaved);
    ignoringFailure(league, "DELETE", paths::runePage(*target));
  }

  auto created = league.lcu("POST", paths::runePages, record);
  if (created.status < 300) {
    // The record asks for "current" itself; the switch makes sure of it.
    if (created.value.is_object() && !member(created.value, "id").is_null()) {
      makeActive(league, toInt(created.value, "id"));
    }
    return;
  }
  if (target) throw ApiError(notSaved);
  askForPage(league);
}

}  // namespace runes
