#pragma once
// The player's rune pages as the client keeps them: fixed preset pages that
// can be neither edited nor deleted, deletable pages up to the number of
// pages the player owns, and one active page.
#include <cstdint>
#include <string>

#include "json_util.h"

namespace sim {

struct PageAnswer {
  int status;
  json body;  // the page, or the refusal's error body; null for 204
};

class RunePages {
 public:
  RunePages();

  const json& list() const { return pages_; }
  int limit() const { return limit_; }
  bool refusesInvalid() const { return refuseInvalid_; }
  // GET /inventory: the pages the player owns, which is the limit.
  json inventory() const { return {{"ownedPageCount", limit_}}; }
  // The active page; status 404 when there is none.
  PageAnswer current() const;

  PageAnswer create(const json& body);                   // POST /pages
  PageAnswer update(std::int64_t id, const json& body);  // PUT /pages/<id>
  PageAnswer remove(std::int64_t id);                    // DELETE /pages/<id>
  PageAnswer get(std::int64_t id) const;                 // GET /pages/<id>
  PageAnswer select(const json& body);                   // PUT /currentpage, body a bare number

  // For tests: replace the page list (verbatim) and/or the limit of deletable
  // pages, and choose whether a write that leaves a page incomplete is refused.
  void replace(const json* pages, const json* limit, const json* refuseInvalid = nullptr);

 private:
  json* find(std::int64_t id);
  void makeCurrent(std::int64_t id);
  json pages_ = json::array();
  int limit_ = 4;
  bool refuseInvalid_ = false;
  std::int64_t nextId_ = 1894839102;
  std::int64_t nextOrder_ = 0;
};

}  // namespace sim
