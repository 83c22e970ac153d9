#pragma once
// The client's recommended rune pages for a champion and position, in the
// answer shape chosen through /sim/recommended.
#include <string>
#include <vector>

#include "json_util.h"

namespace sim {

// The shapes, first the default:
//   "list"             a list of pages with "primaryPerkStyleId", "secondaryPerkStyleId" and
//                      "perks" as objects with "id" (nine: runes and shards), like the client;
//   "list6"            the same with six perks (no shards);
//   "pages"            {"pages": [{"primaryStyleId", "subStyleId", "selectedPerkIds"}]};
//   "recommendedPages" {"recommendedPages": [...the same pages...]};
//   "page"             one page object {"primaryStyleId", "subStyleId", "selectedPerkIds"};
//   "objects"          a list of pages with "primaryStyle" {"id"}, "subStyle" {"id"} and
//                      "runes" as objects with "perkId";
//   "empty"            an empty list;
//   "unknown"          an object whose fields hold no page;
//   "notFound"         status 404 with the client's error body;
//   "unreadable"       status 200 with a body that is not JSON (a client mid-update);
//   "serverError"      status 500 with the client's error body.
const std::vector<std::string>& recommendedShapes();

struct RecommendedAnswer {
  int status;
  json body;
  std::string rawBody = {};  // sent instead of `body` when not empty
};

// An unknown champion gets an empty list in the list shapes.
RecommendedAnswer recommendedPages(const std::string& shape, long long championId, const std::string& position,
                                   long long mapId);

}  // namespace sim
