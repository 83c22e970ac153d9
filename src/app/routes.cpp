/*
 * Builds the table that maps API paths to handlers, each a thin layer that takes fields from the
 * request and passes them, with the pieces of the program it needs, to a feature's function. The
 * handlers keep no state of their own: they reach everything through the one RouteContext, so
 * requests on different threads meet only in the records behind it. The POST handlers are wrapped
 * in a last step that moves the change signal, which wakes the state streams opened through the
 * stream route.
 */
#include "alerts/notify_api.h"
#include "app/app.h"
#include "app/route_context.h"
#include "app/state.h"
#include "app/state_push.h"
#include "champselect/armed_lockin.h"
#include "host/network.h"
#include "champselect/catalogue.h"
#include "champselect/pick_ban.h"
#include "champselect/plan_api.h"
#include "champselect/ready_check.h"
#include "champselect/spells_skins.h"
#include "runes/catalogue.h"
#include "runes/custom.h"
#include "runes/pages.h"
#include "runes/recommended.h"
#include "support/errors.h"

#include <set>

using namespace champselect;
using namespace runes;

namespace {
// Which phone a request comes from: its kept device token, else its
// address without the port. An X-Device the PIN check did not know is no
// one's: it never becomes a key, whatever its length.
std::string phoneOf(const Request& head, const std::string& device) {
  // The two prefixes keep a device token and an address with the same text from becoming one key.
  if (!device.empty()) return "device " + device;
  // Addresses that cannot be split all take the default HostPort's host, and so share one key.
  return "address " + splitHostPort(head.remoteAddress).value_or(HostPort{}).host;
}

// The catalogue's champion ids, for refusing unknown ones; empty when no
// list could be had, and then nothing is refused for it.
std::set<std::int64_t> knownChampions(RouteContext& app) {
  std::set<std::int64_t> known;
  const auto listing = app.champions().loadChamps(app.league(), app.web(), app.config().championCdnURL);
  if (listing.champions) {
    for (const auto& entry : *listing.champions) known.insert(entry.ID);
  }
  return known;
}

// Turns the posted fields into a PlanRequest. A missing field keeps the request's default, and a
// `type` that is not a string counts as missing, while a malformed `championIds` or
// `lockWithSecondsLeft` throws.
PlanRequest planRequestOf(const Fields& f) {
  PlanRequest request;
  const auto type = f.find("type");
  if (type != f.end() && type->is_string()) request.type = type->get<std::string>();
  const auto ids = f.find("championIds");
  if (ids != f.end()) {
    if (!ids->is_array()) throw ApiError("championIds must be a list of champion ids.");
    for (const auto& id : *ids) {
      // One bad entry refuses the whole list: [266, 1.5] throws at 1.5, and the 266 already taken
      // goes with the request.
      if (!id.is_number_integer()) throw ApiError("championIds must be a list of champion ids.");
      request.championIds.push_back(id.get<std::int64_t>());
    }
  }
  const auto seconds = f.find("lockWithSecondsLeft");
  // An explicit null means the same as leaving the field out.
  if (seconds != f.end() && !seconds->is_null()) {
    // Only the type is checked here: a whole number outside the range the message names, such as
    // 3, is passed on unchanged.
    if (!seconds->is_number_integer()) {
      throw ApiError("lockWithSecondsLeft must be 0 (at once) or from 5 to 20 seconds.");
    }
    request.lockWithSecondsLeft = seconds->get<std::int64_t>();
  }
  return request;
}

// Hands out a way to load the rune data rather than the data, so the catalogue is asked only if
// and when the callee calls it. It holds `app` by reference and must not outlive it.
RuneDataSource runeDataOf(RouteContext& app) {
  return [&app] { return app.runeCatalogue().runeData(app.league(), app.web(), app.config().ddragonURL); };
}
}  // namespace

