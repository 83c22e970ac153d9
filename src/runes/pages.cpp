/*
 * Lists the player's rune pages, switches the active one and reads its choices. Each handler makes
 * one client call and throws ApiError when the reply is not usable; runePageViews cuts the raw
 * list down to what the phone shows.
 */
#include "runes/pages.h"

#include "league/paths.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace paths = league::paths;

namespace runes {
using namespace json_read;
using nlohmann::json;

namespace {
// A missing or non-boolean flag does not count as false, so isFixedPage hides a page only when the
// client states both flags as false.
bool isFalse(const json& value) { return value.is_boolean() && !value.get<bool>(); }
}  // namespace

bool isFixedPage(const json& page) {
  return isFalse(member(page, "isDeletable")) && isFalse(member(page, "isEditable"));
}

json runePageViews(const json& pages) {
  json views = json::array();
  for (const auto& page : asList(pages)) {
    // The id test also protects `page["id"]` below, since indexing a const object with an absent
    // key is undefined in this JSON library.
    if (!page.is_object() || member(page, "id").is_null() || isFixedPage(page)) continue;
    // Either flag is enough to mark the page as active.
    bool current = flag(page, "current") || flag(page, "isActive");
    // The trees and keystone let the phone tell the pages apart at a glance; 0 when the client leaves them out.
    const auto& perks = listAt(page, "selectedPerkIds");
    views.push_back({{"id", page["id"]},
                     {"name", member(page, "name")},
                     {"current", current},
                     {"primary", toInt(page, "primaryStyleId")},
                     {"sub", toInt(page, "subStyleId")},
                     {"keystone", perks.empty() ? 0 : toInt(perks[0])}});
  }
  return views;
}

Answer apiRunes(league::Api& league) {
  auto reply = league.lcu("GET", paths::runePages);
  if (reply.status != 200 || !reply.value.is_array()) throw ApiError("Could not read your rune pages.");
  return {{"pages", runePageViews(reply.value)}};
}

Answer apiRuneSelect(league::Api& league, std::int64_t pageId) {
  // The body is the bare page id, not an object, and a status below 300 counts as success.
  if (league.lcu("PUT", paths::currentRunePage, json(pageId)).status >= 300) {
    throw ApiError("Could not switch to that rune page.");
  }
  return {{"ok", true}};
}

Answer apiRuneCurrent(league::Api& league) {
  auto reply = league.lcu("GET", paths::currentRunePage);
  if (reply.status != 200 || !reply.value.is_object()) throw ApiError("Could not read your active rune page.");
  const auto& page = reply.value;
  const auto& perks = member(page, "selectedPerkIds");
  // The phone gets a list even when the client sends none; the tree ids are passed on unconverted.
  return {{"perks", perks.is_array() ? perks : json::array()},
          {"primary", member(page, "primaryStyleId")},
          {"sub", member(page, "subStyleId")}};
}

}  // namespace runes
