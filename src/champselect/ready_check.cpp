#include "champselect/ready_check.h"

#include "league/paths.h"
#include "league/resources.h"
#include "support/errors.h"
#include "support/json_read.h"

namespace paths = league::paths;

namespace champselect {
using namespace json_read;
using nlohmann::json;

Answer apiAuto(std::atomic<bool>& autoAcceptOn, ReadyCheckAnswers& answers, bool enabled) {
  if (enabled) {
    std::lock_guard sending(answers.sending_);
    answers.declinedAt_.reset();
  }
  autoAcceptOn.exchange(enabled);
  return {{"autoAccept", autoAcceptOn.load()}, {"ok", true}};
}

Answer apiAccept(league::Api& league) {
  auto reply = league.lcu("POST", paths::readyCheckAccept);
  if (reply.status >= 300) throw ApiError("There is no match waiting to be accepted.");
  return {{"ok", true}};
}

Answer apiDecline(league::Api& league, ReadyCheckAnswers& answers) {
  std::lock_guard sending(answers.sending_);
  answers.declinedAt_ = answers.clock_();
  auto reply = league.lcu("POST", paths::readyCheckDecline);
  if (reply.status >= 300) throw ApiError("There is no match waiting to be declined.");
  return {{"ok", true}};
}

void autoAcceptPass(league::Api& league, const std::atomic<bool>& autoAcceptOn, ReadyCheckAnswers& answers) {
  if (!autoAcceptOn.load()) return;
  auto reading = league::readReadyCheck(league);
  const bool open = reading && text(asObject(*reading), "state") == "InProgress";
  std::lock_guard sending(answers.sending_);
  if (!open) {
    // The declined check is over; the next one is the loop's again.
    answers.declinedAt_.reset();
    return;
  }
  if (answers.declinedAt_ && answers.clock_() - *answers.declinedAt_ < ReadyCheckAnswers::declineHolds) return;
  answers.declinedAt_.reset();
  // An answer the player already gave on the PC is left alone.
  const auto& response = member(asObject(*reading), "playerResponse");
  if (!response.is_null() && response != "None") return;
  // The result does not matter: while the check stays open, the next pass accepts again.
  league.lcu("POST", paths::readyCheckAccept);
}

}  // namespace champselect
