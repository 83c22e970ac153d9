#pragma once
// Puts a rune page into the League client and makes it active. The program
// keeps one page of its own, "Pickwire", and rewrites it each time; when the
// player has none and no slot is free, it asks which page it may take over.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "league/api.h"

namespace runes {

// A page with one of these names counts as the program's own. "Quillstep" is
// never written; such a page is renamed "Pickwire" at its next rewrite.
inline constexpr std::array<std::string_view, 2> ownPageNames{"Pickwire", "Quillstep"};
inline constexpr const char* pageName = "Pickwire";

// Writes `perks` for the two trees. `replaceId` is a page of the player's
// that the phone allowed to be overwritten, or 0. Throws what the client
// calls throw, ApiError 400 "That rune page no longer exists. Try again." or
// "League would not save the runes. Try again." (also when the client refuses
// a new page while the player owns more pages than they have), or ApiError
// 409 with "needsPage" and "pages" when every slot is taken or the client
// does not say how many the player owns.
void writeRunePage(league::Api& league, std::int64_t primary, std::int64_t sub,
                   const std::vector<std::int64_t>& perks, std::int64_t replaceId);

}  // namespace runes
