/*
 * Holds the rune pages as a JSON array and carries out the reads and writes on them. Creating and
 * updating run through applyRecord, which recomputes validity, and the page is stored only once
 * nothing refuses it, so a refused write leaves the list as it was. makeCurrent moves the active
 * mark. Since replace can put anything into the list, the lookups skip entries that are not
 * objects.
 */
#include "rune_pages.h"

#include <algorithm>
#include <chrono>

#include "catalog.h"

namespace sim {
namespace {

const char* invalidPage = "The page is not valid.";

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

json idList(const std::vector<long long>& ids) {
  json list = json::array();
  for (long long id : ids) list.push_back(id);
  return list;
}

// Anything but an array gives no ids, so a record with a null "selectedPerkIds" empties the page's
// perks.
std::vector<long long> idsOf(const json& list) {
  std::vector<long long> ids;
  if (list.is_array()) {
    for (const auto& value : list) ids.push_back(intOf(value));
  }
  return ids;
}

// True only when the member is the boolean false.
bool isFalse(const json& page, const char* key) {
  // A missing or non-boolean member is not false, so a replaced page without "isEditable" or
  // "isDeletable" can be edited or deleted.
  auto found = page.find(key);
  return found != page.end() && found->is_boolean() && !found->get<bool>();
}

// Every page but the presets takes one of the pages the player owns.
bool takesASlot(const json& page) { return page.is_object() && !isFalse(page, "isDeletable"); }

bool completes(const json& page) {
  // The contains test comes first because [] on a const json needs the key to exist; a page
  // without perks is judged with an empty list.
  return isCompletePage(intAt(page, "primaryStyleId"), intAt(page, "subStyleId"),
                        idsOf(page.contains("selectedPerkIds") ? page["selectedPerkIds"] : json()));
}

// Copies the editable members of a page record into the page.
void applyRecord(json& page, const json& record) {
  // Members missing from the record keep their value, and a name that is not text is ignored. The
  // record's own "isValid" is never copied: validity is worked out after the copies, from the
  // merged styles and perks.
  if (record.contains("name") && record["name"].is_string()) page["name"] = record["name"];
  if (record.contains("primaryStyleId")) page["primaryStyleId"] = intOf(record["primaryStyleId"]);
  if (record.contains("subStyleId")) page["subStyleId"] = intOf(record["subStyleId"]);
  if (record.contains("selectedPerkIds")) page["selectedPerkIds"] = idList(idsOf(record["selectedPerkIds"]));
  page["isValid"] = completes(page);
  page["lastModified"] = nowMs();
}

json newPage(std::int64_t id, std::int64_t order, const std::string& name, long long primary, long long sub,
             unsigned seed, bool editable) {
  json page = {{"autoModifiedSelections", json::array()},
               {"current", false},
               {"id", id},
               {"isActive", false},
               {"isDeletable", editable},
               {"isEditable", editable},
               {"isTemporary", false},
               {"name", name},
               {"order", order},
               {"primaryStyleId", primary},
               {"subStyleId", sub}};
  // Runs after the styles are in place, because the validity check reads them; it also sets
  // "isValid" and "lastModified".
  applyRecord(page, {{"selectedPerkIds", idList(samplePage(primary, sub, seed))}});
  return page;
}

}  // namespace

RunePages::RunePages() {
  pages_.push_back(newPage(nextId_++, nextOrder_++, "Mid Comet", 8200, 8300, 1, true));
  pages_.push_back(newPage(nextId_++, nextOrder_++, "Bot Fleet", 8000, 8100, 2, true));
  // Presets have fixed ids and leave nextId_ alone, but they do take an order. After these four
  // pages the next created one gets id 1894839104 and order 4.
  pages_.push_back(newPage(101, nextOrder_++, "Precision: Conqueror", 8000, 8400, 3, false));
  pages_.push_back(newPage(102, nextOrder_++, "Domination: Electrocute", 8100, 8200, 0, false));
  makeCurrent(intAt(pages_[0], "id"));
}

// The pointer leads into pages_, so adding or erasing a page can leave it dangling.
json* RunePages::find(std::int64_t id) {
  for (auto& page : pages_) {
    if (page.is_object() && intAt(page, "id") == id) return &page;
  }
  return nullptr;
}

// Sets both flags on every page object, so an id that is not in the list leaves no page active.
// Callers pass ids known to exist.
void RunePages::makeCurrent(std::int64_t id) {
  for (auto& page : pages_) {
    if (!page.is_object()) continue;
    bool chosen = intAt(page, "id") == id;
    page["current"] = chosen;
    page["isActive"] = chosen;
  }
}

PageAnswer RunePages::current() const {
  for (const auto& page : pages_) {
    if (flagAt(page, "current")) return {200, page};
  }
  return {404, rpcError(404, "No current page.")};
}

PageAnswer RunePages::get(std::int64_t id) const {
  for (const auto& page : pages_) {
    if (page.is_object() && intAt(page, "id") == id) return {200, page};
  }
  return {404, rpcError(404, "Page " + std::to_string(id) + " not found.")};
}

PageAnswer RunePages::create(const json& body) {
  if (!body.is_object()) return {400, rpcError(400, "The page must be an object.")};
  // Presets do not count. With the default limit of 4 and the two deletable starting pages, two
  // more creations succeed and the third is refused.
  if (std::count_if(pages_.begin(), pages_.end(), takesASlot) >= limit_) {
    return {400, rpcError(400, "Max pages reached")};
  }
  // The counters are only read here and advance after the validity check, so a refused page uses
  // up no id or order.
  json page = newPage(nextId_, nextOrder_, "New Rune Page", 0, 0, 0, true);
  // Drops the sample perks newPage filled in, so a body without perks gives an empty page. It must
  // come before applyRecord, which judges the result.
  page["selectedPerkIds"] = json::array();
  applyRecord(page, body);
  if (refuseInvalid_ && !flagAt(page, "isValid")) return {400, rpcError(400, invalidPage)};
  ++nextId_;
  ++nextOrder_;
  pages_.push_back(page);
  if (flagAt(body, "current")) makeCurrent(intAt(page, "id"));
  // Returns the stored page, because makeCurrent sets the flags there and not on the local copy.
  return {200, pages_.back()};
}

PageAnswer RunePages::update(std::int64_t id, const json& body) {
  if (!body.is_object()) return {400, rpcError(400, "The page must be an object.")};
  json* page = find(id);
  if (!page) return {404, rpcError(404, "Page " + std::to_string(id) + " not found.")};
  if (isFalse(*page, "isEditable")) return {400, rpcError(400, "Page " + std::to_string(id) + " is not editable.")};
  // Changes a copy, so that a refusal below leaves the stored page untouched.
  json changed = *page;
  applyRecord(changed, body);
  if (refuseInvalid_ && !flagAt(changed, "isValid")) return {400, rpcError(400, invalidPage)};
  *page = std::move(changed);
  if (flagAt(body, "current")) makeCurrent(id);
  return {204, nullptr};
}

PageAnswer RunePages::remove(std::int64_t id) {
  json* page = find(id);
  if (!page) return {404, rpcError(404, "Page " + std::to_string(id) + " not found.")};
  if (isFalse(*page, "isDeletable")) return {400, rpcError(400, "Page " + std::to_string(id) + " cannot be deleted.")};
  // Read before the erase, after which page no longer points at this entry.
  bool wasCurrent = flagAt(*page, "current");
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    // Matches by address, not id, so with duplicate ids the entry erased is the one checked above.
    if (&*it == page) {
      pages_.erase(it);
      break;
    }
  }
  // The first remaining page takes over as the active one.
  if (wasCurrent && !pages_.empty()) makeCurrent(intAt(pages_[0], "id"));
  return {204, nullptr};
}

PageAnswer RunePages::select(const json& body) {
  if (!body.is_number()) return {400, rpcError(400, "The body must be a page id.")};
  std::int64_t id = intOf(body);
  // Without this check, makeCurrent would clear the active page for an unknown id.
  if (!find(id)) return {404, rpcError(404, "Page " + std::to_string(id) + " not found.")};
  makeCurrent(id);
  return {204, nullptr};
}

// A null pointer leaves that setting as it is. Pages that are not an array give an empty list, and
// anything but true turns the refusal off. Lowering the limit removes no pages; it only makes
// create refuse.
void RunePages::replace(const json* pages, const json* limit, const json* refuseInvalid) {
  if (pages) pages_ = pages->is_array() ? *pages : json::array();
  if (limit) limit_ = static_cast<int>(intOf(*limit));
  if (refuseInvalid) refuseInvalid_ = refuseInvalid->is_boolean() && refuseInvalid->get<bool>();
}

}  // namespace sim
