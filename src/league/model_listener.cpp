/*
 * Binds each stream callback to one LiveModel call. The lambdas keep references and no state of
 * their own, and events are passed on as rvalues so apply() can take over their JSON.
 */
#include "league/model_listener.h"

#include <string>
#include <string_view>
#include <utility>

namespace league {

client::EventListener modelListener(LiveModel& model, Api& rest) {
  client::EventListener listener;
  listener.wants = [](std::string_view uri) { return LiveModel::keeps(uri); };
  listener.opened = [&model, &rest] { model.opened(rest); };
  listener.event = [&model](client::wamp::Event&& event) { model.apply(std::move(event)); };
  listener.missed = [&model](const std::string& uri) { model.missed(uri); };
  listener.closed = [&model] { model.closed(); };
  return listener;
}

}  // namespace league
