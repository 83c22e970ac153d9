#include "alerts/notify_api.h"
#include "app/app.h"
#include "app/route_context.h"
#include "app/state.h"
#include "app/state_push.h"
#include "champselect/armed_lockin.h"
#include "host/network.h"
#include "champselect/catalogue.h"
#include "champselect/pick_ban.h"
#include "champselect/ready_check.h"
#include "champselect/spells_skins.h"
#include "runes/catalogue.h"
#include "runes/custom.h"
#include "runes/pages.h"
#include "runes/recommended.h"

using namespace champselect;
using namespace runes;

namespace {
// Which phone a request comes from: its kept device token, else its
// address without the port. An X-Device the PIN check did not know is no
// one's: it never becomes a key, whatever its length.
std::string phoneOf(const Request& head, const std::string& device) {
  if (!device.empty()) return "device " + device;
  return "address " + splitHostPort(head.remoteAddress).value_or(HostPort{}).host;
}

RuneDataSource runeDataOf(RouteContext& app) {
  return [&app] { return app.runeCatalogue().runeData(app.league(), app.web(), app.config().ddragonURL); };
}
}  // namespace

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
    auto spell1 = requiredNumber(f, "spell1Id");
    auto spell2 = requiredNumber(f, "spell2Id");
    return apiSpells(app.league(), spell1, spell2);
  };
  routes.post["/api/champion"] = [&app](const Fields& f) {
    auto championId = requiredNumber(f, "championId");
    return apiChampion(app.league(), championId, optionalFlag(f, "lock"));
  };
  routes.post["/api/notify/test"] = [&app](const Fields&) { return apiNotifyTest(app.ntfy()); };
  routes.post["/api/champion/arm"] = [&app](const Fields& f) {
    return apiArm(app.league(), app.orders().armed, requiredNumber(f, "championId"));
  };
  routes.post["/api/notify/reset"] = [&app](const Fields&) { return apiNotifyReset(app.ntfy()); };
  routes.post["/api/champion/disarm"] = [&app](const Fields&) { return apiDisarm(app.orders().armed); };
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
    handler = [&app, handler = std::move(handler)](const Fields& f) {
      Answer answer = handler(f);
      app.stateChanged().bump();
      return answer;
    };
  }
  routes.streams["/api/stream"] = [&app](const Request& head, const std::string& device) {
    return app.push().open(phoneOf(head, device), !device.empty());
  };
  return routes;
}