// The handlers capture `app` by reference, so it must outlive the returned table.
Routes apiRoutes(RouteContext& app) {
  Routes routes;
  routes.get["/api/state"] = [&app](const Fields&) { return app.state(); };
  routes.get["/api/skins"] = [&app](const Fields&) { return apiSkins(app.league()); };
  routes.get["/api/notify"] = [&app](const Fields&) { return apiNotifyGet(app.ntfy()); };
  routes.get["/api/champions"] = [&app](const Fields&) {
    return apiChampions(app.champions(), app.league(), app.web(), app.config().championCdnURL);
  };
  routes.get["/api/runes"] = [&app](const Fields&) { return apiRunes(app.league()); };
  routes.get["/api/runes/styles"] = [&app](const Fields&) {
    return apiRuneStyles(app.runeCatalogue(), app.league(), app.web(), app.config().ddragonURL);
  };
  routes.get["/api/runes/current"] = [&app](const Fields&) { return apiRuneCurrent(app.league()); };
  routes.get["/api/runes/recommended"] = [&app](const Fields&) {
    return apiRuneRecommendedPreview(app.league(), runeDataOf(app));
  };

  routes.post["/api/auto"] = [&app](const Fields& f) {
    return apiAuto(app.orders().autoAcceptOn, app.orders().readyCheckAnswers, optionalFlag(f, "enabled"));
  };
  routes.post["/api/skin"] = [&app](const Fields& f) {
    return apiSkin(app.league(), requiredNumber(f, "skinId"));
  };
  routes.post["/api/accept"] = [&app](const Fields&) { return apiAccept(app.league()); };
  routes.post["/api/decline"] = [&app](const Fields&) { return apiDecline(app.league(), app.orders().readyCheckAnswers); };
  routes.post["/api/notify"] = [&app](const Fields& f) { return apiNotifySet(app.ntfy(), f); };
  routes.post["/api/spells"] = [&app](const Fields& f) {
    // Read into locals first because C++ does not fix the order in which arguments are evaluated;
    // this way spell1Id is always read before spell2Id.
    auto spell1 = requiredNumber(f, "spell1Id");
    auto spell2 = requiredNumber(f, "spell2Id");
    return apiSpells(app.league(), spell1, spell2);
  };
  routes.get["/api/plan"] = [&app](const Fields&) {
    return apiPlanGet(app.league(), app.orders().plan, app.orders().armed);
  };
  routes.post["/api/champion"] = [&app](const Fields& f) {
    auto championId = requiredNumber(f, "championId");
    // The turn is read once and used twice, so the plan ended below belongs to the same action the
    // champion was sent for, even if the draft moves on in between.
    const auto turn = readPlayerTurn(app.league());
    // If this throws, the lines below are skipped and the plan stays as it was.
    Answer answer = championOnTurn(app.league(), turn, championId, optionalFlag(f, "lock"));
    // The player chose on the phone: the plan for this action steps aside.
    endPlanFor(app.orders().plan, turn.action);
    return answer;
  };
  routes.post["/api/plan"] = [&app](const Fields& f) {
    const PlanRequest request = planRequestOf(f);
    // With no ids there is nothing to check, so clearing or changing a plan without champions does
    // not wait for the catalogue.
    const auto known = request.championIds.empty() ? std::set<std::int64_t>{} : knownChampions(app);
    return apiPlanSet(app.league(), app.orders().plan, app.orders().armed, request, known);
  };
  routes.post["/api/notify/test"] = [&app](const Fields&) { return apiNotifyTest(app.ntfy()); };
  routes.post["/api/champion/arm"] = [&app](const Fields& f) {
    auto championId = requiredNumber(f, "championId");
    const auto turn = readPlayerTurn(app.league());
    Answer answer = armOnTurn(app.league(), app.orders().armed, turn, championId);
    // An arming is a one-champion plan at once: it replaces the plan of its kind.
    endPlanFor(app.orders().plan, turn.action);
    return answer;
  };
  routes.post["/api/notify/reset"] = [&app](const Fields&) { return apiNotifyReset(app.ntfy()); };
  routes.post["/api/champion/disarm"] = [&app](const Fields&) {
    try {
      endPlanFor(app.orders().plan, readPlayerTurn(app.league()).action);
    } catch (const std::exception&) {
      // No current action: there is no plan of it to end, and disarming never fails.
    }
    return apiDisarm(app.orders().armed);
  };
  routes.post["/api/runes/custom"] = [&app](const Fields& f) {
    auto primary = requiredNumber(f, "primary");
    auto sub = requiredNumber(f, "sub");
    auto perks = numberList(f, "perks");
    return apiRuneCustom(app.league(), runeDataOf(app), primary, sub, perks, optionalNumber(f, "replaceId"));
  };
  routes.post["/api/runes/select"] = [&app](const Fields& f) {
    return apiRuneSelect(app.league(), requiredNumber(f, "pageId"));
  };
  routes.post["/api/runes/recommended"] = [&app](const Fields& f) {
    return apiRuneRecommended(app.league(), runeDataOf(app), optionalNumber(f, "replaceId"));
  };

  // A POST that went through changed what the phones see, or may have.
  for (auto& [path, handler] : routes.post) {
    // The capture takes the old handler before the assignment replaces it. This loop has to stay
    // after the last POST route: one added below it would not move the signal.
    handler = [&app, handler = std::move(handler)](const Fields& f) {
      Answer answer = handler(f);
      // Reached only when the handler returns; one that throws leaves the signal alone. The bump
      // comes after the work, so a state built in response already shows its result.
      app.stateChanged().bump();
      return answer;
    };
  }
  routes.streams["/api/stream"] = [&app](const Request& head, const std::string& device) {
    // The flag tells the push whether the key is a known device, which may hold several streams,
    // or just an address, which holds one and counts towards a shared limit.
    return app.push().open(phoneOf(head, device), !device.empty());
  };
  return routes;
}
